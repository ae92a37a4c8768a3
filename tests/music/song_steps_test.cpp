// song_steps_test.cpp -- row and position starts of the soundtrack's table, the row at a time,
// and playback moved to the row at a time with the clock on the heard row.
#include <gtest/gtest.h>
#include <memory>
#include "music/kit.h"
#include "music/playback.h"
#include "music/tick.h"
#include "music/timeline.h"
#include "music_fixture.h"
#include "scene/scene.h"

using namespace music_test;

namespace {

struct StepCase {
    const char* what;
    std::int32_t ticks;
    std::int32_t next_row, previous_row, next_position, previous_position;
    std::int32_t position, row, position_ticks;  // song_row_at
};

// Row n starts at trunc(n x 5.9303125); positions hold 64 rows but 14 and 29 (32 rows).
TEST(SongSteps, RowAndPositionStartsOfTheTable) {
    const StepCase cases[] = {
        {"the song's start", 0, 5, -1, 379, -1, 0, 0, 0},
        {"before the song", -5, 0, -1, 0, -1, 0, 0, 0},
        {"between rows 0 and 1", 1, 5, 0, 379, 0, 0, 0, 0},
        // 17 = trunc(3 x 5.93...) is row 3's start; the clock's truncating conversion says row 2.
        {"on row 3's start", 17, 23, 11, 379, 0, 0, 3, 0},
        {"on position 1's start", 379, 385, 373, 759, 0, 1, 0, 379},
        {"on position 14 (32 rows)", 5313, 5319, 5307, 5503, 4934, 14, 0, 5313},
        {"last row of position 14", 5500, 5503, 5497, 5503, 5313, 14, 31, 5313},
        {"on the last row", 14796, -1, 14790, -1, 14422, 39, 63, 14422},
        {"past the song", 20000, -1, 14796, -1, 14422, 39, 63, 14422},
    };
    timeline_reset_state();
    set_pattern_rows();
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(song_next_row_ticks(c.ticks), c.next_row);
        EXPECT_EQ(song_previous_row_ticks(c.ticks), c.previous_row);
        EXPECT_EQ(song_next_position_ticks(c.ticks), c.next_position);
        EXPECT_EQ(song_previous_position_ticks(c.ticks), c.previous_position);
        const SongPlace place = song_row_at(c.ticks);
        EXPECT_EQ(place.position, c.position);
        EXPECT_EQ(place.row, c.row);
        EXPECT_EQ(place.position_ticks, c.position_ticks);
    }
    EXPECT_EQ(song_place_at(17).row, 2) << "the clock's own conversion, unchanged";
}

TEST(SongSteps, EveryRowStartIsOneStepFromTheNext) {
    timeline_reset_state();
    set_pattern_rows();
    std::int32_t rows = 0, positions = 0;
    for (std::int32_t t = song_next_row_ticks(-1); t >= 0; t = song_next_row_ticks(t)) {
        const SongPlace place = song_row_at(t);
        ASSERT_EQ(song_row_ticks(place.position, place.row), t) << "row " << rows;
        if (rows > 0) {
            ASSERT_EQ(song_next_row_ticks(song_previous_row_ticks(t)), t);
        }
        ++rows;
    }
    for (std::int32_t t = song_next_position_ticks(-1); t >= 0; t = song_next_position_ticks(t)) {
        EXPECT_EQ(t, song_row_ticks(positions, 0));
        ++positions;
    }
    EXPECT_EQ(rows, 2496);
    EXPECT_EQ(positions, 40);
}

class PlayFromRow : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::make_unique<MusicFolder>("play_from_row", true);
        reset_music_world();
        load_soundtrack();
        install_tick();
    }
    void TearDown() override {
        kit_reset_for_tests();
        folder_.reset();
    }
    std::unique_ptr<MusicFolder> folder_;
};

// Each jump lands on a row start at or after the asked time; from there the clock is never
// behind the heard row's start nor a row ahead of it, and the music plays on from that row.
TEST_F(PlayFromRow, TheClockStaysOnTheHeardRowAcrossEachJump) {
    struct Jump { std::int32_t ticks, landing, position, row; };
    const Jump jumps[] = {
        {759, 759, 2, 0},      // a position start
        {1000, 1002, 2, 41},   // between rows: the next row start, trunc(169 x 5.93...) = 1002
        {5500, 5503, 15, 0},   // inside position 14's last row: on to position 15
        {17, 17, 0, 3},        // backwards, onto a row start the clock's conversion calls row 2
    };
    scene.current_time = 1000 + 759;
    toggle_playback();
    for (int frame = 0; frame < 20; ++frame) step_frame();
    for (const Jump& j : jumps) {
        SCOPED_TRACE(j.ticks);
        play_from_row_at(j.ticks);
        EXPECT_EQ(scene.current_time, 1000 + j.landing);
        EXPECT_EQ(music_start_row, 0) << "later starts begin at a position's start again";
        int row_changes = 0;
        for (int frame = 0; frame < 70; ++frame) {
            const std::int32_t row_before = last_row;
            step_frame();
            if (frame == 0) {
                EXPECT_EQ(play_status.position, j.position);
                EXPECT_EQ(play_status.row, j.row);
            }
            if (last_row != row_before) ++row_changes;
            const std::int32_t heard = music_elapsed_time() + scene.start_time;
            EXPECT_GE(scene.current_time, heard - 1) << "frame " << frame;
            EXPECT_LE(scene.current_time, heard + 6 + 1) << "frame " << frame;
        }
        EXPECT_GE(row_changes, 8) << "the music went on after the jump";
    }
    toggle_playback();
    EXPECT_EQ(scene.current_time, 1000 + 759) << "stopping returns to where playback started";
}

}  // namespace
