// screen.cpp -- the three screen buffers, the framebuffer pointer and the stop request.
#include "core/screen.h"

#include <cstdlib>

Pixel565* draw_buffer;
Pixel565* shown_buffer;
Pixel565* work_buffer;
Pixel565* framebuffer;

std::atomic<int> stop_requested{0};

void swap_draw_and_work() {
    Pixel565* t = draw_buffer;
    draw_buffer = work_buffer;
    work_buffer = t;
}

void swap_draw_and_shown() {
    Pixel565* t = draw_buffer;
    draw_buffer = shown_buffer;
    shown_buffer = t;
}

void screen_reset_state() {
    // Tests may leave any of the three in any role; each block is freed once.
    Pixel565* blocks[3] = {draw_buffer, shown_buffer, work_buffer};
    for (int i = 0; i < 3; ++i) {
        bool seen = false;
        for (int j = 0; j < i; ++j) seen = seen || blocks[j] == blocks[i];
        if (!seen) std::free(blocks[i]);
    }
    draw_buffer = shown_buffer = work_buffer = nullptr;
    framebuffer = nullptr;
    stop_requested = 0;
}
