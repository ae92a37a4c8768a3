// host.cpp -- the host layer's front: configuration, backend choice, presenting frames (with
// dumps and scripted input), and the calls that the backend table answers.
#include "host/host.h"
#include <cstdlib>
#include "host/host_internal.h"
#include "host/host_video.h"

namespace {
HostConfig config;
std::string error_text;
const HostBackend* backend = &headless_backend;
bool backend_running = false;
long frames_presented = 0;
bool frames_begun = false;
PresentHook present_hook = nullptr;

void start_scripted_input(const HostConfig& c) {
    std::vector<ScriptEvent> events;
    if (!c.input_file.empty()) {
        std::string err;
        // The command line has checked the file already; a file that changed since then is
        // taken as far as it parses.
        parse_input_script(c.input_file, &events, &err);
    }
    script_load(std::move(events), c.frames);
}
}  // namespace

// Each call starts from scratch: a running backend is shut down first, and the memory, BIOS,
// ports, mouse, files, frame count, hook and scripted input are all reset before a backend is
// chosen.
bool host_init(const HostConfig& c) {
    if (backend_running) host_shutdown();
    config = c;
    // A run that records video is always headless, and a non-positive fps becomes 70.
    if (!config.video_file.empty()) config.headless = true;
    if (config.fps <= 0) config.fps = 70;
    error_text.clear();
    memory_reset();
    bios_reset(config.bios);
    ports_reset();
    mouse_reset();
    files_reset();
    frames_presented = 0;
    frames_begun = false;
    present_hook = nullptr;
    start_scripted_input(config);
    // A file that cannot be made is an error now, not after a whole run that keeps nothing.
    if (!config.wav_file.empty() && !wav_open(config.wav_file, &error_text)) return false;
#ifdef __EMSCRIPTEN__
    const HostBackend* interactive = &web_backend;
#else
    const HostBackend* interactive = &sdl_backend;
#endif
    backend = config.headless ? &headless_backend : interactive;
    // On any failure the backend falls back to headless and the WAV file is closed, so
    // backend_running stays false and host_shutdown later does nothing.
    if (!backend->init(config, &error_text)) {
        backend = &headless_backend;
        wav_close();
        return false;
    }
    // The video file opens only after the backend has started, so a failure here must shut that
    // backend down too.
    if (!config.video_file.empty() && !video_open(config, &error_text)) {
        backend->shutdown();
        backend = &headless_backend;
        wav_close();
        return false;
    }
    backend_running = true;
    return true;
}

void host_shutdown() {
    if (!backend_running) return;
    // The timer and audio are stopped before the backend itself shuts down; the WAV and video
    // outputs are finished after it.
    backend->timer_stop();
    backend->audio_close();
    backend->shutdown();
    wav_close();
    video_finish();
    backend_running = false;
    std::fflush(stdout);
}

const std::string& host_error() { return error_text; }
const HostConfig& host_config() { return config; }
// This is also true after a failed host_init, because the backend has fallen back to headless.
bool host_is_headless() { return backend == &headless_backend; }
long host_frame_number() { return frames_presented; }

[[noreturn]] void host_exit(int status) {
    if (status != 0) video_abort();  // a failed run leaves no video behind
    host_shutdown();
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}

bool host_check_input_script(const std::string& path, std::string* error) {
    std::vector<ScriptEvent> events;
    return parse_input_script(path, &events, error);
}

// This delivers the scripted events for frame 0. If host_present has already run, frames_begun is
// set and nothing is delivered twice.
void host_begin_frames() {
    if (frames_begun) return;
    frames_begun = true;
    script_deliver(frames_presented);
}

// The backend presents first; in headless mode this advances the virtual clock and runs the timer
// and audio due by then. A frame dump that fails is only reported. The count then goes up, so the
// first frame is dumped as 0 and the events for frame 1 are delivered before the loop draws it.
void host_present() {
    const std::uint16_t* shown = visible_framebuffer();
    backend->present(shown);
    // A video frame that cannot be written ends the run with status 1, and host_exit discards the
    // video.
    if (video_active() && !video_frame(shown)) host_exit(1);
    if (!config.dump_raw_dir.empty() || !config.dump_png_dir.empty()) {
        std::string err;
        if (!dump_frame(config.dump_raw_dir, config.dump_png_dir, frames_presented, &err)) {
            std::fprintf(stderr, "frame dump: %s\n", err.c_str());
        }
    }
    ++frames_presented;
    frames_begun = true;
    script_deliver(frames_presented);
    if (present_hook) present_hook(frames_presented);
}

void host_set_present_hook(PresentHook hook) { present_hook = hook; }

void host_timer_start(std::uint32_t millihertz, TimerCallback callback) { backend->timer_start(millihertz, callback); }
void host_timer_stop() { backend->timer_stop(); }
std::uint32_t host_display_refresh_millihertz() { return backend->display_refresh_millihertz(); }

std::vector<AudioDevice> host_audio_devices() { return backend->audio_devices(); }
bool host_audio_open(int index, int rate, AudioCallback callback, void* user, int* rate_out) {
    return backend->audio_open(index, rate, callback, user, rate_out);
}
bool host_audio_open_silent(int rate, AudioCallback callback, void* user) {
    return backend->audio_open_silent(rate, callback, user);
}
void host_audio_close() { backend->audio_close(); }
int host_audio_latency_frames() { return backend->audio_latency_frames(); }
// A headless run always reports the virtual clock, whatever the platform.
AudioClockKind host_audio_clock_kind() {
    if (backend == &headless_backend) return AudioClockKind::Virtual;
#ifdef __EMSCRIPTEN__
    return AudioClockKind::Measured;
#else
    return AudioClockKind::Estimated;
#endif
}
// This returns -1 when no backend is running.
int host_window_key(int wait_ms) { return backend_running ? backend->window_key(wait_ms) : -1; }
void host_audio_lock() { backend->audio_lock(); }
void host_audio_unlock() { backend->audio_unlock(); }

void host_reset_for_tests(const HostConfig& c) {
    if (backend_running) host_shutdown();
    // The caller's config is copied with headless forced, so its other settings still apply.
    HostConfig test_config = c;
    test_config.headless = true;  // tests never open a window or an audio device
    host_init(test_config);
}
