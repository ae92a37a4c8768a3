// input.cpp -- the interrupt-9 keyboard handler with its key table, the key queries, and the
// mouse read through the driver once per frame.
#include "platform/input.h"
#include <cstring>
#include "core/screen.h"
#include "host/host.h"

InputState input_state;
std::atomic<std::uint32_t> keyboard_events{0};

// Runs at interrupt time: one byte from the keyboard controller per call. Prefix bytes (E0h,
// E1h) are not special: they read as the break codes of 60h and 61h, and a grey key reads as
// its keypad twin. The previous handler is not chained, so the BIOS sees no keys meanwhile.
void keyboard_handler() {
    const std::uint8_t b = inportb(0x60);
    keyboard_events.fetch_add(1, std::memory_order_relaxed);
    if (b < 128) {
        KeyState[128 + b] = 1;
        KeyState[b] = 1;
    } else {
        KeyState[b] = 0;  // held flag of b - 128 lives at 128 + (b - 128)
    }
    outportb(0x20, 0x20);
}

void install_keyboard() {
    input_state.saved_vector9 = dos_get_vector(9);
    dos_set_vector(9, keyboard_handler);
}

void restore_keyboard() { dos_set_vector(9, input_state.saved_vector9); }

int key_pressed(std::uint8_t scan_code) {
    if (presentation_mode && scan_code != 1) return 0;
    if (KeyState[scan_code] == 1) {
        KeyState[scan_code] = 0;
        ++presses_taken;
        return 1;
    }
    return 0;
}

int key_held(std::uint8_t scan_code) {
    if (presentation_mode && scan_code != 1) return 0;
    // A code above 127 would reach past the table; it is taken modulo 128.
    return KeyState[128 + (scan_code & 0x7F)] == 1 ? 1 : 0;
}

void set_mouse_range(std::int32_t width, std::int32_t height) {
    CpuRegs in, out;
    in.eax = 0x0007; in.ebx = 0; in.ecx = 0; in.edx = std::uint32_t(width * 8 - 1);
    int386(0x33, &in, &out);
    in = CpuRegs{};
    in.eax = 0x0008; in.ebx = 0; in.ecx = 0; in.edx = std::uint32_t(height * 8 - 1);
    int386(0x33, &in, &out);
    in = CpuRegs{};
    in.eax = 0x000F; in.ebx = 0; in.ecx = 0; in.edx = 0;
    int386(0x33, &in, &out);
}

void poll_mouse() {
    CpuRegs in, out;
    in.eax = 0x0003;
    in.ebx = 0;
    int386(0x33, &in, &out);
    mouse_buttons = std::int32_t(out.ebx & 0xFF);
    if (mouse_buttons == 0) {
        left_latch = 0;
        right_latch = 0;
    }
    mouse_x = std::int32_t(out.ecx & 0xFFFF) / 8;
    mouse_y = std::int32_t(out.edx & 0xFFFF) / 8;
    if (mouse_x < 0) mouse_x = 0;
    if (mouse_x > kScreenW - 1) mouse_x = kScreenW - 1;
    if (mouse_y < 0) mouse_y = 0;
    if (mouse_y > kScreenH - 1) mouse_y = kScreenH - 1;
}

int left_clicked() {
    if (mouse_buttons == 1 && left_latch == 0) {
        left_latch = 1;
        ++presses_taken;
        return 1;
    }
    return 0;
}

int right_clicked() {
    if (mouse_buttons == 2 && right_latch == 0) {
        right_latch = 1;
        ++presses_taken;
        return 1;
    }
    return 0;
}

void input_reset_state() {
    input_state = {};
    keyboard_events = 0;
}
