// pixels_test.cpp -- blend rule, outlines, boxes, tinted glyphs and numbers.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>
#include "core/screen.h"
#include "core/builtin_pictures.h"
#include "render/pixels.h"
#include "support/render_fixtures.h"

namespace {

// A screen buffer with guard zones on both sides, to catch writes outside the 320 x 240 pixels.
struct GuardedScreen {
    // 4096 pixels of 0xBEEF on each side of the screen. A write outside the 320 x 240 pixels
    // changes a guard.
    static constexpr int kGuard = 4096;
    std::vector<Pixel565> storage = std::vector<Pixel565>(kScreenPixels + 2 * kGuard, 0xBEEF);
    // Only the screen part is filled; the guards keep 0xBEEF.
    GuardedScreen(Pixel565 fill) { std::fill(px(), px() + kScreenPixels, fill); }
    Pixel565* px() { return storage.data() + kGuard; }
    Pixel565 at(int x, int y) { return px()[y * kScreenW + x]; }
    // Scans both guard zones, inward from each end of the storage.
    bool guards_intact() const {
        for (int i = 0; i < kGuard; ++i)
            if (storage[i] != 0xBEEF || storage[storage.size() - 1 - i] != 0xBEEF) return false;
        return true;
    }
    int count(Pixel565 v) { return static_cast<int>(std::count(px(), px() + kScreenPixels, v)); }
};

TEST(BlendPixel, KnownMixes) {
    ensure_render_tables();
    struct Case { Pixel565 s, d; int k; Pixel565 expected; };
    // The results match each channel weighted by k out of 63, rounded down. At k 32, white over
    // black gives red 31 x 32 / 63 = 15, green 32 and blue 15, which is 0x7C0F. At k 1 only green
    // reaches 1 (0x0020).
    const Case cases[] = {
        {0xFFFF, 0x0000, 32, 0x7C0F},
        {0xFFFF, 0x0000, 1, 0x0020},   // only green reaches one step
        {0xFFFF, 0x0000, 62, 0xF7DE},
        {0xF800, 0x001F, 32, 0x780F},
        {0x1234, 0xABCD, 63, 0x1234},
        {0x1234, 0xABCD, 0, 0xABCD},
    };
    for (const Case& c : cases)
        EXPECT_EQ(blend_pixel(c.s, c.d, c.k), c.expected) << std::hex << c.s << " over " << c.d << " at " << std::dec << c.k;
}

TEST(BlendPixel, EndLevelsGiveSourceOrDestinationForEveryPixel) {
    ensure_render_tables();
    // Every seventh pixel value, each against its bitwise opposite, so source and destination
    // always differ.
    for (int s = 0; s < 65536; s += 7) {
        const Pixel565 d = static_cast<Pixel565>(65535 - s);
        ASSERT_EQ(blend_pixel(static_cast<Pixel565>(s), d, 63), s);
        ASSERT_EQ(blend_pixel(static_cast<Pixel565>(s), d, 0), d);
    }
}

TEST(Outline, StrokesWithOpenCorners) {
    GuardedScreen screen(0);
    draw_outline(screen.px(), 10, 10, 20, 20, 0xF0F0);
    // The square runs from 10 to 20. Each side draws only 11 to 19, which is 9 pixels, and leaves
    // the four corners unwritten.
    EXPECT_EQ(screen.count(0xF0F0), 36);  // 9 on each side
    for (auto [x, y] : {std::pair{10, 10}, {20, 10}, {10, 20}, {20, 20}}) EXPECT_EQ(screen.at(x, y), 0) << x << "," << y;
    for (int i = 11; i <= 19; ++i) {
        EXPECT_EQ(screen.at(i, 10), 0xF0F0);
        EXPECT_EQ(screen.at(i, 20), 0xF0F0);
        EXPECT_EQ(screen.at(10, i), 0xF0F0);
        EXPECT_EQ(screen.at(20, i), 0xF0F0);
    }
}

TEST(FramedBox, NotchedCornersAndInsideFill) {
    GuardedScreen screen(0x1111);
    draw_framed_box(screen.px(), 10, 10, 20, 20, 0x003F, 0xFFFF);
    // The corners keep the background. The inside 11 to 19 square takes the fill colour, and the
    // 36 frame pixels take the second colour.
    for (auto [x, y] : {std::pair{10, 10}, {20, 10}, {10, 20}, {20, 20}}) EXPECT_EQ(screen.at(x, y), 0x1111);
    for (int y = 11; y <= 19; ++y)
        for (int x = 11; x <= 19; ++x) ASSERT_EQ(screen.at(x, y), 0x003F) << x << "," << y;
    EXPECT_EQ(screen.count(0xFFFF), 36);
}

TEST(Primitives, ClipAtEveryEdgeAndNeverWriteOutside) {
    struct Box { int x0, y0, x1, y1, on_screen_fill; };
    // on_screen_fill is the number of pixels left after clipping. For example, -5 to 4 on both
    // axes keeps 0 to 4, which is 5 x 5 = 25 pixels, and the row at y 100 keeps all 320.
    const Box boxes[] = {
        {-5, -5, 4, 4, 25},           // top-left corner
        {315, 235, 330, 250, 25},     // bottom-right corner
        {-100, 100, 400, 100, 320},   // a line across the whole width
        {400, 10, 500, 20, 0},        // entirely off screen
        {10, -50, 20, -1, 0},
        {5, 5, 4, 10, 0},             // x1 < x0
    };
    for (const Box& b : boxes) {
        GuardedScreen screen(0);
        fill_rect(screen.px(), b.x0, b.y0, b.x1, b.y1, 0x07E0);
        EXPECT_EQ(screen.count(0x07E0), b.on_screen_fill) << b.x0 << "," << b.y0;
        draw_outline(screen.px(), b.x0, b.y0, b.x1, b.y1, 0x001F);
        draw_framed_box(screen.px(), b.x0, b.y0, b.x1, b.y1, 0xF800, 0x001F);
        // The outline and the framed box are only checked for staying inside the screen.
        EXPECT_TRUE(screen.guards_intact()) << b.x0 << "," << b.y0;
    }
}

TEST(Glyph, AlphaMixesTowardTheColour) {
    struct Case { Pixel565 under, colour; std::int32_t alpha; Pixel565 expected; };
    // Alpha 127 moves black halfway to white (0x7BEF) and 254 moves it to 0xF7DE. Alpha 0 keeps
    // whatever lies underneath.
    const Case cases[] = {
        {0x0000, 0xFFFF, 127, 0x7BEF},
        {0x0000, 0xFFFF, 254, 0xF7DE},
        {0xFFFF, 0x0000, 254, 0x0000},  // the last 1/255 falls below each channel's lowest bit
        {0x1234, 0xFFFF, 0, 0x1234},
        {0xABCD, 0x0000, 0, 0xABCD},
    };
    for (const Case& c : cases) {
        OwnedImage glyph(10, 10);
        std::fill(glyph.image.pixels, glyph.image.pixels + 100, static_cast<Pixel565>(c.alpha));
        GuardedScreen screen(c.under);
        draw_glyph(screen.px(), 100, 50, 109, 59, glyph.image, c.colour);
        // Every glyph pixel has the same alpha, so exactly the 100 pixels of the 10 x 10 box
        // change, unless the result equals the pixel underneath.
        EXPECT_EQ(screen.count(c.expected), c.expected == c.under ? kScreenPixels : 100) << "alpha " << c.alpha;
        EXPECT_EQ(screen.at(100, 50), c.expected);
        EXPECT_EQ(screen.at(109, 59), c.expected);
    }
}

TEST(Glyph, ScalesIntoTheBoxClipsAndIgnoresEmptyBoxes) {
    // A 4 x 4 glyph with one full-cover pixel at column 3, row 1, into an 8 x 8 box: steps 3/7.
    OwnedImage glyph(4, 4);
    glyph.at(3, 1) = 255;
    GuardedScreen screen(0);
    // Box column k reads glyph column trunc(k x 3 / 7). Only k 7 gives 3, and here that lands on x
    // 323, past the right edge.
    draw_glyph(screen.px(), 316, 0, 323, 7, glyph.image, 0xFFFF);
    // Columns: trunc(k x 3/7) reaches 3 at k = 7 (x = 323, off screen); rows: row 1 for k = 3, 4.
    EXPECT_EQ(screen.count(0xFFFF), 0);
    draw_glyph(screen.px(), 300, 0, 307, 7, glyph.image, 0xFFFF);
    // Moved left, k 7 lands on x 307. Rows k 3 and 4 both give trunc(9 / 7) = trunc(12 / 7) = 1,
    // so two pixels are lit.
    EXPECT_EQ(screen.count(0xFFFF), 2);
    EXPECT_EQ(screen.at(307, 3), 0xFFFF);
    EXPECT_EQ(screen.at(307, 4), 0xFFFF);
    // Boxes whose two x, or whose two y, are equal draw nothing.
    draw_glyph(screen.px(), 10, 10, 10, 19, glyph.image, 0xFFFF);
    draw_glyph(screen.px(), 10, 10, 19, 10, glyph.image, 0xFFFF);
    EXPECT_EQ(screen.count(0xFFFF), 2);
    EXPECT_TRUE(screen.guards_intact());
}

TEST(Number, DigitBoxesAdvanceBySevenWithoutSign) {
    // Glyph d marks only its column 0, row d, so each drawn digit leaves one white pixel at
    // (box x, box y + d).
    std::vector<OwnedImage*> glyphs;
    Image saved[kDigitCount];
    for (int d = 0; d < kDigitCount; ++d) {
        // These glyphs are owned here and deleted once the saved glyphs are put back.
        glyphs.push_back(new OwnedImage(10, 10));
        glyphs.back()->at(0, d) = 255;
        saved[d] = digit_glyphs[d];
        digit_glyphs[d] = glyphs.back()->image;
    }
    struct Case { std::int32_t value; std::vector<int> digits; };
    // Digits go left to right, seven pixels apart. A negative value draws no sign, so -56 lights
    // only the 5 and the 6. A ten-digit value lights ten boxes.
    const Case cases[] = {{1234, {1, 2, 3, 4}}, {0, {0}}, {-56, {5, 6}}, {9, {9}}, {1000000007, {1, 0, 0, 0, 0, 0, 0, 0, 0, 7}}};
    for (const Case& c : cases) {
        GuardedScreen screen(0);
        draw_number(screen.px(), 50, 20, c.value, 0xFFFF);
        std::set<std::pair<int, int>> expected, got;
        for (std::size_t k = 0; k < c.digits.size(); ++k) expected.insert({50 + 7 * static_cast<int>(k), 20 + c.digits[k]});
        for (int y = 0; y < kScreenH; ++y)
            for (int x = 0; x < kScreenW; ++x)
                if (screen.at(x, y) != 0) got.insert({x, y});
        EXPECT_EQ(got, expected) << c.value;
    }
    GuardedScreen screen(0);
    // Only the guards are checked for INT32_MIN.
    draw_number(screen.px(), 0, 0, INT32_MIN, 0xFFFF);  // any picture, but nothing outside
    EXPECT_TRUE(screen.guards_intact());
    for (int d = 0; d < kDigitCount; ++d) {
        digit_glyphs[d] = saved[d];
        delete glyphs[d];
    }
}

}  // namespace
