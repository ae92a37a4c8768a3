// tick_test.cpp -- the 70 Hz tick: counters, the frames-per-second window, the shared counter.
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include "music/tick.h"
#include "music/kit.h"
#include "music/playback.h"
#include "music_fixture.h"

using namespace music_test;

namespace {

class Tick : public ::testing::Test {
protected:
    void SetUp() override {
        reset_music_world();
        ASSERT_NE(kit_startup(), 0);
    }
    void TearDown() override { kit_reset_for_tests(); }
};

TEST_F(Tick, FourSecondsOfTimerGive280TicksAnd70Quarters) {
    install_tick();
    host_advance_virtual_time(4.0);
    EXPECT_EQ(tick_clock, 280);
    EXPECT_EQ(quarter_ticks, 70);
    EXPECT_EQ(tick_divider, 280);
}

TEST_F(Tick, QuarterTicksAdvanceOnEveryFourthTickFromTheDivider) {
    install_tick();
    tick_divider = 2;  // the start-up may leave the divider anywhere; only multiples of 4 count
    for (int i = 0; i < 6; ++i) tick();
    EXPECT_EQ(quarter_ticks, 2) << "ticks 3..8 reach 4 and 8";
    EXPECT_EQ(tick_clock, 6);
}

TEST_F(Tick, FirstWindowCountsOneFrameMoreLaterWindowsExactly) {
    install_tick();
    struct Window { int frames; int expected; };
    // frames_counted starts at 1, so the first window reports one frame more than finished.
    const Window windows[] = {{10, 11}, {5, 5}, {0, 0}, {70, 70}};
    for (const Window& w : windows) {
        for (int i = 0; i < w.frames; ++i) count_frame();
        for (int t = 0; t < 70; ++t) tick();
        EXPECT_EQ(frames_per_second, w.expected) << w.frames << " frames in the window";
        EXPECT_EQ(second_ticks, 0);
    }
}

TEST_F(Tick, NoFrameIsLostWhenTheTickLatchesDuringIncrements) {
    install_tick();
    constexpr int kFrames = 2000000;
    std::atomic<bool> done{false};
    long latched = 0;
    std::thread timer([&] {
        while (!done.load()) {
            tick();
            if (second_ticks == 0) latched += frames_per_second;
        }
    });
    for (int i = 0; i < kFrames; ++i) count_frame();
    done = true;
    timer.join();
    EXPECT_EQ(latched + frames_counted, kFrames + 1) << "every frame ends in exactly one window";
}

TEST_F(Tick, InstallTickReplacesTheStartUpBorderCallback) {
    // The set-up registers the border callback on the display's refresh; it advances
    // second_ticks and writes the overscan colour once.
    ASSERT_NE(kit_set_timer_callbacks(70000, 1, border_callback, nullptr, nullptr), 0);
    host_advance_virtual_time(0.5);
    EXPECT_EQ(second_ticks, 35);
    EXPECT_EQ(tick_clock, 0);
    EXPECT_EQ(host_overscan_colour(), 0);
    EXPECT_LT(border_level, 0);
    install_tick();
    EXPECT_EQ(second_ticks, 0);
    host_advance_virtual_time(0.5);
    EXPECT_EQ(tick_clock, 35);
    EXPECT_EQ(second_ticks, 35);
}

}  // namespace
