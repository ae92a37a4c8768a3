// bench_music.cpp -- what the music costs: rendering through the kit, the tick; and, with
// --sync SECONDS, a real-time run on the audio driver SDL_AUDIODRIVER names (SDL's disk driver
// when unset) that logs how far the tick-driven
// clock is from the heard row at every row change, the timer's count and the audio callback's
// share of a core.
#include <benchmark/benchmark.h>
#include <SDL.h>
#include <sys/resource.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>
#include "music/tick.h"
#include "host/host.h"
#include "lib/soundtrack.h"
#include "music/kit.h"
#include "music/kit_stats.h"
#include "music/playback.h"
#include "music/timeline.h"
#include "scene/scene.h"

namespace {

// A folder with our soundtrack where the program looks for it; made the working directory.
void enter_music_folder() {
    // The pid in the folder name keeps two runs at once apart; if the soundtrack can't be written
    // the process exits with 1 before anything is measured.
    const std::string dir = std::filesystem::temp_directory_path().string() + "/bench_music_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir + "/data/music");
    if (!write_soundtrack(dir + "/data/music/tralleri.xm")) std::exit(1);
    // The soundtrack sits under data/music and the folder becomes the working directory, so a
    // relative lookup of data/music/tralleri.xm finds it.
    std::filesystem::current_path(dir);
}

bool start_kit() {
    // The short-circuit keeps the order startup, config, init and stops at the first failure; a
    // null module also returns false, and module_info is filled only after a successful load.
    if (!kit_startup() || !kit_config() || !kit_init()) return false;
    music_module = kit_load_module(kMusicPath);
    if (!music_module) return false;
    kit_module_info(music_module, &module_info);
    return true;
}

// Rendering 1,024 frames of the drop through the kit (headless host: no device in between).
void BM_KitRender1024Frames(benchmark::State& state) {
    // Kit and host go back to a headless default before the run, and the kit is reset again at the
    // end so no playing module outlives this benchmark.
    kit_reset_for_tests();
    host_reset_for_tests(HostConfig{});
    if (!start_kit()) {
        state.SkipWithError("kit set-up failed");
        return;
    }
    const std::int32_t handle = kit_play_module_section(music_module, 8, 39, 0, 1);
    // 1024 / 48000 s, about 21.3 ms of virtual time per iteration, so each iteration renders 1,024
    // frames at 48 kHz.
    const double step = 1024.0 / 48000.0;
    for (auto _ : state) host_advance_virtual_time(step);
    PlayStatus status{};
    kit_get_play_status(handle, &status);
    benchmark::DoNotOptimize(status.row);
    // 4096 bytes per iteration, the figure BM_Memcpy4096 copies, so their throughputs line up side
    // by side.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * 4096);
    kit_reset_for_tests();
}
BENCHMARK(BM_KitRender1024Frames);

void BM_Memcpy4096(benchmark::State& state) {
    std::vector<char> a(4096, 1), b(4096);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * 4096);
}
BENCHMARK(BM_Memcpy4096);

void BM_Tick(benchmark::State& state) {
    tick_reset_state();
    // Set after the reset, so each iteration ticks at 70 a second.
    ticks_per_second = 70;
    for (auto _ : state) tick();
    benchmark::DoNotOptimize(tick_clock.load());
}
BENCHMARK(BM_Tick);

void BM_CountFrame(benchmark::State& state) {
    for (auto _ : state) count_frame();
    benchmark::DoNotOptimize(frames_counted.load());
}
BENCHMARK(BM_CountFrame);

// Sums user and system time; the microsecond parts may add past a second, which the division
// absorbs: 1 s 600000 us plus 0 s 500000 us gives 2.1.
double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Polls the scene clock every half millisecond for the given seconds, then restarts playback once
// and prints the report; returns 1 if the host or the kit fails to start, otherwise 0.
int run_sync(double seconds, bool verbose) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    // The driver named by SDL_AUDIODRIVER (a sound server, say), else the disk driver into nothing.
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    // An unset or empty SDL_AUDIODRIVER both choose the disk driver, writing its output to
    // /dev/null.
    if (driver == nullptr || *driver == 0) {
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    }
    HostConfig config;
    // Not headless, so a real SDL audio device opens and its callback drives the music.
    config.headless = false;
    if (!host_init(config)) {
        std::fprintf(stderr, "SDL backend: %s\n", host_error().c_str());
        return 1;
    }
    if (!start_kit()) {
        std::fprintf(stderr, "kit: %s\n", kit_error_message(kit_last_error()));
        return 1;
    }
    set_pattern_rows();
    scene.start_time = 1000;
    scene.loop_length = 13001;
    scene.current_time = 1000;
    // The clock starts at scene.start_time with no offset before the tick is installed, so every
    // later offset change is a correction made during this run.
    clock_offset = 0;
    install_tick();
    const auto start = std::chrono::steady_clock::now();
    // Ticks, wall time and CPU are sampled before playback starts, so the start-up is counted in
    // the totals.
    const std::int32_t ticks_at_start = tick_clock;
    const double cpu_at_start = cpu_seconds();
    toggle_playback();

    std::map<int, long> histogram;  // heard row's time - clock just before the resync
    long changes = 0;
    std::int32_t ticks_at_end = 0;
    double elapsed = 0;
    double heard_at = -1, first_row_at = -1;
    int first_row_diff = 0;
    for (;;) {
        // Offset and row are read before update_scene_clock; when the row changes, the offset's
        // change is the correction in ticks, e.g. 40 before and 41 after records +1.
        const std::int32_t offset_before = clock_offset;
        const std::int32_t row_before = last_row;
        update_scene_clock();
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Recorded once, the first time music is heard after the start.
        if (heard_at < 0 && music_heard()) heard_at = now;
        if (last_row != row_before) {
            const int diff = clock_offset - offset_before;
            // The first row change is also kept apart for the fresh-output line of the report.
            if (changes == 0) {
                first_row_at = now;
                first_row_diff = diff;
            }
            ++histogram[diff];
            ++changes;
            // With -v, only corrections of more than one tick are printed, with time, position and
            // row.
            if (std::abs(diff) > 1 && verbose) {
                std::printf("  at %.3f s: position %d row %d, off by %+d\n",
                            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                            play_status.position, play_status.row, diff);
            }
        }
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed >= seconds) {
            ticks_at_end = tick_clock;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const double cpu = cpu_seconds() - cpu_at_start;
    const KitAudioStats stats = kit_audio_stats();
    // A second start on the output that is now running, as Enter in the editor meets it.
    toggle_playback();
    const auto restart = std::chrono::steady_clock::now();
    toggle_playback();
    double heard_again = -1;
    while (heard_again < 0 && std::chrono::steady_clock::now() - restart < std::chrono::seconds(3)) {
        if (music_heard()) heard_again = std::chrono::duration<double>(std::chrono::steady_clock::now() - restart).count();
        else std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Copied before shutdown_music, which runs next.
    PlayStatus heard = play_status;
    const char* current = SDL_GetCurrentAudioDriver();
    // A null driver name is reported as "no".
    const std::string driver_name = current ? current : "no";
    shutdown_music();
    host_shutdown();

    std::printf("real-time run: %.3f s, %s audio driver, %lld callbacks of %lld frames at %d Hz\n", elapsed,
                driver_name.c_str(),
                static_cast<long long>(stats.callbacks),
                static_cast<long long>(stats.callbacks ? stats.frames / stats.callbacks : 0), stats.rate);
    std::printf("music heard at the end: position %d row %d (%.1f s of audio delivered)\n", heard.position, heard.row,
                double(stats.frames) / stats.rate);
    // The expectation assumes 70 ticks a second.
    std::printf("tick_clock advanced %d in %.3f s (expected %.1f)\n", ticks_at_end - ticks_at_start, elapsed,
                elapsed * 70.0);
    std::printf("row changes: %ld; heard row time - clock before the resync, in ticks:\n", changes);
    long within_one = 0, worst = 0;
    for (const auto& [diff, count] : histogram) {
        std::printf("  %+3d: %6ld  (%.2f%%)\n", diff, count, 100.0 * double(count) / double(changes));
        // Corrections of -1, 0 and +1 all count as within one tick; worst keeps the largest
        // absolute correction.
        if (std::abs(diff) <= 1) within_one += count;
        worst = std::max<long>(worst, std::abs(diff));
    }
    std::printf("within 1 tick: %.2f%%, largest: %ld\n", 100.0 * double(within_one) / double(changes), worst);
    std::printf("start on the fresh output: music heard %.3f s after Enter, first row change at %.3f s, off by %+d\n",
                heard_at, first_row_at, first_row_diff);
    std::printf("start on the running output: music heard %.3f s after Enter\n", heard_again);
    std::printf("audio callback: %.3f ms in %.1f s = %.3f%% of one core\n", double(stats.callback_nanos) / 1e6,
                elapsed, 100.0 * double(stats.callback_nanos) / 1e9 / elapsed);
    std::printf("whole process CPU: %.3f s = %.3f%% of one core (includes SDL threads and the polling loop)\n", cpu,
                100.0 * cpu / elapsed);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    enter_music_folder();
    // i + 1 < argc makes sure a SECONDS argument follows --sync, and -v is only seen right after
    // it, as in "--sync 10 -v"; the music folder is set up in both modes, and --sync skips the
    // benchmark library entirely.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--sync") == 0) {
            const bool verbose = i + 2 < argc && std::strcmp(argv[i + 2], "-v") == 0;
            return run_sync(std::atof(argv[i + 1]), verbose);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
