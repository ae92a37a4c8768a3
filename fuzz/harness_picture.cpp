// harness_picture.cpp -- a picture file through the size query and the decoder.
#include <cstdlib>
#include <vector>
#include "harness.h"
#include "harness_internal.h"
#include "scene/pcx.h"

namespace {
constexpr const char* kPicturePath = "DATA/PCX/FUZZ.PCX";
// Nothing of ours asks for more; bigger natural sizes are decoded only at the odd sizes.
constexpr std::int64_t kMaxNaturalPixels = 4096 * 2048;

void decode_at(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return;
    // One guard pixel on each side: a write outside the requested size changes them.
    std::vector<Pixel565> buffer(std::size_t(width) * std::size_t(height) + 2, Pixel565(0xA5A5));
    load_pcx(kPicturePath, buffer.data() + 1, width, height);
    if (buffer.front() != 0xA5A5 || buffer.back() != 0xA5A5) std::abort();
}
}  // namespace

void run_picture_input(const std::uint8_t* data, std::size_t size) {
    harness_write_file(kPicturePath, data, size);
    const bool sized = read_pcx_size(kPicturePath);
    const std::int32_t w = pcx_width, h = pcx_height;
    if (sized && std::int64_t(w) * h <= kMaxNaturalPixels) {
        decode_at(w, h);
        decode_at(w + 1, h > 1 ? h - 1 : 1);
        decode_at(w * 2 + 1, h * 2 + 1);
    }
    // Odd sizes, whatever the header says: a single pixel, thin strips, a picker thumbnail.
    const std::int32_t odd[][2] = {{1, 1}, {3, 7}, {1, 40}, {40, 1}, {40, 40}, {641, 3}};
    for (const auto& s : odd) decode_at(s[0], s[1]);
    Image image;
    if (load_image_natural(kPicturePath, &image)) {
        if (image.width != w || image.height != h) std::abort();  // the header's size, decoded
        std::free(image.pixels);
    }
}
