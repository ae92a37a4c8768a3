// engine_test.cpp -- the main loop's exit test and the buffer exchange of one frame.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "core/screen.h"
#include "engine/engine.h"
#include "host/host.h"
#include "platform/input.h"
#include "platform/video.h"
#include "scene/scene.h"
#include "scene/objects.h"
#include "support/host_support.h"

namespace {
class Engine : public PlatformTest {
protected:
    // The exit-test cases leave the global presentation_mode at their last value; clearing it here
    // keeps that from reaching later tests.
    void TearDown() override {
        presentation_mode = 0;
        PlatformTest::TearDown();
    }
};

TEST_F(Engine, ExitTestEndsOnTimeInPresentationOnlyAndAlwaysConsumesEsc) {
    // Each case sets the mode, the scene's start and current time and whether Esc waits, and
    // expects frame_exit_test's result. In presentation mode the loop ends once now - start
    // reaches 12700: 13700 - 1000 = 12700 gives 1 and 13699 gives 0. -7300 - (-20000) = 12700
    // shows the difference also works for negative times. Outside presentation mode only Esc ends
    // it, even at 99999.
    struct Case { int presentation; std::int32_t start, now; bool esc; int expected; };
    const Case cases[] = {
        {1, 1000, 13699, false, 0}, {1, 1000, 13700, false, 1}, {1, 1000, 20000, false, 1},
        {1, 1000, 13700, true, 1},  {1, 1000, 5000, true, 1},   {0, 1000, 13700, false, 0},
        {0, 1000, 99999, true, 1},  {1, -20000, -7300, false, 1}, {1, -20000, -7301, false, 0},
    };
    install_keyboard();
    for (const Case& c : cases) {
        presentation_mode = std::uint8_t(c.presentation);
        scene.start_time = c.start;
        scene.current_time = c.now;
        if (c.esc) {
            // Queues the byte for key 1 and then the same code with the high bit set, so Esc has
            // been pressed and let go before the exit test runs.
            host_keyboard_byte(0x01);
            host_keyboard_byte(0x81);
        }
        EXPECT_EQ(frame_exit_test(), c.expected) << "start " << c.start << " now " << c.now << " esc " << c.esc;
        EXPECT_EQ(KeyState[1], 0) << "a waiting Esc is consumed in every case";
    }
    restore_keyboard();
}

TEST_F(Engine, FrameExchangesDrawAndShownAndPresents) {
    // A frame presents to the mode's framebuffer, so a 640x480 16-bit mode and three zeroed
    // buffers of kScreenPixels two-byte pixels must exist before run_frame.
    VideoMode* mode = vbe_set_mode(640, 480, 16);
    ASSERT_NE(mode, nullptr);
    framebuffer = reinterpret_cast<Pixel565*>(mode->framebuffer);
    draw_buffer = static_cast<Pixel565*>(std::calloc(kScreenPixels, 2));
    shown_buffer = static_cast<Pixel565*>(std::calloc(kScreenPixels, 2));
    work_buffer = static_cast<Pixel565*>(std::calloc(kScreenPixels, 2));
    // Pointer identity is what is checked: after the frame, the buffer that was drawn is the one
    // shown, by pointer and not by copied pixels.
    Pixel565* const first_draw = draw_buffer;
    Pixel565* const first_shown = shown_buffer;
    const long frames = host_frame_number();
    run_frame();
    EXPECT_EQ(shown_buffer, first_draw) << "the frame drawn last is now the one shown";
    EXPECT_EQ(host_frame_number(), frames + 1) << "one present a frame";
    // The new draw buffer may be either the previous shown buffer or the work buffer; the test
    // accepts either arrangement.
    const bool draw_is_old_shown_or_work = draw_buffer == first_shown || draw_buffer == work_buffer;
    EXPECT_TRUE(draw_is_old_shown_or_work);
    // A second frame on the exchanged buffers must present again, one present per frame.
    run_frame();
    EXPECT_EQ(host_frame_number(), frames + 2);
    vbe_restore(mode);
}
// The drawing order is rebuilt from the layers every frame; a layer taken twice goes to the
// higher object index, and an entry nobody filled keeps what it held.
TEST_F(Engine, DrawOrderFollowsTheLayers) {
    VideoMode* mode = vbe_set_mode(640, 480, 16);
    ASSERT_NE(mode, nullptr);
    framebuffer = reinterpret_cast<Pixel565*>(mode->framebuffer);
    for (Pixel565** b : {&draw_buffer, &shown_buffer, &work_buffer}) *b = static_cast<Pixel565*>(std::calloc(kScreenPixels, 2));
    struct Case { std::vector<std::int32_t> layers; std::vector<std::int32_t> order_before; std::vector<std::int32_t> order_after; };
    const Case cases[] = {
        {{2, 0, 1}, {0, 0, 0}, {1, 2, 0}},
        {{0, 1, 2, 3}, {9, 9, 9, 9}, {0, 1, 2, 3}},
        {{0, 0, 1}, {7, 7, 5}, {1, 2, 5}},  // object 1 wins layer 0; entry 2 keeps its 5
        {{1, 1}, {4, 3}, {4, 1}},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty scene, and object_count is set to exactly as many objects
        // as the case has layers.
        clear_scene();
        scene.object_count = std::int32_t(c.layers.size());
        for (std::size_t i = 0; i < c.layers.size(); ++i) {
            Keyframe* k = new_keyframe();
            k->layer = c.layers[i];
            scene.object_heads[i] = k;
            // The draw_order entries are preset so the test can tell which ones run_frame wrote
            // and which it left alone.
            draw_order[i] = c.order_before[i];
        }
        run_frame();
        // Worked: with layers {2,0,1}, object 0 lands at entry 2, object 1 at entry 0 and object 2
        // at entry 1, giving {1,2,0}. With {1,1}, object 1 overwrites object 0 at entry 1, and
        // entry 0 keeps its 4.
        for (std::size_t i = 0; i < c.layers.size(); ++i) EXPECT_EQ(draw_order[i], c.order_after[i]) << "entry " << i;
    }
    clear_scene();
    vbe_restore(mode);
}

// The VBE check ends the program with its console line and status 0, before anything else.
TEST(EngineInit, VbeFailuresEndWithTheirLineAndStatusZero) {
    // The threadsafe style runs each death-test body in a freshly executed copy of the test
    // binary, so the child's exit from engine_init ends only that copy.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case { const char* what; VbeBiosConfig bios; const char* line; };
    // Each case starts from a default VbeBiosConfig and changes one field. A VORTEX OEM string
    // with a 2.1 version still gets the version message, and an 1100-character OEM string gets the
    // missing-BIOS message.
    std::vector<Case> cases(4);
    cases[0] = {"no VBE BIOS", {}, "Can't find VESA bios extentions\n"};
    cases[0].bios.present = false;
    cases[1] = {"VBE 1.2", {}, "VESA bios extention 2.0 or better needed\n"};
    cases[1].bios.version = 0x0102;
    cases[2] = {"VORTEX claiming 2.1", {}, "VESA bios extention 2.0 or better needed\n"};
    cases[2].bios.version = 0x0201;
    cases[2].bios.oem_string = "VORTEX";
    cases[3] = {"pool overflow", {}, "Can't find VESA bios extentions\n"};
    cases[3].bios.oem_string = std::string(1100, 'O');
    const std::string out = scratch_dir("engine-init") + "/console.txt";
    for (const Case& c : cases) {
        // The body runs in the child with stdout sent to a file. Status 99 marks a failed redirect
        // and 98 an engine_init that returned; both fail the status-0 check.
        EXPECT_EXIT(
            {
                if (!std::freopen(out.c_str(), "w", stdout)) std::_Exit(99);
                reset_platform(c.bios);
                engine_init();
                std::_Exit(98);  // engine_init came back
            },
            ::testing::ExitedWithCode(0), "")
            << c.what;
        // The parent reads what the child printed: the two start-up lines, then the case's message
        // and nothing after it.
        EXPECT_EQ(read_file(out), std::string("Initializing Demo - Engine\nChecking VESA 2.0 ... ") + c.line) << c.what;
    }
}
}  // namespace
