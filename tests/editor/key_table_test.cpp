// key_table_test.cpp -- the editor's key table: it names every key the editor acts on, and each
// key acts only through its row.
#include <set>
#include <vector>
#include "editor/editor.h"
#include "music/timeline.h"
#include "platform/input.h"
#include "render/effects.h"
#include "scene/objects.h"
#include "support/editor_support.h"

using namespace editor_test;

namespace {

class KeyTable : public EditorTest {};

// Everything a key of the editor could change, in one comparable record.
struct EditorSnapshot {
    std::vector<std::int32_t> values;
    bool operator==(const EditorSnapshot&) const = default;
};

EditorSnapshot snapshot() {
    EditorSnapshot s;
    auto& v = s.values;
    v = {scene.current_time, scene.range_start, scene.range_end, scene.object_count, selected_object,
         overlay_visible, marks_visible, trail_on, radial_blur_on, ripple_on, fire_on, fire_scroll, echo_mode,
         clock_running, drag_mode};
    for (std::int32_t i = 0; i < scene.object_count; ++i) {
        for (const Keyframe* k = scene.object_heads[i]; k != nullptr; k = k->next) {
            v.insert(v.end(), {k->time, k->x, k->y, k->width, k->height, k->layer});
        }
    }
    return s;
}

TEST_F(KeyTable, EveryRowHasANameAScanCodeAndAnActionText) {
    std::set<std::pair<int, int>> seen;
    for (const EditorKey& key : editor_keys) {
        SCOPED_TRACE(key.name);
        ASSERT_NE(key.name, nullptr);
        EXPECT_GT(std::string(key.name).size(), 0u);
        ASSERT_NE(key.action, nullptr);
        EXPECT_GT(std::string(key.action).size(), 0u);
        EXPECT_GT(key.scan_code, 0);
        EXPECT_LT(key.scan_code, 0x80);
        // A modifier or Esc is read where it acts; every other row carries its action.
        const bool read_by_its_step = key.step == KeyStep::Modifier || key.step == KeyStep::ExitTest;
        EXPECT_EQ(key.act == nullptr, read_by_its_step);
        EXPECT_TRUE(seen.insert({key.scan_code, int(key.test)}).second) << "one row per key and test";
    }
}

// A key missing from the table would act without being on the key card: every scan code that
// has no row is pressed (and held) in both modes, with objects, a range and keyframes about,
// and nothing may change.
TEST_F(KeyTable, KeysWithoutARowAreIgnoredInEveryMode) {
    std::set<int> bound;
    for (const EditorKey& key : editor_keys) bound.insert(key.scan_code);
    for (std::uint8_t overlay : {0, 1}) {
        for (int code = 1; code < 0x80; ++code) {
            if (bound.count(code) != 0) continue;
            SCOPED_TRACE(testing::Message() << "scan code 0x" << std::hex << code << ", overlay " << int(overlay));
            reset_world();
            set_pattern_rows();
            add(40, 40, 30, 30);
            add(100, 80, 30, 30);
            key_at(0, 1200)->x = 90;
            scene.current_time = 1100;
            scene.range_start = 1000;
            scene.range_end = 1200;
            overlay_visible = overlay;
            mouse(50, 50, 0);
            frame();
            editor_key_commands();
            const EditorSnapshot before = snapshot();
            hold(static_cast<std::uint8_t>(code));
            frame();
            editor_key_commands();
            release(static_cast<std::uint8_t>(code));
            tap(static_cast<std::uint8_t>(code));
            frame();
            editor_key_commands();
            EXPECT_EQ(snapshot(), before);
        }
    }
}

// Each row acts only in its own step: a press of a Commands key is left alone by the controller
// and acts in editor_key_commands, and the other way round.
TEST_F(KeyTable, EachStepRunsOnlyItsOwnRows) {
    add(40, 40, 30, 30);
    add(100, 80, 30, 30);
    tap(SC_F2);  // a Commands row
    tap(SC_N);   // a Controller row
    run_editor_keys(KeyStep::Controller);
    EXPECT_EQ(selected_object, 1);
    EXPECT_EQ(trail_on, 0) << "F2 waits for the keyboard commands";
    run_editor_keys(KeyStep::Commands);
    EXPECT_EQ(trail_on, 1);
    EXPECT_EQ(selected_object, 1) << "N was consumed by the controller and acts once";
}

}  // namespace
