// effects_test.cpp -- trail, echo, the per-object ripple and the switched effects in their order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>
#include "core/screen.h"
#include "core/tick_counters.h"
#include "render/blitter.h"
#include "render/effects.h"
#include "render/radial.h"
#include "render/ripple.h"
#include "support/render_fixtures.h"

namespace {

// Each test starts with the render tables built, every switch back at its load value and
// quarter_ticks at zero. TearDown rebuilds the ripple map and the ripple tables at 10, 10 because
// tests here rebuild the tables at other strengths, and the fire changes the map.
struct EffectsFixture : ::testing::Test {
    ScreenBuffers screens;
    void SetUp() override {
        ensure_render_tables();
        render_reset_state();
        quarter_ticks.store(0);
    }
    void TearDown() override {
        render_reset_state();
        quarter_ticks.store(0);
        build_ripple_map();
        build_ripple_tables(10.0f, 10.0f);
    }
};

// Gives a full 320 x 240 frame (76800 pixels) of random pixels, so the same seed always gives the
// same picture.
std::vector<Pixel565> random_picture(unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<Pixel565> p(76800);
    fill_random(p.data(), p.size(), rng, 5);
    return p;
}

// Every switch is set on, with echo_mode 2 and fire_scroll 0, so that render_reset_state has to
// put each one back.
TEST_F(EffectsFixture, SwitchesStartAtTheirLoadValues) {
    trail_on = radial_blur_on = ripple_on = fire_on = 1;
    fire_scroll = 0;
    echo_mode = 2;
    render_reset_state();
    // The sum checks all five at once: it is zero when each switch went back to zero.
    EXPECT_EQ(trail_on + radial_blur_on + ripple_on + fire_on + echo_mode, 0);
    EXPECT_EQ(fire_scroll, 1);
}

// Each case uses a whole frame of one value for the previous frame and one for the current frame.
// Every output pixel should be half of each, with each channel's lowest bit dropped before the
// halves are added.
TEST_F(EffectsFixture, TrailAveragesWithThePreviousFrameRoundingDown) {
    struct Case { Pixel565 previous, current, expected; };
    // White and black gives 0x7BEF, half of white. White and white gives 0xF7DE, not 0xFFFF,
    // because each half lost a low bit. 0x0821 holds only the lowest bit of each channel, so it
    // halves to 0.
    const Case cases[] = {{0xFFFF, 0x0000, 0x7BEF}, {0xFFFF, 0xFFFF, 0xF7DE}, {0x0000, 0x0000, 0x0000}, {0x0821, 0x0000, 0x0000}};
    for (const Case& c : cases) {
        // out starts at 1, so any pixel the pass does not write fails the count.
        std::vector<Pixel565> prev(76800, c.previous), cur(76800, c.current), out(76800, 1);
        trail_pass(prev.data(), cur.data(), out.data());
        EXPECT_EQ(std::count(out.begin(), out.end(), c.expected), 76800) << std::hex << c.previous << " " << c.current;
    }
    // Every pixel on its own: random frames against the rule pixel by pixel.
    std::mt19937 rng(4);
    std::vector<Pixel565> prev(76800), cur(76800), out(76800);
    fill_random(prev.data(), prev.size(), rng, 0);
    fill_random(cur.data(), cur.size(), rng, 0);
    trail_pass(prev.data(), cur.data(), out.data());
    // Random frames with no structure show that each output pixel depends only on the two pixels
    // at its own index.
    for (int i = 0; i < 76800; ++i) ASSERT_EQ(out[i], half(prev[i]) + half(cur[i])) << i;
}

TEST_F(EffectsFixture, EchoModesMixAlongTheRow) {
    // quarter_ticks 0: offset 5; 10: 270 degrees, offset 0; 3: 81 degrees, offset 9.
    std::vector<Pixel565> row(76800);
    // Each column holds a distinct value, and the largest, 319 x 200 + 7, still fits in 16 bits.
    // Every row is the same, so checking rows 0 and 239 tests both the first and the last row.
    for (int i = 0; i < 76800; ++i) row[i] = static_cast<Pixel565>((i % 320) * 200 + 7);
    std::vector<Pixel565> out(76800), other(76800);
    auto avg = [](Pixel565 a, Pixel565 b) { return static_cast<Pixel565>(half(a) + half(b)); };
    // Mode 1 mixes a pixel with the one d columns to its right, mode 2 with the one d columns to
    // its left, and mode 3 mixes the left and right samples. Samples clamp to columns 0 and 319.
    struct Case { int ticks, mode, x, left_from, right_from; };  // expected = avg of two source columns
    // Worked example at ticks 0, where d is 5. In mode 1, x 317 pairs with 319, not 322. In mode
    // 2, x 3 pairs with column 0. In mode 3, x 2 mixes columns 0 and 7.
    const Case cases[] = {
        {0, 1, 10, 10, 15}, {0, 1, 317, 317, 319}, {0, 2, 3, 3, 0}, {0, 2, 100, 100, 95},
        {0, 3, 2, 0, 7}, {0, 3, 316, 311, 319}, {3, 1, 311, 311, 319}, {3, 2, 8, 8, 0}, {3, 3, 5, 0, 14},
        {10, 1, 40, 40, 40}, {10, 3, 40, 40, 40},
    };
    for (const Case& c : cases) {
        quarter_ticks.store(c.ticks);
        echo_pass(row.data(), out.data(), c.mode);
        for (int y : {0, 239})
            EXPECT_EQ(out[y * 320 + c.x], avg(row[c.left_from], row[c.right_from]))
                << "ticks " << c.ticks << " mode " << c.mode << " x " << c.x;
    }
    // With offset 0 both samples are the pixel itself, so white halves twice and gives 0xF7DE, and
    // modes 1 and 3 must produce the same frame.
    quarter_ticks.store(10);
    std::vector<Pixel565> white(76800, 0xFFFF);
    echo_pass(white.data(), out.data(), 1);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0xF7DE), 76800);
    echo_pass(row.data(), out.data(), 1);
    echo_pass(row.data(), other.data(), 3);
    EXPECT_EQ(out, other);
}

// Every mode at ticks giving every offset, over random pictures, against the rule written out.
TEST_F(EffectsFixture, EchoMatchesThePlainRuleForEveryOffsetAndMode) {
    std::mt19937 rng(5);
    std::vector<Pixel565> src(76800), out(76800);
    std::set<int> offsets;
    for (int ticks = 0; ticks < 27; ++ticks) {
        quarter_ticks.store(ticks);
        // The offset the rule expects: ticks x 27 degrees, 5 plus 5 times its sine, truncated
        // toward zero.
        const int d = static_cast<int>(5.0 + std::sin(static_cast<int>(ticks * 27u) * 0.0174) * 5.0);
        offsets.insert(d);
        fill_random(src.data(), src.size(), rng, 0);
        // Mode 7 is not 1 or 2, so the rule below expects it to mix the left and right samples,
        // the same as mode 3.
        for (int mode : {1, 2, 3, 7}) {
            echo_pass(src.data(), out.data(), mode);
            for (int y = 0; y < 240; ++y)
                for (int x = 0; x < 320; ++x) {
                    const Pixel565 here = src[y * 320 + x];
                    // Samples past the edges clamp to columns 0 and 319 of the same row.
                    const Pixel565 right = src[y * 320 + std::min(x + d, 319)], left = src[y * 320 + std::max(x - d, 0)];
                    const Pixel565 want = static_cast<Pixel565>(mode == 1 ? half(here) + half(right)
                                                                : mode == 2 ? half(here) + half(left)
                                                                            : half(left) + half(right));
                    ASSERT_EQ(out[y * 320 + x], want) << "ticks " << ticks << " mode " << mode << " at " << x << "," << y;
                }
        }
    }
    EXPECT_EQ(offsets.size(), 10u);  // 0 .. 9 all met (10 would need the sine at exactly 1)
}

// Worked window: at ticks 14 the angle is 91 degrees. Its sine is near 1, which gives 160 + 32 =
// 191. Its cosine is just below zero, which gives 119.6, truncated to 119.
TEST_F(EffectsFixture, ObjectRippleUsesItsStrengthAndTheSwingingWindow) {
    struct Case { int ticks, strength, ox, oy; };
    // Window: (160 + sin(t x 6.5 deg) x 32, 120 + cos(t x 6.5 deg) x 24).
    const Case cases[] = {{0, 20000, 160, 144}, {0, 5000, 160, 144}, {14, 20000, 191, 119}};
    for (const Case& c : cases) {
        quarter_ticks.store(c.ticks);
        // Each case has its own picture seed, so the cases do not share a picture.
        const std::vector<Pixel565> pic = random_picture(c.ticks + c.strength);
        std::copy(pic.begin(), pic.end(), draw_buffer);
        Pixel565* const was_draw = draw_buffer;
        Pixel565* const was_work = work_buffer;
        object_ripple(c.strength);
        // object_ripple writes into the work buffer and then swaps the two roles, so the result is
        // found through draw_buffer.
        EXPECT_EQ(draw_buffer, was_work);
        EXPECT_EQ(work_buffer, was_draw);
        std::vector<Pixel565> expected(76800);
        // The tables are rebuilt here at the case's strength on both axes to make the expected
        // frame. TearDown puts them back afterwards.
        build_ripple_tables(static_cast<float>(c.strength), static_cast<float>(c.strength));
        ripple_pass(pic.data(), expected.data(), c.ox, c.oy);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), draw_buffer)) << c.ticks << " " << c.strength;
        // The check fails if the ripple leaves the picture unchanged at these strengths and
        // windows.
        EXPECT_NE(expected, pic);
    }
}

// SetUp has just reset every switch to off. With all switches off, apply_screen_effects must keep
// the buffer roles, the picture and the ripple map exactly as they were.
TEST_F(EffectsFixture, AllSwitchesOffLeavesEverything) {
    const std::vector<Pixel565> pic = random_picture(1);
    std::copy(pic.begin(), pic.end(), draw_buffer);
    Pixel565* const roles[3] = {draw_buffer, shown_buffer, work_buffer};
    const std::vector<std::uint16_t> map(ripple_map, ripple_map + 640 * 480);
    apply_screen_effects();
    EXPECT_EQ(draw_buffer, roles[0]);
    EXPECT_EQ(shown_buffer, roles[1]);
    EXPECT_EQ(work_buffer, roles[2]);
    EXPECT_TRUE(std::equal(pic.begin(), pic.end(), draw_buffer));
    EXPECT_TRUE(std::equal(map.begin(), map.end(), ripple_map));
}

TEST_F(EffectsFixture, SwitchedEffectsRunInTheirFixedOrder) {
    // Each switch alone, then all together, against the passes called by hand in order:
    // echo, fire, radial blur, ripple, trail.
    const std::vector<Pixel565> pic = random_picture(2), last = random_picture(3);
    // echo is the echo mode (0 is off, 1 to 3 are the modes); the other switches are 0 or 1.
    struct Case { std::uint8_t echo, fire, blur, ripple, trail; int ticks; };
    const Case cases[] = {{1, 0, 0, 0, 0, 7}, {0, 1, 0, 0, 0, 7}, {0, 0, 1, 0, 0, 7}, {0, 0, 0, 1, 0, 7},
                          {0, 0, 0, 0, 1, 7}, {3, 1, 1, 1, 1, 23}, {2, 0, 1, 1, 0, 40}};
    build_ripple_map();
    // The map as first built, so each case can tell whether the fire changed it.
    const std::vector<std::uint16_t> fresh_map(ripple_map, ripple_map + 640 * 480);
    for (const Case& c : cases) {
        // The map is rebuilt and the fire reseeded before each run, and again before the hand-made
        // run, so both start the fire from the same state.
        build_ripple_map();
        fire_seed(5);
        quarter_ticks.store(c.ticks);
        std::copy(pic.begin(), pic.end(), draw_buffer);
        // shown_buffer holds the previous frame, which the trail mixes with. The hand-made run
        // passes last for the same role.
        std::copy(last.begin(), last.end(), shown_buffer);
        echo_mode = c.echo; fire_on = c.fire; radial_blur_on = c.blur; ripple_on = c.ripple; trail_on = c.trail;
        apply_screen_effects();
        const std::vector<Pixel565> got(draw_buffer, draw_buffer + 76800);
        const std::vector<std::uint16_t> got_map(ripple_map, ripple_map + 640 * 480);

        build_ripple_map();
        fire_seed(5);
        std::vector<Pixel565> a = pic, b(76800);
        // Each pass that writes into b is followed by a swap, so a always holds the latest
        // picture.
        if (c.echo) { echo_pass(a.data(), b.data(), c.echo); std::swap(a, b); }
        if (c.fire) fire_pass(1);
        if (c.blur) radial_blur_pass(a.data(), 63);
        if (c.ripple) {
            // The switched ripple uses strength 20000 on both axes. Its window y swings at ticks x
            // 9 degrees, not the 6.5 degrees used by object_ripple.
            build_ripple_tables(20000.0f, 20000.0f);
            const double t = c.ticks;
            ripple_pass(a.data(), b.data(), static_cast<int>(160 + std::sin(t * 6.5 * 0.0174) * 32.0),
                        static_cast<int>(120 + std::cos(c.ticks * 9 * 0.0174) * 24.0));
            std::swap(a, b);
        }
        if (c.trail) { trail_pass(last.data(), a.data(), b.data()); std::swap(a, b); }
        EXPECT_EQ(got, a) << int(c.echo) << int(c.fire) << int(c.blur) << int(c.ripple) << int(c.trail);
        // The map is compared after the hand-made run, so the fire must change it in the same way
        // in both runs.
        EXPECT_TRUE(std::equal(got_map.begin(), got_map.end(), ripple_map));
        // The fire changes only the map, never the screen.
        EXPECT_EQ(got != pic, c.echo || c.blur || c.ripple || c.trail);
        EXPECT_EQ(got_map != fresh_map, bool(c.fire));
        // Clears the switches and fire_scroll before the next case sets its own.
        render_reset_state();
    }
}

}  // namespace
