// headless_backend.cpp -- no window, no audio device: a virtual clock that each presented frame
// advances by 1/fps. Timer callbacks and audio rendering happen in virtual-time order, so a run
// is the same, byte for byte, every time. No wall clock is read anywhere here.
#include <vector>
#include "host/host_internal.h"

namespace {
constexpr std::int64_t kNanos = 1000000000;

int fps = 70;
std::int64_t extra_ns = 0;      // advanced by tests without presenting
long presents = 0;

// Timer: the k-th call is due at timer_start_ns + k / rate seconds.
TimerCallback timer_callback = nullptr;
std::uint32_t timer_mhz = 0;
std::int64_t timer_start_ns = 0;
std::int64_t timer_calls = 0;

// Audio: frames rendered since audio_start_ns.
AudioCallback audio_callback = nullptr;
void* audio_user = nullptr;
int audio_rate = 0;
std::int64_t audio_start_ns = 0;
std::int64_t audio_frames = 0;
std::vector<std::int16_t> audio_scratch;

std::int64_t now_ns() { return std::int64_t(presents) * kNanos / fps + extra_ns; }

std::int64_t timer_due_ns(std::int64_t k) {
    // k / (mhz / 1000) seconds, exactly, in integer arithmetic.
    return timer_start_ns + k * kNanos * 1000 / std::int64_t(timer_mhz);
}

void render_audio_until(std::int64_t t) {
    if (!audio_callback) return;
    const std::int64_t due = (t - audio_start_ns) * audio_rate / kNanos;
    while (audio_frames < due) {
        // Fixed-size chunks so the output does not depend on how time was stepped.
        const int chunk = int(std::min<std::int64_t>(due - audio_frames, 1024));
        audio_scratch.assign(std::size_t(chunk) * 2, 0);
        audio_callback(audio_scratch.data(), chunk, audio_user);
        wav_append(audio_scratch.data(), chunk);
        audio_frames += chunk;
    }
}

// Runs every timer call due by `t`, rendering the audio up to each call's moment first.
void advance_to(std::int64_t t) {
    while (timer_callback && timer_mhz > 0) {
        const std::int64_t due = timer_due_ns(timer_calls + 1);
        if (due > t) break;
        render_audio_until(due);
        ++timer_calls;
        std::lock_guard<std::recursive_mutex> masked(interrupt_mutex());
        timer_callback();
    }
    render_audio_until(t);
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
    advance_to(now_ns());
}

void timer_start(std::uint32_t millihertz, TimerCallback callback) {
    timer_callback = callback;
    timer_mhz = millihertz;
    timer_start_ns = now_ns();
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
    audio_start_ns = now_ns();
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
}  // namespace

const HostBackend headless_backend = {
    "headless", init, shutdown, present, timer_start, timer_stop, refresh, devices,
    audio_open, audio_open_silent, audio_close, audio_latency, audio_lock, audio_unlock};

void host_advance_virtual_time(double seconds) {
    if (seconds <= 0) return;
    extra_ns += std::int64_t(seconds * double(kNanos));
    advance_to(now_ns());
}
