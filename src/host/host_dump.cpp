// host_dump.cpp -- writing the picture on screen to files: raw 320 x 240 RGB565 and 640 x 480 PNG.
#include <png.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include "host/host_internal.h"

namespace {
std::string frame_path(const std::string& dir, long frame, const char* ext) {
    char name[32];
    std::snprintf(name, sizeof name, "%06ld.%s", frame, ext);
    return dir + "/" + name;
}

// The 640 x 480 picture as the card shows it: black in text mode.
std::uint16_t screen_pixel(const std::uint16_t* fb, int x, int y) { return fb ? fb[y * 640 + x] : 0; }
}  // namespace

bool write_png_rgb(const std::string& path, int width, int height, const std::uint8_t* rgb, std::string* error) {
    // libpng's simplified writer: no error jumps reach us, a failure comes back as its message.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    image.flags = PNG_IMAGE_FLAG_FAST;  // one file a frame: quick compression over small files
    if (png_image_write_to_file(&image, path.c_str(), 0, rgb, 0, nullptr) == 0) {
        *error = "cannot write " + path + " (" + image.message + ")";
        png_image_free(&image);
        return false;
    }
    return true;
}

void screen_rgb(std::vector<std::uint8_t>* rgb) {
    const std::uint16_t* fb = visible_framebuffer();
    rgb->assign(640 * 480 * 3, 0);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const std::uint16_t p = screen_pixel(fb, x, y);
            const unsigned r5 = p >> 11, g6 = (p >> 5) & 63, b5 = p & 31;
            std::uint8_t* o = &(*rgb)[std::size_t(y * 640 + x) * 3];
            o[0] = std::uint8_t((r5 << 3) | (r5 >> 2));
            o[1] = std::uint8_t((g6 << 2) | (g6 >> 4));
            o[2] = std::uint8_t((b5 << 3) | (b5 >> 2));
        }
    }
}

bool write_screen_png(const std::string& path, std::string* error) {
    std::vector<std::uint8_t> rgb;
    screen_rgb(&rgb);
    return write_png_rgb(path, 640, 480, rgb.data(), error);
}

bool dump_frame(const std::string& raw_dir, const std::string& png_dir, long frame, std::string* error) {
    bool ok = true;
    if (!raw_dir.empty()) {
        const std::vector<std::uint8_t> raw = host_raw_frame();
        const std::string path = frame_path(raw_dir, frame, "rgb565");
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(raw.data(), 1, raw.size(), f) != raw.size()) {
            *error = "cannot write " + path;
            ok = false;
        }
        if (f) std::fclose(f);
    }
    if (!png_dir.empty() && !write_screen_png(frame_path(png_dir, frame, "png"), error)) ok = false;
    return ok;
}
