// headless_backend.cpp -- no window, no audio device: a virtual clock that each presented frame
// advances by 1/fps. Timer callbacks and audio rendering happen in virtual-time order, so a run
// is the same, byte for byte, every time. No wall clock is read anywhere here.
#include <vector>
#include "host/host_internal.h"

namespace {
__extension__ typedef __int128 Wide;
constexpr std::int64_t kNanos = 1000000000;

// Virtual time is counted in units of 1 / (fps x 10^9) seconds, so that every presented frame
// (1/fps) and every nanosecond a test adds are whole units. Timer deadlines and audio frames
// fall between units; they are compared as exact fractions, never rounded.
int fps = 70;
std::int64_t extra_ns = 0;      // advanced by tests without presenting
long presents = 0;

// Timer: the k-th call is due at timer_origin + k / rate seconds.
TimerCallback timer_callback = nullptr;
std::uint32_t timer_mhz = 0;
std::int64_t timer_origin = 0;
std::int64_t timer_calls = 0;

// Audio: frames rendered since audio_start.
AudioCallback audio_callback = nullptr;
void* audio_user = nullptr;
int audio_rate = 0;
std::int64_t audio_start = 0;
std::int64_t audio_frames = 0;
std::vector<std::int16_t> audio_scratch;

std::int64_t now_units() { return std::int64_t(presents) * kNanos + extra_ns * fps; }

// Renders every audio frame due by the time num / den units.
void render_audio_until(Wide num, Wide den) {
    if (!audio_callback) return;
    const Wide elapsed = num - Wide(audio_start) * den;
    if (elapsed <= 0) return;
    const std::int64_t due = std::int64_t(elapsed * audio_rate / (den * fps * kNanos));
    while (audio_frames < due) {
        // At most 1024 frames a call, like a device buffer.
        const int chunk = int(std::min<std::int64_t>(due - audio_frames, 1024));
        audio_scratch.assign(std::size_t(chunk) * 2, 0);
        audio_callback(audio_scratch.data(), chunk, audio_user);
        wav_append(audio_scratch.data(), chunk);
        audio_frames += chunk;
    }
}

// Runs every timer call due by `t` units, rendering the audio up to each call's moment first.
void advance_to(std::int64_t t) {
    while (timer_callback && timer_mhz > 0) {
        // Due time of the next call, times timer_mhz.
        const Wide due = Wide(timer_origin) * timer_mhz + Wide(timer_calls + 1) * 1000 * fps * kNanos;
        if (due > Wide(t) * timer_mhz) break;
        render_audio_until(due, timer_mhz);
        ++timer_calls;
        std::lock_guard<std::recursive_mutex> masked(interrupt_mutex());
        timer_callback();
    }
    render_audio_until(t, 1);
}

bool init(const HostConfig& config, std::string*) {
    fps = config.fps > 0 ? config.fps : 70;
    extra_ns = 0;
    presents = 0;
    timer_callback = nullptr;
    timer_mhz = 0;
    timer_calls = 0;
    audio_callback = nullptr;
    audio_frames = 0;
    return true;
}

void shutdown() {
    timer_callback = nullptr;
    audio_callback = nullptr;
}

void present(const std::uint16_t*) {
    ++presents;
    advance_to(now_units());
}

void timer_start(std::uint32_t millihertz, TimerCallback callback) {
    timer_callback = callback;
    timer_mhz = millihertz;
    timer_origin = now_units();
    timer_calls = 0;
}

void timer_stop() { timer_callback = nullptr; }

// The virtual display refreshes once per presented frame.
std::uint32_t refresh() { return std::uint32_t(fps) * 1000u; }

std::vector<AudioDevice> devices() { return {}; }

bool audio_open(int, int rate, AudioCallback callback, void* user, int* rate_out) {
    audio_callback = callback;
    audio_user = user;
    audio_rate = rate > 0 ? rate : 48000;
    audio_start = now_units();
    audio_frames = 0;
    if (rate_out) *rate_out = audio_rate;
    wav_set_rate(audio_rate);
    return true;
}

bool audio_open_silent(int rate, AudioCallback callback, void* user) {
    return audio_open(-1, rate, callback, user, nullptr);
}

void audio_close() { audio_callback = nullptr; }
int audio_latency() { return 0; }
void audio_lock() {}
void audio_unlock() {}
int window_key(int) { return -1; }
}  // namespace

const HostBackend headless_backend = {
    "headless", init, shutdown, present, timer_start, timer_stop, refresh, devices,
    audio_open, audio_open_silent, audio_close, audio_latency, audio_lock, audio_unlock, window_key};

void host_advance_virtual_time(double seconds) {
    if (seconds <= 0) return;
    extra_ns += std::int64_t(seconds * double(kNanos) + 0.5);
    advance_to(now_units());
}
