// kit.cpp -- our module-player kit: libopenmpt renders the module, the host's audio output plays
// it, the host's timer drives the callbacks. The play status tells what is leaving the output now.
#include "music/kit.h"
#include <libopenmpt/libopenmpt.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include "host/host.h"
#include "music/kit_internal.h"
#include "music/kit_stats.h"

namespace {
// The rate asked of the host. kit_init keeps whatever rate the host grants, and falls back to this
// one when the host reports a rate of 0 or less.
constexpr int kPreferredRate = 48000;
// Slices remembered: 1024 x 64 frames = 1.4 s at 48 kHz, far more than any output buffers.
constexpr int kHistorySlices = 1024;

// One history entry: the output frame at which a rendered slice begins, and the position, pattern
// and row libopenmpt reports right after rendering it. status_at searches these entries to map a
// heard frame to a row.
struct SliceRow {
    std::int64_t start_frame;
    std::int32_t position, pattern, row;
};

// --- main-thread state -----------------------------------------------------------------------
bool started = false;
// Set by a successful kit_init and cleared by kit_close. Playback operations fail with
// KIT_ERR_NOT_INITIALISED while it is false, whereas the timer operations only need `started`.
bool initialised = false;
bool audio_open = false;
// Either a host device index chosen in kit_config, or kOutputDefault or kOutputNoSound. kit_init
// passes -1 to host_audio_open for the default.
int chosen_output = kOutputDefault;
std::int32_t last_error = KIT_OK;
// Bumped by each public kit operation except kit_note_error, kit_call_count, kit_audio_stats and
// the reset.
long call_count = 0;
// Pre-incremented, so the first play handle is 1. A handle of 0 means failure and is rejected by
// every handle check.
std::int32_t next_handle = 0;

// --- shared with the audio thread, under `player_mutex` --------------------------------------
std::mutex player_mutex;
// Everything the audio callback touches. Main-thread code takes player_mutex before reading or
// writing it, and kit_init and kit_reset_for_tests replace it whole with a default Player.
struct Player {
    int rate = kPreferredRate;
    openmpt_module* mod = nullptr;     // what plays; null = silence
    std::int32_t handle = 0;
    std::int32_t first = 0, last = 0, restart = 0;
    bool loop = false;
    std::int32_t volume = 64;
    // Interleaved stereo: frame i occupies samples 2i (left) and 2i+1 (right).
    std::int16_t slice[kSliceFrames * 2] = {};
    // Starting at kSliceFrames marks the slice as used up, so the next callback renders a fresh
    // one before copying.
    int slice_used = kSliceFrames;     // frames of `slice` already delivered
    // Advances by whole slices, so it runs ahead of output.delivered by the part of the current
    // slice not yet copied out. Each history entry takes its start frame from here.
    std::int64_t rendered = 0;         // frames rendered since the output opened
    // status_at ignores history from before this frame, and playback_heard compares the heard
    // frame with it.
    std::int64_t play_start = 0;       // first frame of the current playback
    // The output's side: frames delivered, the last callback, the buffers it took on opening.
    // An output plays nothing until it asks again (a sound server may wait seconds first).
    OutputClock output;
    // Set by kit_play_module_section and kit_set_play_position to the position (and row) the
    // playback starts from.
    PlayStatus start_status = {};      // what the status says until the playback is heard
    // A ring: history_next is the slot written next, history_count the valid entries (at most
    // kHistorySlices), and the newest entry sits at history_next - 1.
    SliceRow history[kHistorySlices] = {};
    int history_count = 0;
    int history_next = 0;
} player;

// --- audio cost, written by the audio thread -------------------------------------------------
std::atomic<std::int64_t> callback_nanos{0};
// Incremented relaxed by the audio thread. kit_audio_stats loads each counter separately, so the
// three totals need not come from the same callback.
std::atomic<std::int64_t> callback_calls{0};
std::atomic<std::int64_t> callback_frames{0};

// --- timer callbacks -------------------------------------------------------------------------
std::atomic<KitCallback> timer_before{nullptr};
// Atomic so that timer_trampoline can load these while kit_set_timer_callbacks or
// stop_timer_callbacks replaces them.
std::atomic<KitCallback> timer_after_start{nullptr};
std::atomic<KitCallback> timer_in_retrace{nullptr};

// Records the error for kit_last_error and returns 0, the failure value of the int32 operations,
// so callers can write `return fail(...)`.
std::int32_t fail(KitError code) {
    last_error = code;
    return 0;
}

// The only function handed to host_timer_start. Each tick runs the three callbacks in a fixed
// order and skips any that are null, since there is no real retrace to place them around.
void timer_trampoline() {
    if (KitCallback f = timer_before.load()) f();
    if (KitCallback f = timer_after_start.load()) f();
    if (KitCallback f = timer_in_retrace.load()) f();
}

// Renders the next slice of the current playback into player.slice (player_mutex held).
void render_slice() {
    Player& p = player;
    std::size_t got = 0;
    if (p.mod != nullptr) {
        // got is fewer than kSliceFrames near the module's end, and 0 once libopenmpt has nothing
        // left.
        got = openmpt_module_read_interleaved_stereo(p.mod, p.rate, kSliceFrames, p.slice);
        // Read after rendering, so it is the order the slice ended in.
        std::int32_t order = openmpt_module_get_current_order(p.mod);
        // The section ends after its last position: go on at the restart position, or stop.
        if (order > p.last) {
            if (p.loop) {
                openmpt_module_set_position_order_row(p.mod, p.restart, 0);
                order = p.restart;
            } else {
                got = 0;
            }
        }
        if (got == 0) {
            // Only the player's pointer is dropped; the module stays owned by its KitModule.
            p.mod = nullptr;  // the song has ended: silence from here on
        } else {
            SliceRow& entry = p.history[p.history_next];
            entry.start_frame = p.rendered;
            entry.position = order;
            entry.pattern = openmpt_module_get_current_pattern(p.mod);
            entry.row = openmpt_module_get_current_row(p.mod);
            // Wraps the ring, so the oldest entry is overwritten once all kHistorySlices slots are
            // full.
            p.history_next = (p.history_next + 1) % kHistorySlices;
            p.history_count = std::min(p.history_count + 1, kHistorySlices);
        }
    }
    // Pads a short or empty render with zeros, so the callback always copies whole slices and
    // silence follows the end of the song.
    if (got < std::size_t(kSliceFrames)) {
        std::memset(p.slice + got * 2, 0, (kSliceFrames - got) * 2 * sizeof(std::int16_t));
    }
    // Linear scaling from 0 to 64: at volume 32 a sample of 16000 becomes 8000. The loop is
    // skipped at full volume.
    if (p.volume != 64) {
        for (std::int16_t& s : p.slice) s = std::int16_t(s * p.volume / 64);
    }
    p.slice_used = 0;
    // Counts a full slice even when it was padded, so history frames stay on the same count as
    // output.delivered.
    p.rendered += kSliceFrames;
}

// Fills `out` with `frames` stereo frames from successive slices under player_mutex, updates the
// output clock, then adds its own duration to the cost counters.
void audio_callback(std::int16_t* out, int frames, void*) {
    const auto t0 = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> lock(player_mutex);
        Player& p = player;
        OutputClock& o = p.output;
        // Until the output seems to be playing, each request is tested. A request arriving at
        // least half a buffer after the previous one means playback has begun; otherwise it counts
        // as an opening buffer, which heard_frame treats as queued. The first request, with
        // last_callback_ns below 0, always counts as opening.
        if (!o.playing) {
            const std::int64_t now_ns =
                std::chrono::duration_cast<std::chrono::nanoseconds>(t0.time_since_epoch()).count();
            if (o.last_callback_ns >= 0 && output_started_playing(o.last_callback_ns, now_ns, frames, o.rate)) o.playing = true;
            else ++o.opening_buffers;
        }
        int done = 0;
        // Example with 64-frame slices: a request for 256 frames with slice_used at 48 copies 16,
        // then 64 three times, then 48, leaving slice_used at 48.
        while (done < frames) {
            if (p.slice_used == kSliceFrames) render_slice();
            const int n = std::min(frames - done, kSliceFrames - p.slice_used);
            std::memcpy(out + done * 2, p.slice + p.slice_used * 2, std::size_t(n) * 2 * sizeof(std::int16_t));
            p.slice_used += n;
            done += n;
        }
        // Stamped after the copy, with these frames counted as delivered.
        note_output_request(o,
                            std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now().time_since_epoch()).count(),
                            frames);
    }
    // Taken after the lock is released, so the measured cost includes any wait for player_mutex.
    const auto t1 = std::chrono::steady_clock::now();
    callback_nanos.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count(),
                             std::memory_order_relaxed);
    callback_calls.fetch_add(1, std::memory_order_relaxed);
    callback_frames.fetch_add(frames, std::memory_order_relaxed);
}

// The status of the frame leaving the output at `heard` (player_mutex held).
PlayStatus status_at(std::int64_t heard) {
    const Player& p = player;
    PlayStatus status = p.start_status;
    if (heard < p.play_start) return status;  // still hearing what was queued before the start
    // Walks from newest to oldest and keeps the newest entry starting at or before `heard`.
    // Example: with entries at 0, 64 and 128 and heard = 100, the entry at 128 is passed over and
    // the one at 64 is kept. If `heard` lies before all of this playback's entries, the oldest of
    // them is kept.
    for (int i = 0; i < p.history_count; ++i) {
        const SliceRow& entry = p.history[(p.history_next - 1 - i + kHistorySlices) % kHistorySlices];
        // Entries from before play_start belong to an earlier playback.
        if (entry.start_frame < p.play_start) break;
        status.position = entry.position;
        status.pattern = entry.pattern;
        status.row = entry.row;
        if (entry.start_frame <= heard) break;
    }
    return status;
}

// Silences the player and clears its handle, so later handle checks fail. The caller holds
// player_mutex.
void stop_locked() {
    player.mod = nullptr;
    player.handle = 0;
}

// Does nothing when no output is open, so kit_close and the reset may both call it.
void close_output() {
    if (!audio_open) return;
    host_audio_close();
    audio_open = false;
}
}  // namespace

// Sets the error without counting as a kit call.
void kit_note_error(std::int32_t code) { last_error = code; }

// Always succeeds and clears the last error. kit_config, kit_init and the timer operations fail
// until it has run.
std::int32_t kit_startup() {
    ++call_count;
    started = true;
    last_error = KIT_OK;
    return 1;
}

// Returns 1 with the default output unless the set-up screen runs. With no_sound it picks
// kOutputNoSound, so kit_init opens only the silent output.
std::int32_t kit_config() {
    ++call_count;
    if (!started) return fail(KIT_ERR_NOT_INITIALISED);
    chosen_output = kOutputDefault;
    if (host_config().no_sound) {
        chosen_output = kOutputNoSound;
        return 1;
    }
    // The set-up screen only when asked for (--sound-setup) and someone can answer it: a screen
    // waiting in the terminal would leave the window black and its keys dead.
    if (!host_config().sound_setup || host_is_headless() || !con_is_terminal()) return 1;
    std::vector<std::string> names;
    for (const AudioDevice& device : host_audio_devices()) names.push_back(device.name);
    OutputMenu menu = make_output_menu(names);
    // run_output_menu writes the chosen output into chosen_output.
    if (!run_output_menu(menu, &chosen_output)) {
        last_error = KIT_OK;  // cancelled by the user: no error
        return 0;
    }
    return 1;
}

std::int32_t kit_display_refresh_rate() {
    ++call_count;
    // Example: a 60 Hz display gives 60000.
    return std::int32_t(host_display_refresh_millihertz());
}

// A second call returns 1 without reopening. Otherwise it tries the chosen output, then the silent
// output, and fails with KIT_ERR_NO_DEVICE only if both fail.
std::int32_t kit_init() {
    ++call_count;
    if (!started) return fail(KIT_ERR_NOT_INITIALISED);
    if (initialised) return 1;
    {
        std::lock_guard<std::mutex> lock(player_mutex);
        player = Player{};
    }
    int rate = kPreferredRate;
    bool opened = false;
    if (chosen_output != kOutputNoSound) {
        // rate receives the rate the host grants.
        opened = host_audio_open(chosen_output == kOutputDefault ? -1 : chosen_output, kPreferredRate,
                                 audio_callback, nullptr, &rate);
        if (!opened) con_write("No usable sound output: the music plays silently\n");
    }
    if (!opened) {
        rate = kPreferredRate;
        // The silent output is handed the same callback as a real device.
        opened = host_audio_open_silent(rate, audio_callback, nullptr);
    }
    if (!opened) return fail(KIT_ERR_NO_DEVICE);
    // heard_frame and frames_to_ns divide by the rate, so it must be positive.
    if (rate <= 0) rate = kPreferredRate;
    {
        std::lock_guard<std::mutex> lock(player_mutex);
        player.rate = rate;
        player.output.rate = rate;
    }
    audio_open = true;
    initialised = true;
    return 1;
}

// Reads the whole file through dos_read in 16 KiB chunks and creates the module from memory,
// keeping the bytes in the KitModule. Any failure returns null and sets last_error.
KitModule* kit_load_module(const char* path) {
    ++call_count;
    if (!initialised) {
        last_error = KIT_ERR_NOT_INITIALISED;
        return nullptr;
    }
    if (path == nullptr) {
        last_error = KIT_ERR_BAD_ARGUMENT;
        return nullptr;
    }
    const int file = dos_open(path, DosOpen::Read);
    if (file < 0) {
        last_error = KIT_ERR_FILE_OPEN;
        return nullptr;
    }
    std::vector<char> data;
    char buffer[16384];
    for (;;) {
        // A negative count closes the file and fails; 0 marks the end of the file.
        const int n = dos_read(file, buffer, int(sizeof buffer));
        if (n < 0) {
            dos_close(file);
            last_error = KIT_ERR_FILE_READ;
            return nullptr;
        }
        if (n == 0) break;
        data.insert(data.end(), buffer, buffer + n);
    }
    dos_close(file);
    int error = 0;
    openmpt_module* mod = openmpt_module_create_from_memory2(data.data(), data.size(), openmpt_log_func_silent,
                                                             nullptr, openmpt_error_func_ignore, nullptr, &error,
                                                             nullptr, nullptr);
    if (mod == nullptr) {
        // Only out-of-memory is told apart; any other libopenmpt error counts as a bad module.
        last_error = error == OPENMPT_ERROR_OUT_OF_MEMORY ? KIT_ERR_NO_MEMORY : KIT_ERR_BAD_MODULE;
        return nullptr;
    }
    // libopenmpt dithers 16-bit output at random; without it two renders give the same bytes.
    openmpt_module_ctl_set_integer(mod, "dither", 0);
    return new KitModule{mod, std::move(data)};
}

std::int32_t kit_module_info(KitModule* module, ModuleInfo* info) {
    ++call_count;
    if (module == nullptr || info == nullptr) return fail(KIT_ERR_BAD_ARGUMENT);
    // Zeroing first keeps the name NUL-terminated: strncpy copies at most 31 bytes, so a
    // 40-character title keeps its first 31.
    std::memset(info, 0, sizeof *info);
    if (const char* title = openmpt_module_get_metadata(module->mod, "title")) {
        std::strncpy(info->name, title, sizeof info->name - 1);
        openmpt_free_string(title);
    }
    // The number of orders, which is the song positions that sections and play positions index.
    info->song_length = openmpt_module_get_num_orders(module->mod);
    info->pattern_count = openmpt_module_get_num_patterns(module->mod);
    info->instrument_count = openmpt_module_get_num_instruments(module->mod);
    info->channel_count = openmpt_module_get_num_channels(module->mod);
    return 1;
}

// Stops the timer and forgets its callbacks (remove-callbacks and close).
static void stop_timer_callbacks() {
    // The timer is stopped before the callbacks are cleared.
    host_timer_stop();
    timer_before = nullptr;
    timer_after_start = nullptr;
    timer_in_retrace = nullptr;
}

// Needs only kit_startup. A later call replaces the callbacks and calls host_timer_start again
// with the new rate.
std::int32_t kit_set_timer_callbacks(std::uint32_t rate, std::int32_t, KitCallback before_retrace,
                                     KitCallback after_retrace_start, KitCallback in_retrace) {
    ++call_count;
    if (!started) return fail(KIT_ERR_NOT_INITIALISED);
    if (rate == 0) return fail(KIT_ERR_BAD_ARGUMENT);
    // There is no retrace to lock to: the display-sync flag is accepted and the rate kept.
    timer_before = before_retrace;
    timer_after_start = after_retrace_start;
    timer_in_retrace = in_retrace;
    host_timer_start(rate, timer_trampoline);
    return 1;
}

std::int32_t kit_remove_timer_callbacks() {
    ++call_count;
    if (!started) return fail(KIT_ERR_NOT_INITIALISED);
    stop_timer_callbacks();
    return 1;
}

// Requires 0 <= first <= last < orders and 0 <= restart <= last. With 10 orders, last=9 is
// accepted and last=10 rejected. The new handle replaces any current playback, so the old handle
// then fails its checks.
std::int32_t kit_play_module_section(KitModule* module, std::int32_t first, std::int32_t last,
                                     std::int32_t restart, std::int32_t loop) {
    ++call_count;
    if (!initialised) return fail(KIT_ERR_NOT_INITIALISED);
    if (module == nullptr) return fail(KIT_ERR_BAD_ARGUMENT);
    const std::int32_t orders = openmpt_module_get_num_orders(module->mod);
    if (first < 0 || last < first || last >= orders || restart < 0 || restart > last) return fail(KIT_ERR_BAD_ARGUMENT);
    // -1 lets libopenmpt repeat at the song's end when looping; the section's own end is handled
    // in render_slice.
    openmpt_module_set_repeat_count(module->mod, loop ? -1 : 0);
    std::lock_guard<std::mutex> lock(player_mutex);
    Player& p = player;
    openmpt_module_set_position_order_row(module->mod, first, 0);
    p.mod = module->mod;
    p.handle = ++next_handle;
    if (p.handle == 0) p.handle = ++next_handle;
    p.first = first;
    p.last = last;
    p.restart = restart;
    p.loop = loop != 0;
    p.volume = 64;
    // What was rendered but not yet delivered belongs to the old playback: drop it, so the new
    // one starts with the next frame the output asks for.
    p.rendered = p.output.delivered;
    // Forces the next callback to render from the new position, and history restarts with it.
    p.slice_used = kSliceFrames;
    p.play_start = p.rendered;
    p.history_count = 0;
    p.start_status = PlayStatus{first, openmpt_module_get_current_pattern(module->mod), 0, 0, 0};
    return p.handle;
}

std::int32_t kit_set_play_position(std::int32_t handle, std::int32_t position, std::int32_t row) {
    ++call_count;
    if (!initialised) return fail(KIT_ERR_NOT_INITIALISED);
    std::lock_guard<std::mutex> lock(player_mutex);
    Player& p = player;
    if (handle == 0 || handle != p.handle || p.mod == nullptr) return fail(KIT_ERR_BAD_ARGUMENT);
    if (position < p.first || position > p.last || row < 0) return fail(KIT_ERR_BAD_ARGUMENT);
    openmpt_module_set_position_order_row(p.mod, position, row);
    p.rendered = p.output.delivered;
    p.slice_used = kSliceFrames;
    p.play_start = p.rendered;
    p.history_count = 0;
    p.start_status = PlayStatus{position, openmpt_module_get_current_pattern(p.mod),
                                openmpt_module_get_current_row(p.mod), 0, 0};
    return 1;
}

std::int32_t kit_stop_module(std::int32_t handle) {
    ++call_count;
    if (!initialised) return fail(KIT_ERR_NOT_INITIALISED);
    std::lock_guard<std::mutex> lock(player_mutex);
    if (handle == 0 || handle != player.handle) return fail(KIT_ERR_BAD_ARGUMENT);
    stop_locked();
    return 1;
}

std::int32_t kit_set_music_volume(std::int32_t handle, std::int32_t volume) {
    ++call_count;
    if (!initialised) return fail(KIT_ERR_NOT_INITIALISED);
    // The same 0-64 scale that render_slice applies.
    if (volume < 0 || volume > 64) return fail(KIT_ERR_BAD_ARGUMENT);
    std::lock_guard<std::mutex> lock(player_mutex);
    if (handle == 0 || handle != player.handle) return fail(KIT_ERR_BAD_ARGUMENT);
    player.volume = volume;
    return 1;
}

std::int32_t kit_get_play_status(std::int32_t handle, PlayStatus* status) {
    ++call_count;
    if (!initialised) return fail(KIT_ERR_NOT_INITIALISED);
    if (status == nullptr) return fail(KIT_ERR_BAD_ARGUMENT);
    // Asked before taking the lock: the host may hold its own audio lock while it answers.
    const int latency = host_audio_latency_frames();
    const AudioClockKind clock = host_audio_clock_kind();
    // Also read before the lock, as are the latency and clock kind.
    const std::int64_t now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch()).count();
    std::lock_guard<std::mutex> lock(player_mutex);
    const Player& p = player;
    if (handle == 0 || handle != p.handle) return fail(KIT_ERR_BAD_ARGUMENT);
    *status = status_at(heard_frame(p.output, latency, clock, now_ns));
    return 1;
}

std::int32_t kit_playback_heard(std::int32_t handle) {
    ++call_count;
    if (!initialised) return fail(KIT_ERR_NOT_INITIALISED);
    const int latency = host_audio_latency_frames();
    const AudioClockKind clock = host_audio_clock_kind();
    const std::int64_t now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch()).count();
    std::lock_guard<std::mutex> lock(player_mutex);
    if (handle == 0 || handle != player.handle) return fail(KIT_ERR_BAD_ARGUMENT);
    // Uses the same heard-frame estimate as the play status.
    return playback_heard(player.output, latency, clock, now_ns, player.play_start) ? 1 : 0;
}

bool output_started_playing(std::int64_t previous_ns, std::int64_t now_ns, int frames, int rate) {
    // Half a buffer's duration: 1024 frames at 48000 Hz gives 1024 x 500000000 / 48000 = 10666666
    // ns. Requests closer together than that are taken as the output filling its opening buffers.
    return now_ns - previous_ns >= std::int64_t(frames) * 500000000 / rate;
}

namespace {
// Nanoseconds that `frames` take at `rate`, without overflow for any run length.
std::int64_t frames_to_ns(std::int64_t frames, int rate) {
    // Example: 100000 frames at 48000 gives 2 x 1e9 + 4000 x 1e9 / 48000 = 2083333333 ns.
    return frames / rate * 1000000000 + frames % rate * 1000000000 / rate;
}
}  // namespace

// Counts the delivered frames. Once the output is playing, it estimates origin, the time frame 0
// would have played, as now minus the duration of all delivered frames.
void note_output_request(OutputClock& out, std::int64_t now_ns, int frames) {
    const std::int64_t previous_ns = out.last_callback_ns;
    out.delivered += frames;
    out.last_callback_frames = frames;
    out.last_callback_ns = now_ns;
    if (!out.playing || out.rate <= 0) return;
    const std::int64_t origin = now_ns - frames_to_ns(out.delivered, out.rate);
    if (!out.anchored) {
        out.anchored = true;
        out.anchor_ns = origin;
        return;
    }
    // The anchor follows an earlier origin at once, but a later one only by this creep. A jump of
    // more than two requests' duration (42666666 ns for 1024 frames at 48000 Hz) is taken as a
    // stall instead.
    const std::int64_t creep = std::max<std::int64_t>(0, now_ns - previous_ns) * kAnchorCreepPerSecond / 1000000000;
    if (origin - out.anchor_ns > 2 * frames_to_ns(frames, out.rate)) out.anchor_ns = origin;  // a stall: start over
    else out.anchor_ns = std::min(out.anchor_ns + creep, origin);
}

std::int64_t heard_frame(const OutputClock& out, int latency, AudioClockKind clock, std::int64_t now_ns) {
    // The measured output's word is exact now; estimating between its requests would only blur it
    // (a page's requests come in bursts from its main loop, not one buffer at a time).
    if (clock != AudioClockKind::Estimated || out.last_callback_ns < 0) return out.delivered - latency;
    // Opening buffers (at least 1) plus one: 3 opening buffers of 1024 frames make at least 4096
    // frames queued.
    const std::int64_t buffers = std::max(out.opening_buffers, 1) + 1;
    const std::int64_t queued = std::max<std::int64_t>(latency, buffers * out.last_callback_frames);
    if (out.playing && out.anchored && out.rate > 0) {
        // A late request does not stop the output, which still holds what it queued: only once
        // all of that is played does the heard frame wait for more.
        const std::int64_t ns = std::max<std::int64_t>(0, now_ns - out.anchor_ns);
        // Frames played since the anchor, split at whole seconds so the product stays in range.
        const std::int64_t along = ns / 1000000000 * out.rate + ns % 1000000000 * out.rate / 1000000000;
        return std::min(along - queued, out.delivered);
    }
    // Before anchoring, advances within the last request by the time elapsed since it, at most
    // that request's size.
    const std::int64_t since = out.playing ? (now_ns - out.last_callback_ns) * out.rate / 1000000000 : 0;
    return out.delivered - queued + std::clamp<std::int64_t>(since, 0, out.last_callback_frames);
}

bool playback_heard(const OutputClock& out, int latency, AudioClockKind clock, std::int64_t now_ns,
                    std::int64_t play_start) {
    const std::int64_t frame = heard_frame(out, latency, clock, now_ns);
    // A measured clock needs the heard frame past play_start; an estimated one accepts it equal.
    return clock == AudioClockKind::Measured ? frame > play_start : frame >= play_start;
}

std::int32_t kit_free_module(KitModule* module) {
    ++call_count;
    if (module == nullptr) return fail(KIT_ERR_BAD_ARGUMENT);
    {
        std::lock_guard<std::mutex> lock(player_mutex);
        // Taken out of the player under the lock before destruction, so the audio callback never
        // renders a destroyed module.
        if (player.mod == module->mod) stop_locked();
    }
    openmpt_module_destroy(module->mod);
    delete module;
    return 1;
}

// Stops the timer, closes the output and silences the player, but frees no modules and keeps
// chosen_output.
std::int32_t kit_close() {
    ++call_count;
    if (!started) return fail(KIT_ERR_NOT_INITIALISED);
    stop_timer_callbacks();
    close_output();
    {
        std::lock_guard<std::mutex> lock(player_mutex);
        stop_locked();
    }
    initialised = false;
    started = false;
    return 1;
}

std::int32_t kit_last_error() {
    ++call_count;
    // Reading does not clear the error.
    return last_error;
}

const char* kit_error_message(std::int32_t code) {
    ++call_count;
    static const char* const texts[KIT_ERR_COUNT] = {
        "OK",
        "No usable sound output",
        "Unable to open file",
        "Unable to read file",
        "Invalid module file",
        "Kit not initialized",
        "Invalid argument",
        "Not enough memory",
        "Timer failure",
    };
    // Any code outside the KitError range gets "Unknown error".
    if (code < 0 || code >= KIT_ERR_COUNT) return "Unknown error";
    return texts[code];
}

// Stops the timer and the output only if the kit was started, then zeroes all state, including the
// call count and the cost counters.
void kit_reset_for_tests() {
    if (started) {
        host_timer_stop();
        close_output();
    }
    timer_before = nullptr;
    timer_after_start = nullptr;
    timer_in_retrace = nullptr;
    {
        std::lock_guard<std::mutex> lock(player_mutex);
        player = Player{};
    }
    started = false;
    initialised = false;
    chosen_output = kOutputDefault;
    last_error = KIT_OK;
    call_count = 0;
    next_handle = 0;
    callback_nanos = 0;
    callback_calls = 0;
    callback_frames = 0;
}

// Not counted itself, so reading the count leaves it unchanged.
long kit_call_count() { return call_count; }

KitAudioStats kit_audio_stats() {
    KitAudioStats stats;
    stats.callback_nanos = callback_nanos.load();
    stats.callbacks = callback_calls.load();
    stats.frames = callback_frames.load();
    // The counters are read without the lock; only the rate needs player_mutex.
    std::lock_guard<std::mutex> lock(player_mutex);
    stats.rate = player.rate;
    return stats;
}
