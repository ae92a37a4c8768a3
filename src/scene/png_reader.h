// png_reader.h -- PNG pictures read through libpng as 8-bit RGBA, whatever their colour type.
#pragma once
#include <cstdint>
#include <vector>

// width x height pixels, row-major, four bytes each: red, green, blue, alpha.
struct RgbaImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// True when `name` ends in ".png" in any letter case.
bool has_png_extension(const char* name);
// Reads every colour type and depth PNG has (palette, grey, grey with alpha, RGB, RGBA; 1 to 16
// bits; interlaced or not). Palette transparency becomes alpha, a picture without alpha is opaque,
// 16-bit samples are scaled to 8 bits with rounding. No gamma or colour-space change is made:
// the stored sample values are the colours, as they are in a PCX. False, with a console line
// naming the file, when it is missing, not a PNG, damaged or cut short, or larger than
// kMaxPictureSide on a side ("too large").
bool read_png(const char* path, RgbaImage* picture);
