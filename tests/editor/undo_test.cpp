// undo_test.cpp -- undo and redo: every kind of change the author can make is one step, undone to
// the saved bytes of the scene before it and redone to the bytes after it; a drag is one step; the
// history's limits; the note and the console line.
#include <cstring>
#include <functional>
#include "core/builtin_pictures.h"
#include "core/screen.h"
#include "core/tick_counters.h"
#include "editor/editor.h"
#include "editor/undo.h"
#include "host/host.h"
#include "platform/input.h"
#include "scene/interpolate.h"
#include "scene/objects.h"
#include "scene/script.h"
#include "support/editor_support.h"

using namespace editor_test;

namespace {

using Bytes = std::vector<std::uint8_t>;

class Undo : public EditorTest {
public:
    using EditorTest::add;
    using EditorTest::centre_x_of;
    using EditorTest::centre_y_of;
    using EditorTest::click;
    using EditorTest::frame;
    using EditorTest::hold;
    using EditorTest::key_at;
    using EditorTest::mouse;
    using EditorTest::release;
    using EditorTest::tap;
    using EditorTest::times;

    // The script the scene would be saved as, with its states as the next frame shows them.
    static Bytes saved() {
        interpolate_objects(scene.current_time);
        return scene_image();
    }
    // One frame as the main loop runs it: the editor's part, then the history's keys and look.
    void step() {
        frame();
        undo_frame();
    }
    // A click on a panel control, each of its two frames run as the main loop runs it.
    void click_control(int position, int image) {
        mouse(centre_x_of(position, image), centre_y_of(position, image), 1);
        step();
        mouse(centre_x_of(position, image), centre_y_of(position, image), 0);
        step();
    }
    void ctrl_key(std::uint8_t code, bool shift = false) {
        hold(SC_CTRL);
        if (shift) hold(SC_LEFT_SHIFT);
        tap(code);
        undo_frame();
        if (shift) release(SC_LEFT_SHIFT);
        release(SC_CTRL);
    }
    // Seven objects (object 6 steers the camera), object 0 with keyframes at 1000, 1100, 1200.
    void seven_objects() {
        for (int i = 0; i < 7; ++i) add(10 + 40 * i, 60, 30, 30);
        key_at(0, 1100)->x = 50;
        key_at(0, 1200)->x = 90;
        scene.current_time = 1100;
        interpolate_objects(scene.current_time);
    }
};

struct ChangeCase {
    const char* what;
    std::function<void(Undo*)> prepare;  // before the history starts
    std::function<void(Undo*)> act;      // the change, as the author makes it
};

void mark_range(Undo*) {
    scene.range_start = 1100;
    scene.range_end = 1200;
}

// A left drag in direct mode from (x0, y0) to (x1, y1) over several frames.
void drag(Undo* t, int x0, int y0, int x1, int y1, bool ctrl_at_release = false) {
    overlay_visible = 0;
    t->mouse(x0, y0, 1);
    t->step();
    for (int k = 1; k <= 4; ++k) {
        t->mouse(x0 + (x1 - x0) * k / 4, y0 + (y1 - y0) * k / 4, 1);
        t->step();
    }
    if (ctrl_at_release) t->hold(SC_CTRL);
    t->mouse(x1, y1, 0);
    t->step();
    if (ctrl_at_release) t->release(SC_CTRL);
}

const ChangeCase kChanges[] = {
    {"add object", nullptr, [](Undo* t) { t->click_control(4, BTN_ADDOBJ); }},
    {"duplicate object", nullptr, [](Undo* t) { t->click_control(35, BTN_DUBLICAT); }},
    {"delete object (the last moves into its slot)", [](Undo*) { selected_object = 2; },
     [](Undo* t) { t->click_control(10, BTN_DELOBJ); }},
    {"delete range", mark_range, [](Undo* t) { t->click_control(9, BTN_DELETE); }},
    {"copy range", [](Undo* t) { mark_range(t), scene.current_time = 2000; },
     [](Undo* t) { t->click_control(7, BTN_COPY); }},
    {"orig size", nullptr, [](Undo* t) { t->click_control(11, BTN_ORIGSIZE); }},
    {"range start", [](Undo*) { scene.current_time = 1200; }, [](Undo* t) { t->click_control(5, BTN_START); }},
    {"range end", [](Undo*) { scene.current_time = 1200; }, [](Undo* t) { t->click_control(6, BTN_END); }},
    {"opacity down, making a keyframe", [](Undo*) { scene.current_time = 1150; },
     [](Undo* t) { t->click_control(14, BTN_DOWN); }},
    {"ripple up", nullptr, [](Undo* t) { t->click_control(17, BTN_UP); }},
    // The button goes down beside the panel's controls and, held, reaches one: the click counts
    // there, with no button going down or up in that frame, and is a step at once.
    {"ripple up, the button pressed beside the controls and held onto one",
     nullptr,
     [](Undo* t) {
         t->mouse(300, 235, 1);
         t->step();
         t->mouse(Undo::centre_x_of(17, BTN_UP), Undo::centre_y_of(17, BTN_UP), 1);
         t->step();
         t->step();
     }},
    {"zoom up", nullptr, [](Undo* t) { t->click_control(26, BTN_UP); }},
    {"pan x down", nullptr, [](Undo* t) { t->click_control(33, BTN_DOWN); }},
    {"pan y up", nullptr, [](Undo* t) { t->click_control(29, BTN_UP); }},
    {"blur up", nullptr, [](Undo* t) { t->click_control(23, BTN_UP); }},
    {"light up", nullptr, [](Undo* t) { t->click_control(36, BTN_UP); }},
    {"layer up", nullptr, [](Undo* t) { t->click_control(20, BTN_UP); }},
    {"layer down", [](Undo*) { selected_object = 3; }, [](Undo* t) { t->click_control(21, BTN_DOWN); }},
    {"sprite added to the table",
     [](Undo*) { write_solid_pcx("DATA/PCX/one.pcx", 13, 7, 0xFF0000); },
     [](Undo*) {
         host_mouse_set(20, 20, 1);  // the first cell, pressed before the picker's first pass
         left_latch = 0;
         add_sprite_from_directory();
     }},
    {"move drag", nullptr, [](Undo* t) { drag(t, 60, 75, 100, 120); }},
    {"resize drag", nullptr, [](Undo* t) { drag(t, 51, 61, 41, 51); }},
    {"move drag, Ctrl at release moves the range", mark_range, [](Undo* t) { drag(t, 60, 75, 70, 95, true); }},
    {"Delete key in direct mode",
     [](Undo*) { overlay_visible = 0; },
     [](Undo* t) {
         t->tap(SC_DELETE);
         t->step();
     }},
    {"range shifted later with Ctrl + keypad +",
     [](Undo*) {
         scene.range_start = 1100;
         scene.range_end = 1150;
     },
     [](Undo* t) {
         t->hold(SC_CTRL);
         t->tap(SC_KP_PLUS);
         editor_key_commands();
         t->release(SC_CTRL);
     }},
    // Alt goes down over the selected object; only later, with Alt merely held, does the mouse
    // reach another object: a frame with no key or button going down or up still finds the change.
    {"Alt held, the mouse reaching another object with a range marked",
     [](Undo* t) {
         mark_range(t);
         overlay_visible = 0;
     },
     [](Undo* t) {
         t->mouse(60, 75, 0);
         t->hold(SC_ALT);
         t->step();
         t->mouse(225, 75, 0);
         t->step();
         t->release(SC_ALT);
     }},
    {"N with a range marked resets it", mark_range,
     [](Undo* t) {
         t->tap(SC_N);
         t->step();
     }},
};

TEST_F(Undo, EveryKindOfChangeIsOneStepUndoneAndRedoneToTheSavedBytes) {
    for (const ChangeCase& c : kChanges) {
        SCOPED_TRACE(c.what);
        ScratchDirectory dir("undo_every_change");
        reset_world();
        seven_objects();
        if (c.prepare) c.prepare(this);
        mouse(300, 235, 0);
        frame();
        undo_start();
        const Bytes before = saved();
        const std::int32_t cursor = scene.current_time;
        c.act(this);
        undo_frame();
        const Bytes after = saved();
        ASSERT_NE(before, after) << "the action changed nothing";
        const std::size_t steps = undo_step_count();
        ASSERT_EQ(steps, 1u);

        // Away from the change, the cursor comes back to it.
        scene.current_time = 3000;
        ctrl_key(SC_Z);
        EXPECT_EQ(scene.current_time, cursor);
        EXPECT_TRUE(saved() == before) << "undo gives back the scene exactly";
        EXPECT_EQ(undo_step_count(), 0u);
        EXPECT_EQ(redo_step_count(), steps);

        scene.current_time = 3000;
        ctrl_key(SC_Y);
        EXPECT_TRUE(saved() == after) << "redo gives back the scene after the change";

        ctrl_key(SC_Z);
        EXPECT_TRUE(saved() == before);
        ctrl_key(SC_Z, true);  // Ctrl+Shift+Z redoes too
        EXPECT_TRUE(saved() == after);
        // Nothing moved: a frame finds no new change.
        step();
        EXPECT_EQ(undo_step_count(), steps);
    }
}

// Moving the cursor, scrubbing, showing and hiding, effect switches and a counter at its bound
// leave the scene alone: no step.
TEST_F(Undo, WhatLeavesTheSceneAloneMakesNoStep) {
    struct Case {
        const char* what;
        std::function<void(Undo*)> act;
    };
    const Case cases[] = {
        {"Left arrow", [](Undo* t) { t->tap(SC_LEFT), editor_key_commands(); }},
        {"Ctrl + Right", [](Undo* t) { t->hold(SC_CTRL), t->tap(SC_RIGHT), editor_key_commands(), t->release(SC_CTRL); }},
        {"time bar scrub", [](Undo* t) { t->mouse(150, 215, 1), t->step(), t->mouse(200, 215, 1), t->step(); }},
        {"Space", [](Undo* t) { t->tap(SC_SPACE), editor_key_commands(); }},
        {"F2", [](Undo* t) { t->tap(SC_F2), editor_key_commands(); }},
        {"opacity up at 63", [](Undo* t) { t->click_control(13, BTN_UP); }},
        {"N without a range", [](Undo* t) { t->tap(SC_N), t->step(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_world();
        seven_objects();
        frame();
        undo_start();
        c.act(this);
        step();
        EXPECT_EQ(undo_step_count(), 0u);
    }
}

TEST_F(Undo, AWholeDragIsOneStep) {
    seven_objects();
    frame();
    undo_start();
    const Bytes before = saved();
    drag(this, 60, 75, 140, 150);
    ASSERT_EQ(keyframe_at_index(0, 1)->x, 50 + 80);
    EXPECT_EQ(undo_step_count(), 1u) << "press to release is one step";
    ctrl_key(SC_Z);
    EXPECT_TRUE(saved() == before);
    EXPECT_EQ(undo_step_count(), 0u);
}

// Delete pressed in panel mode stays latched and acts once Space opens direct mode, a frame later,
// while Shift is merely held: the frame that took the press is compared whole.
TEST_F(Undo, APressTakenFramesAfterItsKeyWentDownIsAStepAtOnce) {
    seven_objects();
    selected_object = 0;
    overlay_visible = 1;
    scene.current_time = 1100;
    frame();
    undo_start();
    const Bytes before = saved();
    tap(SC_DELETE);
    step();
    ASSERT_EQ(times(0), (std::vector<std::int32_t>{1000, 1100, 1200})) << "panel mode leaves the press latched";
    hold(SC_LEFT_SHIFT);
    tap(SC_SPACE);
    editor_key_commands();
    undo_frame();
    ASSERT_EQ(overlay_visible, 0);
    step();
    ASSERT_EQ(times(0), (std::vector<std::int32_t>{1000, 1200})) << "direct mode took the press";
    EXPECT_EQ(undo_step_count(), 1u) << "with only Shift held since";
    release(SC_LEFT_SHIFT);
    ctrl_key(SC_Z);
    EXPECT_TRUE(saved() == before);
}

TEST_F(Undo, ANewChangeAfterUndoDropsTheRedoSteps) {
    seven_objects();
    frame();
    undo_start();
    click_control(17, BTN_UP);
    undo_frame();
    click_control(17, BTN_UP);
    undo_frame();
    ctrl_key(SC_Z);
    ASSERT_EQ(redo_step_count(), 1u);
    click_control(14, BTN_DOWN);
    undo_frame();
    EXPECT_EQ(redo_step_count(), 0u);
    EXPECT_EQ(undo_step_count(), 2u);
    ctrl_key(SC_Y);
    EXPECT_NE(undo_note_text().find("NOTHING TO REDO"), std::string::npos);
    EXPECT_EQ(scene.object_states[0].ripple, 1000) << "the dropped step did not come back";
}

TEST_F(Undo, TheHistoryKeepsTheNewestThousandSteps) {
    add(10, 60, 30, 30);
    frame();
    undo_start();
    std::vector<Bytes> after_change;
    for (int i = 0; i < 1005; ++i) {
        scene.object_heads[0]->x = i + 1;  // any change of the scene, found by the comparison
        mouse(0, 0, 1);                    // with the author's hand on the mouse
        undo_frame();
        mouse(0, 0, 0);
        undo_frame();
    }
    EXPECT_EQ(undo_step_count(), kUndoMaxSteps);
    for (std::size_t i = 0; i < kUndoMaxSteps; ++i) ASSERT_TRUE(undo_step());
    EXPECT_FALSE(undo_step());
    EXPECT_EQ(scene.object_heads[0]->x, 5) << "the oldest five steps were dropped";
    EXPECT_LE(undo_history_bytes(), kUndoMaxBytes);
}

// A long chain: every change of it keeps a copy of about 8 MB, so the memory ceiling, not the
// step count, decides how much history stays.
TEST_F(Undo, TheHistoryStaysWithinItsMemoryCeiling) {
    add(10, 60, 30, 30);
    Keyframe* tail = scene.object_heads[0];
    for (int k = 1; k < 120000; ++k) {
        Keyframe* n = new_keyframe();
        *n = *tail;
        n->next = nullptr;
        n->time = tail->time + 1;
        tail->next = n;
        tail = n;
    }
    frame();
    undo_start();
    constexpr int kLongChainEdits = 40;
    for (int i = 0; i < kLongChainEdits; ++i) {
        scene.object_heads[0]->x = i + 1;
        mouse(0, 0, 1);
        undo_frame();
        mouse(0, 0, 0);
        undo_frame();
        ASSERT_LE(undo_history_bytes(), kUndoMaxBytes) << "after change " << i;
    }
    const std::size_t kept = undo_step_count();
    EXPECT_LT(kept, std::size_t(kLongChainEdits));
    EXPECT_GE(kept, kUndoMaxBytes / (120000 * 69) - 2) << "as many steps as fit";
    while (undo_step()) {
    }
    EXPECT_EQ(scene.object_heads[0]->x, kLongChainEdits - std::int32_t(kept)) << "the oldest steps went first";
}

TEST_F(Undo, TheNoteShowsForAboutASecondWhereItCoversNoControlAndTheConsoleSaysItToo) {
    seven_objects();
    frame();
    undo_start();
    click_control(4, BTN_ADDOBJ);
    undo_frame();
    testing::internal::CaptureStdout();
    ctrl_key(SC_Z);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(console, "UNDO add an object\n");
    EXPECT_EQ(undo_note_text(), "UNDO add an object");

    const UndoNoteBox box = undo_note_box();
    auto overlaps = [&](std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
        return !(x1 < box.x0 || box.x1 < x0 || y1 < box.y0 || box.y1 < y0);
    };
    for (const OverlayImage& image : overlay_images) {
        const ControlPosition p = control_positions[image.position];
        EXPECT_FALSE(overlaps(p.x, p.y, p.x + kButtonSizes[image.image].width - 1,
                              p.y + kButtonSizes[image.image].height - 1))
            << "the note covers the picture at " << p.x << ", " << p.y;
    }
    EXPECT_FALSE(overlaps(41, 210, 279, 230)) << "the note covers the time bar";

    std::memset(draw_buffer, 0, sizeof(Pixel565) * kScreenPixels);
    draw_undo_note();
    int white = 0;
    for (std::int32_t y = box.y0 + 1; y < box.y1; ++y) {
        for (std::int32_t x = box.x0 + 1; x < box.x1; ++x) white += draw_buffer[y * kScreenW + x] == kWhite;
    }
    EXPECT_GT(white, 50) << "the letters are drawn";
    tick_clock += 69;
    draw_undo_note();
    EXPECT_FALSE(undo_note_text().empty()) << "still there just before a second";
    tick_clock += 1;
    draw_undo_note();
    EXPECT_TRUE(undo_note_text().empty()) << "gone after a second";
}

}  // namespace
