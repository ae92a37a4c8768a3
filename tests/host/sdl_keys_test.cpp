// sdl_keys_test.cpp -- window keys become the bytes a PC keyboard sends: make, make | 80h on
// release, and E0h before each byte of the grey keys.
#include <gtest/gtest.h>
#include <SDL.h>
#include <vector>
#include "host/sdl/sdl_keys.h"

namespace {
// Passes a two-byte buffer to scan_bytes_for_key and keeps only the n bytes it reports, so a key
// that sends nothing gives an empty vector.
std::vector<int> bytes_for(SDL_Scancode key, bool down) {
    // Two bytes fit the longest sequence checked here: the E0h prefix plus one code.
    std::uint8_t out[2] = {0, 0};
    const int n = scan_bytes_for_key(key, down, out);
    return std::vector<int>(out, out + n);
}

TEST(SdlKeys, MakeBreakAndGreyPrefix) {
    struct Case { SDL_Scancode key; int make; bool grey; };
    // Some grey keys share a make code with a keypad key, such as Left and KP_4 at 0x4B, and
    // differ only by the prefix.
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01, false}, {SDL_SCANCODE_SPACE, 0x39, false}, {SDL_SCANCODE_RETURN, 0x1C, false},
        {SDL_SCANCODE_N, 0x31, false},      {SDL_SCANCODE_F2, 0x3C, false},    {SDL_SCANCODE_F12, 0x58, false},
        {SDL_SCANCODE_LCTRL, 0x1D, false},  {SDL_SCANCODE_LALT, 0x38, false},  {SDL_SCANCODE_KP_PLUS, 0x4E, false},
        {SDL_SCANCODE_KP_MINUS, 0x4A, false}, {SDL_SCANCODE_KP_4, 0x4B, false}, {SDL_SCANCODE_KP_PERIOD, 0x53, false},
        {SDL_SCANCODE_LEFT, 0x4B, true},    {SDL_SCANCODE_RIGHT, 0x4D, true},  {SDL_SCANCODE_UP, 0x48, true},
        {SDL_SCANCODE_DOWN, 0x50, true},    {SDL_SCANCODE_INSERT, 0x52, true}, {SDL_SCANCODE_DELETE, 0x53, true},
        {SDL_SCANCODE_HOME, 0x47, true},    {SDL_SCANCODE_END, 0x4F, true},    {SDL_SCANCODE_PAGEUP, 0x49, true},
        {SDL_SCANCODE_PAGEDOWN, 0x51, true}, {SDL_SCANCODE_RCTRL, 0x1D, true}, {SDL_SCANCODE_RALT, 0x38, true},
        {SDL_SCANCODE_KP_ENTER, 0x1C, true}, {SDL_SCANCODE_KP_DIVIDE, 0x35, true},
    };
    for (const Case& c : cases) {
        const std::vector<int> make = c.grey ? std::vector<int>{0xE0, c.make} : std::vector<int>{c.make};
        // On release the top bit is set, so Left sends E0 4B on press and E0 CB on release (0x4B |
        // 0x80).
        const std::vector<int> brk = c.grey ? std::vector<int>{0xE0, c.make | 0x80} : std::vector<int>{c.make | 0x80};
        // The scancode's name labels any case that fails.
        EXPECT_EQ(bytes_for(c.key, true), make) << SDL_GetScancodeName(c.key);
        EXPECT_EQ(bytes_for(c.key, false), brk) << SDL_GetScancodeName(c.key);
    }
    // AC_BACK has no PC key, so it must produce zero bytes.
    EXPECT_TRUE(bytes_for(SDL_SCANCODE_AC_BACK, true).empty()) << "keys a PC keyboard lacks send nothing";
}
}  // namespace
