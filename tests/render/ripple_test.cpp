// ripple_test.cpp -- the ripple map, its offset tables, the ripple pass and the fire pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>
#include "render/ripple.h"
#include "support/render_fixtures.h"

namespace {

// The pass written out plainly, pixel by pixel.
void reference_ripple(const Pixel565* src, Pixel565* out, std::int32_t ox, std::int32_t oy) {
    for (std::int64_t y = 0; y < 240; ++y)
        for (std::int64_t x = 0; x < 320; ++x) {
            const std::int64_t m = oy + y, c = ox + x;
            if (m < 0 || m >= 480 || c < 0 || c >= 640) {
                out[y * 320 + x] = src[y * 320 + x];
                continue;
            }
            const int v = ripple_map[m * 640 + c] & 2047;
            const std::int64_t sx = std::clamp<std::int64_t>(x + ripple_dx[v], 0, 319);
            std::int64_t r = y * 320 + ripple_dy[v];
            if (r < 0) r = 0;
            if (r >= 76800) r = 76480;
            out[y * 320 + x] = src[r + sx];
        }
}

struct MapRestorer {
    ~MapRestorer() {
        build_ripple_map();
        build_ripple_tables(10.0f, 10.0f);
        fire_seed(1);
    }
};

TEST(RippleMap, EggBoxSamples) {
    ensure_render_tables();
    struct Case { int row, col, value; };
    for (Case c : {Case{0, 0, 128}, {0, 45, 217}, {90, 45, 38}}) EXPECT_EQ(ripple_map[c.row * 640 + c.col], c.value);
    const auto [lo, hi] = std::minmax_element(ripple_map, ripple_map + 640 * 480);
    EXPECT_EQ(*lo, 38);
    EXPECT_EQ(*hi, 217);
}

TEST(RippleTables, OffsetsAtKnownStrengths) {
    MapRestorer restore;
    build_ripple_tables(20000.0f, 20000.0f);
    struct Case { int v, dx, dy_rows; };
    for (Case c : {Case{38, 19, -14}, {128, -18, -28}, {217, 16, -8}, {0, 0, 0}}) {
        EXPECT_EQ(ripple_dx[c.v], c.dx) << c.v;
        EXPECT_EQ(ripple_dy[c.v], c.dy_rows * 320) << c.v;
    }
    build_ripple_tables(1000.0f, 1000.0f);
    std::set<int> dx(ripple_dx, ripple_dx + 2048), dy(ripple_dy, ripple_dy + 2048);
    EXPECT_EQ(dx, std::set<int>{0});
    EXPECT_EQ(dy, (std::set<int>{-320, 0}));
    build_ripple_tables(10.0f, 10.0f);
    EXPECT_EQ(std::set<int>(ripple_dx, ripple_dx + 2048), std::set<int>{0});
    EXPECT_EQ(std::set<int>(ripple_dy, ripple_dy + 2048), std::set<int>{0});
}

// Tables asked for again come back exactly as first built, whether kept from before or built
// anew, and whatever was written into them in between. Enough other strengths come between to
// push the first set out of those kept.
TEST(RippleTables, AskingAgainGivesTheSameTables) {
    MapRestorer restore;
    build_ripple_tables(20000.0f, 20000.0f);
    const std::vector<std::int32_t> dx(ripple_dx, ripple_dx + 2048), dy(ripple_dy, ripple_dy + 2048);
    for (float other : {1000.0f, 5000.0f, 7000.0f, 9000.0f, 11000.0f, 13000.0f, 15000.0f}) {
        build_ripple_tables(other, other);
        ASSERT_NE(std::vector<std::int32_t>(ripple_dx, ripple_dx + 2048), dx) << other;
        for (int v = 0; v < 2048; ++v) ripple_dx[v] = ripple_dy[v] = 12345;
        build_ripple_tables(20000.0f, 20000.0f);
        EXPECT_EQ(std::vector<std::int32_t>(ripple_dx, ripple_dx + 2048), dx) << "after " << other;
        EXPECT_EQ(std::vector<std::int32_t>(ripple_dy, ripple_dy + 2048), dy) << "after " << other;
    }
}

TEST(RipplePass, StrengthTenCopiesAndZeroMapValuesStay) {
    ensure_render_tables();
    MapRestorer restore;
    std::mt19937 rng(9);
    std::vector<Pixel565> src(76800), out(76800, 0);
    fill_random(src.data(), src.size(), rng, 0);
    build_ripple_tables(10.0f, 10.0f);
    ripple_pass(src.data(), out.data(), 160, 144);
    EXPECT_EQ(out, src);
    // A map of zeros moves nothing even at a strong ripple.
    std::fill(ripple_map, ripple_map + 640 * 480, 0);
    build_ripple_tables(50000.0f, 50000.0f);
    std::fill(out.begin(), out.end(), 0);
    ripple_pass(src.data(), out.data(), 128, 96);
    EXPECT_EQ(out, src);
}

TEST(RipplePass, DisplacementsClampAtTheEdgesAndOutsideTheMapCopies) {
    ensure_render_tables();
    MapRestorer restore;
    // Picture: pixel (x, y) = y * 320 + x + 1 (unique, never 0).
    std::vector<Pixel565> src(76800), out(76800);
    for (int i = 0; i < 76800; ++i) src[i] = static_cast<Pixel565>(i % 65535 + 1);
    std::fill(ripple_map, ripple_map + 640 * 480, 1);
    for (int v = 0; v < 2048; ++v) { ripple_dx[v] = 0; ripple_dy[v] = 0; }
    struct Case { int dx, dy; int x, y; int from_x, from_y; };
    const Case cases[] = {
        {-7, 0, 3, 50, 0, 50},        // past the left edge: column 0 repeats
        {7, 0, 316, 50, 319, 50},     // past the right edge: column 319 repeats
        {0, -5 * 320, 10, 2, 10, 0},  // above the top: row 0 (index held at 0, then the column)
        {0, 5 * 320, 10, 237, 10, 239},  // below: row 239
        {3, -2 * 320, 100, 100, 103, 98},
    };
    for (const Case& c : cases) {
        ripple_dx[1] = c.dx;
        ripple_dy[1] = c.dy;
        ripple_pass(src.data(), out.data(), 0, 0);
        EXPECT_EQ(out[c.y * 320 + c.x], src[c.from_y * 320 + c.from_x]) << c.dx << "," << c.dy;
    }
    // Window rows or columns outside the map copy the source pixel.
    ripple_dx[1] = 4;
    ripple_dy[1] = -320;
    ripple_pass(src.data(), out.data(), 500, 400);  // columns >= 640 and rows >= 480 fall outside
    EXPECT_EQ(out[50 * 320 + 10], src[49 * 320 + 14]);     // map (510, 450): displaced
    EXPECT_EQ(out[50 * 320 + 200], src[50 * 320 + 200]);   // column 700: copied
    EXPECT_EQ(out[100 * 320 + 10], src[100 * 320 + 10]);   // row 500: copied
    ripple_pass(src.data(), out.data(), -20, -3);
    EXPECT_EQ(out[1 * 320 + 50], src[1 * 320 + 50]);   // row -2
    EXPECT_EQ(out[10 * 320 + 5], src[10 * 320 + 5]);   // column -15
    EXPECT_EQ(out[10 * 320 + 25], src[9 * 320 + 29]);
}

// A strong set of tables whose far displacements belong to values the window does not hold:
// the pass bounds the values it meets and may read the padded picture. Displacements either side
// of the padded picture's margin (256 across and 256 rows), against the plain pass.
TEST(RipplePass, DisplacementsAroundTheMarginMatchThePlainReference) {
    ensure_render_tables();
    MapRestorer restore;
    std::mt19937 rng(17);
    std::vector<Pixel565> src(76800), out(76800), ref(76800);
    fill_random(src.data(), src.size(), rng, 0);
    // Values 0..7 in the map; every value above them moves a picture's width and more.
    for (int i = 0; i < 640 * 480; ++i) ripple_map[i] = static_cast<std::uint16_t>(rng() % 8);
    struct Case { int dx, dy_rows; };
    const Case cases[] = {{256, 0},   {-256, 0}, {257, 0},     {-257, 0},   {0, 256},  {0, -256},
                          {0, 257},   {0, -257}, {256, -256},  {-256, 256}, {255, 40}, {-3, -257}};
    std::uniform_int_distribution<int> small(-9, 9);
    for (const Case& c : cases) {
        for (int v = 0; v < 2048; ++v) {
            ripple_dx[v] = v < 8 ? small(rng) : 100000;
            ripple_dy[v] = v < 8 ? small(rng) * 320 : -100000 * 320;
        }
        ripple_dx[5] = c.dx;
        ripple_dy[5] = c.dy_rows * 320;
        for (const auto& [ox, oy] : {std::pair{160, 120}, std::pair{0, 0}, std::pair{-100, 300}, std::pair{450, -60}}) {
            ripple_pass(src.data(), out.data(), ox, oy);
            reference_ripple(src.data(), ref.data(), ox, oy);
            ASSERT_EQ(out, ref) << "dx " << c.dx << " rows " << c.dy_rows << " window " << ox << "," << oy;
        }
    }
    // A value met only in the map's last column, at the end of the window's rows (190 columns
    // wide here), still counts.
    for (int i = 0; i < 640 * 480; ++i) ripple_map[i] = static_cast<std::uint16_t>(i % 640 == 639 ? 5 : rng() % 4);
    ripple_dx[5] = -200;
    ripple_dy[5] = 0;
    ripple_pass(src.data(), out.data(), 450, -60);
    reference_ripple(src.data(), ref.data(), 450, -60);
    EXPECT_EQ(out, ref);
}

// Strengths from none to past the picture's size (32,000 and 33,000 reach up to 63 and 65 rows, either
// side of the largest displacement read through the padded picture), windows inside, across and
// outside the map, over the egg-box map and a random one.
TEST(RipplePass, RandomWindowsAndStrengthsMatchThePlainReference) {
    ensure_render_tables();
    MapRestorer restore;
    std::mt19937 rng(31);
    std::uniform_int_distribution<int> window_x(-400, 700), window_y(-300, 560);
    // Negative strengths move pixels down as well as up.
    const float strengths[] = {10.0f,     5000.0f,   20000.0f,  32000.0f, 33000.0f, 60000.0f,
                               200000.0f, 400000.0f, 2.0e9f,    -5000.0f, -20000.0f, -32000.0f};
    std::vector<Pixel565> src(76800), out(76800), ref(76800);
    for (int map = 0; map < 2; ++map) {
        if (map == 1)
            for (int i = 0; i < 640 * 480; ++i) ripple_map[i] = static_cast<std::uint16_t>(rng());
        for (float strength : strengths) {
            build_ripple_tables(strength, strength * 0.7f);
            for (int trial = 0; trial < 8; ++trial) {
                fill_random(src.data(), src.size(), rng, 0);
                const int ox = trial == 0 ? 160 : window_x(rng), oy = trial == 0 ? 120 : window_y(rng);
                ripple_pass(src.data(), out.data(), ox, oy);
                reference_ripple(src.data(), ref.data(), ox, oy);
                ASSERT_EQ(out, ref) << "map " << map << " strength " << strength << " window " << ox << "," << oy;
            }
        }
    }
}

// A frame asks for several sets in turn (the screen's ripple and each object's): each pass must use
// the tables as they stand, whether kept, built anew, or written over after they were asked for.
TEST(RipplePass, SetsAskedForInTurnEachGiveTheirOwnPass) {
    ensure_render_tables();
    MapRestorer restore;
    std::mt19937 rng(5);
    std::vector<Pixel565> src(76800), out(76800), ref(76800);
    fill_random(src.data(), src.size(), rng, 0);
    const float strengths[] = {5000.0f, 12000.0f, 20000.0f, 30000.0f, 8000.0f};
    for (int round = 0; round < 3; ++round) {
        for (float strength : strengths) {
            build_ripple_tables(strength, strength);
            if (round == 2 && strength == 12000.0f) ripple_dx[128] = ripple_dx[128] + 3;  // written over
            ripple_pass(src.data(), out.data(), 150, 110);
            reference_ripple(src.data(), ref.data(), 150, 110);
            ASSERT_EQ(out, ref) << "round " << round << " strength " << strength;
        }
    }
}

TEST(FirePass, ScrollSmoothsOnlyAndSeedFeedsFlames) {
    ensure_render_tables();
    MapRestorer restore;
    // With scroll: the seeded row is pushed away at once; rows 0 and 1 are equal.
    fire_seed(77);
    std::vector<std::uint16_t> rows_below(ripple_map + 76800, ripple_map + 640 * 480);
    fire_pass(1);
    EXPECT_TRUE(std::equal(ripple_map, ripple_map + 320, ripple_map + 320));
    EXPECT_TRUE(std::equal(rows_below.begin(), rows_below.end(), ripple_map + 76800));  // rest of the map untouched
    // Without scroll: row 239 holds the seed, 0 .. 1023, and repeats for the same seed.
    build_ripple_map();
    const std::vector<std::uint16_t> fresh(ripple_map, ripple_map + 76800);
    fire_seed(77);
    fire_pass(0);
    const std::vector<std::uint16_t> first(ripple_map + 239 * 320, ripple_map + 240 * 320);
    EXPECT_LE(*std::max_element(first.begin(), first.end()), 1023);
    EXPECT_GT(std::set<std::uint16_t>(first.begin(), first.end()).size(), 200u);
    for (int r = 0; r < 239; ++r) {  // columns 0 and 319 are not smoothed
        EXPECT_EQ(ripple_map[r * 320], fresh[r * 320]);
        EXPECT_EQ(ripple_map[r * 320 + 319], fresh[r * 320 + 319]);
    }
    // One smoothing step by hand at (r 10, c 20): the mean of itself and the three below, less one.
    const int v = (fresh[10 * 320 + 20] + fresh[11 * 320 + 19] + fresh[11 * 320 + 20] + fresh[11 * 320 + 21]) >> 2;
    EXPECT_EQ(ripple_map[10 * 320 + 20], v == 0 ? 0 : v - 1);
    build_ripple_map();
    fire_seed(77);
    fire_pass(0);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), ripple_map + 239 * 320));
    // Flames climb: after more passes without scroll the seeded values reach the rows above.
    for (int i = 0; i < 30; ++i) fire_pass(0);
    int changed = 0;
    for (int c = 1; c < 319; ++c) changed += ripple_map[230 * 320 + c] > 217;
    EXPECT_GT(changed, 100);
}

// The vector rows of the fire's smoothing give the plain rows' map, over maps of every kind of
// value (the largest sums pass 16 bits), with and without the scroll.
TEST(FirePass, VectorRowsMatchThePlainRows) {
    ensure_render_tables();
    MapRestorer restore;
    std::mt19937 rng(9);
    const auto fill = [&](int kind) {
        for (int i = 0; i < 640 * 480; ++i)
            ripple_map[i] = static_cast<std::uint16_t>(kind == 0 ? rng() : kind == 1 ? 65535 - (rng() & 3) : rng() & 7);
    };
    for (int kind = 0; kind < 3; ++kind) {
        for (int scroll = 0; scroll < 2; ++scroll) {
            fill(kind);
            const std::vector<std::uint16_t> start(ripple_map, ripple_map + 640 * 480);
            std::vector<std::uint16_t> result[2];
            for (int vector = 0; vector < 2; ++vector) {
                std::copy(start.begin(), start.end(), ripple_map);
                fire_vector = vector;
                fire_seed(3);
                for (int pass = 0; pass < 4; ++pass) fire_pass(scroll);
                result[vector].assign(ripple_map, ripple_map + 640 * 480);
            }
            fire_vector = 1;
            ASSERT_EQ(result[0], result[1]) << "kind " << kind << " scroll " << scroll;
        }
    }
}

}  // namespace
