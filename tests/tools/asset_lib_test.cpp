// asset_lib_test.cpp -- our PCX writer's encoding and the bitmap font's measurements.
#include <gtest/gtest.h>
#include <algorithm>
#include "lib/bitmap_font.h"
#include "lib/pcx_writer.h"

namespace {
// Five sizes: widths 1, 37 and 127 are odd and need a padding byte on every plane, while 64 and
// 200 are even and need none.
TEST(PcxWriter, OddWidthsArePaddedAndRunsStayWithinTheirPlane) {
    struct Case { int w, h; };
    for (const Case& c : {Case{1, 1}, Case{37, 5}, Case{64, 2}, Case{127, 3}, Case{200, 1}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        Canvas picture(c.w, c.h, Rgb{0xC5, 0xC5, 0x10});  // values with the run-marker bits
        // A different last pixel on row 0 ends the fill's run one byte before the plane's end, so
        // a run that crossed into the next plane would show up in the walk below.
        picture.at(c.w - 1, 0) = Rgb{1, 2, 3};
        const std::vector<std::uint8_t> f = encode_pcx24(picture);
        // Bytes-per-line is read little-endian from offset 66 and must be the width rounded up to
        // even: 37 gives 38, 64 stays 64.
        const int bpl = f[66] | f[67] << 8;
        EXPECT_EQ(bpl, (c.w + 1) / 2 * 2);
        EXPECT_EQ(f[65], 3);
        EXPECT_EQ(f[0], 10);
        EXPECT_EQ(f[2], 1);
        EXPECT_EQ(f[3], 8);
        // The header keeps the last column and row inclusively, so each is one less than the size.
        EXPECT_EQ((f[8] | f[9] << 8) + 1, c.w);
        EXPECT_EQ((f[10] | f[11] << 8) + 1, c.h);
        // Walk the data: every plane of every line ends exactly at bytes-per-line, and the
        // padding byte of an odd width is 0.
        std::size_t pos = 128;
        // Each scan line holds three planes in turn, so a 37x5 picture decodes to 15 planes of 38
        // bytes.
        for (int line = 0; line < c.h * 3; ++line) {
            std::vector<std::uint8_t> plane;
            while (int(plane.size()) < bpl) {
                ASSERT_LT(pos, f.size());
                const std::uint8_t b = f[pos++];
                if ((b & 0xC0) == 0xC0) {
                    // The low six bits give the repeat count, so one run byte covers at most 63
                    // copies of the value that follows it.
                    const int count = b & 0x3F;
                    ASSERT_GE(count, 1);
                    plane.insert(plane.end(), std::size_t(count), f[pos++]);
                } else {
                    plane.push_back(b);
                }
            }
            // The loop only stops once a plane is full, so a run that overshoots leaves a plane
            // longer than bpl and fails here.
            ASSERT_EQ(int(plane.size()), bpl) << "a run passes the end of plane " << line;
            if (c.w % 2) {
                EXPECT_EQ(plane.back(), 0);
            }
        }
        // Every byte must be used up, so nothing may follow the last plane.
        EXPECT_EQ(pos, f.size());
    }
}

TEST(BitmapFont, DrawnInkMatchesTheMeasuredWidthAtEveryScale) {
    for (FontSize size : {FontSize::Regular, FontSize::Tiny}) {
        for (int scale : {1, 2, 4}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale);
            const std::string text = "HAM 01";  // starts with ink in the first column
            Canvas c(200, 60, Rgb{});
            draw_text(c, 3, 2, text, Rgb{255, 255, 255}, size, scale);
            int min_x = 999, max_x = -1, min_y = 999, max_y = -1;
            for (int y = 0; y < c.height; ++y) {
                for (int x = 0; x < c.width; ++x) {
                    if (c.at(x, y).r) {
                        min_x = std::min(min_x, x), max_x = std::max(max_x, x);
                        min_y = std::min(min_y, y), max_y = std::max(max_y, y);
                    }
                }
            }
            EXPECT_EQ(min_x, 3);
            EXPECT_LE(max_x - min_x + 1, text_width(text, size, scale));
            // The ink may fall short of the measured width by up to 2 * scale columns: a measured
            // width of 40 at scale 2 allows ink from 36 to 40 columns wide.
            EXPECT_GE(max_x - min_x + 1, text_width(text, size, scale) - 2 * scale);
            EXPECT_EQ(min_y, 2);
            // The ink must fill the whole glyph height, scaled up.
            EXPECT_EQ(max_y - min_y + 1, glyph_height(size) * scale);
        }
    }
}
}  // namespace
