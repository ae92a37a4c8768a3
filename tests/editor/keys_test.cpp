// keys_test.cpp -- the editor's keyboard: effect switches, Space, the time cursor, the range shift.
#include "core/screen.h"
#include "editor/editor.h"
#include "platform/input.h"
#include "render/effects.h"
#include "scene/objects.h"
#include "support/editor_support.h"

using namespace editor_test;

namespace {

// Empty fixture: each test starts from EditorTest's set-up, and the tests that loop over cases
// call reset_world before each case so no case sees another's switches, keyframes or Ctrl.
class Keys : public EditorTest {};

TEST_F(Keys, FunctionKeysFlipTheirSwitches) {
    // at_load is the switch's value right after reset_world; a tap must give 1 - at_load, so every
    // switch here holds 0 or 1. For example, F8's fire_scroll loads as 1, one tap gives 0 and a
    // second gives 1 again.
    struct Case { std::uint8_t key; std::uint8_t* flag; std::uint8_t at_load; };
    const Case cases[] = {{SC_F2, &trail_on, 0}, {SC_F3, &radial_blur_on, 0}, {SC_F5, &ripple_on, 0},
                          {SC_F7, &fire_on, 0}, {SC_F8, &fire_scroll, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        reset_world();
        // Checked before the tap so that a wrong starting value fails here, not as a puzzling
        // flip.
        ASSERT_EQ(*c.flag, c.at_load);
        tap(c.key);
        editor_key_commands();
        EXPECT_EQ(*c.flag, 1 - c.at_load);
        // Every other switch must still hold its load value, which catches a key that flips two
        // switches.
        for (const Case& other : cases) {
            if (other.flag == c.flag) continue;
            EXPECT_EQ(*other.flag, other.at_load) << "only its own switch";
        }
        // A second tap must restore the load value, showing the key toggles rather than sets.
        tap(c.key);
        editor_key_commands();
        EXPECT_EQ(*c.flag, c.at_load);
    }
}

TEST_F(Keys, F9StepsTheEchoModeRound) {
    // The echo mode counts 0, 1, 2, 3 and wraps to 0; from 0 after set-up, five taps give 1, 2, 3,
    // 0, 1, and the fifth shows the count goes on after the wrap.
    for (std::uint8_t expected : {1, 2, 3, 0, 1}) {
        tap(SC_F9);
        editor_key_commands();
        EXPECT_EQ(echo_mode, expected);
    }
}

// The overlay loads as visible (1), so the first Space hides it and the second shows it again.
TEST_F(Keys, SpaceTogglesTheOverlay) {
    tap(SC_SPACE);
    editor_key_commands();
    EXPECT_EQ(overlay_visible, 0);
    tap(SC_SPACE);
    editor_key_commands();
    EXPECT_EQ(overlay_visible, 1);
}

// All four taps are queued before a single call, and each must act: Space takes the overlay from 1
// to 0, and Right moves the cursor one tick from 1000 to 1001.
TEST_F(Keys, KeysInTheSameCallAllAct) {
    tap(SC_F2);
    tap(SC_F9);
    tap(SC_SPACE);
    tap(SC_RIGHT);
    editor_key_commands();
    EXPECT_EQ(trail_on, 1);
    EXPECT_EQ(echo_mode, 1);
    EXPECT_EQ(overlay_visible, 0);
    EXPECT_EQ(scene.current_time, 1001);
}

TEST_F(Keys, ArrowsMoveTheCursorByATickOrToAKeyframe) {
    // from and to are the cursor before and after. Ctrl jumps to the nearest keyframe on that
    // side, a plain arrow moves one tick, and both stop at the ends. With no objects, Ctrl falls
    // back to one tick; from 1300, past the last keyframe, Ctrl+Right comes back to 1200.
    struct Case { const char* what; std::uint8_t key; bool ctrl; bool objects; std::int32_t from, to; };
    // Keyframes at 1000, 1100 and 1200; the cursor runs from 1000 to 14000.
    const Case cases[] = {
        {"left", SC_LEFT, false, true, 1050, 1049},
        {"left at start_time", SC_LEFT, false, true, 1000, 1000},
        {"right", SC_RIGHT, false, true, 1050, 1051},
        {"right at end_time", SC_RIGHT, false, true, 14000, 14000},
        {"ctrl left between", SC_LEFT, true, true, 1150, 1100},
        {"ctrl left on a keyframe", SC_LEFT, true, true, 1100, 1000},
        {"ctrl left on the first", SC_LEFT, true, true, 1000, 1000},
        {"ctrl right between", SC_RIGHT, true, true, 1050, 1100},
        {"ctrl right on a keyframe", SC_RIGHT, true, true, 1100, 1200},
        {"ctrl right past the last goes back to it", SC_RIGHT, true, true, 1300, 1200},
        {"ctrl left without objects", SC_LEFT, true, false, 1050, 1049},
        {"ctrl right without objects", SC_RIGHT, true, false, 1050, 1051},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_world();
        if (c.objects) {
            add(0, 0, 20, 20);
            key_at(0, 1100);
            key_at(0, 1200);
        }
        scene.current_time = c.from;
        if (c.ctrl) hold(SC_CTRL);
        tap(c.key);
        editor_key_commands();
        EXPECT_EQ(scene.current_time, c.to);
        // Released in every case, held or not, so a Ctrl from one case never carries into the
        // next.
        release(SC_CTRL);
    }
}

// Ctrl+Left from 1000 finds no keyframe before the cursor, so it goes forward to the first
// keyframe, at 1010.
TEST_F(Keys, CtrlLeftGoesForwardToAFirstKeyframeAfterTheCursor) {
    add(0, 0, 20, 20);
    scene.object_heads[0]->time = 1010;  // as left by a range shift
    scene.current_time = 1000;
    hold(SC_CTRL);
    tap(SC_LEFT);
    editor_key_commands();
    EXPECT_EQ(scene.current_time, 1010);
}

// keys are object 0's extra keyframe times, and after is the full expected list, the keyframe at
// 1000 included.
struct ShiftCase {
    const char* what;
    std::vector<std::int32_t> keys;  // besides the first at 1000
    std::int32_t range_start, range_end;
    bool ctrl;
    std::uint8_t key;
    std::vector<std::int32_t> after;
    std::int32_t start_after, end_after;
};

// Ctrl with keypad plus or minus moves every keyframe in [range_start, range_end] and both markers
// by one tick, but only if the tick just outside the range on that side is free. For example, with
// 1100..1200, 1150 goes to 1151 and 1300 stays, yet a keyframe at 1201 refuses the whole shift. An
// empty range or no Ctrl does nothing.
TEST_F(Keys, KeypadShiftsTheRangeIntoFreeTimeOnly) {
    const ShiftCase cases[] = {
        {"later", {1100, 1150, 1200, 1300}, 1100, 1200, true, SC_KP_PLUS,
         {1000, 1101, 1151, 1201, 1300}, 1101, 1201},
        {"later, blocked by a keyframe at end + 1", {1100, 1200, 1201}, 1100, 1200, true, SC_KP_PLUS,
         {1000, 1100, 1200, 1201}, 1100, 1200},
        {"earlier", {1100, 1150, 1200, 1300}, 1100, 1200, true, SC_KP_MINUS,
         {1000, 1099, 1149, 1199, 1300}, 1099, 1199},
        {"earlier, blocked by a keyframe at start - 1", {1099, 1100, 1200}, 1100, 1200, true, SC_KP_MINUS,
         {1000, 1099, 1100, 1200}, 1100, 1200},
        {"earlier, blocked at start_time", {1100}, 1000, 1100, true, SC_KP_MINUS, {1000, 1100}, 1000, 1100},
        {"without Ctrl", {1100, 1200}, 1100, 1200, false, SC_KP_PLUS, {1000, 1100, 1200}, 1100, 1200},
        {"empty range", {1100, 1200}, 1100, 1100, true, SC_KP_PLUS, {1000, 1100, 1200}, 1100, 1100},
        {"first keyframe moves later too", {1100}, 1000, 1050, true, SC_KP_PLUS, {1001, 1100}, 1001, 1051},
    };
    for (const ShiftCase& c : cases) {
        SCOPED_TRACE(c.what);
        reset_world();
        add(0, 0, 20, 20);
        for (std::int32_t t : c.keys) key_at(0, t);
        scene.range_start = c.range_start;
        scene.range_end = c.range_end;
        if (c.ctrl) hold(SC_CTRL);
        tap(c.key);
        editor_key_commands();
        release(SC_CTRL);
        EXPECT_EQ(times(0), c.after);
        EXPECT_EQ(scene.range_start, c.start_after);
        EXPECT_EQ(scene.range_end, c.end_after);
    }
}

// The press stays pending: the first call has Ctrl but an empty range (1100..1100) and does
// nothing. Once range_end is 1150, the same press moves 1100 to 1101, and the third call shows it
// was used up.
TEST_F(Keys, AKeypadPressWaitsUntilARangeAndCtrlAreThere) {
    add(0, 0, 20, 20);
    key_at(0, 1100);
    scene.range_start = scene.range_end = 1100;
    tap(SC_KP_PLUS);
    hold(SC_CTRL);
    editor_key_commands();
    EXPECT_EQ(times(0), (std::vector<std::int32_t>{1000, 1100}));
    scene.range_end = 1150;
    editor_key_commands();
    EXPECT_EQ(times(0), (std::vector<std::int32_t>{1000, 1101})) << "the earlier press acts now";
    editor_key_commands();
    EXPECT_EQ(times(0), (std::vector<std::int32_t>{1000, 1101})) << "and only once";
}

// A selection that names no existing object still moves both markers by one tick but leaves every
// keyframe where it was.
TEST_F(Keys, WithoutASelectedObjectTheShiftMovesOnlyTheMarkers) {
    struct Case { const char* what; std::int32_t objects; std::int32_t selected; };
    for (const Case c : {Case{"no objects", 0, 0}, Case{"selection past the last object", 1, 3}}) {
        SCOPED_TRACE(c.what);
        reset_world();
        for (int i = 0; i < c.objects; ++i) add(0, 0, 20, 20);
        if (c.objects > 0) key_at(0, 1100);
        selected_object = c.selected;
        scene.range_start = 1100;
        scene.range_end = 1200;
        hold(SC_CTRL);
        tap(SC_KP_PLUS);
        editor_key_commands();
        release(SC_CTRL);
        EXPECT_EQ(scene.range_start, 1101);
        EXPECT_EQ(scene.range_end, 1201);
        if (c.objects > 0) {
            EXPECT_EQ(times(0), (std::vector<std::int32_t>{1000, 1100}));
        }
    }
}

// Every row's key is tapped with Ctrl held and a non-empty range, so every step would act if
// presentation mode let it. Esc is left out because the exit test reads it, not these steps.
TEST_F(Keys, PresentationModeIgnoresEveryEditorKey) {
    add(0, 0, 20, 20);
    presentation_mode = 1;
    for (const EditorKey& k : editor_keys) {
        if (k.scan_code != SC_ESC) tap(k.scan_code);
    }
    hold(SC_CTRL);
    scene.range_end = 1100;
    editor_key_commands();
    editor_controller();
    presentation_mode = 0;
    release(SC_CTRL);
    // The sum is 0 only if every switch whose load value is 0 kept it.
    EXPECT_EQ(trail_on + radial_blur_on + ripple_on + fire_on + echo_mode, 0);
    EXPECT_EQ(fire_scroll, 1);
    EXPECT_EQ(overlay_visible, 1);
    EXPECT_EQ(scene.current_time, 1000);
    EXPECT_EQ(scene.range_end, 1100);
    EXPECT_EQ(selected_object, 0);
}

}  // namespace
