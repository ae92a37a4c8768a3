// web_backend.cpp -- the host in a web page: the framebuffer drawn on a canvas, keys and mouse
// from the page, the timer and the sound served from the browser's main loop (the page has one
// thread). The sound is rendered here ahead of time and handed to an audio worklet, which reports
// how far it has played against the AudioContext's clock; what is heard now follows from that
// clock and the output timestamp, so the play status follows the ear as on the desktop.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <algorithm>
#include <deque>
#include "host/host_internal.h"
#include "host/web/web_host.h"
#include "host/web/web_keys.h"

// The page's side (web/web_host.js).
extern "C" {
void web_show_frame(const std::uint8_t* rgba);
int web_audio_start(int preferred_rate);
void web_audio_push(const std::int16_t* frames, int count);
double web_audio_heard();
void web_audio_stop();
void web_page_run_ended(int status);
void web_page_frame_text(const std::uint8_t* bytes, int count);
void web_page_status(double frame, int scene_ticks, int position, int row);
}

namespace {
// Sound queued ahead of the ear: enough to ride out a late display frame, little enough that
// the status and the picture stay close to what is heard.
constexpr double kAudioLeadSeconds = 0.12;
constexpr int kAudioChunk = 512;
// A page in the background gets no display frames; on its return the timer does not replay
// the missed seconds all at once.
constexpr double kTimerCatchUpMs = 250.0;

std::vector<std::uint8_t> rgba(640 * 480 * 4, 0);
std::deque<std::uint8_t> key_bytes;  // keys typed since the last present
int mouse_x = 0, mouse_y = 0, mouse_buttons = 0;

TimerCallback timer_callback = nullptr;
std::uint32_t timer_mhz = 0;
double timer_origin_ms = 0;
std::int64_t timer_calls = 0;

AudioCallback audio_callback = nullptr;
void* audio_user = nullptr;
int audio_rate = 0;
bool audio_real = false;           // false: silent rendering that follows the wall clock
double silent_origin_ms = 0;
std::int64_t audio_delivered = 0;  // frames handed to the worklet (or rendered silently)
std::vector<std::int16_t> audio_scratch;

WebStep main_step = nullptr;

EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* e, void*) {
    if (e->repeat && type == EMSCRIPTEN_EVENT_KEYUP) return EM_FALSE;
    std::uint8_t bytes[2];
    const int n = scan_bytes_for_code(e->code, type == EMSCRIPTEN_EVENT_KEYDOWN, bytes);
    for (int i = 0; i < n; ++i) key_bytes.push_back(bytes[i]);
    // The page keeps F (full screen) and the browser's own shortcuts; the rest is the demo's.
    return n > 0 && std::string(e->code) != "KeyF" && !e->ctrlKey && !e->metaKey;
}

EM_BOOL on_mouse(int, const EmscriptenMouseEvent* e, void*) {
    double w = 640, h = 480;
    emscripten_get_element_css_size("#canvas", &w, &h);
    if (w < 1 || h < 1) return EM_FALSE;
    mouse_x = std::clamp(int(e->targetX * 320.0 / w), 0, 319);
    mouse_y = std::clamp(int(e->targetY * 240.0 / h), 0, 239);
    // Browser buttons: 1 left, 2 right, 4 middle; the mouse driver's: 1 left, 2 right, 4 middle.
    mouse_buttons = e->buttons & 7;
    return EM_FALSE;
}

// Timer calls due by now, at absolute deadlines: the k-th at origin + k / rate.
void run_due_timer_calls(double now_ms) {
    if (!timer_callback || timer_mhz == 0) return;
    const double period_ms = 1000000.0 / timer_mhz;
    const double late_ms = now_ms - (timer_origin_ms + double(timer_calls + 1) * period_ms);
    if (late_ms > kTimerCatchUpMs) {
        // Skip what was missed in the background and go on from now.
        timer_calls += std::int64_t(late_ms / period_ms);
    }
    while (timer_origin_ms + double(timer_calls + 1) * period_ms <= now_ms) {
        ++timer_calls;
        timer_callback();
    }
}

void render_audio(int frames) {
    audio_scratch.assign(std::size_t(frames) * 2, 0);
    audio_callback(audio_scratch.data(), frames, audio_user);
    wav_append(audio_scratch.data(), frames);
    audio_delivered += frames;
}

// Frames heard so far: the audio clock's word in real output, the wall clock's when silent.
double heard_frames(double now_ms) {
    if (audio_real) return web_audio_heard();
    return (now_ms - silent_origin_ms) * audio_rate / 1000.0;
}

void top_up_audio(double now_ms) {
    if (!audio_callback) return;
    if (audio_real) {
        const double target = heard_frames(now_ms) + kAudioLeadSeconds * audio_rate;
        while (double(audio_delivered) < target) {
            render_audio(kAudioChunk);
            web_audio_push(audio_scratch.data(), kAudioChunk);
        }
    } else {
        const std::int64_t due = std::int64_t(heard_frames(now_ms));
        while (audio_delivered < due) render_audio(int(std::min<std::int64_t>(due - audio_delivered, kAudioChunk)));
    }
}

void main_loop_pass() {
    const double now_ms = emscripten_get_now();
    run_due_timer_calls(now_ms);
    top_up_audio(now_ms);
    if (main_step && !main_step()) {
        emscripten_cancel_main_loop();
        main_step = nullptr;
    }
}

bool init(const HostConfig&, std::string*) {
    key_bytes.clear();
    timer_callback = nullptr;
    audio_callback = nullptr;
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, on_key);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, on_key);
    emscripten_set_mousemove_callback("#canvas", nullptr, EM_TRUE, on_mouse);
    emscripten_set_mousedown_callback("#canvas", nullptr, EM_TRUE, on_mouse);
    emscripten_set_mouseup_callback("#canvas", nullptr, EM_TRUE, on_mouse);
    return true;
}

void shutdown() {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_mousemove_callback("#canvas", nullptr, EM_TRUE, nullptr);
    emscripten_set_mousedown_callback("#canvas", nullptr, EM_TRUE, nullptr);
    emscripten_set_mouseup_callback("#canvas", nullptr, EM_TRUE, nullptr);
    timer_callback = nullptr;
    audio_callback = nullptr;
}

void present(const std::uint16_t* fb) {
    for (int i = 0; i < 640 * 480; ++i) {
        const std::uint16_t p = fb ? fb[i] : 0;
        const unsigned r5 = p >> 11, g6 = (p >> 5) & 63, b5 = p & 31;
        std::uint8_t* o = &rgba[std::size_t(i) * 4];
        o[0] = std::uint8_t((r5 << 3) | (r5 >> 2));
        o[1] = std::uint8_t((g6 << 2) | (g6 >> 4));
        o[2] = std::uint8_t((b5 << 3) | (b5 >> 2));
        o[3] = 255;
    }
    web_show_frame(rgba.data());
    host_mouse_set(mouse_x, mouse_y, mouse_buttons);
    while (!key_bytes.empty()) {
        const std::uint8_t b = key_bytes.front();
        key_bytes.pop_front();
        host_keyboard_byte(b);
    }
}

void timer_start(std::uint32_t millihertz, TimerCallback callback) {
    timer_callback = callback;
    timer_mhz = millihertz;
    timer_origin_ms = emscripten_get_now();
    timer_calls = 0;
}

void timer_stop() { timer_callback = nullptr; }

// The browser does not tell the display's refresh.
std::uint32_t refresh() { return 0; }

std::vector<AudioDevice> devices() { return {AudioDevice{"Web Audio"}}; }

bool audio_open(int, int rate, AudioCallback callback, void* user, int* rate_out) {
    const int opened = web_audio_start(rate > 0 ? rate : 48000);
    if (opened <= 0) return false;  // no AudioContext from the page: the kit plays silently
    audio_callback = callback;
    audio_user = user;
    audio_rate = opened;
    audio_real = true;
    audio_delivered = 0;
    if (rate_out) *rate_out = audio_rate;
    wav_set_rate(audio_rate);
    return true;
}

bool audio_open_silent(int rate, AudioCallback callback, void* user) {
    audio_callback = callback;
    audio_user = user;
    audio_rate = rate > 0 ? rate : 48000;
    audio_real = false;
    audio_delivered = 0;
    silent_origin_ms = emscripten_get_now();
    return true;
}

void audio_close() {
    if (audio_real) web_audio_stop();
    audio_callback = nullptr;
    audio_real = false;
}

// Everything handed over that the ear has not had yet.
int audio_latency() {
    if (!audio_callback) return 0;
    const double queued = double(audio_delivered) - heard_frames(emscripten_get_now());
    return int(std::clamp(queued, 0.0, double(audio_delivered)));
}

// One thread: the callback never runs beside the main loop.
void audio_lock() {}
void audio_unlock() {}

// The page's keys all go to the engine; nothing waits for one outside it.
int window_key(int) { return -1; }
}  // namespace

const HostBackend web_backend = {
    "web", init, shutdown, present, timer_start, timer_stop, refresh, devices,
    audio_open, audio_open_silent, audio_close, audio_latency, audio_lock, audio_unlock, window_key};

void web_run_main_loop(WebStep step) {
    main_step = step;
    emscripten_set_main_loop(main_loop_pass, 0, 0);
}

void web_run_ended(int status) { web_page_run_ended(status); }

void web_publish_frame(const std::vector<std::uint8_t>& bytes) {
    web_page_frame_text(bytes.data(), int(bytes.size()));
}

void web_report_status(long frame, std::int32_t scene_ticks, std::int32_t position, std::int32_t row) {
    web_page_status(double(frame), scene_ticks, position, row);
}
