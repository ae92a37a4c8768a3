// number_cache.cpp -- the overlay's numbers: draw_number's pixels, with each digit's 10 x 10
// sampling of its glyph worked out once instead of for every digit of every frame.
//
// A digit box lies wholly on screen almost always; there the cached samples are laid over the
// buffer with the glyph blend, skipping samples whose alpha is 0 (those leave a pixel as it
// was). A box cut by the screen edge is drawn by draw_glyph itself.
#include <cstring>
#include <vector>
#include "core/screen.h"
#include "core/builtin_pictures.h"
#include "editor/editor.h"
#include "render/pixels.h"

namespace {

constexpr int kBox = 10;  // digit boxes are 10 x 10, advancing by 7

struct Sample {
    std::int16_t offset;  // y * 320 + x inside the box
    std::int32_t alpha;
};

// A sample with the colour's share already worked out (alpha 1..255: every term non-negative).
struct TintedSample {
    std::int32_t offset;
    std::uint32_t keep;
    std::uint32_t red, green, blue;
};
constexpr int kTints = 4;

struct DigitCache {
    const Pixel565* pixels = nullptr;
    std::int32_t width = 0, height = 0;
    std::vector<Pixel565> copy;   // the glyph as sampled, to notice a changed picture
    std::vector<Sample> samples;  // the box's pixels with a non-zero alpha, in drawing order
    bool plain = true;            // every alpha within 1..255
    std::int32_t tint_colour[kTints] = {-1, -1, -1, -1};
    std::vector<TintedSample> tinted[kTints];
    int next_tint = 0;
};

DigitCache g_digits[kDigitCount];

std::int32_t wrap_mul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

bool cache_is_current(const DigitCache& c, const Image& glyph) {
    const std::size_t n = static_cast<std::size_t>(glyph.width) * glyph.height;
    return c.pixels == glyph.pixels && c.width == glyph.width && c.height == glyph.height && c.copy.size() == n &&
           std::memcmp(c.copy.data(), glyph.pixels, n * sizeof(Pixel565)) == 0;
}

// The same stepping as draw_glyph over a 10 x 10 box: single-precision steps, truncation.
void rebuild(DigitCache& c, const Image& glyph) {
    const std::int32_t gw = glyph.width, gh = glyph.height;
    c.pixels = glyph.pixels;
    c.width = gw;
    c.height = gh;
    c.copy.assign(glyph.pixels, glyph.pixels + static_cast<std::size_t>(gw) * gh);
    c.samples.clear();
    c.plain = true;
    for (int t = 0; t < kTints; ++t) {
        c.tint_colour[t] = -1;
        c.tinted[t].clear();
    }
    const float xstep = static_cast<float>(gw - 1) / static_cast<float>(kBox - 1);
    const float ystep = static_cast<float>(gh - 1) / static_cast<float>(kBox - 1);
    float fy = 0.0f;
    for (int y = 0; y < kBox; ++y) {
        std::int32_t row = static_cast<std::int32_t>(fy);
        if (row > gh - 1) row = gh - 1;
        float fx = 0.0f;
        for (int x = 0; x < kBox; ++x) {
            std::int32_t col = static_cast<std::int32_t>(fx);
            if (col > gw - 1) col = gw - 1;
            const std::int32_t a = glyph.pixels[row * gw + col];
            if (a != 0) c.samples.push_back({static_cast<std::int16_t>(y * kScreenW + x), a});
            if (a > 255) c.plain = false;
            fx = fx + xstep;
        }
        fy = fy + ystep;
    }
}

const std::vector<TintedSample>& tinted(DigitCache& c, std::int32_t colour) {
    for (int t = 0; t < kTints; ++t)
        if (c.tint_colour[t] == colour) return c.tinted[t];
    const int t = c.next_tint;
    c.next_tint = (t + 1) % kTints;
    c.tint_colour[t] = colour;
    std::vector<TintedSample>& out = c.tinted[t];
    out.clear();
    const std::uint32_t cr = colour & 0xF800, cg = colour & 0x07E0, cb = colour & 0x001F;
    for (const Sample& s : c.samples) {
        const std::uint32_t a = static_cast<std::uint32_t>(s.alpha);
        out.push_back({s.offset, 255 - a, cr * a / 255, cg * a / 255, cb * a / 255});
    }
    return out;
}

void draw_digit(Pixel565* buffer, std::int32_t x, std::int32_t y, int digit, std::int32_t colour) {
    const Image& glyph = digit_glyphs[digit];
    if (glyph.pixels == nullptr || glyph.width <= 0 || glyph.height <= 0) return;
    if (x < 0 || y < 0 || x + kBox > kScreenW || y + kBox > kScreenH) {
        draw_glyph(buffer, x, y, x + kBox - 1, y + kBox - 1, glyph, colour);
        return;
    }
    DigitCache& c = g_digits[digit];
    if (!cache_is_current(c, glyph)) rebuild(c, glyph);
    Pixel565* corner = buffer + y * kScreenW + x;
    if (c.plain) {
        for (const TintedSample& s : tinted(c, colour)) {
            Pixel565& p = corner[s.offset];
            const std::uint32_t r = ((p & 0xF800u) * s.keep / 255 + s.red) & 0xF800u;
            const std::uint32_t g = ((p & 0x07E0u) * s.keep / 255 + s.green) & 0x07E0u;
            const std::uint32_t b = ((p & 0x001Fu) * s.keep / 255 + s.blue) & 0x001Fu;
            p = static_cast<Pixel565>(r + g + b);
        }
        return;
    }
    // Alphas above 255 turn the weights negative: the signed, wrapping form of draw_glyph.
    const std::int32_t cr = colour & 0xF800, cg = colour & 0x07E0, cb = colour & 0x001F;
    for (const Sample& s : c.samples) {
        Pixel565& p = corner[s.offset];
        const std::int32_t a = s.alpha, keep = 255 - a;
        const std::int32_t r = wrap_add(wrap_mul(p & 0xF800, keep) / 255, wrap_mul(cr, a) / 255) & 0xF800;
        const std::int32_t g = wrap_add(wrap_mul(p & 0x07E0, keep) / 255, wrap_mul(cg, a) / 255) & 0x07E0;
        const std::int32_t b = wrap_add(wrap_mul(p & 0x001F, keep) / 255, wrap_mul(cb, a) / 255) & 0x001F;
        p = static_cast<Pixel565>(r + g + b);
    }
}

}  // namespace

void overlay_number(Pixel565* buffer, std::int32_t x, std::int32_t y, std::int32_t value, std::int32_t colour) {
    int digits[10];
    const int count = decimal_digits(value, digits);
    for (int k = 0; k < count; ++k) draw_digit(buffer, x + 7 * k, y, digits[k], colour);
}
