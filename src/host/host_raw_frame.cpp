// host_raw_frame.cpp -- the picture on screen as 320 x 240 little-endian RGB565 (every other
// pixel of every other row of the 640 x 480 framebuffer; black in text mode).
#include "host/host_internal.h"

std::vector<std::uint8_t> host_raw_frame() {
    const std::uint16_t* fb = visible_framebuffer();
    std::vector<std::uint8_t> raw(std::size_t(kRawFrameBytes), 0);
    if (!fb) return raw;
    for (int r = 0; r < 240; ++r) {
        for (int c = 0; c < 320; ++c) {
            const std::uint16_t p = fb[(2 * r) * 640 + 2 * c];
            raw[std::size_t(r * 320 + c) * 2] = std::uint8_t(p);
            raw[std::size_t(r * 320 + c) * 2 + 1] = std::uint8_t(p >> 8);
        }
    }
    return raw;
}
