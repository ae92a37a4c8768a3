// app_options.cpp -- parsing the command line of both programs.
#include "app/app_options.h"
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {
bool to_number(const std::string& text, long lo, long hi, long* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != 0 || v < lo || v > hi) return false;
    *out = v;
    return true;
}
}  // namespace

std::string app_usage(const std::string& program) {
    return "usage: " + program + " [options]\n"
           "  -C DIR          work in DIR (the data paths are relative to it)\n"
           "  --headless      no window and no sound device; time advances 1/fps per frame\n"
           "  --fps N         headless frames per second (default 70; 60 with --video)\n"
           "  --frames N      from frame N on, press Esc before every frame\n"
           "  --input FILE    scripted input: 'F key CODE down|up|press', 'F mouse X Y [BUTTONS]'\n"
           "  --dump-raw DIR  after every frame write DIR/NNNNNN.rgb565 (320 x 240, little-endian)\n"
           "  --dump-png DIR  after every frame write DIR/NNNNNN.png (640 x 480)\n"
           "  --wav FILE      write what is heard to FILE (16-bit stereo PCM)\n"
           "  --video FILE    record the run to FILE through ffmpeg: .mp4 (H.264, AAC), .webm (VP9, Opus)\n"
           "                  or .gif (no sound), 640 x 480 times --scale (implies --headless)\n"
           "  --video-start N record from frame N on (the frames before it play unrecorded)\n"
           "  --no-sound      play without sound\n"
           "  --scale N       window size: N times 640 x 480 (default: the largest that fits)\n"
           "  --fullscreen    fill the screen\n"
           "  --no-vsync      do not wait for the display's retrace\n"
           "  --recover       demo-editor: open the newest autosave in place of the script\n"
           "  --help          show this text\n"
           "  --version       show the version\n";
}

bool parse_app_options(const std::vector<std::string>& args, AppOptions* o, std::string* error) {
    bool fps_given = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= args.size()) {
                *error = "option " + a + " needs a value";
                return false;
            }
            *out = args[++i];
            return true;
        };
        auto number = [&](long lo, long hi, long* out) {
            std::string text;
            if (!value(&text)) return false;
            if (!to_number(text, lo, hi, out)) {
                *error = "option " + a + " needs a whole number from " + std::to_string(lo) + " to " +
                         std::to_string(hi) + ", not '" + text + "'";
                return false;
            }
            return true;
        };
        long n = 0;
        if (a == "-C") {
            if (!value(&o->host.work_dir)) return false;
        } else if (a == "--headless") {
            o->host.headless = true;
        } else if (a == "--fps") {
            if (!number(1, 1000, &n)) return false;
            o->host.fps = int(n);
            fps_given = true;
        } else if (a == "--frames") {
            if (!number(0, LONG_MAX, &n)) return false;
            o->host.frames = n;
        } else if (a == "--input") {
            if (!value(&o->host.input_file)) return false;
        } else if (a == "--dump-raw") {
            if (!value(&o->host.dump_raw_dir)) return false;
        } else if (a == "--dump-png") {
            if (!value(&o->host.dump_png_dir)) return false;
        } else if (a == "--wav") {
            if (!value(&o->host.wav_file)) return false;
        } else if (a == "--video") {
            if (!value(&o->host.video_file)) return false;
            o->host.headless = true;
        } else if (a == "--video-start") {
            if (!number(0, LONG_MAX, &n)) return false;
            o->host.video_start = n;
        } else if (a == "--no-sound") {
            o->host.no_sound = true;
        } else if (a == "--scale") {
            if (!number(1, 16, &n)) return false;
            o->host.scale = int(n);
        } else if (a == "--fullscreen") {
            o->host.fullscreen = true;
        } else if (a == "--no-vsync") {
            o->host.vsync = false;
        } else if (a == "--recover") {
            o->recover = true;
        } else if (a == "--help" || a == "-h") {
            o->show_help = true;
        } else if (a == "--version") {
            o->show_version = true;
        } else {
            *error = "unknown option '" + a + "'";
            return false;
        }
    }
    // A video plays at 60 frames a second unless told otherwise.
    if (!o->host.video_file.empty() && !fps_given) o->host.fps = 60;
    return true;
}
