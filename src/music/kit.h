// kit.h -- our module-player kit: the operations the engine asks of a tracker-music player,
// on libopenmpt and the host's audio and timer outputs. Every operation returns non-zero on
// success and 0 on failure (kit_last_error then tells why), unless said otherwise.
#pragma once
#include <cstdint>
#include <vector>

struct KitModule;  // opaque

#pragma pack(push, 1)
struct ModuleInfo {           // 48 bytes
    char name[32];
    std::int32_t song_length; // number of song positions
    std::int32_t pattern_count;
    std::int32_t instrument_count;
    std::int32_t channel_count;
};
#pragma pack(pop)
static_assert(sizeof(ModuleInfo) == 48, "module info record is 48 bytes");

struct PlayStatus {
    std::int32_t position;
    std::int32_t pattern;
    std::int32_t row;
    std::int32_t sync_info;   // not read
    std::int32_t song_loop;   // not read
};

enum KitError : std::int32_t {
    KIT_OK = 0, KIT_ERR_NO_DEVICE, KIT_ERR_FILE_OPEN, KIT_ERR_FILE_READ, KIT_ERR_BAD_MODULE,
    KIT_ERR_NOT_INITIALISED, KIT_ERR_BAD_ARGUMENT, KIT_ERR_NO_MEMORY, KIT_ERR_TIMER, KIT_ERR_COUNT
};

using KitCallback = void (*)();

std::int32_t kit_startup();
std::int32_t kit_config();                       // configuration screen: 0 = cancelled or failed
std::int32_t kit_display_refresh_rate();         // thousandths of a hertz, 0 = unknown
std::int32_t kit_init();
KitModule* kit_load_module(const char* path);
std::int32_t kit_module_info(KitModule* module, ModuleInfo* info);
std::int32_t kit_set_timer_callbacks(std::uint32_t rate, std::int32_t sync, KitCallback before_retrace,
                                     KitCallback after_retrace_start, KitCallback in_retrace);
std::int32_t kit_remove_timer_callbacks();
std::int32_t kit_play_module_section(KitModule* module, std::int32_t first, std::int32_t last,
                                     std::int32_t restart, std::int32_t loop);  // play handle, 0 = failure
std::int32_t kit_stop_module(std::int32_t play_handle);
// Moves a playing section to `row` of `position` (within the section): what was rendered and not
// yet heard is dropped, and the status reports that row until the new sound is heard.
std::int32_t kit_set_play_position(std::int32_t play_handle, std::int32_t position, std::int32_t row);
std::int32_t kit_set_music_volume(std::int32_t play_handle, std::int32_t volume);
std::int32_t kit_get_play_status(std::int32_t play_handle, PlayStatus* status);
// 1 once the first frame of the playback has reached the listener (by the output's latency), else 0.
std::int32_t kit_playback_heard(std::int32_t play_handle);
std::int32_t kit_free_module(KitModule* module);
std::int32_t kit_close();
std::int32_t kit_last_error();
const char* kit_error_message(std::int32_t code);

// The module's song as the clock needs it. kit_module_layout is cheap: each song position's row
// count (from its pattern) and the song's length as the module's own tempo and speed give it.
// kit_module_row_starts plays the module once, silently, from its start to its end (no repeat)
// at the output's rate, in the same slices as playback, and lists every row in the order heard
// with the output frame from which the play status reports it.
struct KitSongLayout {
    std::vector<std::int32_t> position_rows;
    double seconds = 0;
};
struct KitRowStart {
    std::int32_t position, row;
    std::int64_t frame;
};
struct KitRowStarts {
    std::int32_t rate = 0;            // output frames a second
    std::vector<KitRowStart> rows;    // in the order heard
    std::int64_t end_frame = 0;       // the frame at which the song ends (would start again)
};
std::int32_t kit_module_layout(KitModule* module, KitSongLayout* layout);
std::int32_t kit_module_row_starts(KitModule* module, KitRowStarts* starts);

void kit_reset_for_tests();
// Count of kit operations called since the last reset (tests: "calls no kit operation").
long kit_call_count();
