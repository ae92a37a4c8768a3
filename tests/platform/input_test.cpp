// input_test.cpp -- the keyboard handler on vector 9 with its latches and held flags, the key
// queries in both configurations, and the mouse through the driver.
#include <gtest/gtest.h>
#include <vector>
#include "core/screen.h"
#include "host/host.h"
#include "platform/input.h"
#include "support/host_support.h"

namespace {
// The handler is installed before each test and restored after it. presentation_mode is cleared so
// that a test which sets it cannot affect later tests.
class Keyboard : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        install_keyboard();
    }
    void TearDown() override {
        restore_keyboard();
        presentation_mode = 0;
        PlatformTest::TearDown();
    }
    // Each value is fed to the host as one keyboard byte, in order, just as the handler would
    // receive them.
    static void bytes(std::initializer_list<int> list) {
        for (int b : list) host_keyboard_byte(std::uint8_t(b));
    }
};

// A break code is the make code with bit 7 set: 0x39 goes down and 0xB9 comes up. key_held follows
// the make and break, while key_pressed returns the latch and clears it.
TEST_F(Keyboard, MakeSetsLatchAndHeldBreakClearsHeldOnly) {
    bytes({0x39});
    EXPECT_EQ(key_held(0x39), 1);
    EXPECT_EQ(key_pressed(0x39), 1);
    EXPECT_EQ(key_pressed(0x39), 0) << "a report consumes the latch";
    EXPECT_EQ(key_held(0x39), 1) << "still down";
    bytes({0xB9});
    EXPECT_EQ(key_held(0x39), 0);
    EXPECT_EQ(key_pressed(0x39), 0);
    EXPECT_EQ(host_eoi_count(), 2) << "every byte is acknowledged";
}

// The release clears only the held flag, so the latch still reports the press, once.
TEST_F(Keyboard, PressReleasedBeforeTheQueryIsReportedOnce) {
    bytes({0x1C, 0x9C});
    EXPECT_EQ(key_held(0x1C), 0);
    EXPECT_EQ(key_pressed(0x1C), 1);
    EXPECT_EQ(key_pressed(0x1C), 0);
}

TEST_F(Keyboard, TypematicRepeatsReportAgainAfterEachReport) {
    // Holding F2: make, make, make ... Each repeat that comes after a report counts again;
    // repeats between two reports fold into one.
    bytes({0x3C});
    EXPECT_EQ(key_pressed(0x3C), 1);
    bytes({0x3C});
    EXPECT_EQ(key_pressed(0x3C), 1);
    bytes({0x3C, 0x3C, 0x3C});
    EXPECT_EQ(key_pressed(0x3C), 1);
    EXPECT_EQ(key_pressed(0x3C), 0);
    bytes({0xBC});
    EXPECT_EQ(key_held(0x3C), 0);
}

// As this test reads it, KeyState[n] is key n's latch and KeyState[128 + n] its held flag. E0h and
// E1h have bit 7 set, so the handler treats them as break codes for 0x60 and 0x61, clearing their
// held flags and setting no latch.
TEST_F(Keyboard, PrefixBytesAreBreakCodesAndGreyKeysReadAsTheirTwins) {
    KeyState[128 + 96] = 1;
    KeyState[128 + 97] = 1;
    // After the E0h prefix, 4Bh is handled as a plain keypad-4 make.
    bytes({0xE0, 0x4B});  // grey Left arrow
    EXPECT_EQ(KeyState[128 + 96], 0) << "E0h is the break code of 96";
    EXPECT_EQ(key_pressed(96), 0) << "and no make";
    EXPECT_EQ(key_pressed(0x4B), 1) << "the grey arrow reads as keypad 4";
    bytes({0xE1});
    EXPECT_EQ(KeyState[128 + 97], 0) << "E1h is the break code of 97";
    bytes({0xE0, 0xCB});
    EXPECT_EQ(key_held(0x4B), 0);
}

// Once the handler is restored, bytes no longer reach it and the key state stays clear; installing
// it again brings reporting back.
TEST_F(Keyboard, RestoreGivesTheKeysBack) {
    restore_keyboard();
    bytes({0x1E});
    EXPECT_EQ(key_held(0x1E), 0);
    EXPECT_EQ(key_pressed(0x1E), 0);
    install_keyboard();
    bytes({0x1E});
    EXPECT_EQ(key_pressed(0x1E), 1);
}

// With presentation_mode on, the queries report 0 for every key except Esc (0x01), but the bytes
// still update KeyState.
TEST_F(Keyboard, PresentationModeAnswersOnlyForEsc) {
    presentation_mode = 1;
    bytes({0x39, 0x01});
    EXPECT_EQ(key_held(0x39), 0);
    EXPECT_EQ(key_pressed(0x39), 0);
    EXPECT_EQ(KeyState[0x39], 1) << "the latch is neither read nor cleared";
    EXPECT_EQ(key_held(0x01), 1);
    EXPECT_EQ(key_pressed(0x01), 1);
    presentation_mode = 0;
    EXPECT_EQ(key_pressed(0x39), 1) << "the press is still there for the editing configuration";
}

class Mouse : public PlatformTest {};

// The range is set to 8 times the screen size, so driver function 3, called through int 0x33,
// returns CX up to 2559 and DX up to 1919. poll_mouse divides back, so a position set on the
// screen reads back unchanged.
TEST_F(Mouse, RangeCallsSpreadTheDriverOverTheScreen) {
    set_mouse_range(320, 240);
    host_mouse_set(319, 239, 0);
    CpuRegs in, out;
    in.eax = 3;
    int386(0x33, &in, &out);
    EXPECT_EQ(out.ecx & 0xFFFF, 2559u) << "horizontal range 0 .. 320 x 8 - 1";
    EXPECT_EQ(out.edx & 0xFFFF, 1919u) << "vertical range 0 .. 240 x 8 - 1";
    poll_mouse();
    EXPECT_EQ(mouse_x, 319);
    EXPECT_EQ(mouse_y, 239);
    // Every draw-buffer position comes back as itself.
    for (int x = 0; x < 320; ++x) {
        host_mouse_set(x, x % 240, 0);
        poll_mouse();
        ASSERT_EQ(mouse_x, x);
        ASSERT_EQ(mouse_y, x % 240);
    }
}

// When the range is 160 by 100, a host position of (319, 239) is clamped to the range's last cell.
TEST_F(Mouse, SmallerRangeIsClampedToTheScreen) {
    set_mouse_range(160, 100);
    host_mouse_set(319, 239, 0);
    poll_mouse();
    EXPECT_EQ(mouse_x, 159);
    EXPECT_EQ(mouse_y, 99);
}

// Each step sets a button mask (1 left, 2 right, 4 middle) and gives the click each query should
// report. reset_platform clears the latches between cases.
TEST_F(Mouse, ClickLatches) {
    struct Step { int buttons; int left; int right; };
    struct Case { const char* what; std::vector<Step> steps; };
    const Case cases[] = {
        {"one left click per press", {{1, 1, 0}, {1, 0, 0}, {0, 0, 0}, {1, 1, 0}}},
        {"one right click per press", {{2, 0, 1}, {2, 0, 0}, {0, 0, 0}, {2, 0, 1}}},
        {"both buttons give no click", {{3, 0, 0}, {3, 0, 0}}},
        {"left then both then right: the right latch was clear", {{1, 1, 0}, {3, 0, 0}, {2, 0, 1}}},
        {"right, both, right again: no second right click", {{2, 0, 1}, {3, 0, 0}, {2, 0, 0}, {0, 0, 0}, {2, 0, 1}}},
        {"middle button alone clears no latch and clicks nothing", {{1, 1, 0}, {4, 0, 0}, {1, 0, 0}}},
    };
    for (const Case& c : cases) {
        reset_platform();
        set_mouse_range(320, 240);
        int n = 0;
        for (const Step& s : c.steps) {
            host_mouse_set(10, 10, s.buttons);
            poll_mouse();
            EXPECT_EQ(mouse_buttons, s.buttons) << c.what;
            EXPECT_EQ(left_clicked(), s.left) << c.what << ", step " << n;
            EXPECT_EQ(right_clicked(), s.right) << c.what << ", step " << n;
            ++n;
        }
    }
}
}  // namespace
