// radial_test.cpp -- the radial blur's visiting order, sample tables, mix tables and pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>
#include "render/radial.h"
#include "render/radial_plan.h"
#include "support/render_fixtures.h"

namespace {

// Searches from entry 1 because entry 0 repeats the centre. Returns -1 for a pixel not in the
// order.
int entry_of(int x, int y) {
    for (int n = 1; n < kRadialEntries; ++n)
        if (radial_order[n] == y * 320 + x) return n;
    return -1;
}

// The pass written out plainly.
void reference_blur(Pixel565* buf, std::int32_t strength) {
    // The level is 63 times the sine of (90 x s / 63) degrees, with the division done in integers,
    // then clamped to 0 to 63. For s 63 that is sin(90 degrees) x 63, just under 63, which gives
    // 62.
    const int s = std::abs(strength);
    const int level = std::clamp(static_cast<int>(63 * std::sin(((90 * s) / 63) * 0.0174)), 0, 63);
    // Entries are mixed in place in order, so a step can read samples already rewritten by earlier
    // steps. The faster passes must repeat exactly that.
    for (int n = 0; n < kRadialEntries; ++n) {
        const int o = radial_order[n];
        const Pixel565 p = buf[o], a = buf[radial_inner[n]], b = buf[radial_outer[n]];
        // Each table is indexed as level x 8192 + pixel channel x 128 + the sum of the two
        // samples. The red index is (a + b) >> 11, so it includes any carry out of the green and
        // blue sums.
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
    // Ring c adds, row by row, every pixel not yet taken that lies within distance c of (160,
    // 120). Ring 0 takes the centre a second time, which gives 76801 entries.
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
    // The corners are farthest from the centre, so they come among the last 100 entries.
    for (auto [x, y] : {std::pair{0, 0}, {319, 0}, {0, 239}, {319, 239}}) EXPECT_GT(entry_of(x, y), 76800 - 100);
}

TEST(RadialOrder, InnerSamplesStepTowardTheCentre) {
    ensure_render_tables();
    struct Case { int x, y, inner_x, inner_y; };
    // The inner sample moves a distance toward the centre that depends on the pixel: 13 pixels
    // from (300, 120), 9 from (160, 20) and 1 from (155, 120). The centre samples itself.
    const Case cases[] = {{300, 120, 287, 120}, {160, 20, 160, 29}, {155, 120, 156, 120}, {160, 120, 160, 120}};
    for (Case c : cases) {
        const int n = entry_of(c.x, c.y);
        ASSERT_GT(n, 0);
        EXPECT_EQ(radial_inner[n], c.inner_y * 320 + c.inner_x) << c.x << "," << c.y;
    }
}

// The plan accounts for every step once, and does nearly all of them in full rows of 32: a plan
// that fell back to the pass's order would still blur right, only slowly.
TEST(RadialPlan, EveryStepOnceAndNearlyAllThirtyTwoAtATime) {
    ensure_render_tables();
    const RadialPlan plan = plan_radial_steps();
    std::vector<int> done(76800, 0);
    int one_by_one = 0, at_once = 0, full_chunks = 0;
    // A segment that is not at_once lists single steps through plan.steps. An at_once segment
    // lists chunks of count consecutive pixels starting at at.
    for (const RadialSegment& segment : plan.segments) {
        for (int i = segment.from; i < segment.to; ++i) {
            if (!segment.at_once) {
                ++one_by_one;
                ++done[radial_order[plan.steps[i]]];
                continue;
            }
            const MixChunk& c = plan.chunks[i];
            at_once += c.count;
            full_chunks += c.count == 32;
            for (int k = 0; k < c.count; ++k) ++done[c.at + k];
        }
    }
    EXPECT_EQ(one_by_one + at_once, kRadialEntries);
    EXPECT_EQ(std::count(done.begin(), done.end(), 1), 76799);  // the centre twice
    EXPECT_EQ(done[120 * 320 + 160], 2);
    // Fewer than one step in twenty may be done alone, and full 32-pixel chunks must cover more
    // than three quarters of the steps.
    EXPECT_LT(one_by_one, kRadialEntries / 20);
    EXPECT_GT(full_chunks * 32, kRadialEntries * 3 / 4);
}

TEST(RadialBlur, LevelsFromStrength) {
    struct Case { std::int32_t strength, level; };
    // 32 gives 90 x 32 / 63 = 45 degrees, and 63 x sin 45 degrees is 44.5, which gives 44. 200
    // gives 285 degrees, where the sine is negative, so the level clamps to 0.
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
            // Level 0 returns the pixel's own channel, whatever the samples add up to.
            ASSERT_EQ(mix_green[c * 128 + t], c << 5);
            // Level 63 gives the channel plus the two-sample sum, divided by three and rounded
            // down. Red and blue are checked only for 5-bit channels and sums below 64.
            ASSERT_EQ(mix_green[63 * 8192 + c * 128 + t], ((c + t) / 3) << 5);
            if (c < 32 && t < 64) {
                ASSERT_EQ(mix_red[63 * 8192 + c * 128 + t], ((c + t) / 3) << 11);
                ASSERT_EQ(mix_blue[63 * 8192 + c * 128 + t], (c + t) / 3);
            }
        }
}

TEST(RadialBlur, UniformPicturesAndStrengthZeroStayUnchanged) {
    ensure_render_tables();
    // A uniform picture mixes equal values at every step, so it must come out unchanged at each
    // strength.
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
    // Strength 0 gives level 0, which leaves even a random picture unchanged.
    radial_blur_pass(buf.data(), 0);
    EXPECT_EQ(buf, before);
}

// The pass through the widest rows the processor has and through each narrower kind (2 AVX-512,
// 1 AVX2), each into its own copy of the picture.
std::vector<std::vector<Pixel565>> blurred_each_way(const std::vector<Pixel565>& picture, std::int32_t strength,
                                                    int passes = 1) {
    std::vector<std::vector<Pixel565>> out;
    for (int vector : {2, 1}) {
        radial_vector = vector;
        out.push_back(picture);
        // Each kind gets its own copy and `passes` passes, so later passes read its own earlier
        // results.
        for (int pass = 0; pass < passes; ++pass) radial_blur_pass(out.back().data(), strength);
    }
    radial_vector = 2;
    return out;
}

TEST(RadialBlur, MatchesThePlainReference) {
    ensure_render_tables();
    std::mt19937 rng(8);
    // -30 and 120 cover a negative strength and one above 63. The picture must change exactly when
    // the level is above 0.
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

// Every level the strength can give, one random picture each: the pass, its portable fallback and
// the plain loop over the full tables agree pixel for pixel.
TEST(RadialBlur, EveryLevelMatchesThePlainReference) {
    ensure_render_tables();
    std::vector<std::int32_t> strength_of_level(64, -1);
    // Records the first strength from 0 to 200 that gives each level. Levels no strength reaches
    // stay at -1 and are skipped.
    for (std::int32_t s = 0; s <= 200; ++s)
        if (strength_of_level[radial_level(s)] < 0) strength_of_level[radial_level(s)] = s;
    std::mt19937 rng(21);
    int levels = 0;
    for (int level = 0; level < 64; ++level) {
        const std::int32_t strength = strength_of_level[level];
        if (strength < 0) continue;
        ++levels;
        std::vector<Pixel565> buf(76800);
        fill_random(buf.data(), buf.size(), rng, level % 3 == 0 ? 30 : 0);
        std::vector<Pixel565> portable = buf, ref = buf;
        radial_blur_pass_portable(portable.data(), strength);
        reference_blur(ref.data(), strength);
        ASSERT_EQ(portable, ref) << "level " << level;
        for (const std::vector<Pixel565>& vector : blurred_each_way(buf, strength)) ASSERT_EQ(vector, ref) << "level " << level;
    }
    // At least 60 of the 64 levels must be reached.
    EXPECT_GE(levels, 60);
}

// Pictures chosen to show a step that reads a sample before or after the step that rewrites it:
// a lone bright centre whose smear has to carry outward, stripes and checks that change at every
// ring or pixel, colours whose sample sums carry into red, and a picture blurred many times over.
TEST(RadialBlur, HardPicturesMatchThePlainReference) {
    ensure_render_tables();
    using Painter = Pixel565 (*)(int x, int y);
    const std::pair<const char*, Painter> pictures[] = {
        {"bright centre", [](int x, int y) { return Pixel565((x == 160 && y == 120) ? 0xFFFF : 0); }},
        {"bright middle", [](int x, int y) { return Pixel565(std::abs(x - 160) < 3 && std::abs(y - 120) < 3 ? 0xFFFF : 0); }},
        {"checks", [](int x, int y) { return Pixel565((x + y) % 2 ? 0xFFFF : 0x0000); }},
        {"red carry", [](int x, int y) { return Pixel565((x * 7 + y * 3) % 3 == 0 ? 0x07FF : (x + y) % 2 ? 0xF800 : 0xFFFF); }},
        {"rings", [](int x, int y) {
             const int d2 = (x - 160) * (x - 160) + (y - 120) * (y - 120);
             return Pixel565(static_cast<int>(std::sqrt(static_cast<double>(d2))) % 2 ? 0xFFFF : 0x0841);
         }},
        {"rays", [](int x, int y) { return Pixel565(((x - 160) * 3 + (y - 120) * 5) % 7 == 0 ? 0xF81F : 0x07E0); }},
        {"columns", [](int x, int) { return Pixel565(x * 0x0101 + 0x1F); }},
    };
    for (const auto& [name, paint] : pictures)
        for (int strength : {63, 32, 1}) {
            std::vector<Pixel565> buf(76800);
            for (int y = 0; y < 240; ++y)
                for (int x = 0; x < 320; ++x) buf[y * 320 + x] = paint(x, y);
            std::vector<Pixel565> portable = buf, ref = buf;
            // Three passes on the same buffer make any difference in step order build up in the
            // result.
            for (int pass = 0; pass < 3; ++pass) {
                radial_blur_pass_portable(portable.data(), strength);
                reference_blur(ref.data(), strength);
            }
            ASSERT_EQ(portable, ref) << name << " at " << strength;
            for (const std::vector<Pixel565>& vector : blurred_each_way(buf, strength, 3))
                ASSERT_EQ(vector, ref) << name << " at " << strength;
        }
    std::mt19937 rng(33);
    std::vector<Pixel565> buf(76800);
    fill_random(buf.data(), buf.size(), rng, 0);
    std::vector<Pixel565> ref = buf;
    // Twenty passes at strength 63 through the default rows, with the results compared after each
    // pass.
    for (int pass = 0; pass < 20; ++pass) {
        radial_blur_pass(buf.data(), 63);
        reference_blur(ref.data(), 63);
        ASSERT_EQ(buf, ref) << "pass " << pass;
    }
}

// The mix of one step, for every level the strength can give: each channel value of the pixel
// against each sum its two samples can make (red columns with and without the carry out of green
// and blue), then every pixel value against random samples, all looked up in the full tables.
TEST(RadialBlur, MixOfEveryChannelAndSampleSumMatchesTheTables) {
    ensure_render_tables();
    std::vector<Pixel565> p, a, b;
    for (int c = 0; c < 64; ++c)
        for (int t = 0; t < 127; ++t) {
            // The sample sum t is split so that each green part stays within 6 bits, and the blue
            // sum t % 63 is split the same way within 5 bits.
            const int green_a = std::min(t, 63), green_b = t - green_a;
            const int blue_sum = t % 63, blue_a = std::min(blue_sum, 31), blue_b = blue_sum - blue_a;
            // The carry is 1 when the green and blue sums together reach bit 11 (2048), which
            // raises the red index by one.
            const int carry = (t * 32 + blue_sum) >= 2048 ? 1 : 0;
            const int red_sum = std::max(t % 64 - carry, 0);  // the column is red_sum + carry
            const int red_a = std::min(red_sum, 31), red_b = red_sum - red_a;
            p.push_back(static_cast<Pixel565>(((c & 31) << 11) | (c << 5) | (c & 31)));
            a.push_back(static_cast<Pixel565>((red_a << 11) | (green_a << 5) | blue_a));
            b.push_back(static_cast<Pixel565>((red_b << 11) | (green_b << 5) | blue_b));
        }
    std::mt19937 rng(55);
    for (int v = 0; v < 65536; ++v) {
        p.push_back(static_cast<Pixel565>(v));
        a.push_back(static_cast<Pixel565>(rng()));
        b.push_back(static_cast<Pixel565>(v % 7 == 0 ? 0xFFFF : rng()));
    }
    // Five short of the whole list, so the last partial group of pixels is handled. Everything
    // past count must keep 0xDEAD.
    const int count = static_cast<int>(p.size()) - 5;  // not a whole number of vectors
    std::vector<bool> level_seen(64, false);
    std::vector<Pixel565> out(p.size(), 0xDEAD);
    for (std::int32_t strength = 0; strength <= 200; ++strength) {
        const int level = radial_level(strength);
        // Each level is mixed once, with the first strength that gives it.
        if (level_seen[level]) continue;
        level_seen[level] = true;
        radial_mix_pixels(p.data(), a.data(), b.data(), out.data(), count, strength);
        for (int i = 0; i < count; ++i) {
            const int pv = p[i], av = a[i], bv = b[i];
            const int want = mix_red[level * 8192 + (pv >> 11) * 128 + ((av + bv) >> 11)] +
                             mix_green[level * 8192 + ((pv >> 5) & 63) * 128 + (((av & 0x07E0) + (bv & 0x07E0)) >> 5)] +
                             mix_blue[level * 8192 + (pv & 31) * 128 + (av & 31) + (bv & 31)];
            ASSERT_EQ(out[i], want) << "level " << level << " pixel " << std::hex << pv << " samples " << av << " " << bv;
        }
        for (std::size_t i = count; i < out.size(); ++i) ASSERT_EQ(out[i], 0xDEAD);
    }
}

}  // namespace
