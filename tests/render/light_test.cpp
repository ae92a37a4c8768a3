// light_test.cpp -- the light spot table, brightness table and the light pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>
#include "core/tick_counters.h"
#include "render/light.h"
#include "render/pixels.h"
#include "support/render_fixtures.h"

namespace {

struct TicksAt {
    explicit TicksAt(std::int32_t t) { quarter_ticks.store(t); }
    ~TicksAt() { quarter_ticks.store(0); }
};

// The pass written out plainly, pixel by pixel.
void reference_light(const Pixel565* src, Pixel565* out, std::int32_t strength, std::int32_t t) {
    const int level = std::min(std::abs(strength), 63);
    int lx[3], ly[3];
    const int xr[3] = {7, 9, 11}, yr[3] = {7, 4, 2};  // blue, green, red
    for (int i = 0; i < 3; ++i) {
        lx[i] = static_cast<int>(160 + 160 * std::sin(xr[i] * t * 0.0174));
        ly[i] = static_cast<int>(120 + 120 * std::cos(yr[i] * t * 0.0174));
    }
    for (int y = 1; y <= 238; ++y)
        for (int x = 1; x <= 318; ++x) {
            const Pixel565 p = src[y * 320 + x];
            const int sx = intensity[src[y * 320 + x - 1]] - intensity[src[y * 320 + x + 1]] + 127;
            const int sy = intensity[src[(y - 1) * 320 + x]] - intensity[src[(y + 1) * 320 + x]] + 127;
            int bright[3];
            for (int i = 0; i < 3; ++i) {
                const int u = (x - lx[i]) + sx, v = (y - 1 - ly[i]) + sy;
                bright[i] = (u >= 0 && u <= 255 && v >= 0 && v <= 255) ? light_map[u * 256 + v] : 0;
            }
            const Pixel565 light = static_cast<Pixel565>(((bright[2] >> 3) << 11) | ((bright[1] >> 2) << 5) | (bright[0] >> 3));
            out[y * 320 + x] = blend_pixel(light, p, level);
        }
    for (int y = 0; y < 240; ++y) {
        out[y * 320] = out[y * 320 + 1];
        out[y * 320 + 319] = out[y * 320 + 318];
    }
    for (int x = 0; x < 320; ++x) {
        out[x] = out[320 + x];
        out[239 * 320 + x] = out[238 * 320 + x];
    }
}

TEST(LightTables, SpotAndBrightness) {
    ensure_render_tables();
    struct Spot { int r, c, value; };
    const Spot spots[] = {{127, 127, 254}, {127 + 64, 127, 179}, {127, 127 - 100, 84}, {127 + 127, 127, 1},
                          {255, 127, 0}, {0, 0, 0}, {255, 255, 0}};
    for (Spot s : spots) EXPECT_EQ(light_map[s.r * 256 + s.c], s.value) << s.r << "," << s.c;
    EXPECT_EQ(intensity[0xFFFF], 124);
    EXPECT_EQ(intensity[0x0000], 0);
    EXPECT_EQ(intensity[0x07E0], 42);  // green alone: 252 / 6
}

TEST(LightPass, FlatPictureAtTickZeroShowsOneWhiteSpotAtTheBottom) {
    ensure_render_tables();
    TicksAt t(0);
    std::vector<Pixel565> src(76800, 0x4208), out(76800, 0);
    light_pass(src.data(), out.data(), 63);
    // All three lights stand at (160, 240); level 63 shows the light colour alone.
    EXPECT_EQ(out[5 * 320 + 5], 0);              // far from the spot: black
    EXPECT_EQ(out[200 * 320 + 10], 0);
    const int b = light_map[127 * 256 + 124];    // (160, 238): u = 127, v = 238 - 1 - 240 + 127
    EXPECT_EQ(out[238 * 320 + 160], ((b >> 3) << 11) | ((b >> 2) << 5) | (b >> 3));
    EXPECT_GT(b, 250);
    EXPECT_EQ(out[239 * 320 + 160], out[238 * 320 + 160]);  // bottom row repeats its neighbour
    // Level 1 barely touches the picture; strength above 63 (or negative) acts as 63.
    light_pass(src.data(), out.data(), 1);
    EXPECT_EQ(out[5 * 320 + 5], blend_pixel(0, 0x4208, 1));
    std::vector<Pixel565> capped(76800);
    light_pass(src.data(), out.data(), 63);
    light_pass(src.data(), capped.data(), 1000);
    EXPECT_EQ(capped, out);
    light_pass(src.data(), capped.data(), -63);
    EXPECT_EQ(capped, out);
}

TEST(LightPass, ReliefPicturesMatchThePlainReference) {
    ensure_render_tables();
    std::mt19937 rng(21);
    std::uniform_int_distribution<int> tick(0, 5000), level(1, 63);
    for (int trial = 0; trial < 12; ++trial) {
        const int t = trial == 0 ? 0 : tick(rng);
        TicksAt at(t);
        std::vector<Pixel565> src(76800), out(76800), ref(76800);
        // Smooth gradients with noise: slopes of every size.
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) src[y * 320 + x] = static_cast<Pixel565>((x * 97 + y * 211 + (rng() & 0x3F)) & 0xFFFF);
        const int lv = level(rng);
        light_pass(src.data(), out.data(), lv);
        reference_light(src.data(), ref.data(), lv, t);
        ASSERT_EQ(out, ref) << "tick " << t << " level " << lv;
    }
}

// The AVX-512 rows are only used when their way of finding the spot's value held at every distance.
TEST(LightPass, SpotLevelsHoldAtEveryDistance) {
    ensure_render_tables();
    EXPECT_TRUE(light_spot_levels_hold());
}

// Random pictures, and pictures that together hold every pixel value once, through the vector
// rows of each kind and the plain-C rows, at many ticks and levels.
TEST(LightPass, EveryPixelValueAndRandomPicturesMatchThePlainReference) {
    ensure_render_tables();
    std::mt19937 rng(77);
    std::uniform_int_distribution<int> tick(0, 100000), level(0, 63);
    for (int vector : {2, 1, 0}) {
        light_vector = vector;
        for (int trial = 0; trial < 10; ++trial) {
            const int t = tick(rng);
            TicksAt at(t);
            std::vector<Pixel565> src(76800), out(76800), ref(76800);
            if (trial < 4) {
                // Values 0 .. 65535 spread over four pictures in a shuffled order.
                std::vector<Pixel565> all(65536);
                for (int v = 0; v < 65536; ++v) all[v] = static_cast<Pixel565>(v);
                std::shuffle(all.begin(), all.end(), rng);
                for (int i = 0; i < 76800; ++i) src[i] = all[(trial * 16384 + i) % 65536];
            } else {
                fill_random(src.data(), src.size(), rng, trial * 5);
            }
            const int lv = trial == 4 ? 63 : level(rng);
            light_pass(src.data(), out.data(), lv);
            reference_light(src.data(), ref.data(), lv, t);
            ASSERT_EQ(out, ref) << "rows of kind " << vector << ", tick " << t << " level " << lv;
        }
    }
    light_vector = 2;
}

}  // namespace
