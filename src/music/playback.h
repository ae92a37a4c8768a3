// playback.h -- the soundtrack: set-up, start and stop from a song position, status, shutdown.
#pragma once
#include <cstdint>
#include "music/kit.h"

constexpr const char* kMusicPath = "data/music/tralleri.xm";

// The soundtrack's state; playback_reset_state frees a loaded module and puts a fresh record in
// place.
struct PlaybackState {
    std::uint8_t music_ready = 0;
    std::uint8_t music_playing = 0;
    KitModule* music_module = nullptr;
    std::int32_t play_handle = 0;
    ModuleInfo module_info = {};
    std::int32_t music_start_position = 0;
    std::int32_t music_start_row = 0;  // row of music_start_position the next start begins at (0: its start)
    PlayStatus play_status = {};
    std::int32_t border_level = 0;
    bool module_failed = false;  // the error exit names the module and where it was looked for
};
extern PlaybackState playback_state;

inline std::uint8_t& music_ready = playback_state.music_ready;
inline std::uint8_t& music_playing = playback_state.music_playing;
inline KitModule*& music_module = playback_state.music_module;
inline std::int32_t& play_handle = playback_state.play_handle;
inline ModuleInfo& module_info = playback_state.module_info;
inline std::int32_t& music_start_position = playback_state.music_start_position;
inline std::int32_t& music_start_row = playback_state.music_start_row;
inline PlayStatus& play_status = playback_state.play_status;
inline std::int32_t& border_level = playback_state.border_level;
inline bool& module_failed = playback_state.module_failed;

void setup_music();
void restart_music();
void poll_music();
// Whether the listener hears the current playback yet (true when nothing plays): the scene clock
// holds until then.
bool music_heard();
void shutdown_music();
[[noreturn]] void music_error_exit();
void border_callback();

void playback_reset_state();  // tests
