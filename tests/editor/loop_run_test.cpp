// loop_run_test.cpp -- loop playback and the key card in the real `demo-editor`: a scene whose
// object's x follows the time is played headless, and the object's place in every dumped frame
// tells the time that frame showed.
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <vector>
#include "editor/editor.h"
#include "scene/script.h"
#include "support/editor_run.h"
#include "support/editor_support.h"

using namespace editor_run;

namespace {

constexpr int kL = 0x26, kEnter = 0x1C, kF1 = 0x3B, kEsc = 0x01, kRight = 0x4D;
constexpr std::int32_t kRowY = 105;      // a stage row the object crosses and no control covers
constexpr Pixel565 kOutline = 0xF0F0;    // the selection outline marks the object's left edge

class LoopRun : public editor_test::EditorTest {
protected:
    void SetUp() override {
#ifndef DEMO_ASSETS_BINARY
        GTEST_SKIP() << "demo-assets is not part of this build";
#endif
        EditorTest::SetUp();
    }

    // A demo folder whose script holds one object moving right along row kRowY: at x0 at time
    // t0, at x1 at time t1; the cursor at t0 and the range as given.
    std::string folder_with_scene(const std::string& name, std::int32_t t0, std::int32_t x0, std::int32_t t1,
                                  std::int32_t x1, std::int32_t range_start, std::int32_t range_end) {
        const std::string folder = make_demo_folder(name);
        if (folder.empty()) return folder;
        add(x0, kRowY - 5, 12, 12);
        key_at(0, t0)->x = x0;
        key_at(0, t1)->x = x1;
        // A backdrop over the whole stage, drawn first, so no frame keeps an earlier one's pixels.
        add(0, 0, 320, 240);
        for (Keyframe* k = scene.object_heads[0]; k != nullptr; k = k->next) k->layer = 1;
        for (Keyframe* k = scene.object_heads[1]; k != nullptr; k = k->next) k->layer = 0;
        scene.current_time = t0 + 1;
        scene.range_start = range_start;
        scene.range_end = range_end;
        const auto previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        save_script();
        std::filesystem::current_path(previous);
        return folder;
    }

    // The object's left edge in each dumped frame (-1 where it is not found).
    static std::vector<std::int32_t> object_x(const std::string& dumps, long frames) {
        std::vector<std::int32_t> xs;
        for (long f = 0; f < frames; ++f) {
            const std::vector<std::uint16_t> frame = read_frame(dumps, f);
            std::int32_t found = -1;
            for (std::int32_t x = 56; x < 280 && !frame.empty(); ++x) {
                if (frame[std::size_t(kRowY) * 320 + std::size_t(x)] == kOutline) {
                    found = x;
                    break;
                }
            }
            xs.push_back(found);
        }
        return xs;
    }
};

struct LoopCase {
    const char* what;
    bool loop;
    std::int32_t range_start, range_end;
    std::int32_t x_limit;  // with the loop on, x stays below this
};

// The object moves one pixel a tick from x 60 at 1759 (position 2's start) to x 260 at 1959; with
// no range it moves half a pixel a tick across position 2 (1759 .. 2139, x 60 .. 250).
TEST_F(LoopRun, PlaybackStaysInsideTheLoopOverSeveralPasses) {
    const LoopCase cases[] = {
        {"the marked range", true, 1759, 1959, 260},
        {"no range: the song position", true, 1000, 1000, 250},
        {"loop off: plays on", false, 1759, 1959, 0},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.what);
        editor_test::reset_world();
        const bool half_speed = c.range_end <= c.range_start;
        const std::string folder = folder_with_scene(std::string("loop_") + (c.loop ? "on_" : "off_") +
                                                         (half_speed ? "position" : "range"),
                                                     1759, 60, half_speed ? 2139 : 1959, half_speed ? 250 : 260,
                                                     c.range_start, c.range_end);
        ASSERT_FALSE(folder.empty());
        InputScript s;
        s.mouse(0, 300, 20, 0);  // the mouse cross away from the object's row
        if (c.loop) s.key(0, kL);
        s.key(1, kEnter);
        // 14 frames a second: 5 ticks a frame, 280 frames = 1400 ticks, three passes or more.
        const long frames = 280;
        const std::string dumps = folder + "/dumps";
        ASSERT_EQ(run(DEMO_EDITOR_BINARY, folder, s, frames, "--fps 14 --dump-raw '" + dumps + "'"), 0);
        const std::vector<std::int32_t> xs = object_x(dumps, frames);
        int jumps_back = 0;
        std::int32_t highest = -1;
        for (long f = 3; f < frames; ++f) {
            ASSERT_GE(xs[std::size_t(f)], 60) << "frame " << f << ": the object is on its row, at or after t0";
            highest = std::max(highest, xs[std::size_t(f)]);
            if (xs[std::size_t(f)] < xs[std::size_t(f - 1)] - 20) ++jumps_back;
            if (c.loop) {
                EXPECT_LT(xs[std::size_t(f)], c.x_limit) << "frame " << f;
            }
        }
        if (c.loop) {
            EXPECT_GE(jumps_back, 3) << "several passes";
            EXPECT_GE(highest, c.x_limit - 6) << "each pass reaches the loop's end";
        } else {
            EXPECT_EQ(jumps_back, 0);
            EXPECT_EQ(highest, 260) << "without the loop the object reaches its last keyframe";
        }
    }
}

// F1 shows the card, Esc closes it and the run goes on (a later key still acts); the next Esc
// ends the run and the script is saved.
TEST_F(LoopRun, TheKeyCardOpensAndClosesWithoutEndingTheRun) {
    editor_test::reset_world();
    const std::string folder = folder_with_scene("key_card", 1000, 60, 1200, 260, 1000, 1000);
    ASSERT_FALSE(folder.empty());
    InputScript s;
    s.mouse(0, 300, 20, 0);
    s.key(1, kF1);
    s.key(4, kEsc);
    s.key(7, kF1);
    s.key(9, kF1);
    s.key(11, kRight);
    const std::string dumps = folder + "/dumps";
    ASSERT_EQ(run(DEMO_EDITOR_BINARY, folder, s, 14, "--dump-raw '" + dumps + "'"), 0);
    const SavedScene saved = read_saved_scene(folder);
    ASSERT_TRUE(saved.present);
    EXPECT_EQ(saved.current_time, 1002) << "Right at frame 11 acted: the Esc at frame 4 only closed the card";
    // A key scripted at frame F acts in the frame F shows. The card darkens the stage, so the
    // object's outline is missing from its row exactly while it is shown: frames 1..3 (F1, then
    // Esc at 4) and 7..8 (F1 at 7 and at 9); Right at 11 moves the object one pixel.
    const std::vector<std::int32_t> xs = object_x(dumps, 14);
    for (long f = 0; f < 14; ++f) {
        const bool card = (f >= 1 && f < 4) || (f >= 7 && f < 9);
        EXPECT_EQ(xs[std::size_t(f)], card ? -1 : (f < 11 ? 61 : 62)) << "frame " << f;
    }
}

}  // namespace
