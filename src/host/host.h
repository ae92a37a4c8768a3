// host.h -- our stand-in for DOS, the BIOS, the DPMI host, the ports, the interrupt vectors, the
// mouse driver, and the sound and timer outputs. Subsystems call these; the host calls back only
// through the interrupt-9 vector, the timer callback and the audio callback it was given.
//
// Three backends sit behind it: SDL2 (a real window, real keys, real audio, a timer thread),
// headless (no window, no audio device, a virtual clock advanced by each presented frame) and,
// in the emscripten build, the web page (a canvas, Web Audio, the browser's clock).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Configuration, chosen once at start.

struct VbeModeDesc {
    std::uint16_t number;   // VBE mode number
    std::uint16_t width;
    std::uint16_t height;
    std::uint8_t bits;      // bits per pixel
};

// What the emulated video BIOS answers. The default lists a few modes, the 640 x 480 x 16 one
// (0x111) not first.
struct VbeBiosConfig {
    bool present = true;               // false: 4F00h answers AL != 4Fh
    std::uint16_t version = 0x0200;
    std::string oem_string = "Demo Engine Emulated VBE";
    std::string oem_vendor = "Demo Engine";
    std::string oem_product = "Virtual LFB";
    std::string oem_revision = "1.0";
    std::vector<VbeModeDesc> modes = {
        {0x101, 640, 480, 8}, {0x110, 640, 480, 15}, {0x114, 800, 600, 16}, {0x111, 640, 480, 16},
        {0x112, 640, 480, 32}, {0x117, 1024, 768, 16}};
    bool refuse_set_mode = false;      // 4F02h answers AH = 1
    bool refuse_mapping = false;       // DPMI 0800h fails
    bool refuse_dos_memory = false;    // DPMI 0100h fails
};

struct HostConfig {
    bool headless = false;
    int fps = 70;                 // headless: virtual seconds per present = 1 / fps
    long frames = -1;             // from this frame on, Esc is delivered before every frame
    std::string dump_raw_dir;     // after every present: DIR/NNNNNN.rgb565
    std::string dump_png_dir;     // after every present: DIR/NNNNNN.png (640 x 480)
    std::string input_file;       // scripted input (headless)
    std::string wav_file;         // what is heard, as 16-bit stereo PCM
    std::string video_file;       // encode the run through ffmpeg (implies headless)
    long video_start = 0;         // the first frame recorded (earlier ones play unrecorded)
    int scale = 0;                // window scale; 0 = the largest whole factor that fits
    bool fullscreen = false;
    bool vsync = true;
    bool no_sound = false;
    bool sound_setup = false;     // --sound-setup: the kit's set-up screen asks for the output
    std::string work_dir;         // -C DIR, already applied by the command line
    std::string title = "demo";   // window title
    VbeBiosConfig bios;
};

// Starts the chosen backend. Returns false with a message in host_error() (no display, ...).
bool host_init(const HostConfig& config);
void host_shutdown();
const std::string& host_error();
const HostConfig& host_config();
bool host_is_headless();
// Ends the process with the given status after closing the backend (window, audio, timer,
// video encoder). Used by every failure exit of the program.
[[noreturn]] void host_exit(int status);
// Recording (--video FILE): the number of frames the whole run will present, for the progress
// display (--frames caps it); and whether the recording, if one was asked for, produced FILE
// (false after a failure, whose reason has been printed).
void host_video_expect_frames(long frames);
bool host_video_ok();
// Number of frames presented so far (the frame number of the next present).
long host_frame_number();
// Checks a scripted-input file; false with "FILE:LINE: reason" in *error when a line is malformed.
bool host_check_input_script(const std::string& path, std::string* error);
// The mode the emulated card shows: 3 for text, else the VBE mode number that was set (tests).
int host_video_mode();

// ---------------------------------------------------------------------------------------------
// Emulated memory. Linear addresses below 1 MiB are the conventional memory; the mapped linear
// framebuffer gets a linear address of its own. host_linear turns a linear address into a pointer.
std::uint8_t* host_linear(std::uint32_t linear_address);

// ---------------------------------------------------------------------------------------------
// DPMI (interrupt 31h). Each returns true on success (carry clear).

// The DPMI real-mode call structure of function 0300h: 50 bytes, packed.
#pragma pack(push, 1)
struct RealModeRegs {
    std::uint32_t edi, esi, ebp, reserved, ebx, edx, ecx, eax;
    std::uint16_t flags, es, ds, fs, gs, ip, cs, sp, ss;
};
#pragma pack(pop)
static_assert(sizeof(RealModeRegs) == 50, "DPMI register record is 50 bytes");
constexpr std::uint16_t kCarryFlag = 0x0001;

bool dpmi_allocate_dos_memory(std::uint16_t paragraphs, std::uint16_t* segment, std::uint16_t* selector);  // 0100h
bool dpmi_free_dos_memory(std::uint16_t selector);                                                          // 0101h
bool dpmi_simulate_real_mode_interrupt(std::uint8_t interrupt, RealModeRegs* regs);                         // 0300h
bool dpmi_map_physical(std::uint32_t physical, std::uint32_t size, std::uint32_t* linear);                  // 0800h
bool dpmi_unmap_physical(std::uint32_t linear);                                                             // 0801h

// ---------------------------------------------------------------------------------------------
// Protected-mode software interrupts (int386): 10h (AX = 0003h text mode), 33h (mouse driver
// functions 3, 7, 8, 0Fh).
struct CpuRegs {
    std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0;
    bool carry = false;
};
void int386(std::uint8_t interrupt, const CpuRegs* in, CpuRegs* out);

// ---------------------------------------------------------------------------------------------
// Ports: 3C8h/3C9h (DAC), 3DAh/3C0h (attribute controller), 60h (keyboard data), 20h (PIC EOI).
std::uint8_t inportb(std::uint16_t port);
void outportb(std::uint16_t port, std::uint8_t value);

// Inspection for tests: the DAC entries (R, G, B; 6 bits each) and whether each was written,
// the overscan colour, the number of end-of-interrupt writes.
struct DacEntry { std::uint8_t r, g, b; bool written; };
const DacEntry* host_dac();
int host_overscan_colour();       // -1 until written
long host_eoi_count();

// ---------------------------------------------------------------------------------------------
// Interrupt vectors (int 21h 35h/25h). Only vector 9 is served: the host hands every keyboard
// byte (set-1 scan codes, E0h before the grey keys) one at a time through port 60h to whatever
// handler vector 9 holds. The default vector is the host's own "BIOS" handler, which drops keys.
using InterruptHandler = void (*)();
InterruptHandler dos_get_vector(std::uint8_t interrupt);
void dos_set_vector(std::uint8_t interrupt, InterruptHandler handler);
// Feeds one byte as if the keyboard controller had raised IRQ 1 (tests and both backends).
void host_keyboard_byte(std::uint8_t scan_byte);

// Mouse position as the driver sees it (host pixels mapped to the range set with 7 and 8).
// Tests and backends set the position in draw-buffer pixels (0..319, 0..239) and the buttons.
void host_mouse_set(int x320, int y240, int buttons);

// Interrupts masked: the tick's body and anything sharing data with it on the main thread.
void host_disable_interrupts();
void host_enable_interrupts();

// ---------------------------------------------------------------------------------------------
// DOS files. Names are resolved as DOS does: case-insensitively, each path component matched
// against the directory's entries ("data/pcx/_0.PCX" finds "DATA/PCX/_0.pcx"). Relative paths
// resolve against the working directory. Handles are small non-negative ints; -1 = failure.
enum class DosOpen { Read, Write /* create or truncate */, ReadWrite };
int dos_open(const char* path, DosOpen mode);
int dos_read(int handle, void* buffer, int count);         // bytes read, -1 on error
int dos_write(int handle, const void* buffer, int count);  // bytes written, -1 on error
long dos_seek(int handle, long offset, int whence);        // SEEK_SET/CUR/END; new position or -1
bool dos_commit(int handle);                               // 68h: flush to disk
bool dos_close(int handle);
bool dos_rename(const char* from, const char* to);         // 56h: replaces an existing target
bool dos_delete(const char* path);                         // 41h
bool dos_mkdir(const char* path);                          // 39h; true if it exists already
bool dos_exists(const char* path);
// When the file last changed (nanoseconds since the epoch) and its size, as 5700h gives a file's
// date and time; false when there is no such file.
bool dos_file_stamp(const char* path, std::int64_t* modified_ns, std::int64_t* size);
// The real host path a DOS name resolves to (for messages); the name itself when nothing matches.
std::string dos_resolve(const char* path);

// Find first / find next: pattern "DIR/*.ext", attribute 0 = ordinary files only. The name
// returned is the file's own name, in its own letter case.
struct DosFind {
    char name[256];
    // private to the host:
    std::vector<std::string> entries;
    std::size_t next = 0;
};
bool dos_findfirst(const char* pattern, int attributes, DosFind* find);
bool dos_findnext(DosFind* find);

// ---------------------------------------------------------------------------------------------
// Console: unbuffered output; key input without echo. When standard input is not a terminal or
// is at its end, con_getch returns -1 at once instead of waiting.
void con_write(const char* text);
void con_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int con_getch();
bool con_is_terminal();
// The key wait after a console message: prints "(press a key to go on)" and waits for a key from
// the terminal or from the window, whichever comes first. Returns at once, printing nothing,
// when there is neither a terminal nor a window to press a key in.
void con_wait_key();
// A key pressed in the window within `wait_ms` (see HostBackend::window_key): 1, 0 or -1.
int host_window_key(int wait_ms);

// ---------------------------------------------------------------------------------------------
// Video presentation: called by present_frame after it has written the framebuffer (and by
// anything else that changed the framebuffer and wants it shown). SDL: shows the window, pumps
// events (keys to vector 9, mouse to the driver, close = Esc). Headless: dumps the frame,
// advances virtual time by 1/fps (running the timer and audio due by then) and delivers the
// scripted input of the next frame.
void host_present();
// The picture on screen as --dump-raw writes it: 320 x 240 little-endian RGB565 (every other
// pixel of every other framebuffer row), black while text mode shows.
constexpr int kRawFrameBytes = 320 * 240 * 2;
std::vector<std::uint8_t> host_raw_frame();
// Delivers the scripted input of frame 0 (headless); called once before the main loop starts.
void host_begin_frames();
// Called after every presented frame, after its scripted input, with the number of the frame
// to come (fuzzing and test drivers feed their input here, also inside modal loops). Null: none.
using PresentHook = void (*)(long next_frame);
void host_set_present_hook(PresentHook hook);

// ---------------------------------------------------------------------------------------------
// Timer: calls `callback` at `millihertz` thousandths of a hertz, with absolute deadlines (no
// drift). SDL: a thread; headless: driven by virtual time. A later call replaces the first.
using TimerCallback = void (*)();
void host_timer_start(std::uint32_t millihertz, TimerCallback callback);
void host_timer_stop();
// The display's refresh in thousandths of a hertz, 0 when unknown.
std::uint32_t host_display_refresh_millihertz();

// ---------------------------------------------------------------------------------------------
// Audio output: interleaved signed 16-bit stereo. The callback fills `frames` frames.
using AudioCallback = void (*)(std::int16_t* out, int frames, void* user);
struct AudioDevice {
    std::string name;
};
std::vector<AudioDevice> host_audio_devices();  // playback devices (empty headless)
// Opens device `index` (-1 = default) at `rate` or what the device prefers. Returns false when
// no device can be opened. In headless runs (and with no_sound) the "device" is the virtual
// clock: the callback is run in lockstep with virtual time, its output goes to --wav/--video.
bool host_audio_open(int index, int rate, AudioCallback callback, void* user, int* rate_out);
void host_audio_close();
// Frames queued between the callback and the ear at this moment (0 headless).
int host_audio_latency_frames();
// How the frames heard follow from the latency above:
//   Virtual    headless: the virtual output hears all it was handed but the latency, at once;
//   Measured   the output tells, at any moment, how much of what it was handed it has played
//              (the web page's audio clock): frames heard = handed less latency, 0 until it plays;
//   Estimated  a device thread takes whole buffers; between its requests the frame being heard
//              is estimated from their times.
enum class AudioClockKind { Virtual, Measured, Estimated };
AudioClockKind host_audio_clock_kind();
void host_audio_lock();    // the callback does not run between lock and unlock
void host_audio_unlock();
// Silent rendering: a virtual output that still runs the callback in real time (SDL backend,
// no usable device) so the music position moves and can be followed.
bool host_audio_open_silent(int rate, AudioCallback callback, void* user);

// Test support: forget every state (files, vectors, DAC, timer, memory).
void host_reset_for_tests(const HostConfig& config);
// Headless: advance the virtual clock by `seconds` without presenting (tests).
void host_advance_virtual_time(double seconds);
