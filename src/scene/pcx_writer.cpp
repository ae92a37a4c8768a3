// pcx_writer.cpp -- our 24-bit PCX writer.
#include "scene/pcx_writer.h"
#include <algorithm>
#include <cstring>
#include "host/host.h"

namespace {
constexpr std::int32_t kHeaderBytes = 128;

void put16(std::vector<std::uint8_t>& out, std::size_t at, int v) {
    out[at] = std::uint8_t(v);
    out[at + 1] = std::uint8_t(v >> 8);
}

// One plane of one scan line. A byte that looks like a run marker (two top bits set) is always
// written as a run, even of one.
void encode_plane(std::vector<std::uint8_t>& out, const std::uint8_t* bytes, std::int32_t count) {
    std::int32_t i = 0;
    while (i < count) {
        const std::uint8_t v = bytes[i];
        std::int32_t run = 1;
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

bool source_fits(const std::string& source) {
    return !source.empty() && std::strlen(kPcxSourceTag) + source.size() < std::size_t(kPcxSourceBytes) &&
           source.find('\0') == std::string::npos;
}
}  // namespace

std::vector<std::uint8_t> encode_pcx24(const RgbImage& picture, const std::string& source) {
    const std::int32_t width = picture.width, height = picture.height;
    const std::int32_t bytes_per_line = (width + 1) & ~1;
    std::vector<std::uint8_t> out(kHeaderBytes, 0);
    out[0] = 10;  // ZSoft
    out[1] = 5;   // version 3.0 and later
    out[2] = 1;   // run-length encoding
    out[3] = 8;   // bits per pixel and plane
    put16(out, 4, 0);
    put16(out, 6, 0);
    put16(out, 8, width - 1);
    put16(out, 10, height - 1);
    put16(out, 12, 72);
    put16(out, 14, 72);
    out[65] = 3;
    put16(out, 66, bytes_per_line);
    put16(out, 68, 1);  // colour picture
    if (source_fits(source)) {
        const std::string note = kPcxSourceTag + source;
        std::memcpy(out.data() + kPcxSourceOffset, note.data(), note.size());
    }
    // Most pictures pack to well under their raw size; reserving that avoids most regrowth.
    out.reserve(out.size() + std::size_t(height) * std::size_t(bytes_per_line) * 3);
    std::vector<std::uint8_t> plane(std::size_t(bytes_per_line), 0);
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = picture.rgb.data() + std::size_t(y) * std::size_t(width) * 3;
        for (std::int32_t channel = 0; channel < 3; ++channel) {
            for (std::int32_t x = 0; x < width; ++x) plane[std::size_t(x)] = row[std::size_t(x) * 3 + std::size_t(channel)];
            encode_plane(out, plane.data(), bytes_per_line);
        }
    }
    return out;
}

std::string read_pcx_source(const char* path) {
    const int handle = dos_open(path, DosOpen::Read);
    if (handle < 0) return {};
    std::uint8_t header[kHeaderBytes];
    const int got = dos_read(handle, header, kHeaderBytes);
    dos_close(handle);
    if (got != kHeaderBytes) return {};
    const char* note = reinterpret_cast<const char*>(header + kPcxSourceOffset);
    const std::size_t tag = std::strlen(kPcxSourceTag);
    if (std::memcmp(note, kPcxSourceTag, tag) != 0) return {};
    std::size_t n = tag;
    while (n < std::size_t(kPcxSourceBytes) && note[n] != '\0') ++n;
    if (n == std::size_t(kPcxSourceBytes)) return {};  // no NUL: not one of our notes
    return std::string(note + tag, n - tag);
}

bool write_file_bytes(const char* path, const std::vector<std::uint8_t>& bytes, std::string* error) {
    // Written beside the target and renamed over it, so a reader never sees half a picture and a
    // failed write leaves the old file as it was.
    const std::string temporary = std::string(path) + ".part";
    const int handle = dos_open(temporary.c_str(), DosOpen::Write);
    if (handle < 0) {
        if (error) *error = "cannot create " + dos_resolve(temporary.c_str());
        return false;
    }
    bool ok = true;
    for (std::size_t at = 0; ok && at < bytes.size();) {
        const std::size_t chunk = std::min<std::size_t>(bytes.size() - at, std::size_t(1) << 30);
        ok = dos_write(handle, bytes.data() + at, int(chunk)) == int(chunk);
        at += chunk;
    }
    ok = dos_close(handle) && ok;
    if (ok) ok = dos_rename(temporary.c_str(), path);
    if (!ok) {
        dos_delete(temporary.c_str());
        if (error) *error = "cannot write " + dos_resolve(path);
    }
    return ok;
}
