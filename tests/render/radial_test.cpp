// radial_test.cpp -- the radial blur's visiting order, sample tables, mix tables and pass.
#include <gtest/gtest.h>

#include <random>
#include <vector>
#include "render/radial.h"
#include "support/render_fixtures.h"

namespace {

int entry_of(int x, int y) {
    for (int n = 1; n < kRadialEntries; ++n)
        if (radial_order[n] == y * 320 + x) return n;
    return -1;
}

// The pass written out plainly.
void reference_blur(Pixel565* buf, std::int32_t strength) {
    const int s = std::abs(strength);
    const int level = std::clamp(static_cast<int>(63 * std::sin(((90 * s) / 63) * 0.0174)), 0, 63);
    for (int n = 0; n < kRadialEntries; ++n) {
        const int o = radial_order[n];
        const Pixel565 p = buf[o], a = buf[radial_inner[n]], b = buf[radial_outer[n]];
        buf[o] = static_cast<Pixel565>(
            mix_red[level * 8192 + (p >> 11) * 128 + ((a + b) >> 11)] +
            mix_green[level * 8192 + ((p >> 5) & 63) * 128 + (((a & 0x07E0) + (b & 0x07E0)) >> 5)] +
            mix_blue[level * 8192 + (p & 31) * 128 + (a & 31) + (b & 31)]);
    }
}

TEST(RadialOrder, SameAsScanningOnceForEveryRadius) {
    ensure_render_tables();
    std::vector<std::uint8_t> marked(76800, 0);
    std::vector<std::int32_t> scanned{120 * 320 + 160};
    for (int c = 0; scanned.size() < 76801u; ++c)
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                if (!marked[y * 320 + x] && (x - 160) * (x - 160) + (y - 120) * (y - 120) <= c * c) {
                    marked[y * 320 + x] = 1;
                    scanned.push_back(y * 320 + x);
                }
    ASSERT_EQ(scanned.size(), 76801u);
    EXPECT_TRUE(std::equal(scanned.begin(), scanned.end(), radial_order));
    EXPECT_EQ(radial_order[0], 120 * 320 + 160);
    EXPECT_EQ(radial_order[1], 120 * 320 + 160);
    for (auto [x, y] : {std::pair{0, 0}, {319, 0}, {0, 239}, {319, 239}}) EXPECT_GT(entry_of(x, y), 76800 - 100);
}

TEST(RadialOrder, InnerSamplesStepTowardTheCentre) {
    ensure_render_tables();
    struct Case { int x, y, inner_x, inner_y; };
    const Case cases[] = {{300, 120, 287, 120}, {160, 20, 160, 29}, {155, 120, 156, 120}, {160, 120, 160, 120}};
    for (Case c : cases) {
        const int n = entry_of(c.x, c.y);
        ASSERT_GT(n, 0);
        EXPECT_EQ(radial_inner[n], c.inner_y * 320 + c.inner_x) << c.x << "," << c.y;
    }
}

TEST(RadialBlur, LevelsFromStrength) {
    struct Case { std::int32_t strength, level; };
    const Case cases[] = {{63, 62}, {32, 44}, {10, 15}, {1, 1}, {0, 0}, {-63, 62}, {200, 0}, {INT32_MIN, 0}};
    for (Case c : cases) {
        const std::int32_t got = radial_level(c.strength);
        EXPECT_EQ(got, c.level) << c.strength;
        EXPECT_GE(got, 0);
        EXPECT_LE(got, 63);
    }
}

TEST(RadialBlur, MixTableEnds) {
    ensure_render_tables();
    for (int c = 0; c < 64; ++c)
        for (int t = 0; t < 128; ++t) {
            ASSERT_EQ(mix_green[c * 128 + t], c << 5);
            ASSERT_EQ(mix_green[63 * 8192 + c * 128 + t], ((c + t) / 3) << 5);
            if (c < 32 && t < 64) {
                ASSERT_EQ(mix_red[63 * 8192 + c * 128 + t], ((c + t) / 3) << 11);
                ASSERT_EQ(mix_blue[63 * 8192 + c * 128 + t], (c + t) / 3);
            }
        }
}

TEST(RadialBlur, UniformPicturesAndStrengthZeroStayUnchanged) {
    ensure_render_tables();
    for (Pixel565 colour : {Pixel565{0xFFFF}, Pixel565{0x0000}, Pixel565{0x1234}, Pixel565{0xF81F}, Pixel565{0x07FF}})
        for (int strength : {63, 32, 10, 1}) {
            std::vector<Pixel565> buf(76800, colour);
            radial_blur_pass(buf.data(), strength);
            ASSERT_EQ(std::count(buf.begin(), buf.end(), colour), 76800) << std::hex << colour << std::dec << " at " << strength;
        }
    std::mt19937 rng(4);
    std::vector<Pixel565> buf(76800);
    fill_random(buf.data(), buf.size(), rng, 0);
    const std::vector<Pixel565> before = buf;
    radial_blur_pass(buf.data(), 0);
    EXPECT_EQ(buf, before);
}

TEST(RadialBlur, MatchesThePlainReference) {
    ensure_render_tables();
    std::mt19937 rng(8);
    for (int strength : {63, 44, 20, 5, 1, -30, 120}) {
        std::vector<Pixel565> buf(76800);
        fill_random(buf.data(), buf.size(), rng, 10);
        const std::vector<Pixel565> before = buf;
        std::vector<Pixel565> ref = buf;
        radial_blur_pass(buf.data(), strength);
        reference_blur(ref.data(), strength);
        ASSERT_EQ(buf, ref) << strength;
        EXPECT_EQ(buf != before, radial_level(strength) > 0) << strength;
    }
}

}  // namespace
