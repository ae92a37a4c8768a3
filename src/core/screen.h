// screen.h -- the base every subsystem shares: the build setting, the screen's sizes, the three
// 320 x 240 buffers and the framebuffer pointer, and the stop request.
#pragma once
#include <atomic>
#include <cstdint>
#include "core/core_state.h"
#include "core/types.h"

// Build setting: 1 in `demo`, 0 in `demo-editor`. Defined once per program (src/app) and by the
// test support code; nothing writes it while a program runs.
extern std::uint8_t presentation_mode;

constexpr int kScreenW = 320;
constexpr int kScreenH = 240;
constexpr int kScreenBits = 16;
constexpr int kScreenPixels = kScreenW * kScreenH;  // 76,800
constexpr int kFrameW = 640;                        // framebuffer pixels per row
constexpr int kFrameH = 480;

inline Pixel565*& draw_buffer = core_state.draw_buffer;
inline Pixel565*& shown_buffer = core_state.shown_buffer;
inline Pixel565*& work_buffer = core_state.work_buffer;
inline Pixel565*& framebuffer = core_state.framebuffer;

void swap_draw_and_work();   // exchange draw_buffer and work_buffer (after a two-buffer effect)
void swap_draw_and_shown();  // exchange draw_buffer and shown_buffer (top of every frame)

// Set (from a signal handler) to ask for the end of the run: the exit test of the next frame
// holds, and the run ends through the normal shutdown, which saves the editor's scene; a picker
// waiting for a choice gives up. The signal may land on any thread (the timer thread, the audio
// thread), so this is a lock-free atomic rather than a volatile sig_atomic_t, which only orders a
// handler against its own thread.
extern std::atomic<int> stop_requested;
static_assert(std::atomic<int>::is_always_lock_free, "stop_requested must be usable from a signal handler");
