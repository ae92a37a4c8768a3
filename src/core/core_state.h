// core_state.h -- the base's state in one record: the three screen buffers, the framebuffer
// pointer and the built-in pictures. core_reset_state frees what it holds and puts a fresh record
// in place. (The stop request and the tick counters are atomics shared with other threads; they
// are reset beside it, not copied.)
#pragma once
#include "core/types.h"

constexpr int kDigitCount = 10;
constexpr int kButtonCount = 20;

struct CoreState {
    // The three 320 x 240 buffers; they change roles only by exchanging these pointers.
    Pixel565* draw_buffer = nullptr;
    Pixel565* shown_buffer = nullptr;
    Pixel565* work_buffer = nullptr;
    // The mapped 640 x 480 framebuffer (rows of 1,280 bytes), valid while the video mode is set.
    Pixel565* framebuffer = nullptr;
    // The built-in pictures, loaded by the start-up.
    Image digit_glyphs[kDigitCount] = {};
    Image button_images[kButtonCount] = {};
};
extern CoreState core_state;

// Frees the buffers and pictures, puts a fresh record in place and clears the stop request (tests).
void core_reset_state();
