// filters_test.cpp -- the soft blur and the green-to-alpha curve that make the digit glyphs.
#include <gtest/gtest.h>

#include <random>
#include <vector>
#include "core/screen.h"
#include "core/builtin_pictures.h"
#include "render/filters.h"
#include "support/render_fixtures.h"

namespace {

// Worked result: the centre keeps half of white (0x7BEF), and each of its four direct neighbours
// gets one eighth of each channel rounded down. That is red 31 to 3, green 63 to 7 and blue 31 to
// 3, which is 0x18E3. Diagonal pixels stay black.
TEST(Soften, SingleWhitePixelSpreadsToItsFourNeighbours) {
    std::vector<Pixel565> im(7 * 7, 0);
    im[3 * 7 + 3] = 0xFFFF;
    soften_image(7, 7, im.data());
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) {
            const int manhattan = std::abs(x - 3) + std::abs(y - 3);
            const Pixel565 want = manhattan == 0 ? 0x7BEF : manhattan == 1 ? 0x18E3 : 0;
            EXPECT_EQ(im[y * 7 + x], want) << x << "," << y;
        }
}

TEST(Soften, EdgesAndTooSmallImagesKeepTheirPixels) {
    std::mt19937 rng(5);
    struct Size { int w, h; bool has_interior; };
    // An image narrower or shorter than 3 pixels has no interior, so neither pass may change any
    // pixel. The 6 x 5 image must change somewhere inside.
    for (Size s : {Size{2, 9, false}, {9, 2, false}, {1, 1, false}, {6, 5, true}}) {
        std::vector<Pixel565> im(static_cast<std::size_t>(s.w * s.h));
        fill_random(im.data(), im.size(), rng, 0);
        const std::vector<Pixel565> before = im;
        soften_image(s.w, s.h, im.data());
        std::vector<Pixel565> after_soften = im;
        green_to_alpha(s.w, s.h, im.data(), 255);
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
                // Border pixels must keep their values after softening and after green_to_alpha.
                const bool edge = x == 0 || y == 0 || x == s.w - 1 || y == s.h - 1;
                if (edge) {
                    EXPECT_EQ(im[y * s.w + x], before[y * s.w + x]);
                    EXPECT_EQ(after_soften[y * s.w + x], before[y * s.w + x]);
                }
            }
        if (!s.has_interior) EXPECT_EQ(im, before);
        else EXPECT_NE(im, before);
    }
}

TEST(GreenToAlpha, SineCurveOfTheGreenChannel) {
    struct Case { int green; Pixel565 alpha; };
    // Only the 6-bit green field decides the alpha. The curve rises fast, then flattens: 16 gives
    // 95, 32 gives 179 and 63 gives 254.
    const Case cases[] = {{0, 0}, {1, 4}, {16, 95}, {32, 179}, {48, 236}, {63, 254}};
    for (const Case& c : cases) {
        // Red and blue are set at random to show that only green decides.
        for (int other : {0x0000, 0xF81F, 0x5005}) {
            std::vector<Pixel565> im(3 * 3, 0xAAAA);
            // Green goes in bits 5 to 10. Each other value sets only red and blue bits, and 0xF81F
            // sets all of them.
            im[4] = static_cast<Pixel565>((c.green << 5) | other);
            green_to_alpha(3, 3, im.data(), 255);
            EXPECT_EQ(im[4], c.alpha) << "green " << c.green;
            // Border pixels of the 3 x 3 image are left as 0xAAAA.
            EXPECT_EQ(im[0], 0xAAAA);
        }
    }
}

TEST(DigitGlyphs, InteriorsBecomeAlphasEdgesStay) {
    // digit_glyphs is shared, so the real glyphs are saved here and put back at the end.
    Image saved[kDigitCount];
    std::vector<std::vector<Pixel565>> store(kDigitCount, std::vector<Pixel565>(5 * 5, 0x1234));
    for (int d = 0; d < kDigitCount; ++d) {
        saved[d] = digit_glyphs[d];
        // Interior all one colour: white for even digits, pure green for odd, black for 0.
        const Pixel565 colour = d == 0 ? 0x0000 : (d % 2 ? 0x07E0 : 0xFFFF);
        for (int y = 1; y < 4; ++y)
            for (int x = 1; x < 4; ++x) store[d][y * 5 + x] = colour;
        digit_glyphs[d] = Image{5, 5, store[d].data()};
    }
    prepare_digit_glyphs();
    for (int d = 0; d < kDigitCount; ++d) {
        // A uniform non-black interior comes out as alpha 254, and black comes out as 0. The
        // 0x1234 corners are never written.
        EXPECT_EQ(store[d][2 * 5 + 2], d == 0 ? 0 : 254) << "digit " << d;  // centre: all neighbours alike
        EXPECT_EQ(store[d][0], 0x1234);
        EXPECT_EQ(store[d][24], 0x1234);
        digit_glyphs[d] = saved[d];
    }
}

}  // namespace
