// bench_editor.cpp -- the editor's per-frame drawing (overlay + status numbers) beside a
// 153,600-byte memcpy, and the share of it spent drawing digits.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "core/screen.h"
#include "core/builtin_pictures.h"
#include "music/tick.h"
#include "editor/editor.h"
#include "render/blitter.h"
#include "render/pixels.h"
#include "scene/scene.h"

namespace {

// Three full-screen buffers that set_up points draw_buffer, shown_buffer and work_buffer at; as
// namespace-scope vectors they outlive every benchmark, so those pointers stay valid for the whole
// run.
std::vector<Pixel565> g_draw(kScreenPixels), g_shown(kScreenPixels), g_work(kScreenPixels);

// Sets the size first, then allocates w * h pixels with malloc and paints every one with colour; a
// 16 x 20 digit gets 320 pixels.
void fill(Image& image, int w, int h, Pixel565 colour) {
    image.width = w;
    image.height = h;
    image.pixels = static_cast<Pixel565*>(std::malloc(sizeof(Pixel565) * w * h));
    for (int i = 0; i < w * h; ++i) image.pixels[i] = colour;
}

// The editor's world: synthetic buttons of plausible sizes, alpha digits, seven objects each
// with a second keyframe, sprite 0 of 32 x 32.
void set_up() {
    // Each benchmark calls set_up, but only the first call builds the world, so later calls
    // neither allocate again nor reset the scene values the previous benchmark left.
    static bool done = false;
    if (done) return;
    done = true;
    draw_buffer = g_draw.data();
    shown_buffer = g_shown.data();
    work_buffer = g_work.data();
    build_render_tables();
    camera_to_neutral();
    const int sizes[kButtonCount][2] = {{35, 30}, {60, 20}, {38, 60}, {35, 30}, {35, 30}, {35, 30}, {35, 30},
                                        {35, 30}, {35, 30}, {35, 20}, {35, 30}, {35, 30}, {24, 20}, {24, 20},
                                        {12, 10}, {12, 10}, {22, 18}, {24, 20}, {32, 18}, {40, 20}};
    // Each button gets its own shade: b = 0 gives 0x2104, b = 1 gives 0x4208, and the cast keeps
    // the low 16 bits, so b = 19 gives 0x29480, stored as 0x9480.
    for (int b = 0; b < kButtonCount; ++b) fill(button_images[b], sizes[b][0], sizes[b][1], static_cast<Pixel565>(0x2104 * (b + 1)));
    // Digits as the start-up leaves them: a soft-edged stroke (here a ring) on alpha 0.
    for (int d = 0; d < kDigitCount; ++d) {
        fill(digit_glyphs[d], 16, 20, 0);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 16; ++x) {
                // Doubled coordinates put the centre at (7.5, 9.5), so r2 is four times the
                // squared distance from it; x = 0, y = 9 gives dx = -15, dy = -1, r2 = 226.
                const int dx = 2 * x - 15, dy = 2 * y - 19, r2 = dx * dx + dy * dy;
                // From the centre outward: transparent core, soft edge at 120, solid ring at 254,
                // soft edge again, transparent outside; r2 = 226 falls in the solid band.
                const int a = r2 < 100 ? 0 : r2 < 140 ? 120 : r2 < 260 ? 254 : r2 < 300 ? 120 : 0;
                // Columns where (x + d) % 7 is 0 are cleared, so each digit differs: digit 0 loses
                // columns 0, 7 and 14, digit 1 loses columns 6 and 13.
                digit_glyphs[d].pixels[y * 16 + x] = static_cast<Pixel565>((x + d) % 7 == 0 ? 0 : a);
            }
    }
    scene.start_time = 1000;
    scene.end_time = 14000;
    // 13001 is end_time - start_time + 1.
    scene.loop_length = 13001;
    scene.current_time = 7345;
    scene.range_start = 2000;
    scene.range_end = 5000;
    scene.sprite_count = 1;
    fill(scene.sprites[0], 32, 32, 0x07E0);
    scene.object_count = 7;
    for (int i = 0; i < 7; ++i) {
        // A two-keyframe chain per object, the second at 7345, the same time as current_time.
        Keyframe* first = new Keyframe{};
        first->time = 1000;
        first->next = new Keyframe{};
        first->next->time = 7345;
        scene.object_heads[i] = first;
        Keyframe& s = scene.object_states[i];
        s.x = 40 * i;
        s.y = 100;
        s.width = s.height = 32;
        s.opacity = 63;
        s.ripple = 12000;
        s.layer = i;
        s.zoom = 262144 + 20480;
        s.pan_x = -40960;
        s.pan_y = 4096;
        s.effect_a = 17;
        s.effect_b = 42;
    }
    selected_object = 3;
    overlay_visible = 1;
    marks_visible = 1;
    // 1234 reappears in kNumbers at (280, 0), the first status number.
    frames_per_second = 1234;
}

// The yardstick: one full screen buffer copied per iteration; ClobberMemory keeps the copy from
// being dropped as unused.
void BM_memcpy_153600(benchmark::State& state) {
    std::vector<Pixel565> from(kScreenPixels, 0x1234), to(kScreenPixels);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), sizeof(Pixel565) * kScreenPixels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_memcpy_153600);

void BM_overlay_and_status(benchmark::State& state) {
    set_up();
    for (auto _ : state) {
        draw_editor_overlay();
        draw_status_numbers();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_overlay_and_status);

// The same frame's 25 numbers alone (the values the overlay and status draw), with the
// overlay's own number drawing, then with the renderer's draw_number.
struct Number { int x, y, value; };
// The values follow the scene set up above: 1001, 4001 and 6346 are range_start, range_end and
// current_time minus start_time, plus one; 13001 is loop_length; 63, 12, 17 and 42 sit beside the
// states' opacity, ripple, effect_a and effect_b; 3 is selected_object.
const Number kNumbers[25] = {
    {15, 134, 1001}, {15, 174, 4001}, {282, 195, 6346}, {282, 217, 13001}, {53, 194, 63}, {103, 194, 12},
    {83, 9, 3}, {153, 194, 17}, {153, 174, 42}, {203, 194, 138}, {203, 174, 2}, {203, 154, 20},
    {280, 0, 1234}, {230, 0, 3}, {250, 0, 7}, {150, 0, 120}, {180, 0, 100}, {50, 0, 12},
    {50, 10, 31}, {50, 20, 44}, {50, 30, 0}, {0, 0, 10}, {0, 10, 23}, {0, 20, 3795}, {0, 30, 7345}};

void BM_numbers_overlay(benchmark::State& state) {
    set_up();
    for (auto _ : state) {
        // Both number benchmarks draw the same 25 values at the same places in white (0xFFFF) into
        // draw_buffer, so their timings compare directly; values run from one digit to five.
        for (const Number& n : kNumbers) overlay_number(draw_buffer, n.x, n.y, n.value, 0xFFFF);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_numbers_overlay);

void BM_numbers_draw_number(benchmark::State& state) {
    set_up();
    for (auto _ : state) {
        for (const Number& n : kNumbers) draw_number(draw_buffer, n.x, n.y, n.value, 0xFFFF);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_numbers_draw_number);

}  // namespace

BENCHMARK_MAIN();
