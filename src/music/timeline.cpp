// timeline.cpp -- the scene clock: runs on the tick between rows and is pulled to the row the
// music is playing whenever a new row starts; conversions between scene time and song position.
#include "music/timeline.h"
#include "core/tick.h"
#include "music/playback.h"
#include "scene/scene.h"

std::int32_t pattern_rows[kSongPositions];
std::uint8_t clock_running = 0;
std::int32_t tick_origin = 0;
std::int32_t clock_offset = 0;
std::int32_t last_row = 0;
std::int32_t play_start_time = 0;
std::int32_t cursor_position = 0;
std::int32_t cursor_row = 0;
std::int32_t cursor_position_time = 0;

namespace {
// Scene times are 32-bit and wrap around as they did on the original machine; only a damaged
// script's start_time comes near the ends of the range.
std::int32_t wrapping(std::int64_t v) { return std::int32_t(std::uint32_t(std::uint64_t(v))); }
}  // namespace

void set_pattern_rows() {
    for (std::int32_t& rows : pattern_rows) rows = 64;
    pattern_rows[14] = 32;
    pattern_rows[29] = 32;
}

void locate_music_position() {
    const std::int32_t rows = std::int32_t(double(wrapping(std::int64_t(scene.current_time) - scene.start_time)) * kRowsPerTick);
    std::int32_t before = 0;
    std::int32_t position = 0;
    for (;;) {
        const std::int32_t end = before + pattern_rows[position];
        if (end - 1 >= rows) break;
        // The table describes 2496 rows; a time past its end stays in the last position
        // instead of reading beyond the table.
        if (position == kSongPositions - 1) break;
        before = end;
        ++position;
    }
    cursor_position = position;
    cursor_row = rows - before;
    cursor_position_time = std::int32_t(double(before) * kTicksPerRow);
}

std::int32_t music_elapsed_time() {
    // A position beyond the table (a longer module) counts as the last one.
    std::int32_t position = play_status.position;
    if (position >= kSongPositions) position = kSongPositions - 1;
    std::int32_t rows = 0;
    for (std::int32_t p = 0; p < position; ++p) rows += pattern_rows[p];
    rows += play_status.row;
    return std::int32_t(double(rows) * kTicksPerRow);
}

void toggle_playback() {
    if (clock_running == 0) {
        clock_running = 1;
        locate_music_position();
        music_start_position = cursor_position;
        restart_music();
        tick_origin = tick_clock.load(std::memory_order_relaxed) - cursor_position_time;
        play_start_time = scene.current_time;
    } else {
        clock_running = 0;
        tick_origin = tick_clock.load(std::memory_order_relaxed);
        scene.current_time = play_start_time;
        music_start_position = -1;
        restart_music();
    }
}

void update_scene_clock() {
    if (clock_running == 1) {
        const std::int32_t ticks = wrapping(std::int64_t(tick_clock.load(std::memory_order_relaxed)) - tick_origin);
        // loop_length 0 would divide by zero; such a clock does not wrap.
        const std::int32_t wrapped =
            scene.loop_length != 0 ? std::int32_t(std::int64_t(ticks) % scene.loop_length) : ticks;
        scene.current_time = wrapping(std::int64_t(wrapped) + scene.start_time + clock_offset);
    } else {
        clock_offset = 0;
    }
    poll_music();
    const std::int32_t music_time = wrapping(std::int64_t(music_elapsed_time()) + scene.start_time);
    if (play_status.row != last_row) {
        last_row = play_status.row;
        clock_offset = wrapping(std::int64_t(clock_offset) + music_time - scene.current_time);
        scene.current_time = music_time;
    }
}

void timeline_reset_state() {
    for (std::int32_t& rows : pattern_rows) rows = 0;
    clock_running = 0;
    tick_origin = 0;
    clock_offset = 0;
    last_row = 0;
    play_start_time = 0;
    cursor_position = 0;
    cursor_row = 0;
    cursor_position_time = 0;
}
