// number_cache.cpp -- the overlay's numbers.
#include "editor/editor.h"
#include "render/pixels.h"

void overlay_number(Pixel565* buffer, std::int32_t x, std::int32_t y, std::int32_t value, std::int32_t colour) {
    draw_number(buffer, x, y, value, colour);
}
