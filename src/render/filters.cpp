// filters.cpp -- turns the digit pictures into alpha glyphs: a soft blur, then green to alpha.
#include "render/filters.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include "core/screen.h"
#include "core/builtin_pictures.h"

// Blurs interior pixels only; the one-pixel border keeps its values, and images under 3x3 are left
// alone.
void soften_image(std::int32_t width, std::int32_t height, Pixel565* pixels) {
    if (width < 3 || height < 3 || pixels == nullptr) return;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Neighbours are read from this unblurred copy, so already-softened pixels never feed their
    // neighbours; if the allocation fails the image is left unchanged.
    auto* copy = static_cast<Pixel565*>(std::malloc(count * sizeof(Pixel565)));
    if (copy == nullptr) return;
    std::memcpy(copy, pixels, count * sizeof(Pixel565));
    for (std::int32_t y = 1; y < height - 1; ++y) {
        for (std::int32_t x = 1; x < width - 1; ++x) {
            const std::int32_t at = y * width + x;
            const std::int32_t c = copy[at], u = copy[at - width], d = copy[at + width];
            const std::int32_t l = copy[at - 1], r = copy[at + 1];
            // Weight 4 for the pixel, 1 for each neighbour, over 8; each channel in its own bits.
            const std::int32_t blue = ((u & 31) + 4 * (c & 31) + (d & 31) + (l & 31) + (r & 31)) >> 3;
            // The mask drops the fraction bits the shift moves below green; the largest sum, 8 x
            // 0x07E0, shifts back to exactly 0x07E0, so no channel spills.
            const std::int32_t green =
                (((u & 0x07E0) + 4 * (c & 0x07E0) + (d & 0x07E0) + (l & 0x07E0) + (r & 0x07E0)) >> 3) & 0x07E0;
            const std::int32_t red =
                (((u & 0xF800) + 4 * (c & 0xF800) + (d & 0xF800) + (l & 0xF800) + (r & 0xF800)) >> 3) & 0xF800;
            pixels[at] = static_cast<Pixel565>(red + green + blue);
        }
    }
    std::free(copy);
}

// Interior pixels become alpha values; the border keeps its colours.
void green_to_alpha(std::int32_t width, std::int32_t height, Pixel565* pixels, std::int32_t amplitude) {
    if (width < 3 || height < 3 || pixels == nullptr) return;
    for (std::int32_t y = 1; y < height - 1; ++y) {
        for (std::int32_t x = 1; x < width - 1; ++x) {
            Pixel565& p = pixels[y * width + x];
            const std::int32_t g = (p >> 5) & 63;
            // Integer division maps green 0..63 onto 0..90 degrees, truncating: green 32 gives 45,
            // and 255 x sin(45 x 0.0174) comes to 179.
            const std::int32_t angle = (g * 90) / 63;
            // 0.0174 is the radians-per-degree factor of every angle here; full cover is thus 254.
            p = static_cast<Pixel565>(static_cast<std::int32_t>(amplitude * std::sin(angle * 0.0174)));
        }
    }
}

// Each glyph is softened first so its green edges become partial alpha; after this pass the pixels
// hold alpha, not colour.
void prepare_digit_glyphs() {
    for (int d = 0; d < kDigitCount; ++d) {
        soften_image(digit_glyphs[d].width, digit_glyphs[d].height, digit_glyphs[d].pixels);
        green_to_alpha(digit_glyphs[d].width, digit_glyphs[d].height, digit_glyphs[d].pixels, 255);
    }
}
