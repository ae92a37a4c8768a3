// app_options.cpp -- the command line of both programs: one table of options gives both the
// parsing (getopt_long) and the usage text, so the two cannot disagree.
#include "app/app_options.h"
#include <getopt.h>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {
enum class Value { None, Text, Number };

struct OptionSpec {
    const char* name;        // long name without "--"; a one-letter name is a short option
    Value value;
    const char* value_name;  // shown in the usage: DIR, FILE, N
    long lo, hi;             // the range of a number
    const char* help;        // a line break continues the text on the next line, indented
    bool shown;              // false: accepted but not listed (an alias)
    void (*apply)(AppOptions& o, const std::string& text, long number);
};

// How --fps was given matters after parsing: a video has its own default rate.
bool fps_given = false;

const OptionSpec kOptions[] = {
    {"C", Value::Text, "DIR", 0, 0, "work in DIR (the data paths are relative to it)", true,
     [](AppOptions& o, const std::string& t, long) { o.host.work_dir = t; }},
    {"headless", Value::None, nullptr, 0, 0, "no window and no sound device; time advances 1/fps per frame", true,
     [](AppOptions& o, const std::string&, long) { o.host.headless = true; }},
    {"fps", Value::Number, "N", 1, 1000, "headless frames per second (default 70; 60 with --video, 25 for a .gif)", true,
     [](AppOptions& o, const std::string&, long n) {
         o.host.fps = int(n);
         fps_given = true;
     }},
    {"frames", Value::Number, "N", 0, LONG_MAX, "from frame N on, press Esc before every frame", true,
     [](AppOptions& o, const std::string&, long n) { o.host.frames = n; }},
    {"input", Value::Text, "FILE", 0, 0, "scripted input: 'F key CODE down|up|press', 'F mouse X Y [BUTTONS]'", true,
     [](AppOptions& o, const std::string& t, long) { o.host.input_file = t; }},
    {"dump-raw", Value::Text, "DIR", 0, 0, "after every frame write DIR/NNNNNN.rgb565 (320 x 240, little-endian)", true,
     [](AppOptions& o, const std::string& t, long) { o.host.dump_raw_dir = t; }},
    {"dump-png", Value::Text, "DIR", 0, 0, "after every frame write DIR/NNNNNN.png (640 x 480)", true,
     [](AppOptions& o, const std::string& t, long) { o.host.dump_png_dir = t; }},
    {"wav", Value::Text, "FILE", 0, 0, "write what is heard to FILE (16-bit stereo PCM)", true,
     [](AppOptions& o, const std::string& t, long) { o.host.wav_file = t; }},
    {"video", Value::Text, "FILE", 0, 0,
     "record the run to FILE through ffmpeg: .mp4 (H.264, AAC), .webm (VP9, Opus)\n"
     "or .gif (no sound), 640 x 480 times --scale (implies --headless)",
     true,
     [](AppOptions& o, const std::string& t, long) {
         o.host.video_file = t;
         o.host.headless = true;
     }},
    {"video-start", Value::Number, "N", 0, LONG_MAX, "record from frame N on (the frames before it play unrecorded)", true,
     [](AppOptions& o, const std::string&, long n) { o.host.video_start = n; }},
    {"no-sound", Value::None, nullptr, 0, 0, "play without sound", true,
     [](AppOptions& o, const std::string&, long) { o.host.no_sound = true; }},
    {"sound-setup", Value::None, nullptr, 0, 0, "choose the sound output on a set-up screen in the terminal first", true,
     [](AppOptions& o, const std::string&, long) { o.host.sound_setup = true; }},
    {"scale", Value::Number, "N", 1, 16, "window size: N times 640 x 480 (default: the largest that fits)", true,
     [](AppOptions& o, const std::string&, long n) { o.host.scale = int(n); }},
    {"fullscreen", Value::None, nullptr, 0, 0, "fill the screen", true,
     [](AppOptions& o, const std::string&, long) { o.host.fullscreen = true; }},
    {"no-vsync", Value::None, nullptr, 0, 0, "do not wait for the display's retrace", true,
     [](AppOptions& o, const std::string&, long) { o.host.vsync = false; }},
    {"recover", Value::None, nullptr, 0, 0, "demo-editor: open the newest autosave in place of the script", true,
     [](AppOptions& o, const std::string&, long) { o.recover = true; }},
    {"help", Value::None, nullptr, 0, 0, "show this text", true,
     [](AppOptions& o, const std::string&, long) { o.show_help = true; }},
    {"h", Value::None, nullptr, 0, 0, "show this text", false,
     [](AppOptions& o, const std::string&, long) { o.show_help = true; }},
    {"version", Value::None, nullptr, 0, 0, "show the version", true,
     [](AppOptions& o, const std::string&, long) { o.show_version = true; }},
};
constexpr int kOptionCount = int(sizeof kOptions / sizeof kOptions[0]);

bool is_short(const OptionSpec& spec) { return spec.name[1] == 0; }

std::string spelled(const OptionSpec& spec) { return (is_short(spec) ? "-" : "--") + std::string(spec.name); }

bool to_number(const std::string& text, long lo, long hi, long* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != 0 || v < lo || v > hi) return false;
    *out = v;
    return true;
}

bool ends_with(const std::string& text, const char* tail) {
    const std::size_t n = std::strlen(tail);
    if (text.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != tail[i]) return false;
    }
    return true;
}
}  // namespace

std::string app_usage(const std::string& program) {
    constexpr std::size_t kColumn = 16;  // where the explanations start, after two spaces
    std::string text = "usage: " + program + " [options]\n";
    for (const OptionSpec& spec : kOptions) {
        if (!spec.shown) continue;
        std::string left = spelled(spec);
        if (spec.value_name) left += std::string(" ") + spec.value_name;
        left.append(left.size() < kColumn ? kColumn - left.size() : 1, ' ');
        std::string help = spec.help;
        for (std::size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1)) {
            help.insert(at + 1, std::string(2 + kColumn, ' '));
        }
        text += "  " + left + help + "\n";
    }
    return text;
}

bool parse_app_options(const std::vector<std::string>& args, AppOptions* o, std::string* error) {
    fps_given = false;
    // getopt_long works on an argv of its own; "+" stops at the first word that is no option
    // (reported below) instead of moving it to the end, ":" reports a missing value as ':'.
    std::vector<std::string> words = {"program"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::string short_options = "+:";
    std::vector<option> long_options;
    for (int i = 0; i < kOptionCount; ++i) {
        const OptionSpec& spec = kOptions[i];
        if (is_short(spec)) {
            short_options += spec.name;
            if (spec.value != Value::None) short_options += ':';
        } else {
            long_options.push_back(option{spec.name, spec.value == Value::None ? no_argument : required_argument, nullptr,
                                          256 + i});
        }
    }
    long_options.push_back(option{nullptr, 0, nullptr, 0});

    const int argc = int(words.size());
    opterr = 0;
    optind = 0;  // 0 asks glibc to start afresh
    for (;;) {
        const int before = optind == 0 ? 1 : optind;
        const int c = ::getopt_long(argc, argv.data(), short_options.c_str(), long_options.data(), nullptr);
        if (c == -1) break;
        // The word this option came from (getopt_long has moved past it and its value).
        const std::string word = before < argc ? words[std::size_t(before)] : "";
        if (c == '?') {
            *error = "unknown option '" + (word.empty() ? std::string("-") + char(optopt) : word) + "'";
            return false;
        }
        if (c == ':') {
            *error = "option " + word + " needs a value";
            return false;
        }
        const OptionSpec* spec = nullptr;
        if (c >= 256) {
            spec = &kOptions[c - 256];
            // getopt_long takes unique abbreviations; options here are spelled out in full.
            const std::string name = word.substr(0, word.find('='));
            if (name != spelled(*spec)) {
                *error = "unknown option '" + word + "'";
                return false;
            }
        } else {
            for (const OptionSpec& s : kOptions) {
                if (is_short(s) && s.name[0] == c) spec = &s;
            }
        }
        if (spec == nullptr) {
            *error = "unknown option '" + word + "'";
            return false;
        }
        const std::string text = spec->value != Value::None && optarg ? optarg : "";
        long number = 0;
        if (spec->value == Value::Number && !to_number(text, spec->lo, spec->hi, &number)) {
            *error = "option " + spelled(*spec) + " needs a whole number from " + std::to_string(spec->lo) + " to " +
                     std::to_string(spec->hi) + ", not '" + text + "'";
            return false;
        }
        spec->apply(*o, text, number);
    }
    if (optind < argc) {
        *error = "unknown option '" + words[std::size_t(optind)] + "'";
        return false;
    }
    // A video plays at 60 frames a second unless told otherwise; a GIF at 25, and at most at
    // 50: its frame delays are hundredths of a second, and browsers show a delay of 1/100 s
    // as 1/10 s.
    if (!o->host.video_file.empty()) {
        const bool gif = ends_with(o->host.video_file, ".gif");
        if (!fps_given) o->host.fps = gif ? 25 : 60;
        if (gif && o->host.fps > 50) {
            *error = "a .gif video plays at most 50 frames a second (its frame delays are hundredths of a second), not " +
                     std::to_string(o->host.fps);
            return false;
        }
    }
    return true;
}
