// pcx.h -- whole-file reading and the 24-bit PCX decoder; loading sprite entries.
#pragma once
#include <cstdint>
#include "core/types.h"

struct MemoryFile {
    std::uint8_t* data = nullptr;
    std::int32_t cursor = 0;
    std::int32_t size = 0;
};

// The largest picture we load, in pixels on either side. A file beyond it is refused with a
// "too large" line that gives the limit.
constexpr std::int32_t kMaxPictureSide = 8192;

// A picture's size from its header.
struct PcxSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Reads the whole file; null (after "Error while opening file" and the path) when it cannot be
// opened.
MemoryFile* load_whole_file(const char* path);
// Copies count bytes at the cursor and advances it. Reads past the end give zero bytes.
void read_bytes(MemoryFile* file, std::int32_t count, void* destination);
void release_file(MemoryFile* file);
// The size in the header; 0 x 0 when the file is missing or damaged (the reason has been
// printed). Any other size is at least 1 x 1.
PcxSize read_pcx_size(const char* path);
// Decodes into a caller-owned width x height buffer. Returns false (buffer cleared to 0) when
// the file is missing, damaged or too large; the reason has been printed.
bool load_pcx(const char* path, Pixel565* destination, std::int32_t width, std::int32_t height);
// The same decoding from a PCX file already in memory; `path` names it in messages.
bool decode_pcx_bytes(const std::uint8_t* data, std::int32_t size, const char* path, Pixel565* destination,
                      std::int32_t width, std::int32_t height);
// The size a header in memory gives; false (the reason printed, nothing set) when it is damaged
// or too large.
bool pcx_size(const std::uint8_t* data, std::int32_t size, const char* path, std::int32_t* width,
              std::int32_t* height);
// read_pcx_size + allocate + load_pcx at natural size into `image` (frees what it held).
bool load_image_natural(const char* path, Image* image);
