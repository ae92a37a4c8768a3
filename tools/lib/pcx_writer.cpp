// pcx_writer.cpp -- our 24-bit PCX writer.
#include "pcx_writer.h"
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
void put16(std::vector<std::uint8_t>& out, std::size_t at, int v) {
    out[at] = std::uint8_t(v);
    out[at + 1] = std::uint8_t(v >> 8);
}

// One plane of one scan line. A byte that looks like a run marker (two top bits set) is always
// written as a run, even of one.
void encode_plane(std::vector<std::uint8_t>& out, const std::uint8_t* bytes, int count) {
    int i = 0;
    while (i < count) {
        const std::uint8_t v = bytes[i];
        int run = 1;
        while (i + run < count && run < 63 && bytes[i + run] == v) ++run;
        if (run > 1 || (v & 0xC0) == 0xC0) {
            out.push_back(std::uint8_t(0xC0 | run));
            out.push_back(v);
        } else {
            out.push_back(v);
        }
        i += run;
    }
}
}  // namespace

std::vector<std::uint8_t> encode_pcx24(const Canvas& picture) {
    const int bytes_per_line = (picture.width + 1) & ~1;
    std::vector<std::uint8_t> out(128, 0);
    out[0] = 10;  // ZSoft
    out[1] = 5;   // version 3.0 and later
    out[2] = 1;   // run-length encoding
    out[3] = 8;   // bits per pixel and plane
    put16(out, 4, 0);
    put16(out, 6, 0);
    put16(out, 8, picture.width - 1);
    put16(out, 10, picture.height - 1);
    put16(out, 12, 72);
    put16(out, 14, 72);
    out[65] = 3;
    put16(out, 66, bytes_per_line);
    put16(out, 68, 1);  // colour picture
    std::vector<std::uint8_t> plane(std::size_t(bytes_per_line), 0);
    for (int y = 0; y < picture.height; ++y) {
        for (int channel = 0; channel < 3; ++channel) {
            for (int x = 0; x < picture.width; ++x) {
                const Rgb& p = picture.at(x, y);
                plane[std::size_t(x)] = channel == 0 ? p.r : channel == 1 ? p.g : p.b;
            }
            encode_plane(out, plane.data(), bytes_per_line);
        }
    }
    return out;
}

bool write_pcx24(const std::string& path, const Canvas& picture, std::string* error) {
    const std::vector<std::uint8_t> bytes = encode_pcx24(picture);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool closed = std::fclose(f) == 0;
    if (!(ok && closed) && error) *error = "write failed";
    return ok && closed;
}
