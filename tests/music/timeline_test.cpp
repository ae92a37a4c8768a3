// timeline_test.cpp -- scene time <-> song position, and the clock following the music.
#include <gtest/gtest.h>
#include <set>
#include <vector>
#include "music/tick.h"
#include "music/kit.h"
#include "music/playback.h"
#include "music/timeline.h"
#include "music_fixture.h"
#include "scene/scene.h"

using namespace music_test;

namespace {

struct LocateCase {
    std::int32_t offset;  // current_time - start_time
    std::int32_t position, row, position_time;
};

class LocateTable : public ::testing::TestWithParam<LocateCase> {};

TEST_P(LocateTable, CurrentTimeGivesPositionRowAndPositionTime) {
    timeline_reset_state();
    set_pattern_rows();
    const LocateCase c = GetParam();
    scene.start_time = 1000;
    scene.current_time = 1000 + c.offset;
    locate_music_position();
    EXPECT_EQ(cursor_position, c.position);
    EXPECT_EQ(cursor_row, c.row);
    EXPECT_EQ(cursor_position_time, c.position_time);
}

INSTANTIATE_TEST_SUITE_P(Clock, LocateTable, ::testing::Values(
    LocateCase{0, 0, 0, 0},
    LocateCase{379, 0, 63, 0},
    LocateCase{380, 1, 0, 379},
    LocateCase{5503, 14, 31, 5313},   // position 14 has 32 rows
    LocateCase{5504, 15, 0, 5503},
    LocateCase{5314, 14, 0, 5313},
    // Past the table's 2,496 rows (14,802 ticks) the last position holds: 20,000 ticks are
    // row 3,372; positions 0..38 hold 2,432 rows, so row 940 of position 39, which starts at
    // trunc(2432 x 5.9303125) = 14422.
    LocateCase{20000, 39, 940, 14422}));

struct ElapsedCase {
    std::int32_t position, row, ticks;
};

class ElapsedTable : public ::testing::TestWithParam<ElapsedCase> {};

TEST_P(ElapsedTable, PlayStatusGivesTicksFromSongStart) {
    timeline_reset_state();
    playback_reset_state();
    set_pattern_rows();
    const ElapsedCase c = GetParam();
    play_status.position = c.position;
    play_status.row = c.row;
    EXPECT_EQ(music_elapsed_time(), c.ticks);
}

INSTANTIATE_TEST_SUITE_P(Clock, ElapsedTable, ::testing::Values(
    ElapsedCase{0, 1, 5},
    ElapsedCase{1, 0, 379},
    ElapsedCase{15, 0, 5503},
    ElapsedCase{39, 63, 14796},
    ElapsedCase{40, 0, 14422},        // beyond the table: counted as position 39
    ElapsedCase{200, 1, 14428}));

TEST(Clock, PatternRowsDescribeTheSong) {
    timeline_reset_state();
    set_pattern_rows();
    int total = 0;
    for (int p = 0; p < kSongPositions; ++p) {
        EXPECT_EQ(pattern_rows[p], (p == 14 || p == 29) ? 32 : 64) << "position " << p;
        total += pattern_rows[p];
    }
    EXPECT_EQ(total, 2496);
}

TEST(Clock, StoppedClockStandsStillAndKeepsNoOffset) {
    reset_music_world();
    scene.current_time = 1234;
    clock_offset = 77;
    tick_clock = 500;
    update_scene_clock();
    EXPECT_EQ(scene.current_time, 1234);
    EXPECT_EQ(clock_offset, 0);
    tick_clock = 900;
    update_scene_clock();
    EXPECT_EQ(scene.current_time, 1234);
}

TEST(Clock, RunningClockWrapsAtTheLoopLength) {
    reset_music_world();
    clock_running = 1;
    tick_origin = 100;
    tick_clock = 100 + 13001 + 25;
    last_row = play_status.row;  // no row change: the tick alone drives the clock
    update_scene_clock();
    EXPECT_EQ(scene.current_time, 1000 + 25);
    tick_clock = 100 - 30;  // before the origin the remainder keeps its sign
    update_scene_clock();
    EXPECT_EQ(scene.current_time, 1000 - 30);
}

class ClockWithMusic : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::make_unique<MusicFolder>("clock", true);
        reset_music_world();
        load_soundtrack();
        install_tick();  // the clock runs on the virtual 70 Hz tick
    }
    void TearDown() override {
        kit_reset_for_tests();
        folder_.reset();
    }
    std::unique_ptr<MusicFolder> folder_;
};

TEST_F(ClockWithMusic, StartSnapsToThePositionStartAndStopRestoresTheTime) {
    scene.current_time = 1000 + 1000;  // position 2, row 40
    tick_clock = 5000;
    toggle_playback();
    ASSERT_EQ(clock_running, 1);
    EXPECT_EQ(music_playing, 1);
    EXPECT_EQ(music_start_position, 2);
    EXPECT_EQ(scene.current_time, 2000) << "the clock moves on the next frame, not before";

    update_scene_clock();
    EXPECT_EQ(scene.current_time, 1000 + 759) << "start of position 2: trunc(128 x 5.9303125)";
    EXPECT_EQ(play_status.position, 2);
    EXPECT_EQ(play_status.row, 0);

    // Frame by frame for three seconds: at every row change the clock reads that row's time.
    int row_changes = 0;
    for (int frame = 0; frame < 210; ++frame) {
        const std::int32_t row_before = last_row;
        step_frame();
        if (last_row != row_before) {
            ++row_changes;
            EXPECT_EQ(scene.current_time, music_elapsed_time() + scene.start_time) << "frame " << frame;
        }
        // Between rows the tick carries the clock on from the row's time, less than a row ahead.
        const std::int32_t ahead = scene.current_time - (music_elapsed_time() + scene.start_time);
        EXPECT_GE(ahead, 0) << "frame " << frame;
        EXPECT_LE(ahead, 6) << "frame " << frame;
    }
    EXPECT_GE(row_changes, 30);  // 3 s at 11.8 rows a second
    EXPECT_EQ(play_status.position, 2);

    const long calls_before_stop = kit_call_count();
    toggle_playback();
    EXPECT_EQ(clock_running, 0);
    EXPECT_EQ(music_playing, 0);
    EXPECT_EQ(music_start_position, -1);
    EXPECT_EQ(scene.current_time, 2000) << "stopping restores the time playback started at";
    EXPECT_EQ(kit_call_count(), calls_before_stop + 1) << "only the stop";
    const std::int32_t ticks_at_stop = tick_clock;
    for (int frame = 0; frame < 20; ++frame) {
        step_frame();
        EXPECT_EQ(scene.current_time, 2000);
        EXPECT_EQ(clock_offset, 0);
    }
    EXPECT_EQ(tick_clock - ticks_at_stop, 20) << "the tick goes on while the clock stands";
}

TEST_F(ClockWithMusic, PlayingFromPositionFivePlaysToTheEndThenWrapsToZero) {
    music_start_position = 5;
    restart_music();
    ASSERT_EQ(music_playing, 1);
    std::vector<std::int32_t> positions;
    // Positions 5..39 last 2496 - 320 rows x 84.625 ms = 183.8 s; look a little past that.
    for (int step = 0; step < 2 * 190; ++step) {
        host_advance_virtual_time(0.5);
        poll_music();
        if (positions.empty() || positions.back() != play_status.position) positions.push_back(play_status.position);
    }
    std::vector<std::int32_t> expected;
    for (int p = 5; p < 40; ++p) expected.push_back(p);
    expected.push_back(0);
    expected.push_back(1);
    EXPECT_EQ(positions, expected);
}

TEST_F(ClockWithMusic, NegativeStartPositionOnlyStopsAndThenCallsNothing) {
    music_start_position = 3;
    restart_music();
    ASSERT_EQ(music_playing, 1);
    music_start_position = -1;
    const long before = kit_call_count();
    restart_music();
    EXPECT_EQ(music_playing, 0);
    EXPECT_EQ(kit_call_count(), before + 1) << "one stop";
    restart_music();
    EXPECT_EQ(kit_call_count(), before + 1) << "stopped already: no kit operation";
    // While nothing plays the status keeps its last values.
    const PlayStatus kept = play_status;
    host_advance_virtual_time(1.0);
    poll_music();
    EXPECT_EQ(play_status.position, kept.position);
    EXPECT_EQ(play_status.row, kept.row);
}

}  // namespace
