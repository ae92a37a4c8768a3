// host_internal.h -- what the host's own files share: the backend table, the emulated memory,
// the scripted input and the frame dumps. Nothing outside src/host includes this.
#pragma once
#include <cstdio>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>
#include "host/host.h"

// A backend is a small table of functions, chosen once by host_init.
struct HostBackend {
    const char* name;
    bool (*init)(const HostConfig& config, std::string* error);
    void (*shutdown)();
    // Shows the framebuffer (null: text mode, nothing to show) and collects input.
    void (*present)(const std::uint16_t* framebuffer640x480);
    void (*timer_start)(std::uint32_t millihertz, TimerCallback callback);
    void (*timer_stop)();
    std::uint32_t (*display_refresh_millihertz)();
    std::vector<AudioDevice> (*audio_devices)();
    bool (*audio_open)(int index, int rate, AudioCallback callback, void* user, int* rate_out);
    bool (*audio_open_silent)(int rate, AudioCallback callback, void* user);
    void (*audio_close)();
    int (*audio_latency_frames)();
    void (*audio_lock)();
    void (*audio_unlock)();
    // Waits up to `wait_ms` for a key pressed in the window (closing the window counts, and
    // stays pending for the main loop); the key never reaches the engine's keyboard. 1 = a key,
    // 0 = none yet, -1 = there is no window to take one.
    int (*window_key)(int wait_ms);
};

extern const HostBackend sdl_backend;
extern const HostBackend headless_backend;
extern const HostBackend web_backend;  // the emscripten build only

// ---------------------------------------------------------------------------------------------
// Emulated memory and video hardware (host_memory.cpp, host_bios.cpp).
constexpr std::uint32_t kConventionalBytes = 1u << 20;       // the first megabyte
constexpr std::uint32_t kVideoMemoryBytes = 4u << 20;        // 4 MiB of video memory
constexpr std::uint32_t kLfbPhysical = 0xE0000000u;          // where the BIOS says the LFB is
constexpr std::uint16_t kBiosRomSegment = 0xC000;            // the video BIOS's own data
extern std::uint8_t host_conventional[kConventionalBytes];
extern std::uint8_t host_video_memory[kVideoMemoryBytes];

void memory_reset();
void bios_reset(const VbeBiosConfig& bios);
// The mode the emulated card shows: 3 (text) or a VBE mode number.
int bios_current_mode();
bool bios_refuses_dos_memory();
bool bios_refuses_mapping();
// Video BIOS entry for both the real-mode reflection (DPMI 0300h) and int386.
void bios_int10(std::uint32_t* eax, std::uint32_t* ebx, std::uint32_t* ecx, std::uint32_t* edx,
                std::uint32_t* edi, std::uint16_t es);
// Mouse driver (int 33h).
void mouse_int33(CpuRegs* regs);
void mouse_reset();
void mouse_set_fraction(int num_x, int den_x, int num_y, int den_y, int buttons);

// Ports, vectors and the interrupt mask (host_ports.cpp).
void ports_reset();
std::recursive_mutex& interrupt_mutex();

// Files (host_files.cpp).
void files_reset();

// Frames on screen: the framebuffer when a 640 x 480 graphics mode shows, else null.
const std::uint16_t* visible_framebuffer();

// ---------------------------------------------------------------------------------------------
// Scripted input (host_script.cpp): parsed once, delivered frame by frame.
struct ScriptEvent {
    long frame;
    enum Kind { KeyDown, KeyUp, KeyPress, Mouse } kind;
    int code;      // scan code (keys)
    int x, y, buttons;  // mouse
};
// Parses a script file. On error returns false with "FILE:LINE: message" in *error.
bool parse_input_script(const std::string& path, std::vector<ScriptEvent>* events, std::string* error);
void script_load(std::vector<ScriptEvent> events, long esc_from_frame);
void script_deliver(long frame);

// Frame dumps (host_dump.cpp).
bool dump_frame(const std::string& raw_dir, const std::string& png_dir, long frame, std::string* error);
bool write_png_rgb(const std::string& path, int width, int height, const std::uint8_t* rgb, std::string* error);
// The 640 x 480 picture on screen (black in text mode) as an 8-bit RGB PNG.
bool write_screen_png(const std::string& path, std::string* error);

// WAV output shared by both backends (host_wav.cpp).
// Creates the file; false with the reason in *error when it cannot.
bool wav_open(const std::string& path, std::string* error);
void wav_set_rate(int rate);
void wav_append(const std::int16_t* frames, int count);
void wav_close();
// Stores a 16-bit value little-endian (the WAV files and the video recorder's raw audio).
inline void le16(std::uint8_t* p, std::uint32_t v) { p[0] = std::uint8_t(v); p[1] = std::uint8_t(v >> 8); }
// Writes (or rewrites) the 44-byte header of a 16-bit stereo PCM WAV file holding `frames`
// frames at `rate` (48000 when not yet known), then seeks back to the end.
void write_wav_header(std::FILE* file, int rate, std::uint64_t frames);
// The most frames a 16-bit stereo WAV can hold: its sizes are 32-bit (the RIFF size counts 36
// header bytes besides the data). Of `wanted` frames after `written`, how many still fit.
constexpr std::uint64_t kWavMaxFrames = (0xFFFFFFFFull - 36) / 4;
std::uint64_t wav_frames_that_fit(std::uint64_t written, std::uint64_t wanted);
