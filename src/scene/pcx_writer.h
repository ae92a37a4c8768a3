// pcx_writer.h -- our 24-bit PCX writer (three colour planes, run-length encoded), used by the
// sprite picker's PNG conversion and by the asset makers in tools/.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A 24-bit picture in memory: width x height pixels, row-major, three bytes each (red, green, blue).
struct RgbImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgb;
};

// Bytes 74..127 of the header are filler that readers skip. A picture converted from another
// file carries that file's name there, after this tag, so that a changed source can be
// converted again into the same PCX. Names that do not fit (with the tag and a NUL) are not kept.
constexpr std::int32_t kPcxSourceOffset = 74;
constexpr std::int32_t kPcxSourceBytes = 54;
constexpr const char* kPcxSourceTag = "from:";

// The whole file: a 128-byte header, then every scan line as red, green and blue planes of
// bytes-per-line bytes each (the width rounded up to even, padding 0), each plane run-length
// encoded on its own with runs of at most 63. `source` (may be empty) goes into the filler.
std::vector<std::uint8_t> encode_pcx24(const RgbImage& picture, const std::string& source = {});
// The source name a file written by encode_pcx24 carries; empty when it has none or cannot be read.
std::string read_pcx_source(const char* path);
// Writes `bytes` to `path` through the DOS file services; false (with the reason in *error when
// given) on failure, in which case no partial file is left under that name.
bool write_file_bytes(const char* path, const std::vector<std::uint8_t>& bytes, std::string* error = nullptr);
