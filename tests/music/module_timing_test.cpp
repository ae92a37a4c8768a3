// module_timing_test.cpp -- the clock on modules of other layouts: each row's time as libopenmpt
// gives it, play from a cursor, the song's end; and the fixed table kept for the soundtrack's.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include "music/tick.h"
#include "lib/xm_writer.h"
#include "music/kit.h"
#include "music/playback.h"
#include "music/timeline.h"
#include "music_fixture.h"
#include "scene/scene.h"
#include "support/test_modules.h"

using namespace music_test;

namespace {

std::string module_file(const std::string& name, const XmModule& module) {
    const std::string dir = std::string(TEST_SCRATCH_DIR) + "/modules";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/" + name + ".xm";
    write_test_module(module, path);
    return path;
}

// A folder whose module is `file`, the music set up as the start-up does, the row times taken.
class TimedModule {
public:
    explicit TimedModule(const std::string& file) : folder_("timed", file) {
        reset_music_world();
        load_soundtrack();
        set_pattern_rows();
        ::testing::internal::CaptureStdout();
        time_song_rows();
        printed_ = ::testing::internal::GetCapturedStdout();
        install_tick();
    }
    ~TimedModule() { kit_reset_for_tests(); }
    const std::string& printed() const { return printed_; }

private:
    MusicFolder folder_;
    std::string printed_;
};

TEST(ModuleTiming, RowsAndTimesAreTheModulesOwn) {
    const std::string file = module_file("foreign", foreign_test_module());
    TimedModule timed(file);
    ASSERT_FALSE(song_uses_fixed_table());
    EXPECT_NE(timed.printed().find("the clock follows its rows (20 positions"), std::string::npos) << timed.printed();

    const std::vector<std::vector<double>> seconds = libopenmpt_row_seconds(file);
    ASSERT_EQ(song_positions(), 20);
    ASSERT_EQ(seconds.size(), 20u);
    const XmModule layout = foreign_test_module();
    for (std::int32_t p = 0; p < 20; ++p) {
        const int rows = layout.patterns[layout.orders[std::size_t(p)]].rows;
        ASSERT_EQ(song_position_rows(p), rows) << "position " << p;
        for (std::int32_t r = 0; r < rows; ++r) {
            const std::int32_t ticks = song_row_ticks(p, r);
            // The row is reported from the start of the 64-frame slice it begins in (up to 0.1
            // tick early), and its time in ticks is truncated.
            const double exact = seconds[std::size_t(p)][std::size_t(r)] * 70.0;
            EXPECT_LE(ticks, exact + 1e-6) << "position " << p << " row " << r;
            EXPECT_GE(ticks, exact - 1.1) << "position " << p << " row " << r;
            const SongPlace place = song_place_at(ticks);
            EXPECT_EQ(place.position, p) << "row " << r;
            EXPECT_EQ(place.row, r) << "position " << p;
            EXPECT_EQ(place.position_ticks, song_row_ticks(p, 0));
        }
    }
    // The tempo changes at position 8 and the speed at its row 24: rows of 5 x 2.5 / 140 s, then
    // 5 x 2.5 / 150 s, then 4 x 2.5 / 150 s.
    EXPECT_NEAR(song_row_ticks(7, 95) - song_row_ticks(7, 94), 70 * 12.5 / 140, 1.0);
    EXPECT_NEAR(song_row_ticks(8, 23) - song_row_ticks(8, 13), 10 * 70 * 12.5 / 150, 1.0);
    EXPECT_NEAR(song_row_ticks(9, 10) - song_row_ticks(9, 0), 10 * 70 * 10.0 / 150, 1.0);

    const double end = seconds[19][95] * 70.0 + 70 * 10.0 / 150;
    EXPECT_NEAR(song_end_ticks(), end, 1.0);
    // Outside the song: its first row before it, its last row after it.
    const SongPlace before = song_place_at(-50);
    EXPECT_EQ(before.position, 0);
    EXPECT_EQ(before.row, 0);
    const SongPlace after = song_place_at(song_end_ticks() + 5000);
    EXPECT_EQ(after.position, 19);
    EXPECT_EQ(after.row, 95);
    EXPECT_EQ(song_position_rows(20), 0);
    EXPECT_EQ(song_row_ticks(25, 0), song_row_ticks(19, 0)) << "a position past the song counts as the last";
}

// Starts playback at `cursor` ticks into the song and follows the clock for 300 frames at 70 a
// second: it starts at the cursor's position, moves 0..3 ticks a frame, never back, stays within
// 4 ticks of the time played, and reads each row's own time when the row changes.
void follow_clock(std::int32_t cursor, const std::string& what) {
    scene.current_time = scene.start_time + cursor;
    tick_clock = 5000;
    toggle_playback();
    const SongPlace place = song_place_at(cursor);
    ASSERT_EQ(music_start_position, place.position) << what;
    update_scene_clock();
    EXPECT_EQ(scene.current_time, scene.start_time + place.position_ticks) << what;
    int worst_lag = 0, row_changes = 0, least_step = 1000, most_step = -1000;
    for (int frame = 1; frame <= 300; ++frame) {
        const std::int32_t before = scene.current_time;
        const std::int32_t row_before = last_row;
        step_frame();
        const std::int32_t step = scene.current_time - before;
        least_step = std::min(least_step, step);
        most_step = std::max(most_step, step);
        EXPECT_GE(step, 0) << what << ", frame " << frame;
        EXPECT_LE(step, 3) << what << ", frame " << frame;
        const int lag = std::abs(scene.current_time - (scene.start_time + place.position_ticks + frame));
        worst_lag = std::max(worst_lag, lag);
        if (last_row != row_before) {
            ++row_changes;
            EXPECT_EQ(scene.current_time, scene.start_time + song_row_ticks(play_status.position, play_status.row))
                << what << ", frame " << frame;
        }
    }
    EXPECT_LE(worst_lag, 4) << what;
    std::printf("%s: steps %d..%d ticks a frame, at most %d ticks from the time played, %d row changes\n", what.c_str(),
                least_step, most_step, worst_lag, row_changes);
    EXPECT_GE(row_changes, 30) << what;  // 300 frames are 4.3 s, rows last 67..120 ms
    toggle_playback();
}

TEST(ModuleTiming, ClockFollowsTheModuleFromTheStartAndFromACursor) {
    const std::string file = module_file("foreign", foreign_test_module());
    TimedModule timed(file);
    ASSERT_FALSE(song_uses_fixed_table());
    follow_clock(0, "from the start");
    // Inside position 9 (after both changes), and inside position 7 so that the 300 frames
    // cross into position 8 and its tempo change.
    follow_clock(song_row_ticks(9, 30) + 2, "from position 9, row 30");
    follow_clock(song_row_ticks(7, 20), "from position 7, row 20");
}

TEST(ModuleTiming, TheFixedTableIsKeptOnlyForItsLayoutAndRowLength) {
    struct Case {
        const char* name;
        XmModule module;
        bool fixed;
    };
    const Case cases[] = {
        {"tempo 177 (rows 0.11% short of the table's)", table_layout_test_module(177), true},
        {"tempo 176 (rows 0.48% long)", table_layout_test_module(176), true},
        {"tempo 175 (rows 1.1% long)", table_layout_test_module(175), false},
        {"tempo 178 (rows 0.55% short)", table_layout_test_module(178), false},
        {"another layout", foreign_test_module(), false},
    };
    for (const Case& c : cases) {
        TimedModule timed(module_file("layout", c.module));
        EXPECT_EQ(song_uses_fixed_table(), c.fixed) << c.name;
        EXPECT_EQ(timed.printed().empty(), c.fixed) << c.name << ": " << timed.printed();
        if (!c.fixed) continue;
        // The table's own times, to the tick.
        EXPECT_EQ(song_positions(), 40) << c.name;
        EXPECT_EQ(song_row_ticks(15, 0), 5503) << c.name;
        EXPECT_EQ(song_row_ticks(39, 63), 14796) << c.name;
        EXPECT_EQ(song_end_ticks(), 14802) << c.name;
        const SongPlace place = song_place_at(5503);
        EXPECT_EQ(place.position, 14) << c.name;
        EXPECT_EQ(place.row, 31) << c.name;
        EXPECT_EQ(place.position_ticks, 5313) << c.name;
    }
}

// `orders` positions of one silent pattern of `rows` rows at the slowest speed and tempo there
// are (31 ticks of 2.5 / 32 s a row).
XmModule slowest_module(int orders, int rows) {
    XmModule m;
    m.name = "slowest";
    m.channels = 2;
    m.speed = 31;
    m.bpm = 32;
    XmPattern pattern;
    pattern.rows = rows;
    pattern.cells.resize(std::size_t(rows) * 2);
    m.patterns.push_back(pattern);
    m.orders.assign(std::size_t(orders), 0);
    return m;
}

// Timing each row is a silent pass over the whole song; one over an hour would hold up the start
// for as long (a 44-hour song: half a minute), so the clock keeps the fixed table for it.
TEST(ModuleTiming, ASongOverAnHourKeepsTheFixedTable) {
    struct Case {
        const char* name;
        XmModule module;
        bool timed;
        const char* printed;
    };
    const Case cases[] = {
        {"23 positions of 64 rows (3,565 s)", slowest_module(23, 64), true, "follows its rows (23 positions, 3565"},
        {"24 positions of 64 rows (3,720 s)", slowest_module(24, 64), false, "lasts 3720 s, over the hour"},
        {"256 positions of 256 rows (44 hours)", slowest_module(256, 256), false, "lasts 158720 s, over the hour"},
    };
    for (const Case& c : cases) {
        TimedModule timed(module_file("slowest", c.module));
        EXPECT_EQ(song_uses_fixed_table(), !c.timed) << c.name;
        EXPECT_NE(timed.printed().find(c.printed), std::string::npos) << c.name << ": " << timed.printed();
        if (c.timed) continue;
        EXPECT_EQ(song_positions(), 40) << c.name;
        EXPECT_EQ(song_row_ticks(15, 0), 5503) << c.name;
    }
}

TEST(ModuleTiming, OurSoundtrackKeepsTheTableToTheTick) {
    TimedModule timed(soundtrack_file());
    EXPECT_TRUE(song_uses_fixed_table());
    EXPECT_EQ(timed.printed(), "");
    scene.current_time = scene.start_time + 380;
    locate_music_position();
    EXPECT_EQ(cursor_position, 1);
    EXPECT_EQ(cursor_row, 0);
    EXPECT_EQ(cursor_position_time, 379);
    play_status.position = 39;
    play_status.row = 63;
    EXPECT_EQ(music_elapsed_time(), 14796);
}

// Modules nobody here wrote (Debian's njam-data, installed by scripts/install-deps).
TEST(ModuleTiming, NjamModulesMeetTheClockTarget) {
    int tried = 0;
    for (const char* name : {"dali.xm", "satisfy.xm"}) {
        const std::string file = std::string("/usr/share/games/njam/data/") + name;
        if (!std::filesystem::exists(file)) continue;
        ++tried;
        TimedModule timed(file);
        ASSERT_FALSE(song_uses_fixed_table()) << name;
        follow_clock(0, name);
        const double seconds = double(song_end_ticks()) / 70.0;
        EXPECT_NEAR(seconds, std::string(name) == "dali.xm" ? 84.5 : 215.0, 0.5) << name;
    }
    if (tried == 0) GTEST_SKIP() << "njam-data is not installed";
}

}  // namespace
