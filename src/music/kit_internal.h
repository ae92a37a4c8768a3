// kit_internal.h -- what the kit's own files share: the module record, the slice size, the
// chosen output and the set-up menu.
// Nothing outside src/music includes this.
#pragma once
#include <libopenmpt/libopenmpt.h>
#include <cstdint>
#include <string>
#include <vector>
#include "host/host.h"

struct KitModule {
    openmpt_module* mod = nullptr;
    std::vector<char> bytes;  // the file, for a second player of the same song (the timing pass)
};

// The module is rendered in fixed slices; the status knows the row of every slice. 64 frames
// are 1.3 ms at 48 kHz, a tenth of a tick, and the fixed size keeps headless runs repeatable.
constexpr int kSliceFrames = 64;

// Sets the kit's last error (for the operations outside kit.cpp).
void kit_note_error(std::int32_t code);

// The output the configuration screen chose: a playback device, the system default, or none.
constexpr int kOutputDefault = -1;   // the system's default playback device
constexpr int kOutputNoSound = -2;   // rendered in real time, heard by nobody

// The set-up menu as a small state machine, so its keys can be checked without a terminal.
enum MenuKey { MENU_KEY_NONE, MENU_KEY_UP, MENU_KEY_DOWN, MENU_KEY_ENTER, MENU_KEY_ESC, MENU_KEY_END };
enum MenuResult { MENU_OPEN, MENU_ACCEPTED, MENU_CANCELLED };

struct OutputMenu {
    std::vector<std::string> labels;   // what each line shows
    std::vector<int> outputs;          // the output each line stands for
    int selected = 0;
};

// Lines: the system default, each playback device, then "No sound".
OutputMenu make_output_menu(const std::vector<std::string>& device_names);
MenuResult menu_step(OutputMenu& menu, MenuKey key);

// Decodes one key from terminal bytes: arrows as ESC [ A / ESC O A, a lone ESC as Esc.
// `next_byte(wait_ms)` returns the next byte, or -1 when none comes within wait_ms (-1 = wait).
MenuKey decode_menu_key(int (*next_byte)(int wait_ms, void* user), void* user);

// Shows the menu on the terminal and returns the chosen output, or false when cancelled.
bool run_output_menu(OutputMenu& menu, int* chosen_output);

// What the kit knows of the output when it works out which frame the listener hears.
struct OutputClock {
    std::int64_t delivered = 0;          // frames handed to the output
    std::int64_t last_callback_ns = -1;  // steady clock at the end of the last callback; -1: none yet
    int last_callback_frames = 0;
    int opening_buffers = 0;             // buffers the output took at once when it opened
    bool playing = false;                // it has asked again since: it is playing
    int rate = 48000;
    // The output plays at a steady rate, but its requests reach us late by however long the
    // system took to wake the audio thread. For each request while playing, the steady-clock time
    // at which frame 0 would have been handed over at that rate (now - delivered / rate) differs
    // from the true one only by that lateness, never the other way: the smallest recent value is
    // the best estimate. It may creep later by kAnchorCreep (a slow output clock) and jumps to a
    // request that is later by more than two buffers (the output stalled or dropped sound).
    bool anchored = false;
    std::int64_t anchor_ns = 0;
};

// How fast the anchor may move later, in nanoseconds per second of requests: far above any real
// drift between an output's clock and ours (0.01% is 0.1 ms a second), and slow enough that a
// run of late requests moves the estimate little.
constexpr std::int64_t kAnchorCreepPerSecond = 1000000;

// Records a request that just handed `frames` more frames to the output, at now_ns.
void note_output_request(OutputClock& out, std::int64_t now_ns, int frames);

// Whether a request arriving at now_ns, previous_ns after the one before, shows the output
// playing: it came half a buffer's time or more after that one.
bool output_started_playing(std::int64_t previous_ns, std::int64_t now_ns, int frames, int rate);

// The frame leaving the output at now_ns. A callback hands over a whole buffer at once and the
// output plays what it queued before it (the buffers it took when it opened and the one it plays
// from, or `latency` frames if that is more): the last buffer's first frame is heard that long
// after the callback, the rest at the output rate. Before the output plays, nothing more is heard;
// a virtual or measured output has nothing queued but `latency`. Once the requests have
// anchored the output's timeline, the frame is read from that line, and never past the last frame
// delivered (then the output has run dry and waits).
std::int64_t heard_frame(const OutputClock& out, int latency, AudioClockKind clock, std::int64_t now_ns);

// Whether the listener has heard the playback that starts at frame `play_start`. A measured
// output counts the frames it has played, so its first frame is heard once the count is past it:
// an output that has not started yet (a browser's, for a second or two) says 0 all along.
bool playback_heard(const OutputClock& out, int latency, AudioClockKind clock, std::int64_t now_ns,
                    std::int64_t play_start);
