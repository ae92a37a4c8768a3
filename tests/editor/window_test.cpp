// window_test.cpp -- the editor in a real window on a virtual X server: the real pointer and
// real keys (xdotool) add an object, drag it across the stage and end the run; the saved
// script shows that button presses, motion and keys arrived as driver units and scan codes.
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <string>
#include "editor/editor.h"
#include "support/editor_run.h"

namespace {

bool have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

TEST(EditorWindow, RealPointerAndKeysBuildASceneThatIsSaved) {
    if (!have("Xvfb") || !have("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/install-deps)";
    const std::string folder = editor_run::make_demo_folder("editor_window");
    ASSERT_FALSE(folder.empty());
    const editor_run::Size addobj = editor_run::pcx_size(folder + "/DATA/PCX/addobj.PCX");
    ASSERT_GT(addobj.width, 0);
    // Window pixels at scale 1 are draw-buffer pixels doubled.
    const int add_x = 2 * (control_positions[4].x + addobj.width / 2);
    const int add_y = 2 * (control_positions[4].y + addobj.height / 2);
    // Xvfb picks a free display itself and writes its number, so parallel tests never collide.
    const std::string script =
        "rm -f '" + folder + "/display'\n"
        "Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset 3>'" + folder + "/display' >/dev/null 2>&1 & X=$!\n"
        "for i in $(seq 100); do [ -s '" + folder + "/display' ] && break; sleep 0.1; done\n"
        "export DISPLAY=:$(cat '" + folder + "/display') SDL_AUDIODRIVER=dummy\n"
        "timeout 60 '" + DEMO_EDITOR_BINARY + "' -C '" + folder + "' --no-vsync --scale 1 </dev/null > '" + folder + "/window.log' 2>&1 & P=$!\n"
        "W=$(timeout 30 xdotool search --sync --onlyvisible --name '^demo-editor$' | head -1)\n"
        // No script yet: a key in the window ends the key wait after that message.
        "for i in $(seq 100); do grep -q 'press a key' '" + folder + "/window.log' && break; sleep 0.1; done\n"
        "sleep 0.3; xdotool key Return\n"
        "sleep 0.5\n"
        "xdotool mousemove --window $W " + std::to_string(add_x) + " " + std::to_string(add_y) + "\n"
        "sleep 0.2; xdotool mousedown 1; sleep 0.2; xdotool mouseup 1; sleep 0.2\n"
        "xdotool key space; sleep 0.3\n"
        "xdotool mousemove --window $W 12 12; sleep 0.2\n"
        "xdotool mousedown 1; sleep 0.2\n"
        "xdotool mousemove --window $W 62 52; sleep 0.1\n"
        "xdotool mousemove --window $W 112 92; sleep 0.3\n"
        "xdotool mouseup 1; sleep 0.2\n"
        "xdotool key Escape\n"
        "S=0; wait $P || S=$?; kill $X; wait $X 2>/dev/null; exit $S\n";
    const std::string script_file = folder + "/window.sh";
    {
        std::ofstream out(script_file);
        out << script;
    }
    const int raw = std::system(("sh '" + script_file + "'").c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << raw;
    ASSERT_EQ(WEXITSTATUS(raw), 0) << "124: the Esc never arrived (see " << folder << "/window.log)";
    const editor_run::SavedScene scene = editor_run::read_saved_scene(folder);
    ASSERT_TRUE(scene.present);
    ASSERT_EQ(scene.object_count, 1) << "the click on addobj";
    ASSERT_EQ(scene.chains[0].size(), 1u);
    EXPECT_EQ(scene.chains[0][0].x, 50) << "dragged from (6, 6) to (56, 46)";
    EXPECT_EQ(scene.chains[0][0].y, 40);
}

}  // namespace
