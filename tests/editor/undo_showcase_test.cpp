// undo_showcase_test.cpp -- undo, redo and the autosave on the showcase scene (16 objects, some
// 8,000 keyframes): a step goes back and forth within one frame, what a step costs in memory, and
// how long the autosave holds a frame; the autosave file is the scene's script byte for byte.
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>
#include "core/tick_counters.h"
#include "editor/autosave.h"
#include "editor/editor.h"
#include "editor/undo.h"
#include "scene/interpolate.h"
#include "scene/objects.h"
#include "scene/script.h"
#include "support/editor_support.h"
#include "support/host_support.h"

using namespace editor_test;

namespace {
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// This thread's processor time: what the work costs, without the time other processes of a busy
// machine held the processor.
double cpu_ms() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

class UndoShowcase : public EditorTest {};

TEST_F(UndoShowcase, AStepGoesBackAndForthWithinAFrameAndTheAutosaveHoldsNoFrame) {
    const std::string dir = scratch_dir("undo-showcase");
    std::filesystem::remove_all(dir);
    const CommandResult made = run_command(std::string(DEMO_ASSETS_BINARY) + " showcase " + dir);
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string previous = std::filesystem::current_path().string();
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    load_script();
    std::size_t keyframes = 0;
    for (std::int32_t i = 0; i < scene.object_count; ++i) keyframes += std::size_t(keyframe_count(i));
    ASSERT_GE(scene.object_count, 16);
    ASSERT_GE(keyframes, 7000u);

    interpolate_objects(scene.current_time);
    undo_start();
    const std::size_t start_bytes = undo_history_bytes();
    std::vector<double> undo_ms, redo_ms, undo_cpu, redo_cpu;
    std::vector<std::size_t> step_bytes;
    constexpr int kSteps = 40;
    for (int s = 0; s < kSteps; ++s) {
        // A counter click's worth: one keyframe of one object, new or changed.
        const std::int32_t object = s % scene.object_count;
        scene.current_time = scene.start_time + 37 * s + 11;
        interpolate_objects(scene.current_time);
        keyframe_for_edit(object, scene.current_time)->opacity = s % 63;
        const std::size_t before = undo_history_bytes();
        interpolate_objects(scene.current_time);
        const std::vector<std::uint8_t> changed = scene_image();
        auto t = Clock::now();
        double c = cpu_ms();
        ASSERT_TRUE(undo_step());  // takes the change as a step first, as Ctrl+Z in the same frame
        undo_cpu.push_back(cpu_ms() - c);
        undo_ms.push_back(ms_since(t));
        step_bytes.push_back(undo_history_bytes() - before);
        t = Clock::now();
        c = cpu_ms();
        ASSERT_TRUE(redo_step());
        redo_cpu.push_back(cpu_ms() - c);
        redo_ms.push_back(ms_since(t));
        interpolate_objects(scene.current_time);
        ASSERT_TRUE(scene_image() == changed);
        // The same step once more: a step is as slow as the faster of its two runs, so that one
        // preemption or page fault on a busy machine is not taken for a slow step.
        c = cpu_ms();
        ASSERT_TRUE(undo_step());
        undo_cpu.back() = std::min(undo_cpu.back(), cpu_ms() - c);
        c = cpu_ms();
        ASSERT_TRUE(redo_step());
        redo_cpu.back() = std::min(redo_cpu.back(), cpu_ms() - c);
        interpolate_objects(scene.current_time);
        ASSERT_TRUE(scene_image() == changed);
    }
    std::sort(step_bytes.begin(), step_bytes.end());
    const double undo_cpu_longest = *std::max_element(undo_cpu.begin(), undo_cpu.end());
    const double redo_cpu_longest = *std::max_element(redo_cpu.begin(), redo_cpu.end());
    std::printf("showcase: %d objects, %zu keyframes, %d steps\n"
                "  undo: median %.2f ms, longest %.2f ms wall; median %.2f ms, longest %.2f ms processor\n"
                "  redo: median %.2f ms, longest %.2f ms wall; median %.2f ms, longest %.2f ms processor\n"
                "  memory per step: median %zu bytes, largest %zu; history %zu bytes (%zu at the start)\n",
                int(scene.object_count), keyframes, kSteps, median(undo_ms),
                *std::max_element(undo_ms.begin(), undo_ms.end()), median(undo_cpu), undo_cpu_longest,
                median(redo_ms), *std::max_element(redo_ms.begin(), redo_ms.end()), median(redo_cpu),
                redo_cpu_longest, step_bytes[kSteps / 2], step_bytes.back(), undo_history_bytes(), start_bytes);
    EXPECT_LT(undo_cpu_longest, 14.0) << "an undo fits in one frame";
    EXPECT_LT(redo_cpu_longest, 14.0) << "a redo fits in one frame";
    EXPECT_LT(median(undo_ms), 14.0);
    EXPECT_LT(median(redo_ms), 14.0);

    // The autosave: the frame only hands the newest step's pieces to the writer.
    autosave_start();
    std::vector<double> holds, hold_cpu;
    for (int period = 0; period < 5; ++period) {
        keyframe_for_edit(period, scene.current_time)->x += 1;
        ASSERT_TRUE(undo_step());
        ASSERT_TRUE(redo_step());
        tick_clock += kAutosaveTicks;
        autosave_frame();
        autosave_wait_idle();
        holds.push_back(double(autosave_last_hold_ns()) / 1e6);
        hold_cpu.push_back(double(autosave_last_hold_cpu_ns()) / 1e6);
        interpolate_objects(scene.current_time);
    }
    EXPECT_EQ(autosave_writes_done(), 5);
    std::vector<std::uint8_t> autosaved;
    std::string problem;
    ASSERT_TRUE(read_whole_file(kAutosavePath, &autosaved, &problem)) << problem;
    const std::vector<std::uint8_t> now = scene_image();
    std::size_t first_difference = 0;
    while (first_difference < std::min(now.size(), autosaved.size()) && now[first_difference] == autosaved[first_difference]) {
        ++first_difference;
    }
    EXPECT_TRUE(autosaved == now) << "the autosave is the script the scene would be saved as; sizes " << autosaved.size()
                                  << " and " << now.size() << ", first difference at byte " << first_difference;
    std::printf("autosave: hold of a frame median %.3f ms, longest %.3f ms wall; longest %.3f ms processor; "
                "5 autosaves of %zu bytes\n",
                median(holds), double(autosave_longest_hold_ns()) / 1e6,
                *std::max_element(hold_cpu.begin(), hold_cpu.end()), autosaved.size());
    EXPECT_LT(*std::max_element(hold_cpu.begin(), hold_cpu.end()), 2.0) << "the autosave holds a frame less than 2 ms";
    autosave_reset_state();
    ASSERT_EQ(::chdir(previous.c_str()), 0);
}

}  // namespace
