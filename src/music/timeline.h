// timeline.h -- the scene clock that follows the music row by row.
#pragma once
#include <cstdint>

constexpr int kSongPositions = 40;
constexpr double kTicksPerRow = 5.9303125;
constexpr double kRowsPerTick = 0.16862517784686726;

extern std::int32_t pattern_rows[kSongPositions];
extern std::uint8_t clock_running;
extern std::int32_t tick_origin;
extern std::int32_t clock_offset;
extern std::int32_t last_row;
extern std::int32_t play_start_time;
extern std::int32_t cursor_position;
extern std::int32_t cursor_row;
extern std::int32_t cursor_position_time;

void set_pattern_rows();  // start-up step 12: 64 everywhere, 32 at positions 14 and 29
void locate_music_position();
std::int32_t music_elapsed_time();
void toggle_playback();
void update_scene_clock();

void timeline_reset_state();  // tests
