// host_dump.cpp -- writing the picture on screen to files: raw 320 x 240 RGB565 and 640 x 480 PNG.
#include <zlib.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include "host/host_internal.h"

namespace {
void be32(std::vector<std::uint8_t>* out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out->push_back(std::uint8_t(v >> s));
}

void chunk(std::vector<std::uint8_t>* png, const char* type, const std::uint8_t* data, std::size_t n) {
    be32(png, std::uint32_t(n));
    const std::size_t start = png->size();
    png->insert(png->end(), type, type + 4);
    if (n) png->insert(png->end(), data, data + n);
    const uLong crc = ::crc32(0L, png->data() + start, uInt(n + 4));
    be32(png, std::uint32_t(crc));
}

std::string frame_path(const std::string& dir, long frame, const char* ext) {
    char name[32];
    std::snprintf(name, sizeof name, "%06ld.%s", frame, ext);
    return dir + "/" + name;
}

// The 640 x 480 picture as the card shows it: black in text mode.
std::uint16_t screen_pixel(const std::uint16_t* fb, int x, int y) { return fb ? fb[y * 640 + x] : 0; }
}  // namespace

bool write_png_rgb(const std::string& path, int width, int height, const std::uint8_t* rgb, std::string* error) {
    const std::size_t row = std::size_t(width) * 3 + 1;
    std::vector<std::uint8_t> raw(row * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        raw[row * std::size_t(y)] = 0;  // filter: none
        std::memcpy(&raw[row * std::size_t(y) + 1], rgb + std::size_t(y) * std::size_t(width) * 3, row - 1);
    }
    uLongf packed_size = ::compressBound(uLong(raw.size()));
    std::vector<std::uint8_t> packed(packed_size);
    if (::compress2(packed.data(), &packed_size, raw.data(), uLong(raw.size()), 1) != Z_OK) {
        *error = "zlib failed";
        return false;
    }
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    be32(&ihdr, std::uint32_t(width));
    be32(&ihdr, std::uint32_t(height));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter set, no interlace
    chunk(&png, "IHDR", ihdr.data(), ihdr.size());
    chunk(&png, "IDAT", packed.data(), packed_size);
    chunk(&png, "IEND", nullptr, 0);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        *error = "cannot write " + path;
        return false;
    }
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    return (std::fclose(f) == 0 && ok) || ((*error = "cannot write " + path), false);
}

bool dump_frame(const std::string& raw_dir, const std::string& png_dir, long frame, std::string* error) {
    const std::uint16_t* fb = visible_framebuffer();
    bool ok = true;
    if (!raw_dir.empty()) {
        std::vector<std::uint8_t> raw(320 * 240 * 2);
        for (int r = 0; r < 240; ++r) {
            for (int c = 0; c < 320; ++c) {
                const std::uint16_t p = screen_pixel(fb, 2 * c, 2 * r);
                raw[std::size_t(r * 320 + c) * 2] = std::uint8_t(p);
                raw[std::size_t(r * 320 + c) * 2 + 1] = std::uint8_t(p >> 8);
            }
        }
        const std::string path = frame_path(raw_dir, frame, "rgb565");
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(raw.data(), 1, raw.size(), f) != raw.size()) {
            *error = "cannot write " + path;
            ok = false;
        }
        if (f) std::fclose(f);
    }
    if (!png_dir.empty()) {
        std::vector<std::uint8_t> rgb(640 * 480 * 3);
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                const std::uint16_t p = screen_pixel(fb, x, y);
                const unsigned r5 = p >> 11, g6 = (p >> 5) & 63, b5 = p & 31;
                std::uint8_t* o = &rgb[std::size_t(y * 640 + x) * 3];
                o[0] = std::uint8_t((r5 << 3) | (r5 >> 2));
                o[1] = std::uint8_t((g6 << 2) | (g6 >> 4));
                o[2] = std::uint8_t((b5 << 3) | (b5 >> 2));
            }
        }
        if (!write_png_rgb(frame_path(png_dir, frame, "png"), 640, 480, rgb.data(), error)) ok = false;
    }
    return ok;
}
