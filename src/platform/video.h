// video.h -- VBE 2.0 video mode, the grey DAC ramp and the pixel-doubled presentation.
#pragma once
#include <cstdint>
#include "host/host.h"

struct VideoMode {
    std::int32_t mode_number;      // without the linear-framebuffer bit
    std::int32_t width;
    std::int32_t height;
    std::int32_t bits_per_pixel;
    std::int32_t bytes_per_pixel;  // bits_per_pixel / 8
    std::uint8_t* framebuffer;     // mapped linear framebuffer
};

// The video mode's state; video_reset_state puts a fresh record in place.
struct VideoState {
    std::uint8_t mode_is_set = 0;
    std::uint8_t info_pool[1024] = {};  // what the kept controller information's pointers point into
    std::uint8_t kept_info[512] = {};   // the controller information as the BIOS gave it, pointers made flat
    VideoMode video_mode = {};
    std::uint32_t mapped_linear = 0;
    RealModeRegs real_regs = {};  // the one DPMI 0300h register record, filled before every call
};
extern VideoState video_state;

inline std::uint8_t& mode_is_set = video_state.mode_is_set;
inline std::uint8_t (&info_pool)[1024] = video_state.info_pool;

// The kept 512-byte controller information with flat pointers into info_pool, or null when no
// usable VBE BIOS answers. Offset 4 holds the 16-bit version.
std::uint8_t* vbe_controller_info();
// Finds the first listed mode of width x height x bits, sets it with the linear framebuffer and
// maps it. Null on any failure (prints nothing).
VideoMode* vbe_set_mode(std::int32_t width, std::int32_t height, std::int32_t bits);
// Unmaps the framebuffer and returns to text mode 3 when a mode is set. Returns its argument.
VideoMode* vbe_restore(VideoMode* mode);
// DAC entries 0..254 = grey ramp i / 4; entry 255 untouched.
void set_grey_ramp();
// Writes every draw_buffer pixel that differs from shown_buffer to its 2 x 2 framebuffer block,
// then hands the frame to the host.
void present_frame();
// 1: the widest vector rows the machine has (AVX-512 with masked stores), 0: the 128-bit rows.
// Tests step it down.
extern int present_vector;

// Flat address kept in a 4-byte slot of the controller information (tests).
std::uint8_t* vbe_info_pointer(const std::uint8_t* info, int offset);
void video_reset_state();  // a fresh VideoState (tests)
