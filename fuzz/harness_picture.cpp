// harness_picture.cpp -- a picture file through the size query and the decoder, from memory at
// many sizes and once through the file.
#include <cstdlib>
#include <cstring>
#include <vector>
#include "harness.h"
#include "harness_internal.h"
#include "scene/pcx.h"

namespace {
constexpr const char* kPicturePath = "DATA/PCX/FUZZ.PCX";
// Headers allow up to 8192 x 8192; beyond this many pixels only the odd sizes are decoded, which
// meet every row and column of the file all the same.
constexpr std::int64_t kMaxNaturalPixels = 1 << 20;
constexpr std::int64_t kMaxDoubledPixels = 1 << 16;

// One guard pixel on each side: a write outside the requested size changes them.
std::vector<Pixel565> decode_at(const std::uint8_t* data, std::int32_t size, std::int32_t width, std::int32_t height) {
    std::vector<Pixel565> buffer(std::size_t(width) * std::size_t(height) + 2, Pixel565(0xA5A5));
    decode_pcx_bytes(data, size, kPicturePath, buffer.data() + 1, width, height);
    if (buffer.front() != 0xA5A5 || buffer.back() != 0xA5A5) std::abort();
    return buffer;
}
}  // namespace

void run_picture_input(const std::uint8_t* data, std::size_t size) {
    // The host reads files of at most 64 MiB; the fuzzer's inputs are far smaller.
    const std::int32_t length = std::int32_t(size);
    std::int32_t w = 0, h = 0;
    const bool sized = pcx_size(data, length, kPicturePath, &w, &h);
    std::vector<Pixel565> natural;
    if (sized && std::int64_t(w) * h <= kMaxNaturalPixels) {
        natural = decode_at(data, length, w, h);
        decode_at(data, length, w + 1, h > 1 ? h - 1 : 1);
        if (std::int64_t(w) * h <= kMaxDoubledPixels) decode_at(data, length, w * 2 + 1, h * 2 + 1);
    }
    // Odd sizes, whatever the header says: a single pixel, thin strips, a picker thumbnail.
    const std::int32_t odd[][2] = {{1, 1}, {3, 7}, {1, 40}, {40, 1}, {40, 40}, {641, 3}};
    for (const auto& s : odd) decode_at(data, length, s[0], s[1]);

    // Through the file, as the program reads pictures: the same size and the same pixels.
    harness_write_file(kPicturePath, data, size);
    const PcxSize file_size = read_pcx_size(kPicturePath);
    if ((file_size.width > 0) != sized || (sized && (file_size.width != w || file_size.height != h))) std::abort();
    Image image;
    if (std::int64_t(w) * h <= kMaxNaturalPixels && load_image_natural(kPicturePath, &image)) {
        if (!sized || image.width != w || image.height != h) std::abort();
        if (!natural.empty() &&
            std::memcmp(image.pixels, natural.data() + 1, std::size_t(w) * std::size_t(h) * sizeof(Pixel565)) != 0) {
            std::abort();
        }
        std::free(image.pixels);
    }
}
