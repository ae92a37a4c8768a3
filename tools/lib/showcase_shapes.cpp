// showcase_shapes.cpp -- the showcase's shapes (orbs, moon, cogs, lattice), its lettering, and
// the list of every sprite it ships.
#include <algorithm>
#include <cmath>
#include "bitmap_font.h"
#include "showcase_art.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

// Clamps before converting, so a product like 300.0 becomes 255 instead of wrapping; the fraction
// is dropped, so 127.9 gives 127.
std::uint8_t clamp_byte(double v) { return std::uint8_t(std::clamp(v, 0.0, 255.0)); }

Rgb scale(Rgb c, double f) { return Rgb{clamp_byte(c.r * f), clamp_byte(c.g * f), clamp_byte(c.b * f)}; }

// Blends from a at t = 0 to b at t = 1, clamping t first so callers may pass raw ramps. For
// example, mix({0,0,0}, {200,100,50}, 0.5) gives {100,50,25}.
Rgb mix(Rgb a, Rgb b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return Rgb{clamp_byte(a.r + (b.r - a.r) * t), clamp_byte(a.g + (b.g - a.g) * t), clamp_byte(a.b + (b.b - a.b) * t)};
}

// A position off the canvas counts as clear, so neighbour tests at the border need no bounds
// checks of their own.
bool is_clear(const Canvas& c, int x, int y) { return !c.inside(x, y) || c.at(x, y) == kClear; }
}  // namespace

Canvas make_orb(int size, Rgb colour) {
    Canvas c(size, size, kClear);
    // The centre is the middle of the pixel grid while the radius is half the size, so a 64-pixel
    // orb (centre 31.5, radius 32) touches all four edges. Pixels with r2 >= 1 stay kClear.
    const double centre = (size - 1) / 2.0, radius = size / 2.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = (x - centre) / radius, dy = (y - centre) / radius;
            const double r2 = dx * dx + dy * dy;
            if (r2 >= 1.0) continue;
            // A glossy ball: lit from the upper left, never darker than half its colour at the
            // rim (a blended orb then brightens what lies behind it), with a white highlight.
            const double dz = std::sqrt(1.0 - r2);
            // This is the dot product of the surface normal (dx, dy, dz) with the light direction
            // (-1, -1, 1.2), whose length is sqrt(3.44). At the centre it gives 1.2 / 1.855 ≈
            // 0.65, so brightness 0.55 + 0.39 ≈ 0.94 of the colour.
            const double facing = std::max(0.0, (-dx - dy + dz * 1.2) / std::sqrt(3.44));
            // The highlight is 1 at (-0.35, -0.35) and reaches 0 at a distance of 1/2.6 ≈ 0.38
            // from that point; squaring it softens the edge.
            const double highlight = std::pow(std::max(0.0, 1.0 - std::hypot(dx + 0.35, dy + 0.35) * 2.6), 2.0);
            const Rgb lit = mix(scale(colour, 0.55 + 0.6 * facing), Rgb{255, 255, 255}, highlight);
            c.at(x, y) = visible(lit);
        }
    }
    return c;
}

Canvas make_moon(int size) {
    Canvas c(size, size, kClear);
    // Subtracting one from the radius leaves a one-pixel clear margin: size 64 gives centre 31.5
    // and radius 31.
    const double centre = (size - 1) / 2.0, radius = size / 2.0 - 1.0;
    struct Crater { double x, y, r; };
    const Crater craters[] = {{0.30, 0.35, 0.12}, {0.62, 0.55, 0.18}, {0.42, 0.72, 0.08}, {0.70, 0.25, 0.07}};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = x - centre, dy = y - centre;
            const double d = std::hypot(dx, dy);
            if (d > radius) continue;
            // Lit from the upper left: brighter toward that side, darker at the rim.
            double light = 0.75 + 0.25 * (-dx - dy) / (radius * 1.42) - 0.25 * std::pow(d / radius, 4.0);
            for (const Crater& k : craters) {
                // Crater centres and radii are fractions of size. Each crater a pixel lies in
                // scales its light by 0.78.
                if (std::hypot(x - k.x * size, y - k.y * size) < k.r * size) light *= 0.78;
            }
            c.at(x, y) = visible(scale(Rgb{250, 240, 205}, light));
        }
    }
    return c;
}

Canvas make_gear(int size, int teeth, double turn, Rgb metal) {
    Canvas c(size, size, kClear);
    const double centre = (size - 1) / 2.0;
    // For size 96 these give an outer radius of 47, body 36.7, centre hole 10.3, bolt ring 24.4
    // and bolt radius 5.6.
    const double outer = size / 2.0 - 1.0, body = outer * 0.78, hole = outer * 0.22;
    const double bolt_ring = outer * 0.52, bolt = outer * 0.12;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = x - centre, dy = y - centre;
            const double d = std::hypot(dx, dy);
            const double angle = std::atan2(dy, dx);
            // Teeth: the rim reaches `outer` where the turned angle lies in the first half of a
            // tooth's period.
            const double phase = std::fmod(angle / (2.0 * kPi) * teeth - turn + 8.0 * teeth, 1.0);
            const double rim = phase < 0.5 ? outer : body;
            if (d > rim || d < hole) continue;
            bool in_bolt_hole = false;
            for (int b = 0; b < 4; ++b) {
                // The four bolt holes sit a quarter circle apart. They rotate by turn/teeth of a
                // revolution, which is the same angle that turn shifts the teeth.
                const double a = 2.0 * kPi * (b / 4.0 + turn / teeth);
                if (std::hypot(dx - bolt_ring * std::cos(a), dy - bolt_ring * std::sin(a)) < bolt) in_bolt_hole = true;
            }
            if (in_bolt_hole) continue;
            // Brushed metal: shading by the direction to the light (upper left) and rings.
            const double facing = 0.70 + 0.30 * std::cos(angle + 3.0 * kPi / 4.0);
            const double rings = 0.92 + 0.08 * std::sin(d * 1.7);
            // Darkens a thin ring from body - 1.5 to body + 0.5, and the 1.5 pixels around the
            // centre hole, which outlines the tooth roots and the hole.
            const double edge = (d > body - 1.5 && d < body + 0.5) || d < hole + 1.5 ? 0.6 : 1.0;
            c.at(x, y) = visible(scale(metal, facing * rings * edge));
        }
    }
    return c;
}

Canvas make_lattice(int width, int height, int cells, int rows, Rgb colour) {
    Canvas c(width, height, kClear);
    // The bar is a fifth of a cell in the tighter direction, but never under 2. For example, 160 x
    // 120 with 4 x 3 cells gives min(8, 8) = 8.
    const int bar = std::max(2, std::min(width / (cells * 5), height / (rows * 5)));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Inside a bar when within `bar` pixels of a cell border.
            const int cx = x * cells % width, cy = y * rows % height;
            const int px = std::min(cx, width - cx) / cells, py = std::min(cy, height - cy) / rows;
            const bool on_bar = px < bar || py < bar || x < bar || y < bar || x >= width - bar || y >= height - bar;
            if (!on_bar) continue;
            // Neon: bright at the bar's middle, darker at its edges.
            const int edge = std::min(px < bar ? px : bar, py < bar ? py : bar);
            // With bar 8, edge 0 gives glow ≈ 0.59 and edge 7 gives ≈ 1.0; only glow above 0.95 is
            // also mixed 35% toward white.
            const double glow = 0.55 + 0.45 * std::sin(kPi * (edge + 0.5) / (2.0 * bar));
            c.at(x, y) = visible(mix(scale(colour, glow), Rgb{255, 255, 255}, glow > 0.95 ? 0.35 : 0.0));
        }
    }
    return c;
}

Canvas make_lettering(const std::string& text, int scale_by, Rgb top, Rgb bottom) {
    // The text is first drawn in white into a separate mask. The result is then built only from
    // mask tests, so the outline search never sees colours already written.
    const int pad = scale_by;  // room for the outline
    const int w = text_width(text, FontSize::Regular, scale_by) + 2 * pad;
    const int h = glyph_height(FontSize::Regular) * scale_by + 2 * pad;
    Canvas ink(w, h, kClear);
    draw_text(ink, pad, pad, text, Rgb{255, 255, 255}, FontSize::Regular, scale_by);
    Canvas c(w, h, kClear);
    const int ink_h = glyph_height(FontSize::Regular) * scale_by;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!is_clear(ink, x, y)) {
                // Shaded from top to bottom of the letters, with a light bevel on each font
                // pixel's upper-left edge.
                Rgb colour = mix(top, bottom, double(y - pad) / std::max(ink_h - 1, 1));
                // A pixel whose left or upper neighbour is clear lies on the top or left edge of a
                // stroke.
                if (is_clear(ink, x - 1, y) || is_clear(ink, x, y - 1)) colour = mix(colour, Rgb{255, 255, 255}, 0.45);
                c.at(x, y) = visible(colour);
                continue;
            }
            // The outline: clear pixels next to ink, within `pad`.
            bool near = false;
            // The search covers a (2·pad + 1)² square and stops at the first ink, so scale 6 can
            // test up to 169 neighbours per clear pixel.
            for (int dy = -pad; dy <= pad && !near; ++dy) {
                for (int dx = -pad; dx <= pad && !near; ++dx) near = !is_clear(ink, x + dx, y + dy);
            }
            if (near) c.at(x, y) = visible(Rgb{20, 8, 30});
        }
    }
    return c;
}

Canvas make_credit(const std::string& heading, const std::string& line, int width) {
    const Canvas head = make_lettering(heading, 3, Rgb{255, 240, 120}, Rgb{255, 120, 40});
    const Canvas body = make_lettering(line, 2, Rgb{200, 255, 255}, Rgb{80, 160, 255});
    // The line sits 4 pixels under the heading, and each is centred by (width - its width) / 2.
    Canvas c(width, head.height + body.height + 4, kClear);
    paste(c, head, (width - head.width) / 2, 0);
    paste(c, body, (width - body.width) / 2, head.height + 4);
    return c;
}

std::vector<ShowcaseSprite> showcase_sprites() {
    std::vector<ShowcaseSprite> s;
    // Backgrounds (320 x 240, opaque).
    s.push_back({"SKY1.PCX", make_sky(320, 240, Rgb{8, 6, 40}, Rgb{60, 20, 110}, Rgb{230, 60, 120}, 150)});
    s.push_back({"SKY2.PCX", make_sky(320, 240, Rgb{10, 40, 70}, Rgb{40, 110, 140}, Rgb{255, 150, 60}, 160)});
    s.push_back({"PLASMA1.PCX", make_plasma(320, 240, PlasmaPalette::Violet)});
    s.push_back({"PLASMA2.PCX", make_plasma(320, 240, PlasmaPalette::Fire)});
    s.push_back({"PLASMA3.PCX", make_plasma(320, 240, PlasmaPalette::Lagoon)});
    // Layers over them.
    s.push_back({"STARS.PCX", make_starfield(320, 240, 420, 0x5EED)});
    // The floors in two phases half a square apart: swapping them on the beat rolls the floor on.
    for (int phase = 0; phase < 2; ++phase) {
        // Phase 0 writes the A files with phase 0 and phase 1 writes the B files with phase 0.5.
        // The order is FLOOR1A, FLOOR2A, FLOOR1B, FLOOR2B.
        const std::string suffix = phase ? "B.PCX" : "A.PCX";
        s.push_back({"FLOOR1" + suffix,
                     make_checker_floor(320, 120, Rgb{60, 230, 255}, Rgb{20, 30, 110}, Rgb{90, 30, 120}, phase * 0.5)});
        s.push_back({"FLOOR2" + suffix,
                     make_checker_floor(320, 120, Rgb{255, 170, 40}, Rgb{110, 20, 40}, Rgb{140, 40, 60}, phase * 0.5)});
    }
    s.push_back({"BAR1.PCX", make_raster_bar(320, 24, Rgb{255, 40, 200})});
    s.push_back({"BAR2.PCX", make_raster_bar(320, 24, Rgb{40, 220, 255})});
    s.push_back({"FLASH.PCX", make_flat(32, 24, Rgb{255, 250, 235})});
    // Shapes.
    s.push_back({"ORBBLUE.PCX", make_orb(64, Rgb{60, 140, 255})});
    s.push_back({"ORBPINK.PCX", make_orb(64, Rgb{255, 60, 180})});
    s.push_back({"ORBGOLD.PCX", make_orb(64, Rgb{255, 190, 40})});
    s.push_back({"MOON.PCX", make_moon(64)});
    for (int f = 0; f < 4; ++f) {
        // GEAR0 to GEAR3 are turned by 0, 0.25, 0.5 and 0.75 of a tooth period, which is 45
        // degrees for 8 teeth. Successive frames therefore step about 11.25 degrees.
        s.push_back({"GEAR" + std::to_string(f) + ".PCX", make_gear(96, 8, f / 4.0, Rgb{200, 210, 230})});
    }
    s.push_back({"LATTICE.PCX", make_lattice(160, 120, 4, 3, Rgb{80, 255, 160})});
    // Lettering.
    s.push_back({"TITLE.PCX", make_lettering("SHOWCASE", 6, Rgb{255, 245, 150}, Rgb{255, 90, 30})});
    s.push_back({"SUBTITLE.PCX", make_lettering("16-BIT DEMO ENGINE", 2, Rgb{220, 255, 255}, Rgb{90, 170, 255})});
    s.push_back({"CRED1.PCX", make_credit("PICTURES", "DRAWN BY OUR OWN CODE", 300)});
    s.push_back({"CRED2.PCX", make_credit("MUSIC", "SYNTHESISED NOTE BY NOTE", 300)});
    s.push_back({"CRED3.PCX", make_credit("ENGINE", "320 X 240 IN 16 BITS", 300)});
    s.push_back({"CRED4.PCX", make_credit("EFFECTS", "RIPPLE, LIGHT AND BLUR", 300)});
    s.push_back({"CRED5.PCX", make_credit("THANKS", "FOR WATCHING", 300)});
    return s;
}
