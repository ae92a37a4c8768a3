// song_cursor_test.cpp -- the time cursor in the song's steps: row and position keys, the
// scene's ends, Shift snapping on the time bar, the song on the time bar, the loop key.
#include <algorithm>
#include <cstdlib>
#include <vector>
#include "core/screen.h"
#include "editor/editor.h"
#include "music/timeline.h"
#include "platform/input.h"
#include "scene/objects.h"
#include "support/editor_support.h"

using namespace editor_test;

namespace {

class SongCursor : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        set_pattern_rows();
    }
    void press(std::uint8_t key) {
        tap(key);
        editor_key_commands();
    }
};

bool is_row_start(std::int32_t ticks) {
    const SongPlace place = song_row_at(ticks);
    return song_row_ticks(place.position, place.row) == ticks;
}

// Row n starts trunc(n x 5.9303125) ticks after start_time; positions hold 64 rows, but 14 and 29
// hold 32. The scene runs from 1000 to 14000 unless a case says otherwise.
TEST_F(SongCursor, StepTable) {
    struct Case {
        const char* what;
        std::int32_t start, end, from;
        std::vector<std::uint8_t> keys;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"Down three times", 1000, 14000, 1000, {SC_DOWN, SC_DOWN, SC_DOWN}, 1017},
        {"Page Down twice", 1000, 14000, 1000, {SC_PAGE_DOWN, SC_PAGE_DOWN}, 1759},
        {"Page Down then Up", 1000, 14000, 1000, {SC_PAGE_DOWN, SC_UP}, 1373},
        {"Up from row 3 to row 2", 1000, 14000, 1017, {SC_UP}, 1011},
        {"Page Up back to the song's start", 1000, 14000, 1759, {SC_PAGE_UP, SC_PAGE_UP}, 1000},
        // A cursor between rows: Down to the next start, Up to the start of its own row.
        {"Down from between rows", 1000, 14000, 1008, {SC_DOWN}, 1011},
        {"Up from between rows", 1000, 14000, 1008, {SC_UP}, 1005},
        {"Page Up from inside a position", 1000, 14000, 1500, {SC_PAGE_UP}, 1379},
        {"Page Down from inside a position", 1000, 14000, 1500, {SC_PAGE_DOWN}, 1759},
        // Position 14 (32 rows) starts at 5313 and position 15 at 5503.
        {"Page Down across a 32-row position", 1000, 14000, 1000 + 5313, {SC_PAGE_DOWN}, 1000 + 5503},
        {"Page Up across a 32-row position", 1000, 14000, 1000 + 5503, {SC_PAGE_UP}, 1000 + 5313},
        {"Page Up from position 15's start goes to 14's", 1000, 14000, 1000 + 5503, {SC_PAGE_UP, SC_PAGE_UP},
         1000 + 4934},
        {"Up into position 14's last row", 1000, 14000, 1000 + 5503, {SC_UP}, 1000 + 5497},
        // The ends of the scene.
        {"Up at start_time", 1000, 14000, 1000, {SC_UP, SC_PAGE_UP}, 1000},
        {"Down at end_time", 1000, 14000, 14000, {SC_DOWN, SC_PAGE_DOWN}, 14000},
        {"Home", 1000, 14000, 7777, {SC_HOME}, 1000},
        {"End", 1000, 14000, 7777, {SC_END}, 14000},
        {"Page Down past end_time stops there", 1000, 14000, 13950, {SC_PAGE_DOWN}, 14000},
        {"Page Down to the last position start before end_time", 1000, 14000, 13900, {SC_PAGE_DOWN}, 13904},
        {"Down past a short scene's end", 0, 10, 6, {SC_DOWN}, 10},
        {"Page Down in a short scene", 0, 100, 0, {SC_PAGE_DOWN}, 100},
        {"Home and End of another scene", 500, 900, 700, {SC_END, SC_DOWN, SC_HOME, SC_UP}, 500},
        {"Down from before start_time (a damaged script)", 1000, 14000, 900, {SC_DOWN}, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene.start_time = c.start;
        scene.end_time = c.end;
        scene.current_time = c.from;
        for (std::uint8_t key : c.keys) press(key);
        EXPECT_EQ(scene.current_time, c.expected);
    }
}

// Every Down lands on a row start, strictly later, never past end_time; Up walks the same starts
// back; the song-position keys walk the positions' starts.
TEST_F(SongCursor, StepsWalkEveryRowOfTheScene) {
    std::vector<std::int32_t> down;
    for (std::int32_t guard = 0; guard < 3000 && scene.current_time < scene.end_time; ++guard) {
        const std::int32_t before = scene.current_time;
        press(SC_DOWN);
        ASSERT_GT(scene.current_time, before);
        ASSERT_LE(scene.current_time, scene.end_time);
        down.push_back(scene.current_time);
    }
    ASSERT_EQ(down.back(), scene.end_time);
    // 14000 is past row 2192 (12999) but before row 2193 (13005): 2192 rows, then end_time.
    EXPECT_EQ(down.size(), 2193u);
    for (std::size_t i = 0; i + 1 < down.size(); ++i) EXPECT_TRUE(is_row_start(down[i] - 1000)) << down[i];
    for (std::size_t i = down.size() - 1; i-- > 0;) {
        press(SC_UP);
        ASSERT_EQ(scene.current_time, down[i]);
    }
    press(SC_UP);
    EXPECT_EQ(scene.current_time, 1000);

    std::vector<std::int32_t> positions;
    press(SC_HOME);
    while (scene.current_time < scene.end_time) {
        press(SC_PAGE_DOWN);
        positions.push_back(scene.current_time - 1000);
    }
    ASSERT_EQ(positions.size(), 36u) << "positions 1..35 start before 13000, then end_time";
    for (std::size_t p = 0; p + 1 < positions.size(); ++p) {
        EXPECT_EQ(positions[p], song_row_ticks(std::int32_t(p) + 1, 0));
    }
}

TEST_F(SongCursor, ShiftScrubLandsOnRowStarts) {
    add(60, 60, 20, 20);
    for (std::uint8_t shift : {SC_LEFT_SHIFT, SC_RIGHT_SHIFT}) {
        for (std::int32_t column = kTimeBarX0; column <= kTimeBarX1; column += 7) {
            SCOPED_TRACE(testing::Message() << "shift 0x" << std::hex << int(shift) << std::dec << ", column "
                                            << column);
            const std::int32_t plain = (column - kTimeBarX0) * 13000 / 216 + 1000;
            release(shift);
            mouse(column, 216, 1);
            frame();
            ASSERT_EQ(scene.current_time, plain) << "without Shift the scrub is as before";
            hold(shift);
            mouse(column, 216, 1);
            frame();
            const std::int32_t snapped = scene.current_time;
            EXPECT_TRUE(is_row_start(snapped - 1000)) << snapped;
            EXPECT_LE(std::abs(snapped - plain), 3) << "the nearest row start (rows are 5.93 ticks)";
            EXPECT_GE(snapped, scene.start_time);
            EXPECT_LE(snapped, scene.end_time);
            mouse(column, 216, 0);
            frame();
            release(shift);
        }
    }
    // The bar's right end is end_time, after the last row start inside the scene (12999).
    hold(SC_LEFT_SHIFT);
    mouse(kTimeBarX1, 216, 1);
    frame();
    EXPECT_EQ(scene.current_time, 1000 + 12999);
    release(SC_LEFT_SHIFT);
}

TEST_F(SongCursor, LKeyTurnsLoopPlaybackOnAndOffWithItsSign) {
    press(SC_L);
    EXPECT_EQ(loop_playback, 1);
    std::fill(draw_buffer, draw_buffer + kScreenPixels, Pixel565(0));
    draw_loop_sign();
    int lit = 0;
    for (std::int32_t i = 0; i < kScreenPixels; ++i) lit += draw_buffer[i] != 0;
    EXPECT_GT(lit, 20) << "the LOOP sign is drawn";
    press(SC_L);
    EXPECT_EQ(loop_playback, 0);
    std::fill(draw_buffer, draw_buffer + kScreenPixels, Pixel565(0));
    draw_loop_sign();
    for (std::int32_t i = 0; i < kScreenPixels; ++i) ASSERT_EQ(draw_buffer[i], 0) << "no sign while off";
}

// The time bar's marks: one under the bar at every position start, taller every fourth.
TEST_F(SongCursor, TheTimeBarMarksEverySongPosition) {
    draw_editor_overlay();
    const Pixel565 mark = 0x4208;
    std::vector<std::int32_t> marks, tall;
    for (std::int32_t x = kTimeBarX0 - 2; x <= kTimeBarX1 + 2; ++x) {
        if (pixel(x, 219) == mark && pixel(x, 220) == mark) marks.push_back(x);
        if (pixel(x, 222) == mark) tall.push_back(x);
    }
    // Positions 0..35 start within the bar's 13001 ticks; the slider hides the short part of the
    // mark at start_time, not its tall end.
    std::vector<std::int32_t> expected, expected_tall;
    for (std::int32_t p = 0; p < 40; ++p) {
        const std::int32_t t = song_row_ticks(p, 0);
        if (t >= 13001) break;
        const std::int32_t x = 52 + t * 216 / 13001;
        if (p % 4 == 0) expected_tall.push_back(x);
        if (x < 50 || x > 54) expected.push_back(x);
    }
    EXPECT_EQ(marks, expected);
    EXPECT_EQ(tall, expected_tall);
}

TEST_F(SongCursor, ThePlaceUnderAStillCursorIsWrittenOnTheStage) {
    struct Case { std::int32_t time; const char* text; };
    const Case cases[] = {{1000, "POS 0 ROW 0"}, {1017, "POS 0 ROW 3"}, {1000 + 5500, "POS 14 ROW 31"},
                          {1000 + 12999, "POS 35 ROW 16"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        scene.current_time = c.time;
        // An earlier frame's pixels (a stage without a backdrop keeps them) do not show through.
        std::fill(draw_buffer, draw_buffer + kScreenPixels, Pixel565(0x1234));
        draw_editor_overlay();
        // The same text drawn alone on black at the same place gives the same pixels there.
        std::vector<Pixel565> alone(kScreenPixels, 0);
        draw_text(alone.data(), 140, 143, c.text, 0xFFFF);
        for (std::int32_t y = 143; y < 143 + kTextHeight; ++y) {
            for (std::int32_t x = 140; x < 140 + text_width("POS 000 ROW 000"); ++x) {
                ASSERT_EQ(pixel(x, y), alone[y * kScreenW + x]) << x << ", " << y;
            }
        }
    }
    clock_running = 1;  // a running cursor: no text
    std::fill(draw_buffer, draw_buffer + kScreenPixels, Pixel565(0));
    draw_editor_overlay();
    for (std::int32_t x = 140; x < 200; ++x) EXPECT_EQ(pixel(x, 145), 0);
    clock_running = 0;
}

}  // namespace
