// pixels.cpp -- the blend tables and the small drawing primitives (outlines, boxes, glyphs, numbers).
#include "render/pixels.h"

#include <algorithm>
#include <cstdlib>
#include "core/screen.h"
#include "core/builtin_pictures.h"

std::uint16_t* blend_red = nullptr;
std::uint16_t* blend_green = nullptr;
std::uint16_t* blend_blue = nullptr;

namespace {

constexpr int kW = 320;
constexpr int kH = 240;
constexpr int kBlendEntries = 64 * 64 * 64;

std::uint16_t* table_or_new(std::uint16_t* table, int entries) {
    if (table == nullptr) table = static_cast<std::uint16_t*>(std::calloc(entries, sizeof(std::uint16_t)));
    return table;
}

// 32-bit machine arithmetic: products wrap instead of being undefined.
std::int32_t wrap_mul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

void build_render_tables() {
    blend_red = table_or_new(blend_red, kBlendEntries);
    blend_green = table_or_new(blend_green, kBlendEntries);
    blend_blue = table_or_new(blend_blue, kBlendEntries);
    for (int k = 0; k < 64; ++k) {
        for (int s = 0; s < 64; ++s) {
            for (int d = 0; d < 64; ++d) {
                // Each level k owns a 4096-entry block and each source value s a 64-entry row, so
                // a level 0..63 and two channel values 0..63 reach all 64 x 64 x 64 entries.
                const int at = (k << 12) + (s << 6) + d;
                // The mix rounds down, and k = 0 gives d while k = 63 gives s. For example, k =
                // 32, s = 40 and d = 20 give (31 x 20 + 32 x 40) / 63 = 1900 / 63 = 30.
                const int q = ((63 - k) * d + k * s) / 63;
                blend_green[at] = static_cast<std::uint16_t>(q << 5);
                // Red and blue are 5-bit fields, so pairs with either value at 32 or above never
                // occur for them. Those entries stay 0, and only green fills the whole 64 x 64
                // square.
                const bool five_bit = s < 32 && d < 32;
                blend_red[at] = five_bit ? static_cast<std::uint16_t>(q << 11) : 0;
                blend_blue[at] = five_bit ? static_cast<std::uint16_t>(q) : 0;
            }
        }
    }
}

void draw_outline(Pixel565* buffer, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                  std::int32_t colour) {
    const Pixel565 c = static_cast<Pixel565>(colour);
    // Corners are left open: the four strokes stop one pixel short of each end.
    const std::int64_t xa = std::max<std::int64_t>(std::int64_t{x0} + 1, 0);
    const std::int64_t xb = std::min<std::int64_t>(std::int64_t{x1} - 1, kW - 1);
    for (std::int64_t x = xa; x <= xb; ++x) {
        if (y0 >= 0 && y0 < kH) buffer[y0 * kW + x] = c;
        if (y1 >= 0 && y1 < kH) buffer[y1 * kW + x] = c;
    }
    const std::int64_t ya = std::max<std::int64_t>(std::int64_t{y0} + 1, 0);
    const std::int64_t yb = std::min<std::int64_t>(std::int64_t{y1} - 1, kH - 1);
    for (std::int64_t y = ya; y <= yb; ++y) {
        if (x0 >= 0 && x0 < kW) buffer[y * kW + x0] = c;
        if (x1 >= 0 && x1 < kW) buffer[y * kW + x1] = c;
    }
}

void fill_rect(Pixel565* buffer, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
               std::int32_t colour) {
    const Pixel565 c = static_cast<Pixel565>(colour);
    // Both corners are inclusive and are clamped to the 320 x 240 screen. When x0 > x1 or y0 > y1
    // the loops run zero times and nothing is drawn.
    const std::int32_t xa = std::max(x0, 0), xb = std::min(x1, kW - 1);
    const std::int32_t ya = std::max(y0, 0), yb = std::min(y1, kH - 1);
    for (std::int32_t y = ya; y <= yb; ++y)
        for (std::int32_t x = xa; x <= xb; ++x) buffer[y * kW + x] = c;
}

void draw_framed_box(Pixel565* buffer, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                     std::int32_t fill, std::int32_t border) {
    draw_outline(buffer, x0, y0, x1, y1, border);
    // The fill starts one pixel inside, so the corners keep what was there (notched frame).
    fill_rect(buffer, x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill);
}

void draw_glyph(Pixel565* buffer, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                const Image& glyph, std::int32_t colour) {
    const std::int32_t gw = glyph.width, gh = glyph.height;
    // A box without width or height has no step; such a glyph draws nothing.
    if (x1 == x0 || y1 == y0 || gw <= 0 || gh <= 0 || glyph.pixels == nullptr) return;
    // The steps spread the glyph's first to last column and row across the box's ends. A 10-wide
    // glyph over a box 9 pixels wide steps exactly 1 per pixel. When x1 < x0 or y1 < y0 the
    // inclusive loops never run.
    const float xstep = static_cast<float>(gw - 1) / static_cast<float>(x1 - x0);
    const float ystep = static_cast<float>(gh - 1) / static_cast<float>(y1 - y0);
    const std::int32_t cr = colour & 0xF800, cg = colour & 0x07E0, cb = colour & 0x001F;
    float fy = 0.0f;
    for (std::int64_t y = y0; y <= y1; ++y) {
        // Adding the float step over and over can drift past the last row, so the index is held at
        // gh - 1.
        const std::int32_t row = std::min(static_cast<std::int32_t>(fy), gh - 1);
        if (y >= 0 && y < kH) {
            float fx = 0.0f;
            for (std::int64_t x = x0; x <= x1; ++x) {
                const std::int32_t col = std::min(static_cast<std::int32_t>(fx), gw - 1);
                if (x >= 0 && x < kW) {
                    Pixel565& p = buffer[y * kW + x];
                    // The glyph value is an alpha for colour, and 255 - alpha keeps the
                    // destination. Each channel is mixed while still in its 565 position and
                    // masked back into its field after dividing by 255.
                    const std::int32_t a = glyph.pixels[row * gw + col];
                    const std::int32_t keep = 255 - a;
                    // Alphas above 255 (glyph edges) make these products wrap like 32-bit machine words.
                    const std::int32_t r = wrap_add(wrap_mul(p & 0xF800, keep) / 255, wrap_mul(cr, a) / 255) & 0xF800;
                    const std::int32_t g = wrap_add(wrap_mul(p & 0x07E0, keep) / 255, wrap_mul(cg, a) / 255) & 0x07E0;
                    const std::int32_t b = wrap_add(wrap_mul(p & 0x001F, keep) / 255, wrap_mul(cb, a) / 255) & 0x001F;
                    p = static_cast<Pixel565>(r + g + b);
                }
                fx = fx + xstep;
            }
        }
        fy = fy + ystep;
    }
}

int decimal_digits(std::int32_t value, int digits[10]) {
    // The magnitude is taken wide so that the most negative value shows its ten digits.
    std::int64_t v = value < 0 ? -std::int64_t{value} : std::int64_t{value};
    int e = 0;
    for (std::int64_t w = v; w > 9; w /= 10) ++e;
    for (int k = 0; k <= e; ++k) {
        std::int64_t p = 1;
        for (int i = 0; i < e - k; ++i) p *= 10;
        const std::int64_t digit = v / p;
        v -= digit * p;
        digits[k] = static_cast<int>(digit);
    }
    return e + 1;
}

void draw_number(Pixel565* buffer, std::int32_t x, std::int32_t y, std::int32_t value, std::int32_t colour) {
    int digits[10];
    const int count = decimal_digits(value, digits);
    for (int k = 0; k < count; ++k)
        draw_glyph(buffer, x + 7 * k, y, x + 7 * k + 9, y + 9, digit_glyphs[digits[k]], colour);
}
