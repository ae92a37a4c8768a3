// number_cache_test.cpp -- the overlay's cached digits give draw_number's pixels exactly.
#include <random>
#include <vector>
#include "core/screen.h"
#include "core/builtin_pictures.h"
#include "editor/editor.h"
#include "render/pixels.h"
#include "support/editor_support.h"

using namespace editor_test;

namespace {

// Builds digit glyph sets so that overlay_number's cached digits can be compared pixel for pixel
// with draw_number.
class NumberCache : public EditorTest {
protected:
    // Glyphs of the given size with alphas spread over 0..254, many 0, and a few edge values
    // above 255 (as a digit file with a bright border leaves them).
    void make_glyphs(int w, int h, std::uint32_t seed, bool bright_edges = true) {
        // Seeded, so each seed gives the same glyphs on every run.
        std::mt19937 rng(seed);
        for (int d = 0; d < kDigitCount; ++d) {
            Image& g = digit_glyphs[d];
            // The old pixels are freed before new ones are allocated with malloc, so digit_glyphs
            // keeps owning one buffer per digit.
            std::free(g.pixels);
            g.width = w;
            g.height = h;
            g.pixels = static_cast<Pixel565*>(std::malloc(sizeof(Pixel565) * w * h));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
                    const std::uint32_t r = rng() % 400;
                    // r runs from 0 to 399. Below 200 the alpha is 0, so about half the pixels are
                    // empty; otherwise it is r % 255, for example 300 gives 45. On a border with
                    // bright_edges, r below 40 gives 256..295.
                    g.pixels[y * w + x] = static_cast<Pixel565>(bright_edges && edge && r < 40 ? 256 + r : r < 200 ? 0 : r % 255);
                }
        }
    }
};

// For every glyph size, value, colour and place, draw_number on a copy of the background is the
// reference, and overlay_number into draw_buffer must match it in every pixel.
TEST_F(NumberCache, DrawsExactlyWhatDrawNumberDraws) {
    struct Glyph { int w, h; bool bright_edges; };
    const Glyph glyphs[] = {{10, 10, false}, {10, 10, true}, {7, 9, false}, {16, 20, true},
                            {16, 20, false}, {1, 1, false}, {40, 3, true}};
    // Both int32 extremes are included; the minimum has no positive counterpart.
    const std::int32_t values[] = {0, 7, -56, 1234, 13001, 2147483647, -2147483647 - 1};
    const std::int32_t colours[] = {0xFFFF, 0xF0F0, 0x003F, 0x0000};
    // Inside, and cut by each screen edge.
    const std::int32_t places[][2] = {{50, 20}, {0, 0}, {-4, 100}, {315, 100}, {160, -6}, {160, 235}, {290, 230}};
    std::mt19937 rng(7);
    std::vector<Pixel565> background(kScreenPixels), expected(kScreenPixels);
    int seed = 1;
    for (const Glyph& g : glyphs) {
        make_glyphs(g.w, g.h, static_cast<std::uint32_t>(seed++), g.bright_edges);
        // A new random background for each glyph set exposes any pixel the cache writes wrongly or
        // skips.
        for (Pixel565& p : background) p = static_cast<Pixel565>(rng());
        for (std::int32_t value : values)
            for (std::int32_t colour : colours)
                for (const auto& at : places) {
                    SCOPED_TRACE(testing::Message() << g.w << "x" << g.h << (g.bright_edges ? " bright" : "") << " value " << value << " colour " << colour
                                                    << " at " << at[0] << "," << at[1]);
                    expected = background;
                    draw_number(expected.data(), at[0], at[1], value, colour);
                    std::copy(background.begin(), background.end(), draw_buffer);
                    overlay_number(draw_buffer, at[0], at[1], value, colour);
                    // ASSERT stops at the first mismatch rather than reporting every remaining
                    // combination.
                    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), draw_buffer));
                }
    }
}

// The first call caches digit 5. Its pixels are then changed through the same pointer at the same
// size, so the second call matches draw_number only if the cache notices changed contents, not
// just a new pointer or size.
TEST_F(NumberCache, NoticesAGlyphChangedInPlace) {
    make_glyphs(10, 10, 3);
    overlay_number(draw_buffer, 10, 10, 5, 0xFFFF);
    for (int i = 0; i < 100; ++i) digit_glyphs[5].pixels[i] = static_cast<Pixel565>(i * 2);
    std::vector<Pixel565> expected(kScreenPixels, 0);
    std::fill(draw_buffer, draw_buffer + kScreenPixels, Pixel565{0});
    draw_number(expected.data(), 10, 10, 5, 0xFFFF);
    overlay_number(draw_buffer, 10, 10, 5, 0xFFFF);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), draw_buffer));
}

}  // namespace
