// input.h -- the interrupt-9 keyboard handler with its key table, and the polled mouse.
#pragma once
#include <atomic>
#include <cstdint>

// The keyboard's and the mouse's state; input_reset_state puts a fresh record in place.
struct InputState {
    // Bytes 0..127 press latches, 128..255 held flags, indexed by set-1 scan code. Written at
    // interrupt time.
    volatile std::uint8_t KeyState[256] = {};
    std::int32_t mouse_x = 0;        // 0..319
    std::int32_t mouse_y = 0;        // 0..239
    std::int32_t mouse_buttons = 0;  // low byte of the driver's buttons: bit 0 left, 1 right, 2 middle
    std::int32_t left_latch = 0;
    std::int32_t right_latch = 0;
    // Presses taken so far (key_pressed, left_clicked or right_clicked answering 1). A press need
    // not be taken in the frame its key or button went down: a key's latch waits until something
    // asks (Delete pressed in panel mode acts once direct mode begins), and a button held since
    // before it lay over anything that asks takes effect on the first control that does.
    std::uint32_t presses_taken = 0;
    void (*saved_vector9)() = nullptr;  // the keyboard vector before ours
};
extern InputState input_state;
// Keyboard bytes handled so far (makes and breaks): tells the main loop that a key moved since it
// last looked, even when the press was consumed in between. Written at interrupt time, so an
// atomic beside the record.
extern std::atomic<std::uint32_t> keyboard_events;

inline volatile std::uint8_t (&KeyState)[256] = input_state.KeyState;
inline std::int32_t& mouse_x = input_state.mouse_x;
inline std::int32_t& mouse_y = input_state.mouse_y;
inline std::int32_t& mouse_buttons = input_state.mouse_buttons;
inline std::int32_t& left_latch = input_state.left_latch;
inline std::int32_t& right_latch = input_state.right_latch;
inline std::uint32_t& presses_taken = input_state.presses_taken;

void keyboard_handler();  // interrupt 9: one byte from port 60h, EOI to port 20h
void install_keyboard();
void restore_keyboard();
int key_pressed(std::uint8_t scan_code);  // 1 once per press (consumes the latch)
int key_held(std::uint8_t scan_code);     // 1 while down
void set_mouse_range(std::int32_t width, std::int32_t height);
void poll_mouse();
int left_clicked();
int right_clicked();

// Scan codes the program tests.
enum ScanCode : std::uint8_t {
    SC_ESC = 0x01, SC_N = 0x31, SC_SPACE = 0x39, SC_ENTER = 0x1C, SC_CTRL = 0x1D, SC_ALT = 0x38,
    SC_F2 = 0x3C, SC_F3 = 0x3D, SC_F5 = 0x3F, SC_F7 = 0x41, SC_F8 = 0x42, SC_F9 = 0x43,
    SC_LEFT = 0x4B, SC_RIGHT = 0x4D, SC_KP_PLUS = 0x4E, SC_KP_MINUS = 0x4A, SC_DELETE = 0x53,
    SC_Z = 0x2C, SC_Y = 0x15,
    SC_F1 = 0x3B, SC_L = 0x26, SC_LEFT_SHIFT = 0x2A, SC_RIGHT_SHIFT = 0x36,
    SC_UP = 0x48, SC_DOWN = 0x50, SC_PAGE_UP = 0x49, SC_PAGE_DOWN = 0x51, SC_HOME = 0x47, SC_END = 0x4F
};

void input_reset_state();  // a fresh InputState (tests)
