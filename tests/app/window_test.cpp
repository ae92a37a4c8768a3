// window_test.cpp -- the programs in a real window on a virtual X server: the window opens,
// a key pressed in it ends the key wait of
// the start-up, another reaches the engine (Esc ends the run) and the run closes normally.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "support/host_support.h"

namespace {
[[maybe_unused]] bool have(const char* tool) { return run_command(std::string("command -v ") + tool).status == 0; }

TEST(Window, EscPressedInTheWindowEndsTheRun) {
    if (!have("Xvfb") || !have("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/install-deps)";
    const std::string data = scratch_dir("window") + "/data";
    ASSERT_EQ(run_command(std::string(DEMO_ASSETS_BINARY) + " new " + data).status, 0);
    for (const char* binary : {DEMO_EDITOR_BINARY, DEMO_BINARY}) {
        const std::string name = std::filesystem::path(binary).filename().string();
        const std::string display = ":" + std::to_string(60 + ::getpid() % 200);
        const std::string log = scratch_dir("window-log") + "/out.txt";
        std::filesystem::remove(data + "/DATA/SCRIPTS/Script.SCR");  // the editor's run saved one
        const std::string script =
            "Xvfb " + display + " -screen 0 1280x1024x24 -noreset >/dev/null 2>&1 & X=$!; "
            "for i in $(seq 100); do [ -e /tmp/.X11-unix/X" + display.substr(1) + " ] && break; sleep 0.1; done; "
            "export DISPLAY=" + display + " SDL_AUDIODRIVER=dummy; "
            "timeout 60 " + binary + " -C " + data + " --no-vsync --scale 1 </dev/null >" + log + " & P=$!; "
            "timeout 30 xdotool search --sync --onlyvisible --name '^" + name + "$' >/dev/null 2>&1; "
            // The folder has no script yet: the key wait after that message takes a window key.
            "for i in $(seq 100); do grep -q 'press a key' " + log + " && break; sleep 0.1; done; "
            "sleep 0.3; xdotool key space; sleep 0.5; xdotool key Escape; "
            "S=0; wait $P || S=$?; kill $X; wait $X 2>/dev/null; cat " + log + "; exit $S";
        const std::string script_file = scratch_dir("window-script") + "/run.sh";
        write_file(script_file, script + "\n");
        const CommandResult r = run_command("sh " + script_file);
        EXPECT_EQ(r.status, 0) << name << " (124: the Esc never arrived)\n" << r.out << r.err;
        EXPECT_NE(r.out.find("That's all, folks ..."), std::string::npos) << name << "\n" << r.out;
        EXPECT_NE(r.out.find("Error while opening file"), std::string::npos) << name << "\n" << r.out;
        EXPECT_NE(r.out.find("(press a key to go on)"), std::string::npos) << name << "\n" << r.out;
    }
}
}  // namespace

namespace {
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    const std::uint8_t* at(int x, int y) const { return &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3]; }
};

Picture read_png(const std::string& path) {
    Picture p;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return p;
    image.format = PNG_FORMAT_RGB;
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr) == 0) return Picture{};
    p.width = int(image.width);
    p.height = int(image.height);
    return p;
}

bool near(const std::uint8_t* a, const std::uint8_t* b) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(int(a[i]) - int(b[i])) > 8) return false;
    }
    return true;
}

TEST(Window, StartedFromATerminalItDrawsAtOnceAndKeepsItsPictureWholeAtAnySize) {
#ifndef DEMO_ASSETS_BINARY
    GTEST_SKIP() << "the asset maker (demo-assets) is not built yet, so there is no data folder to play";
#else
    for (const char* tool : {"Xvfb", "xdotool", "script", "import"}) {
        if (!have(tool)) GTEST_SKIP() << tool << " is needed (scripts/install-deps)";
    }
    const std::string dir = scratch_dir("window-terminal");
    const std::string data = dir + "/data";
    ASSERT_EQ(run_command(std::string(DEMO_ASSETS_BINARY) + " new " + data).status, 0);
    // A saved (empty) scene, so that no key wait comes before the frames.
    ASSERT_EQ(run_command(std::string(DEMO_EDITOR_BINARY) + " -C " + data + " --headless --frames 1 </dev/null").status, 0);
    // Started on a pseudo-terminal (script), as from a terminal window: no question may hold the
    // start. F12 saves the picture; F11 twice (without a window manager the screen cannot be
    // filled, but neither key may reach the program); the window is made larger and F12 saves
    // again; a picture of the window is taken at that size.
    const std::string script =
        "cd '" + data + "'\n"
        "Xvfb -displayfd 3 -screen 0 2048x1536x24 -noreset 3>'" + dir + "/display' >/dev/null 2>&1 & X=$!\n"
        "for i in $(seq 100); do [ -s '" + dir + "/display' ] && break; sleep 0.1; done\n"
        "export DISPLAY=:$(cat '" + dir + "/display') SDL_AUDIODRIVER=dummy\n"
        "timeout 60 script -q -c '" + DEMO_EDITOR_BINARY + " --no-vsync --scale 1' /dev/null > '" + dir + "/log' 2>&1 & P=$!\n"
        "W=$(timeout 20 xdotool search --sync --onlyvisible --name '^demo-editor$' | head -1)\n"
        "sleep 1; xdotool key F12\n"
        "for i in $(seq 50); do grep -q 'Screenshot saved' '" + dir + "/log' && break; sleep 0.1; done\n"
        "xdotool key F11; sleep 0.5; xdotool key F11; sleep 0.5\n"
        "xdotool windowmove $W 0 0; xdotool windowsize $W 1400 1000; sleep 0.7\n"
        "xdotool key F12; sleep 0.5; import -window $W '" + dir + "/window.png'\n"
        "sleep 0.3; xdotool key Escape\n"
        "S=0; wait $P || S=$?; kill $X; wait $X 2>/dev/null; exit $S\n";
    write_file(dir + "/run.sh", script);
    const CommandResult r = run_command("sh '" + dir + "/run.sh'");
    const std::string log = read_file(dir + "/log");
    ASSERT_EQ(r.status, 0) << log << r.err;
    EXPECT_EQ(log.find("Esc cancels"), std::string::npos) << "no set-up screen without --sound-setup\n" << log;
    EXPECT_NE(log.find("Screenshot saved as " + data + "/screenshot-0001.png"), std::string::npos) << log;
    EXPECT_NE(log.find("That's all, folks ..."), std::string::npos) << log;

    // The frames were drawn at once: the editor's panel is on the first picture.
    const Picture first = read_png(data + "/screenshot-0001.png");
    ASSERT_EQ(first.width, 640);
    ASSERT_EQ(first.height, 480);
    long lit = 0;
    for (std::size_t i = 0; i < first.rgb.size(); ++i) lit += first.rgb[i] != 0;
    EXPECT_GT(lit, 10000) << "the panel's buttons and counters";

    // At 1400 x 1000 the largest whole scale is 2: 1280 x 960 at (60, 20), black around it.
    const Picture shot = read_png(data + "/screenshot-0002.png");
    const Picture window = read_png(dir + "/window.png");
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(window.width, 1400);
    ASSERT_EQ(window.height, 1000);
    const std::uint8_t black[3] = {0, 0, 0};
    long border_lit = 0, matching = 0, compared = 0;
    for (int y = 0; y < 1000; y += 3) {
        for (int x = 0; x < 1400; x += 3) {
            const bool inside = x >= 60 && x < 1340 && y >= 20 && y < 980;
            if (!inside) {
                border_lit += !near(window.at(x, y), black);
            } else {
                ++compared;
                matching += near(window.at(x, y), shot.at((x - 60) / 2, (y - 20) / 2));
            }
        }
    }
    EXPECT_EQ(border_lit, 0);
    EXPECT_GT(matching, compared * 95 / 100) << matching << " of " << compared;
#endif
}
}  // namespace
