// harness_picture.cpp -- a picture file through the size query and the decoder, from memory at
// many sizes and once through the file; a PNG also through its reader, its conversion to our PCX
// and the picker's thumbnail.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include "harness.h"
#include "harness_internal.h"
#include "scene/pcx.h"
#include "scene/picture_import.h"
#include "scene/png_reader.h"

namespace {
constexpr const char* kPicturePath = "DATA/PCX/FUZZ.PCX";
constexpr const char* kPngPath = "DATA/PCX/FUZZ.png";
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Headers allow up to 8192 x 8192; beyond this many pixels only the odd sizes are decoded, which
// meet every row and column of the file all the same. (Each buffer this size is fresh memory
// from the sanitizer's allocator: at a million pixels the page faults took most of a run.)
constexpr std::int64_t kMaxNaturalPixels = 1 << 18;
constexpr std::int64_t kMaxDoubledPixels = 1 << 16;

// Pixels with one guard pixel on each side (a write outside the requested size changes them),
// filled by memset: a filling loop here would be traced for coverage pixel by pixel.
struct Guarded {
    std::unique_ptr<Pixel565[]> pixels;
    std::size_t count = 0;  // the guards included
    explicit Guarded(std::size_t inside) : pixels(new Pixel565[inside + 2]), count(inside + 2) {
        std::memset(pixels.get(), 0xA5, count * sizeof(Pixel565));
    }
    Pixel565* inside() { return pixels.get() + 1; }
    bool guards_intact() const { return pixels[0] == 0xA5A5 && pixels[count - 1] == 0xA5A5; }
    bool operator==(const Guarded& o) const {
        return count == o.count && std::memcmp(pixels.get(), o.pixels.get(), count * sizeof(Pixel565)) == 0;
    }
};

Guarded decode_at(const std::uint8_t* data, std::int32_t size, std::int32_t width, std::int32_t height) {
    Guarded buffer(std::size_t(width) * std::size_t(height));
    decode_pcx_bytes(data, size, kPicturePath, buffer.inside(), width, height);
    if (!buffer.guards_intact()) std::abort();
    return buffer;
}
std::uint32_t big_endian32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

// The PNG read, converted to the PCX the picker and `demo-assets import` write, that PCX decoded,
// and the picker's own decoding of the PNG at the same size and as a thumbnail: the reader and the
// conversion agree on what can be read, the conversion keeps the size, and both ways to the
// screen's pixels give the same pixels.
void run_png_input(const std::uint8_t* data, std::size_t size) {
    // The header's size, when the first chunk is where PNG puts it: past a million pixels only
    // the refusals are worth the time (a picture of 8192 x 8192 takes 256 MiB to read).
    if (size >= 24 && std::uint64_t(big_endian32(data + 16)) * big_endian32(data + 20) > std::uint64_t(kMaxNaturalPixels)) return;
    harness_write_file(kPngPath, data, size);
    RgbaImage picture;
    const bool read = read_png(kPngPath, &picture);
    if (read && (picture.width < 1 || picture.height < 1 || picture.width > kMaxPictureSide ||
                 picture.height > kMaxPictureSide ||
                 picture.rgba.size() != std::size_t(picture.width) * std::size_t(picture.height) * 4)) {
        std::abort();
    }
    std::vector<std::uint8_t> pcx;
    if (convert_png(kPngPath, "", &pcx) != read) std::abort();
    if (!read) return;
    std::int32_t w = 0, h = 0;
    if (!pcx_size(pcx.data(), std::int32_t(pcx.size()), kPicturePath, &w, &h) || w != picture.width ||
        h != picture.height) {
        std::abort();
    }
    const Guarded converted = decode_at(pcx.data(), std::int32_t(pcx.size()), w, h);
    Guarded direct(std::size_t(w) * std::size_t(h));
    if (!load_png_at(kPngPath, direct.inside(), w, h) || !(direct == converted)) std::abort();
    Guarded thumbnail(40 * 40);
    if (!load_png_at(kPngPath, thumbnail.inside(), 40, 40) || !thumbnail.guards_intact()) std::abort();
}
}  // namespace

void run_picture_input(const std::uint8_t* data, std::size_t size) {
    if (size >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0) {
        run_png_input(data, size);
    }
    // The host reads files of at most 64 MiB; the fuzzer's inputs are far smaller.
    const std::int32_t length = std::int32_t(size);
    std::int32_t w = 0, h = 0;
    const bool sized = pcx_size(data, length, kPicturePath, &w, &h);
    Guarded natural(0);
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
        if (natural.count > 2 &&
            std::memcmp(image.pixels, natural.inside(), std::size_t(w) * std::size_t(h) * sizeof(Pixel565)) != 0) {
            std::abort();
        }
        std::free(image.pixels);
    }
}
