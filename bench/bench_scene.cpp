// bench_scene.cpp -- decoding PCX pictures, interpolating a full scene and saving and loading its
// script, each beside a memcpy of the same number of bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "host/host.h"
#include "lib/pcx_writer.h"
#include "scene/interpolate.h"
#include "scene/objects.h"
#include "scene/pcx.h"
#include "scene/scene.h"
#include "scene/script.h"

namespace {
namespace fs = std::filesystem;

// A picture like a sprite: flat areas (long runs) beside noisy ones (literals).
Canvas test_picture(int w, int h) {
    // A checkerboard of 32-pixel squares: in odd squares the colour follows position (red x cut to
    // 8 bits, so x = 300 gives 44; green y; blue 90), in even squares a generator gives noise.
    Canvas c(w, h);
    unsigned state = 7;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if ((x / 32 + y / 32) % 2) {
                c.at(x, y) = Rgb{std::uint8_t(x), std::uint8_t(y), 90};
            } else {
                // A linear congruential step; the three colour bytes come from its high bits,
                // which vary more than the low ones.
                state = state * 1103515245u + 12345u;
                c.at(x, y) = Rgb{std::uint8_t(state >> 24), std::uint8_t(state >> 16), std::uint8_t(state >> 8)};
            }
        }
    }
    return c;
}

// Runs everything in a scratch folder of its own with a headless host.
void set_up() {
    // Only the first call builds the folder, the pictures and the scene; every benchmark calls
    // set_up.
    static bool done = false;
    if (done) return;
    done = true;
    HostConfig config;
    config.headless = true;
    host_reset_for_tests(config);
    // Static so the capture-less atexit lambda can still reach the path.
    static const fs::path dir = fs::temp_directory_path() / ("bench_scene_" + std::to_string(::getpid()));
    fs::create_directories(dir / "DATA" / "SCRIPTS");
    fs::current_path(dir);
    // At exit it leaves the folder before deleting it; the error_code overloads keep any failure
    // from throwing during shutdown.
    std::atexit([] {
        std::error_code error;
        fs::current_path(fs::temp_directory_path(), error);
        fs::remove_all(dir, error);
    });
    write_pcx24("small.pcx", test_picture(320, 240));
    write_pcx24("large.pcx", test_picture(640, 480));

    // 1000 objects of 20 keyframes each, 50 ticks apart, every value moving.
    scene_reset_state();
    set_default_scene();
    // One object per slot up to kMaxObjects.
    for (int i = 0; i < kMaxObjects; ++i) {
        Keyframe* k = add_object();
        for (int j = 1; j < 20; ++j) {
            // j = 1..19 adds keyframes at 1050..1950; with the one add_object makes, each object
            // has 20.
            Keyframe* n = keyframe_for_edit(i, 1000 + 50 * j);
            n->x = (i * 7 + j * 13) % 320;
            n->y = (i * 11 + j * 3) % 240;
            n->width = 10 + j;
            n->height = 20 + j;
            n->opacity = (j * 5) % 64;
            n->zoom = kNeutralZoom + j * 4096;
        }
        (void)k;
    }
}

std::int64_t file_size(const char* path) { return std::int64_t(fs::file_size(path)); }

void BM_LoadPcx(benchmark::State& state, const char* path, int w, int h) {
    set_up();
    std::vector<Pixel565> out(std::size_t(w) * std::size_t(h));
    for (auto _ : state) {
        const bool ok = load_pcx(path, out.data(), w, h);
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
    // Throughput is counted in file bytes read, not decoded pixels.
    state.SetBytesProcessed(state.iterations() * file_size(path));
}
BENCHMARK_CAPTURE(BM_LoadPcx, natural_320x240, "small.pcx", 320, 240)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadPcx, resampled_320x240_to_200x150, "small.pcx", 200, 150)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadPcx, natural_640x480, "large.pcx", 640, 480)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadPcx, resampled_640x480_to_320x240, "large.pcx", 320, 240)->Unit(benchmark::kMicrosecond);

void BM_LoadImageNatural(benchmark::State& state, const char* path) {
    set_up();
    Image image;
    for (auto _ : state) {
        const bool ok = load_image_natural(path, &image);
        benchmark::DoNotOptimize(ok);
    }
    std::free(image.pixels);
    state.SetBytesProcessed(state.iterations() * file_size(path));
}
BENCHMARK_CAPTURE(BM_LoadImageNatural, large, "large.pcx")->Unit(benchmark::kMicrosecond);

// The yardstick: copying as many bytes as the decoded 640 x 480 picture holds.
void BM_MemcpyDecodedPicture(benchmark::State& state) {
    const std::size_t bytes = std::size_t(state.range(0));
    std::vector<std::uint8_t> a(bytes, 1), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes));
}
// 153,600 and 614,400 bytes: the decoded 320 x 240 and 640 x 480 pictures at two bytes a pixel.
BENCHMARK(BM_MemcpyDecodedPicture)->Arg(320 * 240 * 2)->Arg(640 * 480 * 2)->Unit(benchmark::kMicrosecond);

void BM_InterpolateThousandObjects(benchmark::State& state) {
    set_up();
    // A volatile start keeps the compiler from working out the sequence of times ahead.
    volatile std::int32_t t0 = 1000;
    std::int32_t t = t0;
    for (auto _ : state) {
        interpolate_objects(t);
        // 1000, 1007, ..., 1995, 2002, then back to 1000, so the times cross every keyframe from
        // 1000 to 1950 and go past the last.
        t = t >= 2000 ? 1000 : t + 7;  // walks every segment, chain walk included
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InterpolateThousandObjects)->Unit(benchmark::kMicrosecond);

// Beside it: copying the 1000 state records.
void BM_MemcpyStates(benchmark::State& state) {
    std::vector<Keyframe> a(kMaxObjects), b(kMaxObjects);
    for (auto _ : state) {
        // Casting to void* avoids the warning about memcpy onto a class type.
        std::memcpy(static_cast<void*>(b.data()), a.data(), a.size() * sizeof(Keyframe));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyStates)->Unit(benchmark::kMicrosecond);

void BM_SaveScript(benchmark::State& state) {
    set_up();
    for (auto _ : state) save_script();
    state.SetBytesProcessed(state.iterations() * file_size(kScriptPath));
}
// Fixed at 20 iterations, since each one writes the whole script file.
BENCHMARK(BM_SaveScript)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LoadScript(benchmark::State& state) {
    set_up();
    // Saved once first so load_script has the scene built in set_up to read.
    save_script();
    for (auto _ : state) load_script();
    state.SetBytesProcessed(state.iterations() * file_size(kScriptPath));
}
BENCHMARK(BM_LoadScript)->Unit(benchmark::kMillisecond);

void BM_MemcpyScript(benchmark::State& state) {
    set_up();
    // 1,565,432 bytes in all.
    const std::size_t bytes = 185432 + 1000 * 20 * 69;
    std::vector<std::uint8_t> a(bytes, 1), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes));
}
BENCHMARK(BM_MemcpyScript)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
