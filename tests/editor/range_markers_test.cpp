// range_markers_test.cpp -- a range marked on one object never acts on another: every change of
// the selection puts both markers back at start_time, and a press that leaves the selection
// alone keeps them.
#include "core/builtin_pictures.h"
#include "editor/editor.h"
#include "platform/input.h"
#include "scene/objects.h"
#include "support/editor_support.h"

using namespace editor_test;

namespace {

// Fixture with no additions of its own; the cases below call reset_world themselves.
class RangeMarkers : public EditorTest {};

// Ways the selection can change or be kept; AltOnTheSameObject and NKeyAlone keep it, so the
// markers must survive them.
enum class Way { AltPick, NKey, NextButton, DeleteObjectMovesTheLast, DeleteLastObjectClamps, PastTheEnd, NKeyAlone,
                 AltOnTheSameObject };

struct Case {
    const char* what;
    Way way;
    // Sets overlay_visible: panel mode when true, direct mode when false.
    bool overlay;
    std::int32_t selected_before;
    std::int32_t selected_after;
    // Whether both markers must be back at start_time afterwards rather than still at 1100 and
    // 1200.
    bool reset;
};

const Case kCases[] = {
    {"Alt picks another object", Way::AltPick, false, 0, 2, true},
    {"Alt over the selected object", Way::AltOnTheSameObject, false, 0, 0, false},
    {"N selects the next object", Way::NKey, true, 0, 1, true},
    {"N wraps around", Way::NKey, false, 2, 0, true},
    {"the next button", Way::NextButton, true, 1, 2, true},
    {"delobj: the last object moves into the slot", Way::DeleteObjectMovesTheLast, true, 0, 0, true},
    {"delobj of the last object: the clamp", Way::DeleteLastObjectClamps, true, 2, 1, true},
    {"a selection past the end, panel mode", Way::PastTheEnd, true, 7, 2, true},
    {"a selection past the end, direct mode", Way::PastTheEnd, false, 7, 2, true},
    {"N with a single object keeps it", Way::NKeyAlone, true, 0, 0, false},
};

TEST_F(RangeMarkers, EveryChangeOfTheSelectionResetsThem) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        reset_world();
        // Objects at x 10, 110 and 210, y 100; NKeyAlone uses one object, so N has nothing else to
        // select.
        const int objects = c.way == Way::NKeyAlone ? 1 : 3;
        for (int i = 0; i < objects; ++i) add(10 + 100 * i, 100, 20, 20);
        selected_object = c.selected_before;
        overlay_visible = c.overlay ? 1 : 0;
        scene.range_start = 1100;
        scene.range_end = 1200;
        // Moves the mouse to (300, 235), away from the objects and the time bar, before the
        // action.
        mouse(300, 235, 0);
        switch (c.way) {
        case Way::AltPick:
        case Way::AltOnTheSameObject:
            hold(SC_ALT);
            // x 220 falls inside object 2 (210..229), and x 20 inside object 0, the one already
            // selected.
            mouse(c.way == Way::AltPick ? 220 : 20, 110, 0);
            frame();
            release(SC_ALT);
            break;
        case Way::NKey:
        case Way::NKeyAlone:
            tap(SC_N);
            frame();
            break;
        case Way::NextButton: click_control(16, BTN_NEXT); break;
        case Way::DeleteObjectMovesTheLast:
        case Way::DeleteLastObjectClamps:
            click_control(10, BTN_DELOBJ);
            frame();
            break;
        // A selection of 7 with three objects is pulled back to 2 by one frame alone.
        case Way::PastTheEnd: frame(); break;
        }
        EXPECT_EQ(selected_object, c.selected_after);
        if (c.reset) {
            EXPECT_EQ(scene.range_start, scene.start_time);
            EXPECT_EQ(scene.range_end, scene.start_time);
        } else {
            EXPECT_EQ(scene.range_start, 1100);
            EXPECT_EQ(scene.range_end, 1200);
        }
    }
}

// The fault the reset mends: a range marked on object 0, then N, then the delete button took the
// keyframes of object 1 in that span.
TEST_F(RangeMarkers, ARangeMarkedOnOneObjectCannotDeleteAnothersKeyframes) {
    add(10, 100, 20, 20);
    add(110, 100, 20, 20);
    // Object 1 gets a keyframe at 1150, inside the range marked while object 0 was selected.
    key_at(1, 1150);
    scene.range_start = 1100;
    scene.range_end = 1200;
    tap(SC_N);
    frame();
    ASSERT_EQ(selected_object, 1);
    click_control(9, BTN_DELETE);
    // Both of object 1's keyframes survive the delete, 1150 included.
    EXPECT_EQ(times(1), (std::vector<std::int32_t>{1000, 1150}));
}

}  // namespace
