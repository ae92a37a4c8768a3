// engine_state.cpp -- the engine core's globals: screen sizes, the three screen buffers, the
// built-in pictures and the drawing order.
#include <cstdlib>
#include <cstring>
#include "core/engine.h"

// These are namespace-scope objects, so they start at zero; engine_reset_state puts them back to
// 0.
std::int32_t screen_width;
std::int32_t screen_height;
std::int32_t screen_bits;
std::int32_t pixel_bytes;
std::int32_t centre_x;
std::int32_t centre_y;

// In normal use these are three separate blocks, and only the two swap functions move a block from
// one role to another.
Pixel565* draw_buffer;
Pixel565* shown_buffer;
Pixel565* work_buffer;
Pixel565* framebuffer;

Image digit_glyphs[kDigitCount];
Image button_images[kButtonCount];
std::int32_t draw_order[1000];

// Each path pairs by index with the image array above it, so digit_glyphs[d] is read from entry d.
const char* const digit_glyph_files[kDigitCount] = {
    "data/pcx/_0.PCX", "data/pcx/_1.PCX", "data/pcx/_2.PCX", "data/pcx/_3.PCX", "data/pcx/_4.PCX",
    "data/pcx/_5.PCX", "data/pcx/_6.PCX", "data/pcx/_7.PCX", "data/pcx/_8.PCX", "data/pcx/_9.PCX"};

const char* const button_image_files[kButtonCount] = {
    "data/pcx/addspr.PCX", "data/pcx/menu.PCX",   "data/pcx/framectr.PCX", "data/pcx/play.PCX",
    "data/pcx/playing.PCX", "data/pcx/addobj.PCX", "data/pcx/start.PCX",    "data/pcx/end.PCX",
    "data/pcx/copy.PCX",   "data/pcx/keyf.PCX",   "data/pcx/delete.PCX",   "data/pcx/delobj.PCX",
    "data/pcx/origsize.PCX", "data/pcx/onoff.PCX", "data/pcx/up.PCX",       "data/pcx/down.PCX",
    "data/pcx/field.PCX",  "data/pcx/next.PCX",   "data/pcx/field2.PCX",   "data/pcx/dublicat.PCX"};

void swap_draw_and_work() {
    Pixel565* t = draw_buffer;
    draw_buffer = work_buffer;
    work_buffer = t;
}

// Only pointers are exchanged, not 76,800 pixels. Afterwards the frame just drawn is shown_buffer,
// and the old shown frame becomes the next draw target.
void swap_draw_and_shown() {
    Pixel565* t = draw_buffer;
    draw_buffer = shown_buffer;
    shown_buffer = t;
}

namespace {
// Resetting the record also sets pixels to null, so freeing the same image twice passes null to
// free.
void free_image(Image& image) {
    std::free(image.pixels);
    image = Image{};
}
}  // namespace

void engine_reset_state() {
    screen_width = screen_height = screen_bits = pixel_bytes = centre_x = centre_y = 0;
    // Tests may leave any of the three in any role; each block is freed once.
    Pixel565* blocks[3] = {draw_buffer, shown_buffer, work_buffer};
    // For example, if draw_buffer and work_buffer hold the same block, i = 2 finds it at j = 0 and
    // skips it, so that block is freed once.
    for (int i = 0; i < 3; ++i) {
        bool seen = false;
        for (int j = 0; j < i; ++j) seen = seen || blocks[j] == blocks[i];
        if (!seen) std::free(blocks[i]);
    }
    draw_buffer = shown_buffer = work_buffer = nullptr;
    // framebuffer is only cleared, never freed, because it points at the mapped framebuffer rather
    // than a malloc'd block.
    framebuffer = nullptr;
    for (Image& g : digit_glyphs) free_image(g);
    for (Image& b : button_images) free_image(b);
    std::memset(draw_order, 0, sizeof draw_order);
    // The stop request is cleared as well; otherwise the next run's first exit test would hold at
    // once.
    stop_requested = 0;
}
