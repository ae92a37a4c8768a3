// song_cursor.cpp -- the time cursor in the song's own steps: row and position steps, the
// scene's ends, row snapping for the time bar, and loop playback of the range or of a position.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include "editor/editor.h"
#include "music/timeline.h"
#include "platform/input.h"
#include "scene/scene.h"

namespace {

// Song time of a scene time; a damaged script's times may lie anywhere in 32 bits.
std::int32_t song_ticks_of(std::int32_t time) {
    return std::int32_t(std::clamp<std::int64_t>(std::int64_t(time) - scene.start_time, INT32_MIN, INT32_MAX));
}

// The cursor to start_time + `ticks` (-1: no such start, `fallback` instead), always within
// start_time .. end_time.
void cursor_to(std::int32_t ticks, std::int32_t fallback) {
    const std::int64_t target = ticks < 0 ? std::int64_t(fallback) : std::int64_t(scene.start_time) + ticks;
    const std::int64_t last = std::max(scene.start_time, scene.end_time);
    scene.current_time = std::int32_t(std::clamp<std::int64_t>(target, scene.start_time, last));
}

// The range playback loops over: the marked range, or the song position playback started in.
struct LoopSpan {
    std::int32_t first, end;  // scene times; the clock stays in first .. end - 1
};

LoopSpan loop_span() {
    if (scene.range_end > scene.range_start) return {scene.range_start, scene.range_end};
    const std::int32_t position_start = song_row_at(song_ticks_of(play_start_time)).position_ticks;
    const std::int32_t next = song_next_position_ticks(position_start);
    const std::int64_t end = next < 0 ? std::int64_t(scene.end_time) : std::int64_t(scene.start_time) + next;
    return {std::int32_t(std::int64_t(scene.start_time) + position_start),
            std::int32_t(std::clamp<std::int64_t>(end, INT32_MIN, INT32_MAX))};
}

}  // namespace

void cursor_to_next_row() {
    if (scene.current_time >= scene.end_time) return;
    cursor_to(song_next_row_ticks(song_ticks_of(scene.current_time)), scene.end_time);
}

void cursor_to_previous_row() {
    if (scene.current_time <= scene.start_time) return;
    cursor_to(song_previous_row_ticks(song_ticks_of(scene.current_time)), scene.start_time);
}

void cursor_to_next_position() {
    if (scene.current_time >= scene.end_time) return;
    cursor_to(song_next_position_ticks(song_ticks_of(scene.current_time)), scene.end_time);
}

void cursor_to_previous_position() {
    if (scene.current_time <= scene.start_time) return;
    cursor_to(song_previous_position_ticks(song_ticks_of(scene.current_time)), scene.start_time);
}

void cursor_to_scene_start() { scene.current_time = scene.start_time; }
void cursor_to_scene_end() { scene.current_time = scene.end_time; }

std::int32_t nearest_row_start(std::int32_t time) {
    const std::int32_t ticks = song_ticks_of(time);
    const std::int32_t before = ticks == INT32_MAX ? song_previous_row_ticks(ticks) : song_previous_row_ticks(ticks + 1);
    const std::int32_t after = song_next_row_ticks(ticks);
    std::int64_t best = -1, best_distance = INT64_MAX;
    for (const std::int32_t candidate : {before, after}) {
        if (candidate < 0) continue;
        const std::int64_t at = std::int64_t(scene.start_time) + candidate;
        if (at < scene.start_time || at > scene.end_time) continue;
        const std::int64_t distance = std::abs(at - time);
        if (distance < best_distance) {
            best = at;
            best_distance = distance;
        }
    }
    return best < 0 ? time : std::int32_t(best);
}

bool snap_held() { return key_held(SC_LEFT_SHIFT) != 0 || key_held(SC_RIGHT_SHIFT) != 0; }

void flip_loop_playback() { loop_playback = std::uint8_t(1 - loop_playback); }

void editor_loop_playback() {
    if (loop_playback != 1 || clock_running != 1) return;
    const LoopSpan span = loop_span();
    if (span.end <= span.first || scene.current_time < span.end) return;
    // Back to the first row start inside the span; a span that holds none (shorter than a row)
    // goes back to the row it lies in.
    const std::int32_t first = song_ticks_of(span.first);
    std::int32_t row = first == INT32_MIN ? song_next_row_ticks(first) : song_next_row_ticks(first - 1);
    if (row < 0 || std::int64_t(scene.start_time) + row >= span.end) {
        row = first == INT32_MAX ? song_previous_row_ticks(first) : song_previous_row_ticks(first + 1);
    }
    if (row < 0) row = 0;
    play_from_row_at(row);
}
