// bench_render.cpp -- renderer speed beside a memcpy of one screen buffer, and beside SDL2's
// software blitter on the same surfaces.
#include <benchmark/benchmark.h>
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>
#include "core/screen.h"
#include "engine/engine.h"
#include "music/tick.h"
#include "render/blitter.h"
#include "render/effects.h"
#include "render/light.h"
#include "render/pixels.h"
#include "render/radial.h"
#include "render/ripple.h"

namespace {

constexpr std::size_t kBytes = kScreenPixels * sizeof(Pixel565);  // 153,600

// image.pixels points into px; a move keeps it valid because the vector's storage moves with it,
// while a copy would still point into the original's buffer.
struct Picture {
    std::vector<Pixel565> px;
    Image image;
    Picture(int w, int h, int holes, unsigned seed) : px(static_cast<std::size_t>(w) * h) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> v(1, 0xFFFF), pct(0, 99);
        // About holes percent of pixels become 0; the rest are drawn from 1..0xFFFF, so 0 marks
        // only the holes, the value the SDL colour-keyed test treats as transparent.
        for (auto& p : px) p = pct(rng) < holes ? 0 : static_cast<Pixel565>(v(rng));
        image = Image{w, h, px.data()};
    }
};

// Guard so the effect and ripple tables are built once however many benchmarks ask.
void build_tables_once() {
    static bool done = false;
    if (done) return;
    build_effect_tables();
    build_ripple_map();
    done = true;
}

// Three screen buffers with distinct fills, made once on first use; which must be 0, 1 or 2.
std::vector<Pixel565>& screen(int which) {
    static std::vector<Pixel565> buffers[3] = {std::vector<Pixel565>(kScreenPixels, 0x1234),
                                               std::vector<Pixel565>(kScreenPixels, 0x4321),
                                               std::vector<Pixel565>(kScreenPixels, 0x0F0F)};
    return buffers[which];
}

// An inverted rate: elapsed time divided by iterations times screen pixels, i.e. time per pixel.
void per_pixel(benchmark::State& state) {
    state.counters["ns_per_pixel"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kScreenPixels,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<Pixel565> a(kScreenPixels, 1), b(kScreenPixels, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), kBytes);
        benchmark::ClobberMemory();
    }
    per_pixel(state);
}
BENCHMARK(BM_Memcpy);

// A sprite with a quarter of its pixels transparent, drawn over the whole screen: at its own size
// (the exact path), doubled (the enlarging path) or at two thirds (the reducing path), opaque or
// at level 32.
void BM_Blit(benchmark::State& state, int width, int height, unsigned seed, int level) {
    build_tables_once();
    // Neutral camera, so no zoom left by another benchmark changes which path blit_sprite takes.
    camera_to_neutral();
    Picture sprite(width, height, 25, seed);
    for (auto _ : state) {
        blit_sprite(screen(0).data(), 0, 0, 319, 239, sprite.image, level);
        benchmark::ClobberMemory();
    }
    per_pixel(state);
}
// 320 x 240 fills the screen as is; 160 x 120 is doubled; 480 x 360 is reduced by 320 / 480, two
// thirds.
BENCHMARK_CAPTURE(BM_Blit, ExactOpaque, 320, 240, 1u, 63);
BENCHMARK_CAPTURE(BM_Blit, ExactLevel32, 320, 240, 1u, 32);
BENCHMARK_CAPTURE(BM_Blit, EnlargeOpaque, 160, 120, 3u, 63);
BENCHMARK_CAPTURE(BM_Blit, EnlargeLevel32, 160, 120, 3u, 32);
BENCHMARK_CAPTURE(BM_Blit, ReduceOpaque, 480, 360, 4u, 63);

SDL_Surface* surface_of(const Picture& p) {
    // RGB565 at 16 bits matches Pixel565; rows are copied one by one because the surface's pitch
    // may be wider than width * 2.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, p.image.width, p.image.height, 16, SDL_PIXELFORMAT_RGB565);
    for (int y = 0; y < p.image.height; ++y)
        std::memcpy(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch, p.px.data() + y * p.image.width,
                    static_cast<std::size_t>(p.image.width) * 2);
    return s;
}

void BM_SdlAlphaModUnkeyed(benchmark::State& state) {
    Picture sprite(320, 240, 25, 1), back(320, 240, 0, 2);
    SDL_Surface* src = surface_of(sprite);
    SDL_Surface* dst = surface_of(back);
    // Blending with alpha mod 128 and no colour key, the unkeyed case.
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
    SDL_SetSurfaceAlphaMod(src, 128);
    for (auto _ : state) {
        SDL_BlitSurface(src, nullptr, dst, nullptr);
        benchmark::ClobberMemory();
    }
    per_pixel(state);
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
}
BENCHMARK(BM_SdlAlphaModUnkeyed);


void BM_SdlBlitScaledKeyed(benchmark::State& state) {
    Picture sprite(160, 120, 25, 3), back(320, 240, 0, 2);
    SDL_Surface* src = surface_of(sprite);
    SDL_Surface* dst = surface_of(back);
    // Colour key 0 matches the holes Picture leaves, so transparency is the same as in
    // blit_sprite.
    SDL_SetColorKey(src, SDL_TRUE, 0);
    SDL_Rect full{0, 0, 320, 240};
    for (auto _ : state) {
        SDL_BlitScaled(src, nullptr, dst, &full);
        benchmark::ClobberMemory();
    }
    per_pixel(state);
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
}
BENCHMARK(BM_SdlBlitScaledKeyed);

void BM_RadialBlurPass(benchmark::State& state) {
    build_tables_once();
    Picture pic(320, 240, 0, 5);
    std::vector<Pixel565> buf = pic.px;
    for (auto _ : state) {
        radial_blur_pass(buf.data(), 63);
        benchmark::ClobberMemory();
    }
    per_pixel(state);
    state.counters["parallel_groups"] = radial_parallel_groups();
}
BENCHMARK(BM_RadialBlurPass);

// The same pass written plainly over the three index tables and the full mix tables, for scale.
void BM_RadialBlurPlainLoop(benchmark::State& state) {
    build_tables_once();
    Picture pic(320, 240, 0, 5);
    std::vector<Pixel565> buf = pic.px;
    // The level is converted once, outside the timed loop.
    const int level = radial_level(63);
    for (auto _ : state) {
        Pixel565* b = buf.data();
        // Works in place, so entries later in radial_order read pixels already rewritten; the
        // order of the tables is part of the result.
        for (int n = 0; n < kRadialEntries; ++n) {
            const std::uint32_t p = b[radial_order[n]], x = b[radial_inner[n]], y = b[radial_outer[n]];
            // level << 13 picks an 8,192-entry block per level; within it the source channel times
            // 128 plus the sum of the two neighbours' channels, e.g. red 31 and a sum of 62 gives
            // 31 * 128 + 62 = 4030.
            b[radial_order[n]] = static_cast<Pixel565>(
                mix_red[(level << 13) + ((p >> 11) << 7) + ((x + y) >> 11)] +
                mix_green[(level << 13) + (((p >> 5) & 63) << 7) + (((x & 0x07E0) + (y & 0x07E0)) >> 5)] +
                mix_blue[(level << 13) + ((p & 31) << 7) + (x & 31) + (y & 31)]);
        }
        benchmark::ClobberMemory();
    }
    per_pixel(state);
}
BENCHMARK(BM_RadialBlurPlainLoop);

void BM_LightPass(benchmark::State& state) {
    build_tables_once();
    Picture pic(320, 240, 0, 6);
    std::vector<Pixel565> out(kScreenPixels);
    // A fixed time, so every iteration lights the same frame.
    quarter_ticks.store(37);
    for (auto _ : state) {
        light_pass(pic.px.data(), out.data(), 40);
        benchmark::ClobberMemory();
    }
    per_pixel(state);
}
BENCHMARK(BM_LightPass);

// One ripple pass over a picture at the given strength, the window inside the map.
void ripple_at(benchmark::State& state, float strength) {
    build_tables_once();
    Picture pic(320, 240, 0, 7);
    std::vector<Pixel565> out(kScreenPixels);
    // Tables are built once before timing, so only the pass itself is measured.
    build_ripple_tables(strength, strength);
    for (auto _ : state) {
        ripple_pass(pic.px.data(), out.data(), 170, 130);
        benchmark::ClobberMemory();
    }
    per_pixel(state);
}

void BM_RipplePass(benchmark::State& state) { ripple_at(state, 20000.0f); }
BENCHMARK(BM_RipplePass);

// A ripple stronger than the picture is wide: the window's values still move pixels within the
// padded picture's margin.
void BM_RipplePassStrong(benchmark::State& state) { ripple_at(state, 2.0e6f); }
BENCHMARK(BM_RipplePassStrong);

void BM_TrailPass(benchmark::State& state) {
    Picture a(320, 240, 0, 8), b(320, 240, 0, 9);
    std::vector<Pixel565> out(kScreenPixels);
    for (auto _ : state) {
        trail_pass(a.px.data(), b.px.data(), out.data());
        benchmark::ClobberMemory();
    }
    per_pixel(state);
}
BENCHMARK(BM_TrailPass);

void BM_EchoPass(benchmark::State& state) {
    Picture a(320, 240, 0, 10);
    std::vector<Pixel565> out(kScreenPixels);
    // Fixed time and echo mode 3, the same every iteration.
    quarter_ticks.store(3);
    for (auto _ : state) {
        echo_pass(a.px.data(), out.data(), 3);
        benchmark::ClobberMemory();
    }
    per_pixel(state);
}
BENCHMARK(BM_EchoPass);

// Eight full-screen sprites over all three paths, two rippling objects, light, two blur passes,
// and every switch on.
void BM_HeavyFrame(benchmark::State& state) {
    build_tables_once();
    // Static, so the pictures are generated once; 320 x 240 uses the exact path, 160 x 120, 100 x
    // 80 and 64 x 48 enlarge, 480 x 360 and 640 x 480 reduce.
    static Picture exact1(320, 240, 25, 11), exact2(320, 240, 25, 12), exact3(320, 240, 25, 13);
    static Picture big1(160, 120, 25, 14), big2(100, 80, 25, 15), big3(64, 48, 25, 16);
    static Picture small1(480, 360, 25, 17), small2(640, 480, 25, 18);
    draw_buffer = screen(0).data();
    shown_buffer = screen(1).data();
    work_buffer = screen(2).data();
    // These switches are globals and stay on after this benchmark; render_reset_state runs after
    // the loop.
    trail_on = radial_blur_on = ripple_on = fire_on = 1;
    fire_scroll = 1;
    echo_mode = 3;
    std::int32_t t = 0;
    for (auto _ : state) {
        // Time moves on each frame, so time-driven effects never repeat the previous frame's work.
        quarter_ticks.store(++t);
        swap_draw_and_shown();
        camera_to_neutral();
        blit_sprite(draw_buffer, 0, 0, 319, 239, exact1.image, 63);
        blit_sprite(draw_buffer, 0, 0, 319, 239, big1.image, 63);
        blit_sprite(draw_buffer, 0, 0, 319, 239, small1.image, 63);
        object_ripple(5000);
        blit_sprite(draw_buffer, 0, 0, 319, 239, exact2.image, 40);
        blit_sprite(draw_buffer, 0, 0, 319, 239, big2.image, 20);
        blit_sprite(draw_buffer, 0, 0, 319, 239, small2.image, 50);
        object_ripple(12000);
        blit_sprite(draw_buffer, 0, 0, 319, 239, exact3.image, 32);
        blit_sprite(draw_buffer, 0, 0, 319, 239, big3.image, 63);
        // Light writes into work_buffer; the swap then makes that result the buffer the blur
        // passes draw on.
        light_pass(draw_buffer, work_buffer, 30);
        swap_draw_and_work();
        radial_blur_pass(draw_buffer, 20);
        radial_blur_pass(draw_buffer, 20);
        apply_screen_effects();
        benchmark::ClobberMemory();
    }
    render_reset_state();
    per_pixel(state);
}
BENCHMARK(BM_HeavyFrame);

// A camera zoomed out to 0.8: sixteen full-screen sprites, every one on the reducing path, then
// light at 40 and two blur passes at 32.
void BM_ZoomOutFrame(benchmark::State& state) {
    build_tables_once();
    // Built once by an immediately invoked lambda; emplace_back moves Pictures on growth, which
    // keeps each image pointing at its own pixels.
    static std::vector<Picture> sprites = [] {
        std::vector<Picture> v;
        for (unsigned i = 0; i < 16; ++i) v.emplace_back(320, 240, 25, 40 + i);
        return v;
    }();
    draw_buffer = screen(0).data();
    shown_buffer = screen(1).data();
    work_buffer = screen(2).data();
    std::int32_t t = 0;
    for (auto _ : state) {
        quarter_ticks.store(++t);
        swap_draw_and_shown();
        camera_to_neutral();
        // Set after camera_to_neutral on every frame, so all sixteen sprites take the reducing
        // path.
        frame_zoom = 327680;
        for (const Picture& p : sprites) blit_sprite(draw_buffer, 0, 0, 319, 239, p.image, 63);
        light_pass(draw_buffer, work_buffer, 40);
        swap_draw_and_work();
        radial_blur_pass(draw_buffer, 32);
        radial_blur_pass(draw_buffer, 32);
        benchmark::ClobberMemory();
    }
    // The neutral camera is restored after the loop, as BM_Blit also does before drawing.
    camera_to_neutral();
    per_pixel(state);
}
BENCHMARK(BM_ZoomOutFrame);

void BM_BuildAllTables(benchmark::State& state) {
    for (auto _ : state) {
        build_effect_tables();
        build_ripple_map();
        benchmark::ClobberMemory();
    }
}
// Milliseconds, since each iteration rebuilds every table.
BENCHMARK(BM_BuildAllTables)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
