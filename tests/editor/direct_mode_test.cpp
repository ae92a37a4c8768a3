// direct_mode_test.cpp -- the editor's mouse on the stage: grab, move, resize, Ctrl-release,
// Alt selection, Delete, and drags whose keyframe goes away.
#include "core/screen.h"
#include "core/builtin_pictures.h"
#include "editor/editor.h"
#include "platform/input.h"
#include "scene/interpolate.h"
#include "scene/objects.h"
#include "support/editor_support.h"

using namespace editor_test;

namespace {

// Fixture for the stage-mouse tests; each test starts with overlay_visible at 0, and loops that
// call reset_world set it to 0 again before adding their objects.
class DirectMode : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        overlay_visible = 0;
    }
};

// Object at (50, 60), 40 x 30: its box is 50..89 by 60..89.
constexpr std::int32_t kX = 50, kY = 60, kW = 40, kH = 30;

// Each case puts one 40 x 30 object at (50, 60) and presses once: drag_mode 2 (resize) on the 4 x
// 4 handle at 50..53 by 60..63, 1 (move) elsewhere inside, and 0 on column 89 or row 89, so the
// grab area stops one pixel short of the box's last column and row.
TEST_F(DirectMode, APressStartsAMoveOrResizeOnlyInsideTheGrabArea) {
    struct Case { const char* where; std::int32_t x, y; std::uint8_t mode; };
    const Case cases[] = {
        {"handle, top-left pixel", 50, 60, 2},   {"handle, last pixel", 53, 63, 2},
        {"one right of the handle", 54, 60, 1},  {"one below the handle", 50, 64, 1},
        {"middle", 70, 75, 1},                   {"last column", 89, 75, 0},
        {"last row", 70, 89, 0},                 {"left of the box", 49, 75, 0},
        {"above the box", 70, 59, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        reset_world();
        overlay_visible = 0;
        add(kX, kY, kW, kH);
        mouse(c.x, c.y, 1);
        frame();
        EXPECT_EQ(drag_mode, c.mode);
    }
}

// Pressing at (70, 75) and moving to (85, 70) shifts the first keyframe by (+15, -5) and leaves
// its size alone; at start_time no keyframe is inserted, and after release further motion changes
// nothing.
TEST_F(DirectMode, MoveDragFollowsTheMouseUntilReleased) {
    const std::int32_t object = add(kX, kY, kW, kH);
    mouse(70, 75, 1);
    frame();
    mouse(85, 70, 1);
    frame();
    const Keyframe* first = scene.object_heads[object];
    EXPECT_EQ(first->x, kX + 15);
    EXPECT_EQ(first->y, kY - 5);
    EXPECT_EQ(first->width, kW);
    mouse(85, 70, 0);
    frame();
    EXPECT_EQ(drag_mode, 0);
    mouse(120, 100, 0);
    frame();
    EXPECT_EQ(first->x, kX + 15) << "a released drag no longer moves the keyframe";
    EXPECT_EQ(times(object), std::vector<std::int32_t>{scene.start_time});
}

// Grabbing the handle at (51, 61) and moving by (dx, dy) sets x = 50 + dx and width = 40 - dx,
// likewise for y and height. Width and height never go below 10: dx 100 would give width -60, so
// it becomes 10 and x becomes 80, keeping the right edge at 90.
TEST_F(DirectMode, ResizeKeepsTheRightAndBottomEdgesAndStopsAtTenByTen) {
    struct Case { std::int32_t dx, dy, x, y, w, h; };
    const Case cases[] = {
        {-5, -7, 45, 53, 45, 37},     // grow up and left
        {6, 4, 56, 64, 34, 26},       // shrink
        {100, 100, 80, 80, 10, 10},   // past the opposite corner
        {35, 0, 80, 60, 10, 30},      // only the width hits its floor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dx " << c.dx << " dy " << c.dy);
        reset_world();
        overlay_visible = 0;
        const std::int32_t object = add(kX, kY, kW, kH);
        mouse(51, 61, 1);
        frame();
        ASSERT_EQ(drag_mode, 2);
        mouse(51 + c.dx, 61 + c.dy, 1);
        frame();
        const Keyframe* k = scene.object_heads[object];
        EXPECT_EQ(k->x, c.x);
        EXPECT_EQ(k->y, c.y);
        EXPECT_EQ(k->width, c.w);
        EXPECT_EQ(k->height, c.h);
        // The right and bottom edges are checked only when that side is above its floor, since a
        // floored side moves its far edge.
        if (c.w > 10) {
            EXPECT_EQ(k->x + k->width, kX + kW) << "right edge moved";
        }
        if (c.h > 10) {
            EXPECT_EQ(k->y + k->height, kY + kH) << "bottom edge moved";
        }
    }
}

// With the cursor at 1100, a plain click copies the object's current state into a new keyframe at
// 1100, linked after the head at 1000.
TEST_F(DirectMode, AClickAtANewTimeInsertsAKeyframeWithTheCurrentState) {
    const std::int32_t object = add(kX, kY, kW, kH);
    scene.current_time = 1100;
    click(70, 75);
    EXPECT_EQ(times(object), (std::vector<std::int32_t>{1000, 1100}));
    const Keyframe* inserted = scene.object_heads[object]->next;
    EXPECT_EQ(inserted->x, kX);
    EXPECT_EQ(inserted->width, kW);
}

// Keyframes at 1000, 1100, 1200 and 1300 with the range 1100..1200; the keyframe at 1100 is
// dragged by (7, 3). With Ctrl held on release, 1200 moves by 7 too; without Ctrl it stays.
// Keyframes outside the range never move.
TEST_F(DirectMode, ReleasingWithCtrlMovesTheRangesOtherKeyframes) {
    struct Case { bool ctrl; std::int32_t dx_1200; };
    for (const Case c : {Case{true, 7}, Case{false, 0}}) {
        SCOPED_TRACE(c.ctrl ? "Ctrl held" : "no Ctrl");
        reset_world();
        overlay_visible = 0;
        const std::int32_t object = add(kX, kY, kW, kH);
        for (std::int32_t t : {1100, 1200, 1300}) key_at(object, t);
        scene.range_start = 1100;
        scene.range_end = 1200;
        scene.current_time = 1100;
        mouse(70, 75, 1);
        frame();
        mouse(77, 78, 1);
        frame();
        // Ctrl is pressed only for the release frame, so the drag frames before it run without
        // Ctrl.
        if (c.ctrl) hold(SC_CTRL);
        mouse(77, 78, 0);
        frame();
        release(SC_CTRL);
        EXPECT_EQ(keyframe_at_index(object, 0)->x, kX) << "1000 lies outside the range";
        EXPECT_EQ(keyframe_at_index(object, 1)->x, kX + 7) << "the grabbed keyframe moves once";
        EXPECT_EQ(keyframe_at_index(object, 1)->y, kY + 3);
        EXPECT_EQ(keyframe_at_index(object, 2)->x, kX + c.dx_1200);
        EXPECT_EQ(keyframe_at_index(object, 3)->x, kX) << "1300 lies outside the range";
    }
}

// Button value 3 adds the right button to the left. The drag ends on that frame without applying
// the move to (90, 90), so the offset of 2 from the earlier frame is all that sticks.
TEST_F(DirectMode, AddingTheRightButtonEndsTheDrag) {
    const std::int32_t object = add(kX, kY, kW, kH);
    mouse(70, 75, 1);
    frame();
    mouse(72, 75, 1);
    frame();
    mouse(90, 90, 3);
    frame();
    EXPECT_EQ(drag_mode, 0);
    EXPECT_EQ(scene.object_heads[object]->x, kX + 2);
}

// Alt with no button selects the object under or nearest the cursor, here object 1 at (200, 150),
// and collapses the range to start_time.
TEST_F(DirectMode, AltSelectsTheNearestObjectAndResetsTheRange) {
    add(0, 0, 20, 20);
    add(200, 150, 20, 20);
    scene.range_start = 1100;
    scene.range_end = 1200;
    hold(SC_ALT);
    mouse(205, 155, 0);
    frame();
    release(SC_ALT);
    EXPECT_EQ(selected_object, 1);
    EXPECT_EQ(scene.range_start, scene.start_time);
    EXPECT_EQ(scene.range_end, scene.start_time);
}

// Without Alt, a press inside an unselected object neither selects it nor starts a drag.
TEST_F(DirectMode, APressOutsideTheSelectionSelectsNothingElse) {
    add(0, 0, 20, 20);
    add(200, 150, 20, 20);
    mouse(205, 155, 1);
    frame();
    EXPECT_EQ(selected_object, 0);
    EXPECT_EQ(drag_mode, 0);
}

// An out-of-range selection of 5 with two objects is clamped to 1 within one frame, and the range
// is reset just as a new selection resets it.
TEST_F(DirectMode, ASelectionPastTheLastObjectIsBroughtBack) {
    add(0, 0, 20, 20);
    add(100, 100, 20, 20);
    selected_object = 5;
    scene.range_start = 1100;
    scene.range_end = 1200;
    frame();
    EXPECT_EQ(selected_object, 1);
    EXPECT_EQ(scene.range_end, scene.start_time) << "the clamp changed the selection";
}

// Delete removes the keyframe at the cursor time; at 1000 the head keyframe is kept, so an object
// always keeps one keyframe.
TEST_F(DirectMode, DeleteRemovesTheKeyframeAtTheCursorButNeverTheFirst) {
    const std::int32_t object = add(kX, kY, kW, kH);
    key_at(object, 1100);
    scene.current_time = 1100;
    tap(SC_DELETE);
    frame();
    EXPECT_EQ(times(object), std::vector<std::int32_t>{1000});
    scene.current_time = 1000;
    tap(SC_DELETE);
    frame();
    EXPECT_EQ(times(object), std::vector<std::int32_t>{1000});
}

// The press at 1100 inserts a keyframe there and grabs it. Each way then deletes that keyframe.
// Afterwards the drag must be cleared (drag_mode 0, drag_key null), and later motion with the
// button held must change no object.
TEST_F(DirectMode, ADragWhoseKeyframeIsDeletedEndsAndWritesNothing) {
    // Each way of freeing the held keyframe: the Delete key, the delete button, delobj.
    enum class Way { DeleteKey, DeleteButton, DeleteObject };
    for (Way way : {Way::DeleteKey, Way::DeleteButton, Way::DeleteObject}) {
        SCOPED_TRACE(static_cast<int>(way));
        reset_world();
        overlay_visible = 0;
        const std::int32_t object = add(kX, kY, kW, kH);
        const std::int32_t other = add(200, 150, 20, 20);
        scene.current_time = 1100;
        mouse(70, 75, 1);
        frame();
        ASSERT_EQ(drag_mode, 1);
        ASSERT_EQ(keyframe_count(object), 2);
        if (way == Way::DeleteKey) {
            tap(SC_DELETE);
            mouse(80, 75, 1);
            frame();
        } else {
            // The controls are only clicked with the overlay shown, so the drag's button is
            // released at (0, 0) first, then the overlay is hidden again before the stage press.
            overlay_visible = 1;
            mouse(0, 0, 0);
            frame();
            if (way == Way::DeleteButton) {
                // The delete button acts on the range, so it is narrowed to the held keyframe's
                // time.
                scene.range_start = scene.range_end = 1100;
                click_control(9, BTN_DELETE);
            } else {
                click_control(10, BTN_DELOBJ);
            }
            overlay_visible = 0;
            mouse(310, 5, 1);
            frame();
        }
        EXPECT_EQ(drag_mode, 0);
        EXPECT_EQ(drag_key, nullptr);
        mouse(300, 230, 1);
        frame();
        // After delobj the other object moves to index 0 and must keep x 200.
        if (way == Way::DeleteObject) {
            ASSERT_EQ(scene.object_count, 1);
            EXPECT_EQ(scene.object_heads[0]->x, 200) << "the remaining object was moved";
        } else {
            EXPECT_EQ(times(object), std::vector<std::int32_t>{1000});
            EXPECT_EQ(scene.object_heads[object]->x, kX);
            EXPECT_EQ(scene.object_heads[other]->x, 200);
        }
    }
}

// With marks on, the selection outline is pink along the top edge. The handle is white when the
// cursor sits on a keyframe and red when it lies between two.
TEST_F(DirectMode, MarksShowTheSelectionAndAHandleColouredByKeyframe) {
    const std::int32_t object = add(kX, kY, kW, kH);
    mouse(300, 230, 0);
    frame();
    EXPECT_EQ(pixel(70, kY), kPink) << "selection outline, top edge";
    EXPECT_EQ(pixel(kX + 2, kY + 2), kWhite) << "handle on a keyframe";
    scene.current_time = 1100;
    key_at(object, 1200);  // 1100 now lies between two keyframes
    frame();
    EXPECT_EQ(pixel(kX + 2, kY + 2), kRed) << "handle between keyframes";
    marks_visible = 0;
    // The buffer is cleared so the last check sees only what a frame with marks off draws.
    std::fill(draw_buffer, draw_buffer + kScreenPixels, Pixel565{0});
    frame();
    EXPECT_EQ(pixel(70, kY), 0) << "no marks";
}

// In presentation mode N and Alt are ignored and presses on object 1 do nothing, yet object 0
// still follows a drag of +10 while Alt stays down. Alt is released only after presentation mode
// ends.
TEST_F(DirectMode, PresentationModeIgnoresKeysButObjectZeroCanBeDragged) {
    add(kX, kY, kW, kH);
    add(200, 150, 20, 20);
    presentation_mode = 1;
    marks_visible = 0;
    tap(SC_N);
    hold(SC_ALT);
    mouse(205, 155, 1);
    frame();
    EXPECT_EQ(selected_object, 0) << "N and Alt are ignored";
    EXPECT_EQ(drag_mode, 0) << "a press on object 1 does nothing";
    mouse(205, 155, 0);
    frame();
    mouse(70, 75, 1);
    frame();
    mouse(80, 75, 1);
    frame();
    presentation_mode = 0;
    release(SC_ALT);
    EXPECT_EQ(scene.object_heads[0]->x, kX + 10);
    EXPECT_EQ(scene.object_heads[1]->x, 200);
}

// A right press opens the sprite chooser, which takes the Esc queued before it and closes. No
// keyframe is inserted at 1100.
TEST_F(DirectMode, TheSpriteChooserLeftWithEscChangesNothing) {
    const std::int32_t object = add(kX, kY, kW, kH);
    scene.current_time = 1100;
    tap(SC_ESC);
    mouse(70, 75, 2);
    frame();
    EXPECT_EQ(times(object), std::vector<std::int32_t>{1000});
    EXPECT_EQ(key_pressed(SC_ESC), 0) << "the chooser consumed Esc";
}

}  // namespace
