// autosave.cpp -- the periodic autosave on a writer thread, and what the start-up does with an
// autosave an earlier run left behind.
#include "editor/autosave.h"
#include <time.h>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>
#include "core/screen.h"
#include "core/tick_counters.h"
#include "editor/undo.h"
#include "host/host.h"
#include "scene/script.h"

bool autosave_recover_requested = false;

namespace {

// --- main-thread state ---
struct AutosaveState {
    bool running = false;
    std::int32_t last_tick = 0;        // tick_clock at the last autosave (or the start)
    std::uint64_t saved_revision = 0;  // undo_revision() the last autosave holds
    bool wrote_own = false;            // this run has handed an autosave to the writer
    bool recovered_from_plain = false; // the scene came from the plain autosave file
    long longest_hold_ns = 0;
    long last_hold_ns = 0;
    long last_hold_cpu_ns = 0;
};
AutosaveState state;

// --- shared with the writer thread, under writer_mutex ---
struct Writer {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::optional<SceneCopy> job;  // the newest scene waiting to be written
    std::int32_t job_tick = 0;     // tick_clock when it was handed over
    bool busy = false;             // a write is in progress
    bool quit = false;
    int writes_done = 0;
    std::thread thread;
};
Writer writer;

void writer_loop() {
    std::unique_lock<std::mutex> lock(writer.mutex);
    for (;;) {
        writer.wake.wait(lock, [] { return writer.quit || writer.job.has_value(); });
        if (!writer.job) break;
        SceneCopy copy = std::move(*writer.job);
        const std::int32_t tick = writer.job_tick;
        writer.job.reset();
        writer.busy = true;
        lock.unlock();
        // The bytes are put together here, off the main thread; the pieces never change.
        const bool ok = write_file_atomically(kAutosavePath, scene_copy_bytes(copy));
        if (ok) {
            con_printf("Autosaved the scene to %s (tick %d of the run's clock)\n", kAutosavePath, int(tick));
        } else {
            con_printf("The autosave to %s failed (disk full?); the last autosave and the script are "
                       "unchanged.\n",
                       kAutosavePath);
        }
        lock.lock();
        writer.busy = false;
        if (ok) writer.writes_done += 1;
        writer.idle.notify_all();
    }
    writer.busy = false;
    writer.idle.notify_all();
}

long thread_cpu_ns() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return long(t.tv_sec) * 1000000000L + long(t.tv_nsec);
}

bool same_file_bytes(const char* a, const char* b) {
    std::vector<std::uint8_t> x, y;
    std::string problem;
    return read_whole_file(a, &x, &problem) && read_whole_file(b, &y, &problem) && x == y;
}

// The highest Script.SCR.autosave.N that exists, 0 when none.
int highest_kept_number() {
    int highest = 0;
    for (int n = 1; n < 1000; ++n) {
        if (dos_exists((std::string(kAutosavePath) + "." + std::to_string(n)).c_str())) highest = n;
    }
    return highest;
}

std::string first_free_kept_name() {
    for (int n = 1; n < 100000; ++n) {
        std::string name = std::string(kAutosavePath) + "." + std::to_string(n);
        if (!dos_exists(name.c_str())) return name;
    }
    return std::string(kAutosavePath) + ".kept";
}
}  // namespace

std::string autosave_check_at_start() {
    if (presentation_mode) return {};
    const bool plain = dos_exists(kAutosavePath);
    if (plain && same_file_bytes(kAutosavePath, kScriptPath)) {
        // Everything it holds is in the script already.
        dos_delete(kAutosavePath);
        return {};
    }
    if (autosave_recover_requested) {
        if (plain) {
            state.recovered_from_plain = true;
            con_printf("Recovering the autosave %s in place of the script.\n", kAutosavePath);
            return kAutosavePath;
        }
        const int n = highest_kept_number();
        if (n > 0) {
            const std::string kept = std::string(kAutosavePath) + "." + std::to_string(n);
            con_printf("Recovering the autosave %s in place of the script.\n", kept.c_str());
            return kept;
        }
        con_printf("--recover: there is no autosave to recover; opening the script.\n");
        return {};
    }
    if (plain) {
        const std::string kept = first_free_kept_name();
        con_printf("An earlier run of demo-editor ended without saving: its autosave %s holds changes the script "
                   "does not have.\n",
                   kAutosavePath);
        if (dos_rename(kAutosavePath, kept.c_str())) {
            con_printf("It was kept as %s. Run demo-editor --recover to open it instead of the script.\n",
                       kept.c_str());
        } else {
            con_printf("It could not be moved aside; this run will not autosave over it. Run demo-editor "
                       "--recover to open it.\n");
            return {};
        }
    }
    return {};
}

void autosave_start() {
    if (presentation_mode || state.running) return;
    // An autosave that could not be moved aside at start-up is never written over.
    if (dos_exists(kAutosavePath) && !state.recovered_from_plain) return;
    state.running = true;
    state.last_tick = tick_clock.load();
    state.saved_revision = undo_revision();
    writer.quit = false;
    writer.thread = std::thread(writer_loop);
}

void autosave_frame() {
    if (!state.running) return;
    const std::int32_t now = tick_clock.load();
    if (now - state.last_tick < kAutosaveTicks) return;
    state.last_tick = now;
    const std::uint64_t revision = undo_revision();
    const SceneCopy* copy = undo_current_copy();
    if (revision == state.saved_revision || copy == nullptr) return;
    // Measured for the figures only: the wall time, and the processor time that excludes other
    // processes of a busy machine.
    const auto start = std::chrono::steady_clock::now();
    const long cpu_start = thread_cpu_ns();
    {
        std::lock_guard<std::mutex> lock(writer.mutex);
        writer.job = *copy;  // shares the pieces: no bytes are copied here
        writer.job_tick = now;
    }
    writer.wake.notify_one();
    state.saved_revision = revision;
    state.wrote_own = true;
    const long held = long(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                                start)
                               .count());
    state.last_hold_ns = held;
    state.last_hold_cpu_ns = thread_cpu_ns() - cpu_start;
    if (held > state.longest_hold_ns) state.longest_hold_ns = held;
}

void autosave_wait_idle() {
    std::unique_lock<std::mutex> lock(writer.mutex);
    writer.idle.wait(lock, [] { return !writer.job.has_value() && !writer.busy; });
}

void autosave_stop() {
    if (!writer.thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(writer.mutex);
        writer.quit = true;
    }
    writer.wake.notify_one();
    writer.thread.join();
    state.running = false;
}

void autosave_after_save(bool saved) {
    if (!saved) return;
    if (state.wrote_own || state.recovered_from_plain) dos_delete(kAutosavePath);
}

long autosave_longest_hold_ns() { return state.longest_hold_ns; }
long autosave_last_hold_ns() { return state.last_hold_ns; }
long autosave_last_hold_cpu_ns() { return state.last_hold_cpu_ns; }

int autosave_writes_done() {
    std::lock_guard<std::mutex> lock(writer.mutex);
    return writer.writes_done;
}

void autosave_reset_state() {
    autosave_stop();
    {
        std::lock_guard<std::mutex> lock(writer.mutex);
        writer.job.reset();
        writer.busy = false;
        writer.quit = false;
        writer.writes_done = 0;
    }
    state = AutosaveState{};
    autosave_recover_requested = false;
}
