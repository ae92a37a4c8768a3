// blitter_test.cpp -- the three drawing paths, clipping, the camera, and the fast paths against a
// plain per-pixel transcription of the drawing rules.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>
#include "core/screen.h"
#include "render/blitter.h"
#include "render/block_average.h"
#include "render/pixels.h"
#include "render/row_kernels.h"
#include "support/render_fixtures.h"

namespace {

// ---- Plain reference: the drawing rules written out pixel by pixel, nothing precomputed. ----
void ref_draw(Pixel565* buf, std::int64_t x, std::int64_t y, Pixel565 s, int level) {
    // Off-screen points and source pixel 0, the transparent key, change nothing. Level 63 copies;
    // any other level goes through blend_pixel against the current buffer value.
    if (x < 0 || x >= 320 || y < 0 || y >= 240 || s == 0) return;
    Pixel565& d = buf[y * 320 + x];
    d = level == 63 ? s : blend_pixel(s, d, level);
}

// Reference for blit_sprite: the inclusive box maps the whole image onto the screen after the
// camera. The path depends on source pixels per screen pixel: a step of exactly 1 copies, steps of
// at most 1 in both directions enlarge by nearest sample, and anything else averages blocks.
void ref_blit(Pixel565* buf, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, const Image& im,
              std::int32_t level) {
    // The test runs on the box before the camera, so a box off screen stays undrawn even when the
    // pan would bring it in. Level 0 draws nothing.
    if (x0 >= 320 || x1 < 0 || y0 >= 240 || y1 < 0 || level == 0) return;
    // Writes the shared global, as blit_sprite does in the rejection test.
    if (frame_zoom == 0) frame_zoom = 1;
    auto cam = [](std::int64_t v, std::int64_t c, std::int64_t pan) {
        // Moves each coordinate about centre c. Neutral zoom 262144 = 2048 × 128 leaves v −
        // pan/2048, so a pan of 2048 shifts one pixel left. With zoom 524288, x0 = 0 becomes (−160
        // × 2048) × 128 / 524288 + 160 = 80.
        return ((v - c) * 2048 - pan) * 128 / frame_zoom + c;
    };
    std::int64_t X0 = cam(x0, 160, frame_pan_x), X1 = cam(x1, 160, frame_pan_x);
    std::int64_t Y0 = cam(y0, 120, frame_pan_y), Y1 = cam(y1, 120, frame_pan_y);
    // A negative zoom flips the box so its end lies before its start, and nothing is drawn.
    if (X1 < X0 || Y1 < Y0) return;
    const std::int32_t w = im.width, h = im.height;
    // Source pixels per screen pixel: 10 columns on a 19-pixel box give 9/18 = 0.5. A one-pixel
    // box divides by zero, giving an infinite or NaN step that fails both tests below and lands on
    // the averaging path.
    const float xstep = static_cast<float>(w - 1) / static_cast<float>(X1 - X0);
    const float ystep = static_cast<float>(h - 1) / static_cast<float>(Y1 - Y0);
    // When the box starts before the screen edge, sampling resumes where the cut part left off.
    // For Y0 = −4 with step 9/19: 4 × 9/19 ≈ 1.89, so row 1.
    const float fx0 = X0 < 0 ? static_cast<float>(-X0) * xstep : 0.0f;
    const float fy0 = Y0 < 0 ? static_cast<float>(-Y0) * ystep : 0.0f;
    // Exact size indexes from the unclamped origin and skips off-screen pixels one at a time.
    if (xstep == 1.0f && ystep == 1.0f) {
        for (std::int64_t y = Y0; y <= Y1; ++y)
            for (std::int64_t x = X0; x <= X1; ++x)
                if (x >= 0 && x < 320 && y >= 0 && y < 240) ref_draw(buf, x, y, im.pixels[(y - Y0) * w + (x - X0)], level);
    } else if (xstep <= 1.0f && ystep <= 1.0f) {
        X0 = std::max<std::int64_t>(X0, 0); X1 = std::min<std::int64_t>(X1, 319);
        Y0 = std::max<std::int64_t>(Y0, 0); Y1 = std::min<std::int64_t>(Y1, 239);
        // Opaque enlarging steps in 12-bit fixed point and blended enlarging steps in float, and
        // blit_sprite must match each. With step 0.5, SX is 2048, so screen column i reads (2048 ×
        // i) >> 12 = i/2.
        if (level == 63) {
            std::int32_t FY = static_cast<std::int32_t>(fy0 * 4096);
            const std::int32_t SY = static_cast<std::int32_t>(ystep * 4096), SX = static_cast<std::int32_t>(xstep * 4096);
            for (std::int64_t y = Y0; y <= Y1; ++y) {
                std::int32_t FX = static_cast<std::int32_t>(fx0 * 4096);
                for (std::int64_t x = X0; x <= X1; ++x) {
                    ref_draw(buf, x, y, im.pixels[(FY >> 12) * w + (FX >> 12)], level);
                    FX = FX + SX;
                }
                FY = FY + SY;
            }
        } else {
            float fy = fy0;
            for (std::int64_t y = Y0; y <= Y1; ++y) {
                float fx = fx0;
                for (std::int64_t x = X0; x <= X1; ++x) {
                    ref_draw(buf, x, y, im.pixels[static_cast<int>(fy) * w + static_cast<int>(fx)], level);
                    fx = fx + xstep;
                }
                fy = fy + ystep;
            }
        }
    } else {
        // Averaging starts at source 0 and advances across off-screen pixels as well, unlike the
        // enlarging path, which jumps ahead by fx0 and fy0.
        float fy = 0.0f;
        for (std::int64_t y = Y0; y <= Y1; ++y) {
            if (y >= 0 && y < 240) {
                float fx = 0.0f;
                for (std::int64_t x = X0; x <= X1; ++x) {
                    if (x >= 0 && x < 320) {
                        // A block runs from trunc(f) to trunc(f + step − 1), clamped to the image
                        // and to at least one pixel. Ten columns into five use step 2.25 and give
                        // {0,1}, {2,3}, {4,5}, {6,7,8}, {9}; the last is clamped because 10
                        // reaches the width.
                        int r0 = static_cast<int>(fy), c0 = static_cast<int>(fx);
                        const float re = fy + ystep, ce = fx + xstep;
                        // With the infinite step of a one-pixel box, isfinite keeps the block to
                        // one column or row.
                        int r1 = std::isfinite(re) ? static_cast<int>(re - 1.0) : r0;
                        int c1 = std::isfinite(ce) ? static_cast<int>(ce - 1.0) : c0;
                        if (c1 < c0 || c1 >= w) c1 = c0;
                        if (r1 >= h || r1 < r0) r1 = r0;
                        // Channels are summed in place and masked after division, so each quotient
                        // truncates on its own. Transparent pixels are left out of both sums and
                        // count.
                        std::int32_t n = 0, sr = 0, sg = 0, sb = 0;
                        for (int r = r0; r <= r1; ++r)
                            for (int c = c0; c <= c1; ++c) {
                                const Pixel565 p = im.pixels[r * w + c];
                                if (p == 0) continue;
                                ++n; sr += p & 0xF800; sg += p & 0x07E0; sb += p & 0x001F;
                            }
                        // An all-transparent block leaves the buffer pixel unchanged.
                        if (n > 0) ref_draw(buf, x, y, static_cast<Pixel565>(((sr / n) & 0xF800) + ((sg / n) & 0x07E0) + ((sb / n) & 0x1F)), level);
                    }
                    fx = fx + xstep;
                }
            }
            fy = fy + ystep;
        }
    }
}

// Resets the camera globals on entry and exit, so a test's pan or zoom cannot reach the next test.
struct NeutralCamera {
    NeutralCamera() { camera_to_neutral(); }
    ~NeutralCamera() { camera_to_neutral(); }
};

// Image whose pixel (c, r) tells its own column and row: blue = column + 1, green = row + 1.
OwnedImage* position_image(int w, int h) {
    // The +1 keeps pixel (0,0) from being the transparent 0. Blue's five bits fit columns up to
    // 30, and green's six bits fit rows up to 62. The caller owns the result.
    auto* im = new OwnedImage(w, h);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) im->at(c, r) = static_cast<Pixel565>(((r + 1) << 5) | (c + 1));
    return im;
}
int column_of(Pixel565 p) { return (p & 31) - 1; }
int row_of(Pixel565 p) { return ((p >> 5) & 63) - 1; }

TEST(Blitter, EnlargingColumnsRepeatNearestSource) {
    ensure_render_tables();
    NeutralCamera cam;
    std::unique_ptr<OwnedImage> im(position_image(10, 10));
    // A 19-pixel box for 10 columns has step 0.5, so screen column i reads source column i/2,
    // ending at 9.
    const int expected[19] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9};
    for (int level : {63, 40}) {  // fixed-point and floating-point stepping
        std::vector<Pixel565> buf(kScreenPixels, 0);
        // Ten box rows for ten image rows give a vertical step of 1, so screen row 55 shows source
        // row 5.
        blit_sprite(buf.data(), 100, 50, 118, 59, im->image, level);
        for (int i = 0; i < 19; ++i) {
            const Pixel565 p = buf[55 * 320 + 100 + i];
            if (level == 63) EXPECT_EQ(column_of(p), expected[i]) << "column " << i;
            else EXPECT_EQ(p, blend_pixel(im->at(expected[i], 5), 0, level)) << "column " << i;
        }
        // The pixels beside the box stay untouched.
        EXPECT_EQ(buf[55 * 320 + 99], 0);
        EXPECT_EQ(buf[55 * 320 + 119], 0);
    }
}

TEST(Blitter, ReducingColumnsAverageTheirBlocks) {
    ensure_render_tables();
    NeutralCamera cam;
    OwnedImage im(10, 1);
    std::mt19937 rng(7);
    fill_random(im.image.pixels, 10, rng, 0);
    // Ten columns into five at step 2.25, the blocks traced in the reference.
    const std::vector<std::vector<int>> blocks = {{0, 1}, {2, 3}, {4, 5}, {6, 7, 8}, {9}};
    std::vector<Pixel565> buf(kScreenPixels, 0);
    // A one-row image on a one-row box, so only the column reduction matters.
    blit_sprite(buf.data(), 200, 10, 204, 10, im.image, 63);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        std::int32_t r = 0, g = 0, b = 0, n = static_cast<std::int32_t>(blocks[i].size());
        for (int c : blocks[i]) { r += im.at(c, 0) & 0xF800; g += im.at(c, 0) & 0x07E0; b += im.at(c, 0) & 31; }
        EXPECT_EQ(buf[10 * 320 + 200 + i], ((r / n) & 0xF800) + ((g / n) & 0x07E0) + ((b / n) & 31)) << "column " << i;
    }
    // Transparent pixels are not counted; an all-transparent block leaves the buffer as it was.
    im.at(0, 0) = 0;
    im.at(2, 0) = 0;
    im.at(3, 0) = 0;
    std::fill(buf.begin(), buf.end(), 0x5555);
    blit_sprite(buf.data(), 200, 10, 204, 10, im.image, 63);
    // Block {0,1} now averages pixel 1 alone, which gives its own value.
    EXPECT_EQ(buf[10 * 320 + 200], im.at(1, 0));
    // Block {2,3} is all transparent.
    EXPECT_EQ(buf[10 * 320 + 201], 0x5555);
}

TEST(Blitter, CutEdgesKeepSamplingWhereTheCutRowsLeftOff) {
    ensure_render_tables();
    NeutralCamera cam;
    std::unique_ptr<OwnedImage> im(position_image(10, 10));
    for (int level : {63, 31}) {
        std::vector<Pixel565> buf(kScreenPixels, 0);
        blit_sprite(buf.data(), 50, -4, 69, 15, im->image, level);  // 20 x 20 box, ystep 9/19
        const Pixel565 first = buf[0 * 320 + 50];
        EXPECT_EQ(first, level == 63 ? im->at(0, 1) : blend_pixel(im->at(0, 1), 0, level));  // row trunc(4 x 9/19)
        std::fill(buf.begin(), buf.end(), 0);
        // The same cut on the left: four columns before the screen, so screen column 0 shows
        // source column 1.
        blit_sprite(buf.data(), -4, 50, 15, 69, im->image, level);
        const Pixel565 left = buf[50 * 320 + 0];
        EXPECT_EQ(left, level == 63 ? im->at(1, 0) : blend_pixel(im->at(1, 0), 0, level));
    }
}

TEST(Blitter, ExactSizeReproducesTheImageAndKeepsHoles) {
    ensure_render_tables();
    NeutralCamera cam;
    OwnedImage im(40, 30);
    std::mt19937 rng(3);
    fill_random(im.image.pixels, 40 * 30, rng, 25);
    for (int level : {63, 32}) {
        std::vector<Pixel565> buf(kScreenPixels);
        fill_random(buf.data(), buf.size(), rng, 0);
        // Blending onto a zeroed buffer lets the expected value ignore the destination.
        if (level == 32) std::fill(buf.begin(), buf.end(), 0);
        const std::vector<Pixel565> before = buf;
        blit_sprite(buf.data(), 10, 20, 49, 49, im.image, level);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const bool inside = x >= 10 && x <= 49 && y >= 20 && y <= 49;
                const Pixel565 s = inside ? im.at(x - 10, y - 20) : 0;
                // Holes keep the background, and pixels outside the box stay untouched.
                const Pixel565 want = s == 0 ? before[y * 320 + x] : (level == 63 ? s : blend_pixel(s, 0, 32));
                ASSERT_EQ(buf[y * 320 + x], want) << x << "," << y << " level " << level;
            }
    }
}

TEST(Blitter, CameraPansAndZoomsAboutTheCentre) {
    ensure_render_tables();
    NeutralCamera cam;
    OwnedImage full(320, 240);
    // All-ones pixels are never transparent, so every drawn pixel is counted.
    std::fill(full.image.pixels, full.image.pixels + kScreenPixels, 0xFFFF);
    struct Case { std::int32_t pan_x, pan_y, zoom; int x0, y0, x1, y1; };  // expected drawn box
    const Case cases[] = {
        {0, 0, 262144, 0, 0, 319, 239},
        {2048, 0, 262144, 0, 0, 318, 239},      // one pixel further left
        {0, -2048 * 3, 262144, 0, 3, 319, 239}, // three pixels down
        {0, 0, 524288, 80, 60, 239, 179},       // half size about (160, 120)
    };
    for (const Case& c : cases) {
        frame_pan_x = c.pan_x; frame_pan_y = c.pan_y; frame_zoom = c.zoom;
        std::vector<Pixel565> buf(kScreenPixels, 0);
        blit_sprite(buf.data(), 0, 0, 319, 239, full.image, 63);
        int minx = 999, miny = 999, maxx = -1, maxy = -1, count = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                if (buf[y * 320 + x]) { minx = std::min(minx, x); maxx = std::max(maxx, x); miny = std::min(miny, y); maxy = std::max(maxy, y); ++count; }
        EXPECT_EQ(minx, c.x0); EXPECT_EQ(miny, c.y0); EXPECT_EQ(maxx, c.x1); EXPECT_EQ(maxy, c.y1);
        // The count equal to the box area proves the drawn region has no gaps.
        EXPECT_EQ(count, (c.x1 - c.x0 + 1) * (c.y1 - c.y0 + 1));
    }
    // Pan by one pixel moves the picture by one pixel, content included.
    std::unique_ptr<OwnedImage> im(position_image(20, 20));
    camera_to_neutral();
    frame_pan_x = 2048;
    std::vector<Pixel565> buf(kScreenPixels, 0);
    // Under neutral zoom, a pan of 2048 is one pixel left: box column 100 lands on 99.
    blit_sprite(buf.data(), 100, 100, 119, 119, im->image, 63);
    EXPECT_EQ(buf[100 * 320 + 99], im->at(0, 0));
    EXPECT_EQ(buf[119 * 320 + 118], im->at(19, 19));
}

TEST(Blitter, RejectionsAndDegenerateInputs) {
    ensure_render_tables();
    NeutralCamera cam;
    std::unique_ptr<OwnedImage> im(position_image(10, 10));
    struct Case { std::int32_t pan_x, zoom; int x0, y0, x1, y1, level; };
    const Case nothing[] = {
        {0, 262144, 10, 10, 19, 19, 0},            // level 0
        {0, 262144, 10, 10, 19, 19, -5},           // below 0 counts as 0
        {-2048 * 400, 262144, 320, 10, 329, 19, 63},  // off screen before the camera, though pan would bring it in
        {2048 * 400, 262144, 10, 10, 19, 19, 63},  // moved entirely off by the pan
        {0, 262144, 19, 10, 10, 19, 63},           // x1 < x0
        {0, -262144, 10, 10, 19, 19, 63},          // negative zoom mirrors the box: empty
    };
    for (const Case& c : nothing) {
        frame_pan_x = c.pan_x; frame_zoom = c.zoom;
        std::vector<Pixel565> buf(kScreenPixels, 0);
        blit_sprite(buf.data(), c.x0, c.y0, c.x1, c.y1, im->image, c.level);
        // Every pixel must still be 0.
        EXPECT_EQ(std::count(buf.begin(), buf.end(), 0), kScreenPixels) << c.x0 << " pan " << c.pan_x;
    }
    camera_to_neutral();
    // Levels above 63 draw opaque; a zero zoom is taken as 1; huge camera results stay on screen.
    std::vector<Pixel565> buf(kScreenPixels, 0);
    // Level 500 draws like 63.
    blit_sprite(buf.data(), 10, 10, 19, 19, im->image, 500);
    EXPECT_EQ(buf[10 * 320 + 10], im->at(0, 0));
    frame_zoom = 0;
    blit_sprite(buf.data(), 150, 110, 170, 130, im->image, 63);
    // blit_sprite has replaced the zero zoom with 1 in the shared global.
    EXPECT_EQ(frame_zoom, 1);
    frame_zoom = 1;
    blit_sprite(buf.data(), 0, 0, 319, 239, im->image, 63);
    camera_to_neutral();
    // One-pixel boxes sample source column 0 (or row 0).
    std::fill(buf.begin(), buf.end(), 0);
    // A one-column box has an infinite step, so every row reads column 0.
    blit_sprite(buf.data(), 5, 5, 5, 14, im->image, 63);
    for (int y = 5; y <= 14; ++y) EXPECT_EQ(column_of(buf[y * 320 + 5]), 0);
    blit_sprite(buf.data(), 30, 5, 39, 5, im->image, 63);
    for (int x = 30; x <= 39; ++x) EXPECT_EQ(row_of(buf[5 * 320 + x]), 0);
    // An empty image draws nothing.
    Image empty;
    blit_sprite(buf.data(), 0, 0, 10, 10, empty, 63);
}

TEST(Blitter, VectorBlendEqualsTheTablesForEveryChannelPair) {
    ensure_render_tables();
    NeutralCamera cam;
    // Source pixel (x, y) carries value x in all channels, the buffer value y, so a 64 x 64
    // exact-size blit meets every (source, destination) pair of every channel.
    auto spread = [](int v) { return static_cast<Pixel565>(((v & 31) << 11) | (v << 5) | ((63 - v) & 31)); };
    OwnedImage im(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) im.at(x, y) = spread(x);
    // Runs each row-loop width, then restores 2 for the tests that follow.
    for (int width = 2; width >= 0; --width) {
        row_kernels::vector_width = width;
        // Levels 0 and 63 never blend: level 0 draws nothing and level 63 copies.
        for (int k = 1; k <= 62; ++k) {
            std::vector<Pixel565> buf(kScreenPixels, 0);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) buf[y * 320 + x + 3] = spread(y);
            blit_sprite(buf.data(), 3, 0, 66, 63, im.image, k);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    ASSERT_EQ(buf[y * 320 + x + 3], blend_pixel(spread(x), spread(y), k))
                        << x << "," << y << " level " << k << " width " << width;
        }
    }
    row_kernels::vector_width = 2;
}

TEST(Blitter, EveryPathMatchesThePlainReference) {
    ensure_render_tables();
    NeutralCamera cam;
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> size(1, 48), pos(-80, 360), span(0, 420), pick(0, 9);
    int paths_seen[3] = {0, 0, 0};
    for (int trial = 0; trial < 2000; ++trial) {
        OwnedImage im(size(rng), size(rng));
        fill_random(im.image.pixels, static_cast<std::size_t>(im.image.width) * im.image.height, rng, 25);
        // Scaled by 3/4 for the screen's shorter height.
        int x0 = pos(rng), y0 = pos(rng) * 3 / 4;
        const int kind = pick(rng);
        int x1, y1;
        // Kinds 0–2 are exact size. Kinds 3–5 are larger boxes, exact again when both spans are 0.
        // Kinds 6–9 are boxes of at most 43 pixels.
        if (kind < 3) { x1 = x0 + im.image.width - 1; y1 = y0 + im.image.height - 1; }  // exact size
        else if (kind < 6) { x1 = x0 + im.image.width - 1 + span(rng); y1 = y0 + im.image.height - 1 + span(rng) / 2; }
        else { x1 = x0 + span(rng) / 10; y1 = y0 + span(rng) / 10; }
        const int levels[] = {63, 1, 32, 62, 17};
        const int level = levels[trial % 5];
        // Every seventh trial uses a random camera. The zoom stays between 64144 and 460144,
        // always positive.
        if (trial % 7 == 0) { frame_pan_x = (pos(rng) - 140) * 300; frame_pan_y = (pos(rng) - 140) * 200; frame_zoom = 262144 + (pos(rng) - 140) * 900; }
        else camera_to_neutral();
        std::vector<Pixel565> fast(kScreenPixels), ref;
        fill_random(fast.data(), fast.size(), rng, 10);
        ref = fast;
        // Cycles widths 2, 1, 0. The reference uses no row kernels, and width 2 is restored before
        // it runs.
        row_kernels::vector_width = 2 - trial % 3;  // each width of the row loops in turn
        blit_sprite(fast.data(), x0, y0, x1, y1, im.image, level);
        row_kernels::vector_width = 2;
        ref_blit(ref.data(), x0, y0, x1, y1, im.image, level);
        ASSERT_EQ(fast, ref) << "trial " << trial << " image " << im.image.width << "x" << im.image.height << " box "
                             << x0 << "," << y0 << " .. " << x1 << "," << y1 << " level " << level;
        // Counted by the kind of box chosen, not the path taken. The kinds get roughly 600, 600
        // and 800 of 2000 trials.
        ++paths_seen[kind < 3 ? 0 : kind < 6 ? 1 : 2];
    }
    for (int seen : paths_seen) EXPECT_GT(seen, 300);
}

// The rows' division stands in for sum / count in every block the fast rows take.
TEST(Blitter, RowDivisionEqualsDivisionForEveryCountAndSum) {
    // Sums reach 63 × count, the most a green channel can total.
    for (std::uint32_t count = 1; count <= kAverageMaxCount; ++count)
        for (std::uint32_t sum = 0; sum <= 63 * count; ++sum)
            if (divide_by_count(sum, count) != sum / count) FAIL() << sum << " / " << count;
    EXPECT_EQ(divide_by_count(0, 0), 0u);  // a block without opaque pixels averages to the key
}

// The vector rows divide through an estimated reciprocal: every count with every sum each channel
// can reach, as one-column blocks through both kinds of rows and each vector width, must give the
// exact quotients.
TEST(Blitter, VectorRowsDivideExactlyForEveryCountAndSum) {
    std::vector<std::uint32_t> rg, bn, column_rg, column_bn;
    std::vector<std::int32_t> starts, ends;
    std::vector<Pixel565> out, expected;
    for (int vector : {2, 1}) {
        block_average_vector = vector;
        for (std::uint32_t count = 1; count <= kAverageMaxCount; ++count) {
            // Green takes every sum up to 63 x count; red and blue wrap through every sum up to 31 x count.
            const std::uint32_t blocks = 63 * count + 1;
            // blocks + 1 running totals followed by kAverageTotalsSlack trailing zeros.
            rg.assign(blocks + 1 + kAverageTotalsSlack, 0);
            bn.assign(rg.size(), 0);
            column_rg.assign(rg.size(), 0);
            column_bn.assign(rg.size(), 0);
            starts.resize(blocks);
            ends.resize(blocks);
            expected.resize(blocks);
            for (std::uint32_t i = 0; i < blocks; ++i) {
                // Red cycles through 0..31 × count. Blue takes the same range in another order.
                const std::uint32_t green = i, red = i % (31 * count + 1), blue = (i * 7 + count) % (31 * count + 1);
                // Red sits in the low 16 bits and green in the high. Blue sits low with the count
                // high.
                column_rg[i] = red | green << 16;
                column_bn[i] = blue | count << 16;
                // Running totals: the block [i, i + 1) is the difference of two totals, which
                // equals column i's sums.
                rg[i + 1] = rg[i] + column_rg[i];
                bn[i + 1] = bn[i] + column_bn[i];
                starts[i] = static_cast<std::int32_t>(i);
                ends[i] = static_cast<std::int32_t>(i + 1);
                expected[i] = static_cast<Pixel565>((red / count) << 11 | (green / count) << 5 | blue / count);
            }
            out.assign(blocks, 0);
            // The running-total form and the column-sum form below must give the same exact
            // quotients.
            block_averages(rg.data(), bn.data(), starts.data(), ends.data(), static_cast<std::int32_t>(blocks), out.data());
            ASSERT_EQ(out, expected) << "running totals, count " << count << ", vector kind " << vector;
            out.assign(blocks, 0);
            narrow_block_averages(column_rg.data(), column_bn.data(), starts.data(), ends.data(),
                                  static_cast<std::int32_t>(blocks), out.data());
            ASSERT_EQ(out, expected) << "column sums, count " << count << ", vector kind " << vector;
        }
    }
    // Restored for the tests that follow.
    block_average_vector = 2;
}

// Zoomed-out cameras put whole sprites on the reducing path: small and large reductions, opaque
// and blended, with each kind of vector rows and the plain-C rows, against the plain reference.
TEST(Blitter, ReducingRowsMatchThePlainReferenceUnderZoomOut) {
    ensure_render_tables();
    NeutralCamera cam;
    struct Case { int w, h; std::int32_t zoom; int holes; };
    const Case cases[] = {
        {320, 240, 327680, 25},   // the zoom-out frame's sprites
        {480, 360, 262144, 25},   // two thirds
        {333, 251, 400000, 0},    // no holes, uneven sizes
        {97, 300, 600000, 50},    // reduced across, reduced more down
        {640, 17, 262144, 25},    // reduced across, one row a block
        {17, 640, 262144, 90},    // enlarged across, reduced down
        {700, 700, 1000000, 25},  // blocks of about 11 x 11
        {1300, 1300, 262144 * 40, 10},  // blocks beyond the table: the pixel-by-pixel rows
        {64, 64, 262144 * 3, 100},      // all holes
    };
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> shift(-200, 200), level_of(1, 63);
    // Kind 0 is the plain-C rows.
    for (int vector : {2, 1, 0}) {
        block_average_vector = vector;
        for (const Case& c : cases) {
            OwnedImage im(c.w, c.h);
            for (int trial = 0; trial < 6; ++trial) {
                fill_random(im.image.pixels, static_cast<std::size_t>(c.w) * c.h, rng, c.holes);
                // Now and then black-averaging blocks: pixels with only a tiny blue part.
                if (trial == 5)
                    for (std::int32_t k = 0; k < c.w * c.h; k += 3) im.image.pixels[k] = 1;
                camera_to_neutral();
                frame_zoom = c.zoom;
                // Pans move in whole pixels across (2048) and half pixels down (1024).
                frame_pan_x = trial == 0 ? 0 : shift(rng) * 2048;
                frame_pan_y = trial == 0 ? 0 : shift(rng) * 1024;
                // Even trials draw opaque; odd trials use a random blend level.
                const int level = trial % 2 == 0 ? 63 : level_of(rng);
                const int x0 = trial < 2 ? 0 : shift(rng), y0 = trial < 2 ? 0 : shift(rng);
                // The box is never larger than the screen, so the zoom does the reducing.
                const int x1 = x0 + std::min(c.w, 320) - 1, y1 = y0 + std::min(c.h, 240) - 1;
                std::vector<Pixel565> fast(kScreenPixels), ref;
                fill_random(fast.data(), fast.size(), rng, 10);
                ref = fast;
                blit_sprite(fast.data(), x0, y0, x1, y1, im.image, level);
                ref_blit(ref.data(), x0, y0, x1, y1, im.image, level);
                ASSERT_EQ(fast, ref) << "rows of kind " << vector << ", image " << c.w << "x" << c.h
                                     << " zoom " << c.zoom << " trial " << trial << " level " << level;
            }
        }
    }
    // Restored for the tests that follow.
    block_average_vector = 2;
}

}  // namespace
