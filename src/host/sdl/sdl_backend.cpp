// sdl_backend.cpp -- the real-machine backend: an SDL2 window showing the emulated framebuffer,
// keys and mouse from that window, a timer thread with absolute deadlines, SDL audio output.
#include <SDL.h>
#include <unistd.h>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include "host/host_internal.h"
#include "host/sdl/sdl_keys.h"

namespace {
SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
// Created by init in the order window, renderer, texture and destroyed by shutdown in reverse;
// present draws nothing while texture is null.
SDL_Texture* texture = nullptr;
// Display refresh in millihertz, e.g. 60 Hz gives 60000; 0 when SDL reports no rate, and refresh()
// hands that 0 on.
std::uint32_t refresh_mhz = 0;
bool window_visible = false;
SDL_Scancode swallowed_release = SDL_SCANCODE_UNKNOWN;  // the key a console wait took: its release too  // false on SDL's invisible stand-in drivers: nobody can press a key there
// Shown in place of a null framebuffer (text mode): 640 x 480 zero pixels, which is black in
// RGB565.
std::vector<std::uint16_t> black(640 * 480, 0);

// ---------------------------------------------------------------------------------------------
// A thread that calls a callback at fixed absolute deadlines (no drift), inside the
// "interrupts masked" lock, like a hardware timer interrupt would.
class PeriodicThread {
public:
    // Any earlier thread is stopped first, so one object never runs two threads; running_ is set
    // before the thread exists, so run's loop sees it true.
    void start(std::chrono::nanoseconds period, void (*body)(void*), void* arg) {
        stop();
        running_ = true;
        thread_ = std::thread([this, period, body, arg] { run(period, body, arg); });
    }
    // running_ is cleared under mutex_ so a thread waiting in run sees it through the wait
    // predicate; the join is skipped when stop is called from the timer thread itself, which
    // cannot join itself.
    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            running_ = false;
        }
        wake_.notify_all();
        if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    }
    ~PeriodicThread() { stop(); }

private:
    // mutex_ is held only while waiting; body runs unlocked so stop() can take the mutex and clear
    // running_ while a call is in progress.
    void run(std::chrono::nanoseconds period, void (*body)(void*), void* arg) {
        using clock = std::chrono::steady_clock;
        auto deadline = clock::now() + period;
        std::unique_lock<std::mutex> lock(mutex_);
        while (running_) {
            // wait_until returns true only when the predicate holds, that is when stopped; a plain
            // timeout returns false and the body runs.
            if (wake_.wait_until(lock, deadline, [this] { return !running_; })) break;
            lock.unlock();
            body(arg);
            lock.lock();
            deadline += period;
            // Deadlines are absolute: a late wake-up runs the missed calls at once, so the count
            // never drifts from the wall clock. Only after a real suspend (seconds) do we give
            // up on the missed calls instead of bursting through them.
            const auto now = clock::now();
            // Example: a wake-up 6 s past the deadline resets it to now + period, dropping about 6
            // s of calls; 4 s late would run them all back to back.
            if (now - deadline > std::chrono::seconds(5)) deadline = now + period;
        }
    }
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool running_ = false;
};

PeriodicThread timer_thread;
std::atomic<TimerCallback> timer_callback{nullptr};

// The callback is loaded on every tick, so timer_stop clearing it takes effect at the next call;
// the interrupt lock is held around it the same way for each call.
void timer_body(void*) {
    const TimerCallback cb = timer_callback.load();
    if (!cb) return;
    std::lock_guard<std::recursive_mutex> masked(interrupt_mutex());
    cb();
}

// ---------------------------------------------------------------------------------------------
// Audio.
SDL_AudioDeviceID audio_device = 0;
int audio_buffer_frames = 0;
AudioCallback audio_callback = nullptr;
void* audio_user = nullptr;

// len is in bytes at 4 bytes per stereo 16-bit frame, so 4096 bytes is 1024 frames. Zeroing first
// makes a missing callback play silence, and the same buffer then goes to wav_append, so the file
// holds exactly what the device played.
void sdl_audio_callback(void*, Uint8* stream, int len) {
    const int frames = len / 4;
    std::int16_t* out = reinterpret_cast<std::int16_t*>(stream);
    std::memset(stream, 0, std::size_t(len));
    if (audio_callback) audio_callback(out, frames, audio_user);
    wav_append(out, frames);
}

// Silent output: the callback still runs in real time, into a scratch buffer.
PeriodicThread silent_thread;
// Guards audio_callback and audio_user against silent_body; audio_lock takes it when no device is
// open.
std::mutex silent_mutex;
std::vector<std::int16_t> silent_buffer;
constexpr int kSilentChunk = 1024;

// Called every kSilentChunk / rate seconds (1024 frames at 48000 Hz is about 21.3 ms), so the
// callback consumes sound at the real rate though nothing is played.
void silent_body(void*) {
    std::lock_guard<std::mutex> lock(silent_mutex);
    if (!audio_callback) return;
    silent_buffer.assign(kSilentChunk * 2, 0);
    audio_callback(silent_buffer.data(), kSilentChunk, audio_user);
    wav_append(silent_buffer.data(), kSilentChunk);
}
bool silent_running = false;

// ---------------------------------------------------------------------------------------------
int fitting_scale() {
    // Largest whole scale whose 640 x 480 multiple fits the usable bounds with 40 pixels of height
    // spare: 1920 x 1040 gives 2, since 3 needs 1440 rows. 1 when the bounds cannot be read.
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    int scale = 1;
    while (640 * (scale + 1) <= usable.w && 480 * (scale + 1) <= usable.h - 40) ++scale;
    return scale;
}

bool init(const HostConfig& config, std::string* error) {
    // Read before SDL_Init so an invisible driver can be told apart from one the user asked for.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        *error = std::string("cannot start the display (") + SDL_GetError() + "); run with --headless";
        return false;
    }
    // SDL falls back to an invisible driver when it finds no display; that is no display to us
    // unless that driver was asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (invisible && !(asked && *asked)) {
        SDL_Quit();
        *error = "no display found (is DISPLAY set?); run with --headless to play without a window";
        return false;
    }
    window_visible = !invisible;
    const int scale = config.scale > 0 ? config.scale : fitting_scale();
    // Resizable: the picture keeps the largest whole scale that fits, centred on black.
    Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
    if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              640 * scale, 480 * scale, flags);
    if (!window) {
        *error = std::string("cannot open a window: ") + SDL_GetError();
        SDL_Quit();
        return false;
    }
    // A vsync renderer is tried first when asked; the software fallback has no vsync.
    renderer = SDL_CreateRenderer(window, -1, config.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        *error = std::string("cannot draw into the window: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        window = nullptr;
        SDL_Quit();
        return false;
    }
    SDL_SetWindowMinimumSize(window, 640, 480);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    // Logical size with integer scaling keeps the picture at a whole multiple, centred;
    // RenderClear with the black draw colour fills the margins.
    SDL_RenderSetLogicalSize(renderer, 640, 480);
    SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, 640, 480);
    SDL_ShowCursor(SDL_DISABLE);  // the program draws its own cursor
    SDL_DisplayMode dm;
    refresh_mhz = (SDL_GetCurrentDisplayMode(0, &dm) == 0 && dm.refresh_rate > 0) ? std::uint32_t(dm.refresh_rate) * 1000u : 0;
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    return true;
}

// Declared ahead because shutdown and audio_open call it before its definition.
void audio_close();

// The timer stops first so no callback runs into half torn-down state; audio closes before
// SDL_Quit.
void shutdown() {
    timer_thread.stop();
    audio_close();
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    SDL_Quit();
}

void deliver_key(int scancode, bool down) {
    std::uint8_t bytes[2];
    const int n = scan_bytes_for_key(scancode, down, bytes);
    for (int i = 0; i < n; ++i) host_keyboard_byte(bytes[i]);
}

// F11 and F12 belong to the window, not to the program in it (no key it reads): fullscreen on
// and off, and the picture on screen saved as a PNG in the working folder.
void toggle_fullscreen() {
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void save_screenshot() {
    std::string path;
    // First free name from screenshot-0001.png upward, found by testing existence; if every name
    // is taken path stays empty and the message says so.
    for (int n = 1; n < 100000; ++n) {
        char name[40];
        std::snprintf(name, sizeof name, "screenshot-%04d.png", n);
        if (::access(name, F_OK) != 0) {
            path = name;
            break;
        }
    }
    char cwd[4096];
    // Only for the message; when getcwd fails the bare relative name is shown.
    const std::string shown_path = (::getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" : std::string()) + path;
    std::string error;
    if (!path.empty() && write_screen_png(path, &error)) {
        std::printf("Screenshot saved as %s\n", shown_path.c_str());
    } else {
        std::printf("Screenshot not saved: %s\n", path.empty() ? "no free file name" : error.c_str());
    }
    std::fflush(stdout);
}

bool handle_window_key(const SDL_Event& e) {
    const SDL_Scancode code = e.key.keysym.scancode;
    // F11 and F12 are claimed on press and on release alike, so neither ever reaches the program;
    // the action fires on the first press only, not on repeats.
    if (code != SDL_SCANCODE_F11 && code != SDL_SCANCODE_F12) return false;
    if (e.type == SDL_KEYDOWN && !e.key.repeat) {
        if (code == SDL_SCANCODE_F11) toggle_fullscreen();
        else save_screenshot();
    }
    return true;
}

void pump_events() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                // Closing the window is the same as pressing Esc.
                host_keyboard_byte(0x01);
                host_keyboard_byte(0x81);
                break;
            case SDL_KEYDOWN:
                if (handle_window_key(e)) break;
                deliver_key(e.key.keysym.scancode, true);  // repeats are typematic makes
                break;
            case SDL_KEYUP:
                if (handle_window_key(e)) break;
                // The press was consumed by window_key; dropping its release once keeps the
                // program from seeing a break with no make.
                if (e.key.keysym.scancode == swallowed_release) {
                    swallowed_release = SDL_SCANCODE_UNKNOWN;
                    break;
                }
                deliver_key(e.key.keysym.scancode, false);
                break;
            case SDL_MOUSEMOTION:
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                int x = 0, y = 0;
                // Buttons come from the current state rather than the event, so motion events
                // carry the held buttons too.
                const Uint32 state = SDL_GetMouseState(nullptr, nullptr);
                if (e.type == SDL_MOUSEMOTION) { x = e.motion.x; y = e.motion.y; }
                else { x = e.button.x; y = e.button.y; }
                int buttons = 0;
                if (state & SDL_BUTTON_LMASK) buttons |= 1;
                if (state & SDL_BUTTON_RMASK) buttons |= 2;
                if (state & SDL_BUTTON_MMASK) buttons |= 4;
                mouse_set_fraction(x, 639, y, 479, buttons);
                break;
            }
            default: break;
        }
    }
}

void present(const std::uint16_t* fb) {
    if (texture) {
        // Pitch 1280 is 640 pixels times 2 bytes of RGB565.
        SDL_UpdateTexture(texture, nullptr, fb ? fb : black.data(), 1280);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }
    // Input is read once per presented frame, so its latency follows the frame rate.
    pump_events();
}

void timer_start(std::uint32_t millihertz, TimerCallback callback) {
    // The old thread is stopped before the callback changes; a zero rate or null callback leaves
    // the timer stopped.
    timer_thread.stop();
    timer_callback = callback;
    if (millihertz == 0 || !callback) return;
    // Period is 1e12 / millihertz nanoseconds: 70000 mHz (70 Hz) gives 14285714 ns.
    const auto period = std::chrono::nanoseconds(std::int64_t(1000000000000LL / std::int64_t(millihertz)));
    timer_thread.start(period, timer_body, nullptr);
}

void timer_stop() {
    timer_thread.stop();
    timer_callback = nullptr;
}

std::uint32_t refresh() { return refresh_mhz; }

std::vector<AudioDevice> devices() {
    std::vector<AudioDevice> list;
    // The audio subsystem is started on first need; if it cannot start, the list is empty.
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return list;
    const int n = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < n; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        list.push_back(AudioDevice{name ? name : ""});
    }
    return list;
}

bool audio_open(int index, int rate, AudioCallback callback, void* user, int* rate_out) {
    audio_close();
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{}, have{};
    want.freq = rate > 0 ? rate : 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = sdl_audio_callback;
    // A negative index gives a null name, which SDL takes as the default device.
    const char* name = index >= 0 ? SDL_GetAudioDeviceName(index, 0) : nullptr;
    // Set before the device opens and cleared again if opening fails.
    audio_callback = callback;
    audio_user = user;
    // The frequency may differ from the one asked for; have.freq is what goes to rate_out and the
    // WAV header.
    audio_device = SDL_OpenAudioDevice(name, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (audio_device == 0) {
        audio_callback = nullptr;
        return false;
    }
    audio_buffer_frames = have.samples;
    if (rate_out) *rate_out = have.freq;
    wav_set_rate(have.freq);
    // Unpausing starts the callbacks.
    SDL_PauseAudioDevice(audio_device, 0);
    return true;
}

bool audio_open_silent(int rate, AudioCallback callback, void* user) {
    audio_close();
    const int r = rate > 0 ? rate : 48000;
    {
        std::lock_guard<std::mutex> lock(silent_mutex);
        audio_callback = callback;
        audio_user = user;
    }
    wav_set_rate(r);
    silent_running = true;
    // The rate is never 0 here (falls back to 48000), so the division is defined.
    silent_thread.start(std::chrono::nanoseconds(std::int64_t(kSilentChunk) * 1000000000LL / r), silent_body, nullptr);
    return true;
}

void audio_close() {
    if (audio_device) {
        SDL_CloseAudioDevice(audio_device);
        audio_device = 0;
    }
    // The silent thread is joined before the callback is cleared, so silent_body cannot call it
    // afterwards.
    if (silent_running) {
        silent_thread.stop();
        silent_running = false;
    }
    std::lock_guard<std::mutex> lock(silent_mutex);
    audio_callback = nullptr;
    audio_buffer_frames = 0;
}

// Latency in frames is the device buffer size, e.g. 1024; 0 when silent.
int audio_latency() { return audio_device ? audio_buffer_frames : 0; }

// The device lock holds off sdl_audio_callback; without a device, silent_mutex holds off
// silent_body. Each lock must be paired with an unlock before audio is opened or closed, since the
// pair is chosen by audio_device.
void audio_lock() {
    if (audio_device) SDL_LockAudioDevice(audio_device);
    else silent_mutex.lock();
}

void audio_unlock() {
    if (audio_device) SDL_UnlockAudioDevice(audio_device);
    else silent_mutex.unlock();
}

// Returns -1 with no visible window, 0 when wait_ms passes, 1 on a key press or a close.
int window_key(int wait_ms) {
    if (!window || !window_visible) return -1;
    SDL_RenderPresent(renderer);  // keep the window drawn while the console waits
    const Uint32 deadline = SDL_GetTicks() + Uint32(wait_ms);
    SDL_Event e;
    for (;;) {
        // Unsigned tick arithmetic wraps correctly; past the deadline the cast gives a negative
        // count, clamped to 0.
        const int left = int(deadline - SDL_GetTicks());
        if (!SDL_WaitEventTimeout(&e, left > 0 ? left : 0)) return 0;
        if (e.type == SDL_KEYDOWN && !e.key.repeat) {
            swallowed_release = e.key.keysym.scancode;
            return 1;
        }
        if (e.type == SDL_QUIT) {
            SDL_PushEvent(&e);  // the main loop still sees the close, as Esc
            return 1;
        }
        // Any other event is consumed and dropped; the loop ends once time is up.
        if (left <= 0) return 0;
    }
}
}  // namespace

// Positional initialisation: the functions must stay in the order of HostBackend's fields.
const HostBackend sdl_backend = {
    "sdl", init, shutdown, present, timer_start, timer_stop, refresh, devices,
    audio_open, audio_open_silent, audio_close, audio_latency, audio_lock, audio_unlock, window_key};
