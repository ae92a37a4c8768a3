// timeline.h -- the scene clock that follows the music row by row.
#pragma once
#include <cstdint>

constexpr int kSongPositions = 40;
constexpr double kTicksPerRow = 5.9303125;
constexpr double kRowsPerTick = 0.16862517784686726;

// The scene clock's state; timeline_reset_state puts a fresh record in place (and forgets the
// module's row timing).
struct TimelineState {
    std::int32_t pattern_rows[kSongPositions] = {};
    std::uint8_t clock_running = 0;
    std::int32_t tick_origin = 0;
    std::int32_t clock_offset = 0;
    std::int32_t last_row = 0;
    std::int32_t play_start_time = 0;
    std::int32_t cursor_position = 0;
    std::int32_t cursor_row = 0;
    std::int32_t cursor_position_time = 0;
};
extern TimelineState timeline_state;

inline std::int32_t (&pattern_rows)[kSongPositions] = timeline_state.pattern_rows;
inline std::uint8_t& clock_running = timeline_state.clock_running;
inline std::int32_t& tick_origin = timeline_state.tick_origin;
inline std::int32_t& clock_offset = timeline_state.clock_offset;
inline std::int32_t& last_row = timeline_state.last_row;
inline std::int32_t& play_start_time = timeline_state.play_start_time;
inline std::int32_t& cursor_position = timeline_state.cursor_position;
inline std::int32_t& cursor_row = timeline_state.cursor_row;
inline std::int32_t& cursor_position_time = timeline_state.cursor_position_time;

void set_pattern_rows();  // start-up, before the scene is set: 64 everywhere, 32 at positions 14 and 29
void locate_music_position();
std::int32_t music_elapsed_time();
void toggle_playback();
void update_scene_clock();

// --- The song's rows in ticks ----------------------------------------------------------------
// Song time is counted in ticks from the start of the song (scene time - start_time). Until
// time_song_rows() has looked at the loaded module, and whenever that module has the
// soundtrack's layout, the song is the fixed table above with its constant row length; for any
// other module the rows and their times are the module's own, as the kit plays them.
// Every function here is cheap (no kit call) and may be called at any time, also by the editor.

struct SongPlace {
    std::int32_t position;       // song position
    std::int32_t row;            // row within it
    std::int32_t position_ticks; // ticks from the song's start to the start of that position
};

std::int32_t song_positions();                         // number of song positions
std::int32_t song_position_rows(std::int32_t position); // rows played at a position (0 outside)
// Ticks from the song's start to the start of (position, row). A position past the song counts
// as the last one; the fixed table lets the row run past its position's end, as the clock's
// arithmetic always did, the module's timing holds it within the position.
std::int32_t song_row_ticks(std::int32_t position, std::int32_t row);
// The position and row heard `ticks` after the song's start. Past the song's end: its last
// position (the fixed table counts rows on, the module's timing stays on its last row).
SongPlace song_place_at(std::int32_t ticks);
// Ticks from the song's start to its end, where it would start again.
std::int32_t song_end_ticks();
// True while the clock runs on the fixed table (the soundtrack's layout).
bool song_uses_fixed_table();
// Ticks of playing from the song's start until the running clock reads `clock_ticks`: the same
// for a module's own timing; on the fixed table, whose rows are a little longer or shorter than
// the module's, the time the module takes to reach that row.
std::int32_t song_playing_ticks_until(std::int32_t clock_ticks);
// True once the running clock has reached the song's end, or the music has gone back to an
// earlier row by itself since playback started (the song started again): a presentation ends
// there rather than play the song a second time.
bool song_has_ended();

// Row and position starts in the order they are heard, for stepping and snapping a cursor:
// the first start after `ticks` and the last one before it, or -1 when there is none (after
// the song's last row, before its first). A row start is song_row_ticks of its (position, row);
// a position start is its row 0 (for a module, every entry into a position, as heard).
std::int32_t song_next_row_ticks(std::int32_t ticks);
std::int32_t song_previous_row_ticks(std::int32_t ticks);
std::int32_t song_next_position_ticks(std::int32_t ticks);
std::int32_t song_previous_position_ticks(std::int32_t ticks);
// The row whose start is the last one at or before `ticks` (the first row before the song).
// At a row start this is that row; song_place_at, the clock's own conversion, truncates its
// product and may still name the row before there.
SongPlace song_row_at(std::int32_t ticks);

// While playback runs: music and clock go on from the row that starts at `ticks` (the first
// row start at or after it; past the last row, the last row). The music restarts at that row,
// as the play toggle restarts it at a position, and the clock reads that row's time.
void play_from_row_at(std::int32_t ticks);

// Start-up, after set_pattern_rows: keeps the table when the loaded module has its layout and
// row length (within 0.5%), else takes every row's start from one silent pass of the module.
// Prints a line when the module's own timing is taken.
void time_song_rows();

void timeline_reset_state();  // tests
