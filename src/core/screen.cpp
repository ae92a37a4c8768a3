// screen.cpp -- the base's state record, the buffer exchanges and the stop request.
#include "core/screen.h"

#include <cstdlib>
#include "core/builtin_pictures.h"

CoreState core_state;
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

void core_reset_state() {
    // Tests may leave any of the three in any role; each block is freed once.
    Pixel565* blocks[3] = {draw_buffer, shown_buffer, work_buffer};
    for (int i = 0; i < 3; ++i) {
        bool seen = false;
        for (int j = 0; j < i; ++j) seen = seen || blocks[j] == blocks[i];
        if (!seen) std::free(blocks[i]);
    }
    for (Image& g : digit_glyphs) std::free(g.pixels);
    for (Image& b : button_images) std::free(b.pixels);
    core_state = {};
    stop_requested = 0;
}
