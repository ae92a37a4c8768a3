// engine.h -- the engine core: build setting, screen globals and buffers, built-in pictures,
// start-up, main loop and shutdown.
#pragma once
#include <atomic>
#include <cstdint>
#include "core/types.h"

// Build setting: 1 in `demo`, 0 in `demo-editor`. Defined once per program (src/app) and by the
// test support code; nothing writes it while a program runs.
extern std::uint8_t presentation_mode;

// Screen globals, set by engine_init.
extern std::int32_t screen_width;   // 320
extern std::int32_t screen_height;  // 240
extern std::int32_t screen_bits;    // 16
extern std::int32_t pixel_bytes;    // 2
extern std::int32_t centre_x;       // 160
extern std::int32_t centre_y;       // 120

constexpr int kScreenW = 320;
constexpr int kScreenH = 240;
constexpr int kScreenPixels = kScreenW * kScreenH;  // 76,800
constexpr int kFrameW = 640;                        // framebuffer pixels per row
constexpr int kFrameH = 480;

// The three 320 x 240 buffers; they change roles only by exchanging these pointers.
extern Pixel565* draw_buffer;
extern Pixel565* shown_buffer;
extern Pixel565* work_buffer;
// The mapped 640 x 480 framebuffer (rows of 1,280 bytes), valid while the video mode is set.
extern Pixel565* framebuffer;

void swap_draw_and_work();   // exchange draw_buffer and work_buffer (after a two-buffer effect)
void swap_draw_and_shown();  // exchange draw_buffer and shown_buffer (top of every frame)

// Built-in pictures loaded by engine_init.
constexpr int kDigitCount = 10;
constexpr int kButtonCount = 20;
extern Image digit_glyphs[kDigitCount];
extern Image button_images[kButtonCount];
extern const char* const digit_glyph_files[kDigitCount];
extern const char* const button_image_files[kButtonCount];
enum ButtonIndex {
    BTN_ADDSPR = 0, BTN_MENU, BTN_FRAMECTR, BTN_PLAY, BTN_PLAYING, BTN_ADDOBJ, BTN_START, BTN_END,
    BTN_COPY, BTN_KEYF, BTN_DELETE, BTN_DELOBJ, BTN_ORIGSIZE, BTN_ONOFF, BTN_UP, BTN_DOWN,
    BTN_FIELD, BTN_NEXT, BTN_FIELD2, BTN_DUBLICAT
};

// Drawing order, rebuilt every frame: entry `layer` holds the index of the object at that layer.
extern std::int32_t draw_order[1000];

// The renderer's tables, built once in the order the start-up builds them (radial order, light,
// ripple, blend and mix tables). The ripple map is built later, once the scene is set.
void build_effect_tables();
// Start-up step 3: VBE check, buffers, renderer tables, built-in pictures. Ends the process on a
// missing VBE 2.0 BIOS (status 0).
void engine_init();
// Shutdown step 4: frees the ripple map and draw_buffer, shuts the music down if it was set up.
void engine_shutdown();

// The whole run: start-up, main loop, shutdown. Returns the exit status (0 after a normal run).
int engine_run();
// engine_run in its parts, for drivers that run the frames themselves (fuzzing, long runs):
// every start-up step before the main loop, and every shutdown step after it (returns 0).
void engine_startup();
int engine_finish();
// Set (from a signal handler) to ask for the end of the run: the exit test of the next frame
// holds, and the run ends through the normal shutdown, which saves the editor's scene. The signal
// may land on any thread (the timer thread, the audio thread), so this is a lock-free atomic
// rather than a volatile sig_atomic_t, which only orders a handler against its own thread.
extern std::atomic<int> stop_requested;
static_assert(std::atomic<int>::is_always_lock_free, "stop_requested must be usable from a signal handler");
// One pass of the main loop body (steps 2..18); used by engine_run and by tests.
void run_frame();
// The exit test of the main loop (step 1): 1 when the loop must end.
int frame_exit_test();

// Restore every engine-core global to its load value (tests).
void engine_reset_state();
