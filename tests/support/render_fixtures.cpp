// render_fixtures.cpp -- shared helpers for the renderer tests.
#include "support/render_fixtures.h"

#include <cstdlib>
#include "core/screen.h"
#include "engine/engine.h"
#include "render/light.h"
#include "render/pixels.h"
#include "render/radial.h"
#include "render/ripple.h"

void ensure_render_tables() {
    // The flag lives for the whole program, so build_effect_tables and build_ripple_map run only
    // on the first call.
    static bool built = false;
    if (built) return;
    build_effect_tables();
    build_ripple_map();
    built = true;
}

// The three zero-filled vectors are installed as the engine's draw, shown and work buffers for the
// fixture's lifetime.
ScreenBuffers::ScreenBuffers() : a(kScreenPixels, 0), b(kScreenPixels, 0), c(kScreenPixels, 0) {
    draw_buffer = a.data();
    shown_buffer = b.data();
    work_buffer = c.data();
}

ScreenBuffers::~ScreenBuffers() {
    // Nulls the globals so nothing is left pointing into the vectors after they are freed.
    draw_buffer = nullptr;
    shown_buffer = nullptr;
    work_buffer = nullptr;
}

OwnedImage::OwnedImage(std::int32_t w, std::int32_t h) {
    image.width = w;
    image.height = h;
    // Allocates w * h + 1 zero pixels, one more than the picture needs.
    image.pixels = static_cast<Pixel565*>(std::calloc(static_cast<std::size_t>(w) * h + 1, sizeof(Pixel565)));
}

OwnedImage::~OwnedImage() { std::free(image.pixels); }

void fill_random(Pixel565* pixels, std::size_t count, std::mt19937& rng, int hole_percent) {
    std::uniform_int_distribution<int> value(1, 0xFFFF), percent(0, 99);
    // A percent draw below hole_percent gives 0, and every other pixel is drawn from 1 to 0xFFFF,
    // so holes are the only transparent pixels; hole_percent 25 gives about a quarter.
    for (std::size_t i = 0; i < count; ++i) pixels[i] = percent(rng) < hole_percent ? 0 : static_cast<Pixel565>(value(rng));
}
