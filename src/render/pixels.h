// pixels.h -- blend tables and the drawing primitives.
#pragma once
#include <cstdint>
#include "core/types.h"

// [level][source][destination], each 64 x 64 x 64; entries already shifted into place.
extern std::uint16_t* blend_red;
extern std::uint16_t* blend_green;
extern std::uint16_t* blend_blue;

void build_render_tables();
inline Pixel565 blend_pixel(Pixel565 s, Pixel565 d, int k) {
    const int base = k << 12;
    return static_cast<Pixel565>(blend_red[base + ((s >> 11) << 6) + (d >> 11)] +
                                 blend_green[base + (((s >> 5) & 63) << 6) + ((d >> 5) & 63)] +
                                 blend_blue[base + ((s & 31) << 6) + (d & 31)]);
}

void draw_outline(Pixel565* buffer, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t colour);
void fill_rect(Pixel565* buffer, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t colour);
void draw_framed_box(Pixel565* buffer, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                     std::int32_t fill, std::int32_t border);
void draw_glyph(Pixel565* buffer, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                const Image& glyph, std::int32_t colour);
// The decimal digits of |value|, most significant first (0 has one digit). Returns how many.
int decimal_digits(std::int32_t value, int digits[10]);
void draw_number(Pixel565* buffer, std::int32_t x, std::int32_t y, std::int32_t value, std::int32_t colour);
