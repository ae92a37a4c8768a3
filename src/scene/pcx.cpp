// pcx.cpp -- whole-file reading and the 24-bit PCX decoder (run-length lines of three colour
// planes, truncated to 5-6-5, nearest-pixel resampling to any size).
#include "scene/pcx.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "host/host.h"


namespace {
// The pixel data starts right after this fixed-size header; both the parser and the decoder rely
// on that.
constexpr std::int32_t kHeaderBytes = 128;
// A scan line may hold four planes of the widest picture; the decoder's line buffer is sized
// from each file's header, so memory follows the picture.
constexpr std::int32_t kMaxLineBytes = 4 * kMaxPictureSide;
// A run that passes the end of a line is stored whole before its surplus is dropped.
constexpr std::int32_t kLineSlack = 64;
// Files other than pictures (the script) are read whole up to this size.
constexpr std::int32_t kMaxFileBytes = 64 * 1024 * 1024;

// These are the only four header fields the decoder uses; every later step reads sizes from here,
// never from the raw bytes.
struct PcxHeader {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t planes = 0;
    std::int32_t bytes_per_line = 0;
};

// This reads a little-endian 16-bit field, which is how PCX headers store them.
std::uint16_t get16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

void report_damage(const char* path, const char* what) { con_printf("Damaged picture %s: %s\n", path, what); }

void report_too_large(const char* path, std::int32_t width, std::int32_t height) {
    con_printf("Picture %s is too large: %d x %d pixels, more than the %d x %d we accept\n", path, width, height,
               kMaxPictureSide, kMaxPictureSide);
}

void report_missing(const char* path) {
    con_write("Error while opening file\n");
    con_printf("(the file %s was not found or could not be read)\n", path);
    con_wait_key();
}

// Reads the fields of the header we use and checks that the picture can be decoded safely.
bool parse_header(const std::uint8_t* data, std::int32_t size, const char* path, PcxHeader* h) {
    // A short or failed read arrives here as a small size and is rejected before any field is
    // touched.
    if (size < kHeaderBytes) {
        report_damage(path, "the file is shorter than a PCX header (128 bytes)");
        return false;
    }
    // Sizes are inclusive bounds, so a window from 0 to 639 gives 640. A maximum below the minimum
    // gives zero or less, which is rejected below.
    h->width = std::int32_t(get16(data + 8)) - std::int32_t(get16(data + 4)) + 1;
    h->height = std::int32_t(get16(data + 10)) - std::int32_t(get16(data + 6)) + 1;
    h->planes = data[65];
    h->bytes_per_line = get16(data + 66);
    char what[160];
    if (h->width <= 0 || h->height <= 0) {
        std::snprintf(what, sizeof what, "its header gives the size %d x %d", h->width, h->height);
        report_damage(path, what);
        return false;
    }
    // More than three planes is accepted; the decoder converts only the first three and drops the
    // rest of each line.
    if (h->planes < 3) {
        std::snprintf(what, sizeof what, "it has %d colour plane(s), not the 3 of a 24-bit picture", h->planes);
        report_damage(path, what);
        return false;
    }
    if (h->width > kMaxPictureSide || h->height > kMaxPictureSide) {
        report_too_large(path, h->width, h->height);
        return false;
    }
    // Each plane must hold at least one byte per pixel, because the conversion reads width bytes
    // from each plane.
    if (h->bytes_per_line < h->width) {
        std::snprintf(what, sizeof what, "%d bytes per line cannot hold %d pixels", h->bytes_per_line, h->width);
        report_damage(path, what);
        return false;
    }
    // This bounds the line buffer. With a maximum side of 8192, a line may be 32768 bytes, so
    // three planes of 8192 bytes pass and three of 12000 do not.
    if (h->planes * h->bytes_per_line > kMaxLineBytes) {
        con_printf("Picture %s is too large: a scan line of %d planes x %d bytes is longer than the %d bytes we "
                   "accept (pictures up to %d x %d pixels)\n",
                   path, h->planes, h->bytes_per_line, kMaxLineBytes, kMaxPictureSide, kMaxPictureSide);
        return false;
    }
    return true;
}

// Decodes the pixel data after the header into a width x height destination.
bool decode(const MemoryFile& file, const char* path, const PcxHeader& h, Pixel565* destination, std::int32_t width,
            std::int32_t height) {
    const std::int32_t sw = h.width;
    const std::int32_t sh = h.height;
    const std::int32_t plane = h.bytes_per_line;
    const std::int32_t line_length = h.planes * plane;
    const bool natural_width = width == sw;

    // Source column of every target column, worked out once.
    std::vector<std::int32_t> source_column;
    // The nearest-pixel mapping pins both ends. For 640 source columns into 320, target column 0
    // takes 0, column 1 takes 639/319 = 2, and column 319 takes 639. A width of 1 takes column 0
    // rather than dividing by zero.
    if (!natural_width) {
        source_column.resize(std::size_t(width));
        for (std::int32_t tx = 0; tx < width; ++tx) {
            source_column[std::size_t(tx)] =
                width == 1 ? 0 : std::int32_t(std::int64_t(sw - 1) * tx / (width - 1));
        }
    }
    // Rows use the same mapping. It never decreases as ty grows, and the row loop below depends on
    // that.
    auto source_row = [&](std::int32_t ty) {
        return height == 1 ? 0 : std::int32_t(std::int64_t(sh - 1) * ty / (height - 1));
    };

    // A run is only checked for room before it starts, so a run of up to 63 bytes can begin at the
    // last byte and write 62 bytes past line_length; the slack absorbs that.
    std::vector<std::uint8_t> line_buffer(std::size_t(line_length + kLineSlack));
    // A scratch row is needed only when resampling horizontally; at natural width, rows are
    // converted straight into the destination.
    std::vector<Pixel565> row(natural_width ? 0 : std::size_t(sw));
    std::uint8_t* const line = line_buffer.data();
    const std::uint8_t* data = file.data;
    const std::int32_t size = file.size;
    const std::int32_t pos = kHeaderBytes;
    std::int32_t ty = 0;
    bool run_passed_line = false;

    const std::uint8_t* const end = data + size;
    const std::uint8_t* in = data + pos;
    // Every source line is decoded even when no target row uses it, because run-length data can
    // only be read in order.
    for (std::int32_t sy = 0; sy < sh; ++sy) {
        std::uint8_t* out = line;
        std::uint8_t* const out_end = line + line_length;
        while (out < out_end) {
            if (in >= end) {
                char what[120];
                std::snprintf(what, sizeof what, "the file ends inside scan line %d of %d", sy + 1, sh);
                report_damage(path, what);
                return false;
            }
            const std::uint8_t c = *in++;
            // Bytes with the top two bits clear are literal; 0xC0 and above start a run.
            if (c < 0xC0) {
                *out++ = c;
                continue;
            }
            // A run: count in the low six bits, then the value. A count of 0 stores nothing.
            if (in >= end) {
                char what[120];
                std::snprintf(what, sizeof what, "the file ends inside scan line %d of %d", sy + 1, sh);
                report_damage(path, what);
                return false;
            }
            const std::uint8_t v = *in++;
            // The count is 0..63. A count of 0 stores nothing, but the reader still moves past
            // both of its bytes.
            const std::int32_t count = c & 0x3F;
            std::memset(out, v, std::size_t(count));
            out += count;
        }
        const std::int32_t n = std::int32_t(out - line);
        if (n > line_length) run_passed_line = true;  // the surplus is dropped

        // ty is the next target row to fill and only moves forward. Once all target rows are
        // filled, the remaining lines are still decoded, so a file cut short after them still
        // fails.
        if (ty >= height || source_row(ty) != sy) continue;
        // Only rows that some target row takes are converted.
        Pixel565* converted = natural_width ? destination + std::size_t(ty) * std::size_t(width) : row.data();
        const std::uint8_t* red = line;
        const std::uint8_t* green = line + plane;
        const std::uint8_t* blue = line + 2 * plane;
        for (std::int32_t x = 0; x < sw; ++x) {
            // This keeps the top 5, 6 and 5 bits of red, green and blue. For example, red 255,
            // green 128 and blue 0 give (31 << 11) + (32 << 5) = 64512.
            converted[x] = Pixel565((blue[x] >> 3) + ((green[x] >> 2) << 5) + ((red[x] >> 3) << 11));
        }
        // When enlarging vertically, several target rows map to one source line; each gets a copy
        // of the converted row before the next line is decoded.
        do {
            Pixel565* target = destination + std::size_t(ty) * std::size_t(width);
            if (natural_width) {
                // At natural width the first target row is the converted row itself, so only the
                // repeated rows need copying.
                if (target != converted) std::memcpy(target, converted, std::size_t(width) * sizeof(Pixel565));
            } else {
                for (std::int32_t tx = 0; tx < width; ++tx) target[tx] = converted[source_column[std::size_t(tx)]];
            }
            ++ty;
        } while (ty < height && source_row(ty) == sy);
    }
    // This is reported once per picture, not once per line, and the picture still loads.
    if (run_passed_line) {
        con_printf("Note: picture %s has runs that pass the end of a scan line; their surplus was dropped\n", path);
    }
    return true;
}
// A picture's header and as much of the rest as its scan lines can take: every stored byte costs
// at most two file bytes (a run of one), plus room for a few empty runs a line. Whatever follows
// (a palette, padding) is left unread, so memory follows the picture, not the file.
MemoryFile* load_picture_file(const char* path, PcxHeader* h) {
    const int handle = dos_open(path, DosOpen::Read);
    if (handle < 0) {
        report_missing(path);
        return nullptr;
    }
    std::uint8_t header[kHeaderBytes];
    const int got = dos_read(handle, header, kHeaderBytes);
    if (!parse_header(header, got < 0 ? 0 : got, path, h)) {
        dos_close(handle);
        return nullptr;
    }
    // For 3 planes of 640 bytes and 480 lines, this allows 128 + 480 × (3840 + 128) = 1904768
    // bytes; a larger file is read only that far.
    const std::int64_t line = std::int64_t(h->planes) * h->bytes_per_line;
    const std::int64_t useful = kHeaderBytes + std::int64_t(h->height) * (2 * line + kHeaderBytes);
    const long end = dos_seek(handle, 0, SEEK_END);
    const std::int64_t size = std::min<std::int64_t>(end, useful);
    auto* file = new MemoryFile;
    // At least a header's worth is allocated. A failed seek gives a negative end, and the end
    // check below then refuses the file.
    file->size = std::int32_t(std::max<std::int64_t>(size, kHeaderBytes));
    file->data = static_cast<std::uint8_t*>(std::malloc(std::size_t(file->size)));
    const bool ok = end >= kHeaderBytes && file->data && dos_seek(handle, 0, SEEK_SET) == 0 &&
                    dos_read(handle, file->data, file->size) == file->size;
    dos_close(handle);
    if (!ok) {
        // Whether the buffer exists tells a failed read apart from a failed allocation.
        if (file->data) {
            report_damage(path, "the file cannot be read");
        } else {
            con_printf("Picture %s: not enough memory to read the file\n", path);
        }
        release_file(file);
        return nullptr;
    }
    return file;
}
}  // namespace

// Unlike pictures, other files are read in full, up to kMaxFileBytes.
MemoryFile* load_whole_file(const char* path) {
    const int handle = dos_open(path, DosOpen::Read);
    if (handle < 0) {
        report_missing(path);
        return nullptr;
    }
    const long end = dos_seek(handle, 0, SEEK_END);
    if (end < 0 || end > kMaxFileBytes || dos_seek(handle, 0, SEEK_SET) != 0) {
        dos_close(handle);
        report_damage(path, end > kMaxFileBytes ? "the file is too large (over 64 MiB)" : "the file cannot be read");
        return nullptr;
    }
    auto* file = new MemoryFile;
    file->size = std::int32_t(end);
    // At least one byte is allocated, so an empty file still gets a buffer and is not mistaken for
    // an allocation failure.
    file->data = static_cast<std::uint8_t*>(std::malloc(std::size_t(end > 0 ? end : 1)));
    const int got = file->data ? dos_read(handle, file->data, file->size) : -1;
    dos_close(handle);
    // A failed allocation leaves got at -1, so this single check covers both kinds of failure.
    if (got != file->size) {
        report_damage(path, file->data ? "the file cannot be read" : "not enough memory to read the file");
        release_file(file);
        return nullptr;
    }
    return file;
}

// The cursor is clamped into the file first. With size 10, cursor 8 and count 5, two bytes are
// copied, three are zeroed, and the cursor ends at 10.
void read_bytes(MemoryFile* file, std::int32_t count, void* destination) {
    if (!file || count <= 0) return;
    const std::int32_t cursor = std::clamp(file->cursor, 0, file->size);
    const std::int32_t available = std::min(count, file->size - cursor);
    if (available > 0) std::memcpy(destination, file->data + cursor, std::size_t(available));
    // Past the end of the file there is nothing to copy: the rest reads as zero bytes.
    if (available < count) {
        std::memset(static_cast<std::uint8_t*>(destination) + std::max(available, 0), 0,
                    std::size_t(count - std::max(available, 0)));
    }
    // The cursor advances only by what was copied, so it never passes the size.
    file->cursor = cursor + std::max(available, 0);
}

void release_file(MemoryFile* file) {
    if (!file) return;
    std::free(file->data);
    delete file;
}

PcxSize read_pcx_size(const char* path) {
    // Only the header is needed; the rest of the file is left unread.
    const int handle = dos_open(path, DosOpen::Read);
    if (handle < 0) {
        report_missing(path);
        return {};
    }
    std::uint8_t header[kHeaderBytes];
    // A negative read result counts as an empty read, so parse_header reports a short header.
    const int got = dos_read(handle, header, kHeaderBytes);
    dos_close(handle);
    PcxHeader h;
    if (!parse_header(header, got < 0 ? 0 : got, path, &h)) return {};
    return {h.width, h.height};
}

// The caller's bytes are wrapped in a stack MemoryFile without being copied or freed. decode only
// reads through it, so nothing is written through the const_cast pointer.
bool decode_pcx_bytes(const std::uint8_t* data, std::int32_t size, const char* path, Pixel565* destination,
                      std::int32_t width, std::int32_t height) {
    if (!destination || width <= 0 || height <= 0) {
        con_printf("Picture %s: nothing to decode into (%d x %d)\n", path, width, height);
        return false;
    }
    MemoryFile file;
    file.data = const_cast<std::uint8_t*>(data);
    file.size = size;
    PcxHeader h;
    const bool ok = parse_header(data, size, path, &h) && decode(file, path, h, destination, width, height);
    // On failure the whole destination is zeroed, including any rows decoded before the fault.
    if (!ok) std::memset(destination, 0, std::size_t(width) * std::size_t(height) * sizeof(Pixel565));
    return ok;
}

bool pcx_size(const std::uint8_t* data, std::int32_t size, const char* path, std::int32_t* width,
              std::int32_t* height) {
    PcxHeader h;
    // Width and height are written only when the header passes every check.
    if (!parse_header(data, size, path, &h)) return false;
    *width = h.width;
    *height = h.height;
    return true;
}

bool load_pcx(const char* path, Pixel565* destination, std::int32_t width, std::int32_t height) {
    // This is checked before the file is opened, so a bad destination prints no file errors.
    if (!destination || width <= 0 || height <= 0) {
        con_printf("Picture %s: nothing to decode into (%d x %d)\n", path, width, height);
        return false;
    }
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    PcxHeader h;
    MemoryFile* file = load_picture_file(path, &h);
    const bool ok = file && decode(*file, path, h, destination, width, height);
    // This line is reached on every path; release_file accepts the null file left by a failed
    // load.
    release_file(file);
    if (!ok) std::memset(destination, 0, pixels * sizeof(Pixel565));
    return ok;
}

// The picture is decoded at the header's own size, so decode takes the natural-width path with no
// resampling.
bool load_image_natural(const char* path, Image* image) {
    PcxHeader h;
    MemoryFile* file = load_picture_file(path, &h);
    if (!file) return false;
    Pixel565* pixels =
        static_cast<Pixel565*>(std::malloc(std::size_t(h.width) * std::size_t(h.height) * sizeof(Pixel565)));
    if (!pixels) con_printf("Picture %s: not enough memory for its %d x %d pixels\n", path, h.width, h.height);
    const bool ok = pixels && decode(*file, path, h, pixels, h.width, h.height);
    release_file(file);
    if (!ok) {
        std::free(pixels);
        return false;
    }
    // The image's old pixels are freed only after the new ones decode, so a failure leaves the
    // image as it was.
    std::free(image->pixels);
    image->width = h.width;
    image->height = h.height;
    image->pixels = pixels;
    return true;
}
