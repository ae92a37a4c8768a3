// web_unavailable.cpp -- what a page cannot do: record a video through ffmpeg, write frame
// dumps as PNG (no zlib in the page's build). The raw dump works as on the desktop.
#include <cstdio>
#include "host/host_internal.h"
#include "host/host_video.h"

bool video_open(const HostConfig&, std::string* error) {
    *error = "video recording is not available in a web page";
    return false;
}
bool video_active() { return false; }
bool video_frame(const std::uint16_t*) { return true; }
void video_audio_rate(int) {}
void video_audio(const std::int16_t*, int) {}
void video_finish() {}
void video_abort() {}
void host_video_expect_frames(long) {}
bool host_video_ok() { return true; }

bool write_png_rgb(const std::string& path, int, int, const std::uint8_t*, std::string* error) {
    *error = "cannot write " + path + ": PNG files are not written in a web page";
    return false;
}

bool dump_frame(const std::string& raw_dir, const std::string& png_dir, long frame, std::string* error) {
    bool ok = true;
    if (!raw_dir.empty()) {
        const std::vector<std::uint8_t> raw = host_raw_frame();
        char name[32];
        std::snprintf(name, sizeof name, "/%06ld.rgb565", frame);
        const std::string path = raw_dir + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(raw.data(), 1, raw.size(), f) != raw.size()) {
            *error = "cannot write " + path;
            ok = false;
        }
        if (f) std::fclose(f);
    }
    if (!png_dir.empty()) ok = write_png_rgb(png_dir, 640, 480, nullptr, error) && ok;
    return ok;
}
