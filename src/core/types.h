// types.h -- the pixel and image records every subsystem shares.
#pragma once
#include <cstdint>

// 5-6-5 pixel: red in bits 15..11, green in 10..5, blue in 4..0. 0 is the blitter's transparent key.
using Pixel565 = std::uint16_t;

// A picture: width x height pixels, row-major, owned by the record (malloc'd).
struct Image {
    std::int32_t width = 0;
    std::int32_t height = 0;
    Pixel565* pixels = nullptr;
};
