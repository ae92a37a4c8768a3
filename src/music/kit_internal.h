// kit_internal.h -- what the kit's own files share: the module record, the slice size, the
// chosen output and the set-up menu.
// Nothing outside src/music includes this.
#pragma once
#include <libopenmpt/libopenmpt.h>
#include <string>
#include <vector>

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
