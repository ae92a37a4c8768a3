// bench_present.cpp -- the presentation on an unchanged frame (beside a memcmp of the two
// buffers) and on a frame that changed everywhere (beside a memcpy of the whole framebuffer).
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "core/screen.h"
#include "host/host.h"
#include "platform/video.h"

namespace {
// One set of buffers for every benchmark in this file: a holds scattered values, b is overwritten
// by each benchmark before use, and fb stands as the framebuffer.
struct Setup {
    std::vector<Pixel565> a = std::vector<Pixel565>(kScreenPixels);
    std::vector<Pixel565> b = std::vector<Pixel565>(kScreenPixels);
    std::vector<Pixel565> fb = std::vector<Pixel565>(kFrameW * kFrameH);
    Setup() {
        HostConfig config;
        config.headless = true;
        host_reset_for_tests(config);
        // Multiplying the index by a large odd constant and shifting scatters the values, so
        // neighbouring pixels differ; the cast keeps the low 16 bits.
        for (int i = 0; i < kScreenPixels; ++i) a[std::size_t(i)] = Pixel565(i * 2654435761u >> 7);
        framebuffer = fb.data();
    }
};

// A function-local static is built on the first call only, so the host reset and framebuffer
// assignment happen once for all benchmarks.
Setup& setup() {
    static Setup s;
    return s;
}

void BM_PresentUnchanged(benchmark::State& state) {
    Setup& s = setup();
    // An exact copy, so present_frame finds draw and shown buffers equal everywhere.
    s.b = s.a;
    draw_buffer = s.a.data();
    shown_buffer = s.b.data();
    for (auto _ : state) {
        present_frame();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PresentUnchanged);

void BM_MemcmpTwoBuffers(benchmark::State& state) {
    Setup& s = setup();
    s.b = s.a;
    // Volatile pointers stop the compiler from folding a compare of buffers whose contents it can
    // see.
    const Pixel565* volatile pa = s.a.data();
    const Pixel565* volatile pb = s.b.data();
    for (auto _ : state) {
        // Two bytes per pixel, the whole screen.
        int r = std::memcmp(pa, pb, kScreenPixels * 2);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_MemcmpTwoBuffers);

void BM_PresentAllChanged(benchmark::State& state) {
    Setup& s = setup();
    // Bitwise not makes every pixel differ, e.g. 0x1234 against 0xEDCB.
    for (int i = 0; i < kScreenPixels; ++i) s.b[std::size_t(i)] = Pixel565(~s.a[std::size_t(i)]);
    draw_buffer = s.a.data();
    shown_buffer = s.b.data();
    for (auto _ : state) {
        present_frame();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PresentAllChanged);

void BM_MemcpyFramebuffer(benchmark::State& state) {
    Setup& s = setup();
    std::vector<Pixel565> source(kFrameW * kFrameH, 0x1234);
    Pixel565* volatile dst = s.fb.data();
    const Pixel565* volatile src = source.data();
    for (auto _ : state) {
        std::memcpy(dst, src, kFrameW * kFrameH * 2);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyFramebuffer);
// What the headless host adds to every present (no dumps, no timer, no audio).
void BM_HostPresentHeadless(benchmark::State& state) {
    // Called only for its side effects: a headless host and a set framebuffer.
    setup();
    for (auto _ : state) {
        host_present();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HostPresentHeadless);
}  // namespace

BENCHMARK_MAIN();
