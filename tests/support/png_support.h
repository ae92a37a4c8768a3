// png_support.h -- PNG files made by the tests themselves, of any colour type, depth and
// interlacing, through libpng's writer, with the RGBA each pixel must read back as.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace png_test {

// The samples of a picture as stored: `samples` holds width x height x channels values, each of
// `bit_depth` bits (for a palette picture, indices into `palette`). channels follows the colour
// type: grey 1, grey+alpha 2, RGB 3, RGBA 4, palette 1.
struct PngSpec {
    int width = 0, height = 0;
    int colour_type = 0;  // PNG_COLOR_TYPE_*
    int bit_depth = 8;
    bool interlaced = false;
    std::vector<std::uint32_t> samples;
    std::vector<std::uint8_t> palette;       // RGB triples
    std::vector<std::uint8_t> palette_alpha; // tRNS for palette entries (may be shorter)
    bool colour_key = false;                 // tRNS single colour (grey or RGB), in samples' depth
    std::uint32_t key[3] = {0, 0, 0};
    int compression = 6;
};

int channels_of(int colour_type);
// Writes the file; false when libpng refused.
bool write_png(const std::string& path, const PngSpec& spec);
// What a reader must give as 8-bit RGBA for every pixel: low depths scaled up (v x 255 / max),
// 16-bit samples rounded to 8, palette entries looked up, tRNS turned into alpha.
std::vector<std::uint8_t> expected_rgba(const PngSpec& spec);
// An 8-bit RGBA picture as a PNG (colour type RGBA).
bool write_rgba_png(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
                    int compression = 6);

}  // namespace png_test
