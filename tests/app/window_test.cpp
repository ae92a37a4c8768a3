// window_test.cpp -- the programs in a real window on a virtual X server: the window opens,
// a key pressed in it ends the key wait of
// the start-up, another reaches the engine (Esc ends the run) and the run closes normally.
#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>
#include <string>
#include "support/host_support.h"

namespace {
[[maybe_unused]] bool have(const char* tool) { return run_command(std::string("command -v ") + tool).status == 0; }

TEST(Window, EscPressedInTheWindowEndsTheRun) {
#ifndef DEMO_ASSETS_BINARY
    GTEST_SKIP() << "the asset maker (demo-assets) is not built yet, so there is no data folder to play";
#else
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
#endif
}
}  // namespace
