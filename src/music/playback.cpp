// playback.cpp -- the soundtrack's life: kit set-up before the graphics mode, start and stop
// from a song position, the per-frame status, shutdown, and the one error exit.
#include "music/playback.h"
#include <unistd.h>
#include <string>
#include "music/tick.h"
#include "host/host.h"

PlaybackState playback_state;

namespace {

constexpr std::uint32_t kFallbackRefresh = 70000;  // 70 Hz when the display cannot be measured

void set_text_mode() {
    CpuRegs regs;
    regs.eax = 0x0003;
    CpuRegs out;
    int386(0x10, &regs, &out);
}
}  // namespace

// Started in the wrong folder, a user sees only the kit's text: say which file was looked for
// where, and how to get a folder that has it.
static void report_module_path() {
    char cwd[4096];
    const char* folder = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
    const std::string found = dos_resolve(kMusicPath);
    if (dos_exists(kMusicPath)) {
        con_printf("(the music module %s in the folder %s could not be played)\n", found.c_str(), folder);
    } else {
        con_printf("(the music module %s was looked for in the folder %s and is not there)\n", kMusicPath, folder);
    }
    con_write("Run the program in a demo folder (-C DIR), or make one with `demo-assets new DIR`;\n"
              "your own music goes in as DIR/DATA/MUSIC/tralleri.xm.\n");
}

void setup_music() {
    kit_startup();
    if (kit_config() == 0) {
        if (kit_last_error() == 0) {
            con_write("User exit!\n");
            host_exit(0);
        }
        music_error_exit();
    }
    std::uint32_t refresh = std::uint32_t(kit_display_refresh_rate());
    if (refresh == 0) {
        set_text_mode();
        refresh = kFallbackRefresh;
    }
    set_text_mode();  // a clean text screen in place of the configuration screen

    con_write("Initializing MIDAS Digital Audio System\n");
    if (kit_init() == 0) music_error_exit();

    con_write("Loading music\n");
    music_module = kit_load_module(kMusicPath);
    if (music_module == nullptr) {
        module_failed = true;
        music_error_exit();
    }
    kit_module_info(music_module, &module_info);

    if (kit_set_timer_callbacks(refresh, 1, border_callback, nullptr, nullptr) == 0) music_error_exit();
    music_ready = 1;
}

void border_callback() {
    second_ticks.fetch_add(1, std::memory_order_relaxed);
    if (border_level >= 0) {
        inportb(0x3DA);                 // resets the attribute controller's address flip-flop
        outportb(0x3C0, 0x31);          // overscan colour register, display kept on
        outportb(0x3C0, std::uint8_t(border_level));
        border_level -= 15;
    }
}

void restart_music() {
    if (music_playing) {
        if (kit_stop_module(play_handle) == 0) music_error_exit();
    }
    music_playing = 0;
    if (music_start_position < 0) return;
    // Before the set-up has loaded a module (editor tests drive the play control without
    // music) there is nothing to play; the clock still starts and stops.
    if (music_module == nullptr) return;
    play_handle = kit_play_module_section(music_module, music_start_position, module_info.song_length - 1, 0, 1);
    if (play_handle == 0) music_error_exit();
    if (music_start_row > 0 && kit_set_play_position(play_handle, music_start_position, music_start_row) == 0) {
        music_error_exit();
    }
    music_playing = 1;
    kit_set_music_volume(play_handle, 64);
}

bool music_heard() { return music_playing == 0 || kit_playback_heard(play_handle) != 0; }

void poll_music() {
    if (music_playing) kit_get_play_status(play_handle, &play_status);
}

void shutdown_music() {
    con_write("Deinitializing MIDAS \n");
    if (music_playing) {
        if (kit_stop_module(play_handle) == 0) music_error_exit();
    }
    music_playing = 0;
    if (kit_free_module(music_module) == 0) music_error_exit();
    music_module = nullptr;
    if (kit_remove_timer_callbacks() == 0) music_error_exit();
    if (kit_close() == 0) music_error_exit();
    music_ready = 0;
}

void music_error_exit() {
    set_text_mode();
    const char* text = kit_error_message(kit_last_error());
    con_printf("MIDAS error: %s\n", text != nullptr ? text : "");
    if (module_failed) report_module_path();
    kit_close();
    host_exit(255);
}

void playback_reset_state() {
    // A module a test loaded goes with it.
    if (music_module != nullptr) kit_free_module(music_module);
    playback_state = {};
}
