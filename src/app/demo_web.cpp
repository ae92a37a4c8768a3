// demo_web.cpp -- the presentation program in a web page. The page unpacks the demo folder into
// /demo and starts the program with the options taken from its address:
//   (none)        play the demo with its music until its end or Esc;
//   --frames N    the test mode: frames 0..N-1 on the virtual clock at 70 frames a second
//                 without sound, then frame N-1 as --dump-raw writes it, base64-encoded, into
//                 the page's element with id `frame`.
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "core/screen.h"
#include "engine/engine.h"
#include "host/host.h"
#include "host/web/web_host.h"
#include "music/playback.h"
#include "scene/scene.h"

std::uint8_t presentation_mode = 1;

namespace {
constexpr const char* kDemoFolder = "/demo";

long test_frames = 0;
std::vector<std::uint8_t> last_frame;

// Keeps the frame just presented when it is the last one asked for.
void keep_last_frame(long next_frame) {
    if (next_frame == test_frames) last_frame = host_raw_frame();
}

bool play_step() {
    if (frame_exit_test()) {
        const int status = engine_finish();
        host_shutdown();
        web_run_ended(status);
        return false;
    }
    run_frame();
    // Ten times a second at 70 frames a second: enough to follow the sync.
    const long frame = host_frame_number();
    if (frame % 7 == 0) {
        web_report_status(frame, scene.current_time - scene.start_time, play_status.position, play_status.row);
    }
    return true;
}

bool parse_count(const char* text, long* out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v <= 0) return false;
    *out = v;
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc && parse_count(argv[i + 1], &test_frames)) {
            ++i;
        } else {
            std::fprintf(stderr, "demo: unknown option '%s' (the page knows only --frames N)\n", argv[i]);
            web_run_ended(2);
            return 2;
        }
    }
    if (::chdir(kDemoFolder) != 0) {
        std::fprintf(stderr, "demo: the page holds no demo folder\n");
        web_run_ended(1);
        return 1;
    }
    HostConfig config;
    config.title = "demo";
    if (test_frames > 0) {
        config.headless = true;
        config.no_sound = true;
        config.fps = 70;
        config.frames = test_frames;
    }
    if (!host_init(config)) {
        std::fprintf(stderr, "demo: %s\n", host_error().c_str());
        web_run_ended(1);
        return 1;
    }
    engine_startup();
    host_begin_frames();
    if (test_frames == 0) {
        web_run_main_loop(play_step);
        return 0;
    }
    // The test mode runs to its end at once: nothing waits for the display.
    host_set_present_hook(keep_last_frame);
    while (!frame_exit_test()) run_frame();
    const int status = engine_finish();
    host_shutdown();
    if (!last_frame.empty()) web_publish_frame(last_frame);
    web_run_ended(status);
    return status;
}
