// playback.h -- the soundtrack: set-up, start and stop from a song position, status, shutdown.
#pragma once
#include <cstdint>
#include "music/kit.h"

constexpr const char* kMusicPath = "data/music/tralleri.xm";

extern std::uint8_t music_ready;
extern std::uint8_t music_playing;
extern KitModule* music_module;
extern std::int32_t play_handle;
extern ModuleInfo module_info;
extern std::int32_t music_start_position;
extern std::int32_t music_start_row;  // row of music_start_position the next start begins at (0: its start)
extern PlayStatus play_status;
extern std::int32_t border_level;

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
