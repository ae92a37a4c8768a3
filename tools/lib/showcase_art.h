// showcase_art.h -- the showcase's sprites, all drawn here: textures (plasma, gradient skies, a
// starfield, a checkerboard floor, raster bars), glowing orbs, shapes with holes and lettering.
//
// A pixel whose colour is exactly black (0, 0, 0) becomes the 5-6-5 value 0, which the blitter
// treats as transparent; every colour meant to be seen is kept above that (see visible()).
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "canvas.h"

constexpr Rgb kClear = {0, 0, 0};

// The colour itself, or the darkest visible blue when it would truncate to the 5-6-5 value 0.
Rgb visible(Rgb colour);
// The 5-6-5 value the engine's PCX decoder makes of a colour.
std::uint16_t to_565(Rgb colour);

// Textures; every pixel visible.
enum class PlasmaPalette { Violet, Fire, Lagoon };
Canvas make_plasma(int width, int height, PlasmaPalette palette);
// Vertical bands of colour from the top row to the bottom row, with a low sun at `horizon`.
Canvas make_sky(int width, int height, Rgb top, Rgb middle, Rgb horizon_colour, int horizon);
// Raster bar: dark at both edges, bright in the middle.
Canvas make_raster_bar(int width, int height, Rgb colour);
// A perspective checkerboard seen from above its horizon (row 0), fading into `haze`; `phase`
// (0..1 of a square) moves the squares toward the viewer, so frames of rising phase roll forward.
Canvas make_checker_floor(int width, int height, Rgb light, Rgb dark, Rgb haze, double phase);
// A single colour (the flash on the crashes).
Canvas make_flat(int width, int height, Rgb colour);

// Sprites with transparent parts (kClear).
// Stars on a clear sky; the same seed gives the same sky.
Canvas make_starfield(int width, int height, int stars, std::uint32_t seed);
// A glowing ball: a hot core fading out into the clear surround.
Canvas make_orb(int size, Rgb colour);
// A pale moon with a few darker craters.
Canvas make_moon(int size);
// A cog with `teeth` teeth, a round hole in the middle and round holes in its body, turned by
// `turn` (0..1 of one tooth's period).
Canvas make_gear(int size, int teeth, double turn, Rgb metal);
// A lattice of bars with square holes: `cells` x `rows` openings.
Canvas make_lattice(int width, int height, int cells, int rows, Rgb colour);

// Lettering in the 5 x 7 bitmap font, scaled, shaded from `top` to `bottom` with a dark outline
// on a clear ground; the canvas is just large enough.
Canvas make_lettering(const std::string& text, int scale, Rgb top, Rgb bottom);
// A credit card: a heading over a line of text, centred, both lettered as above.
Canvas make_credit(const std::string& heading, const std::string& line, int width);

// Every sprite of the showcase with its file name ("TITLE.PCX", ...), in the order the scene's
// sprite table lists them (after the empty sprite, entry 0).
struct ShowcaseSprite {
    std::string file;
    Canvas picture;
};
std::vector<ShowcaseSprite> showcase_sprites();
