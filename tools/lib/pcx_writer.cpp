// pcx_writer.cpp -- canvases through the engine's 24-bit PCX writer.
#include "pcx_writer.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include "scene/pcx_writer.h"

// Copies each pixel as three bytes r, g, b, in the canvas's own order, into an RgbImage. The
// engine's overload of the same name then encodes that image.
std::vector<std::uint8_t> encode_pcx24(const Canvas& picture) {
    RgbImage image;
    image.width = picture.width;
    image.height = picture.height;
    image.rgb.reserve(picture.pixels.size() * 3);
    for (const Rgb& p : picture.pixels) image.rgb.insert(image.rgb.end(), {p.r, p.g, p.b});
    return encode_pcx24(image);
}

bool write_pcx24(const std::string& path, const Canvas& picture, std::string* error) {
    const std::vector<std::uint8_t> bytes = encode_pcx24(picture);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write. A failed close also counts as failure, because
    // buffered bytes can be lost at that point.
    const bool closed = std::fclose(f) == 0;
    if (!(ok && closed) && error) *error = "write failed";
    return ok && closed;
}
