// key_table_test.cpp -- the editor's key table: it names every key the editor acts on, and each
// key acts only through its row.
#include <set>
#include <string>
#include <vector>
#include "core/builtin_pictures.h"
#include "core/screen.h"
#include "editor/editor.h"
#include "engine/engine.h"
#include "host/host.h"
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

// The card's lines come from the table: every row, by its name (Ctrl+ where the key is tested
// with Ctrl) and its text, in table order (two keys of one name and meaning share a line).
TEST_F(KeyTable, TheCardListsEveryBoundKey) {
    const std::vector<KeyCardLine> lines = key_card_lines();
    std::size_t at = 0;
    for (const EditorKey& key : editor_keys) {
        const std::string name = std::string(key.test == KeyTest::PressWithCtrl ? "Ctrl+" : "") + key.name;
        while (at < lines.size() && !(lines[at].name == name && lines[at].action == key.action)) ++at;
        ASSERT_LT(at, lines.size()) << name << " is not on the card (or not in table order)";
    }
    std::set<std::string> names;
    for (const KeyCardLine& line : lines) names.insert(line.name);
    for (const char* key : {"Esc", "F1", "Down", "Up", "PgDn", "PgUp", "Home", "End", "L", "Shift", "Enter"}) {
        EXPECT_EQ(names.count(key), 1u) << key;
    }
}

// Each line's key name is drawn on the card, in the names' colour: found by matching the name's
// own pixels anywhere on the stage.
TEST_F(KeyTable, TheDrawnCardShowsEveryKeyName) {
    constexpr Pixel565 kNameColour = 0x07FF;
    std::fill(draw_buffer, draw_buffer + kScreenPixels, Pixel565(0x8410));
    key_card_visible = 1;
    draw_key_card(draw_buffer);
    for (const KeyCardLine& line : key_card_lines()) {
        SCOPED_TRACE(line.name);
        std::vector<Pixel565> alone(kScreenPixels, 0);
        draw_text(alone.data(), 0, 0, line.name.c_str(), kNameColour);
        const std::int32_t w = text_width(line.name.c_str());
        bool found = false;
        for (std::int32_t y = 0; y + kTextHeight <= kScreenH && !found; ++y) {
            for (std::int32_t x = 0; x + w <= kScreenW && !found; ++x) {
                bool same = true;
                for (std::int32_t gy = 0; gy < kTextHeight && same; ++gy) {
                    for (std::int32_t gx = 0; gx < w && same; ++gx) {
                        const bool ink = alone[gy * kScreenW + gx] == kNameColour;
                        same = (draw_buffer[(y + gy) * kScreenW + x + gx] == kNameColour) == ink;
                    }
                }
                found = same;
            }
        }
        EXPECT_TRUE(found);
    }
    // Beneath the card the stage is darkened, not cleared: the scene shows through.
    EXPECT_EQ(draw_buffer[239 * kScreenW + 319], Pixel565((0x8410 >> 3) & 0x18E3));
    EXPECT_NE(draw_buffer[239 * kScreenW + 319], 0);
}

// F1 opens the card and F1 closes it; Esc closes it too and is then not an end of the run; the
// next Esc ends the run as before.
TEST_F(KeyTable, TheCardOpensAndClosesWithoutEndingTheRun) {
    tap(SC_F1);
    editor_key_commands();
    ASSERT_EQ(key_card_visible, 1);
    tap(SC_F1);
    editor_key_commands();
    ASSERT_EQ(key_card_visible, 0);
    tap(SC_F1);
    editor_key_commands();
    ASSERT_EQ(key_card_visible, 1);
    tap(SC_ESC);
    EXPECT_EQ(frame_exit_test(), 0) << "Esc closed the card";
    EXPECT_EQ(key_card_visible, 0);
    tap(SC_ESC);
    EXPECT_EQ(frame_exit_test(), 1) << "Esc without a card ends the run";
}

// While the card is shown the mouse acts on nothing beneath it; keys still act.
TEST_F(KeyTable, TheCardTakesTheMouseButNotTheKeys) {
    key_card_visible = 1;
    click_control(4, BTN_ADDOBJ);
    EXPECT_EQ(scene.object_count, 0) << "a click on the card is not a click on the control beneath";
    tap(SC_F2);
    editor_key_commands();
    EXPECT_EQ(trail_on, 1);
    key_card_visible = 0;
    click_control(4, BTN_ADDOBJ);
    EXPECT_EQ(scene.object_count, 1);
}

// In a sprite picker F1 opens the card too, and Esc with the card shown goes to the card (the
// press waiting on cell 2 then ends the pass with its choice); without the card Esc leaves the
// picker.
TEST_F(KeyTable, EscInAPickerClosesTheCardFirst) {
    scene.sprite_count = 3;
    for (int i = 1; i < 3; ++i) {
        scene.sprites[i].width = scene.sprites[i].height = 4;
        scene.sprites[i].pixels = static_cast<Pixel565*>(std::calloc(16, sizeof(Pixel565)));
    }
    tap(SC_F1);
    tap(SC_ESC);
    host_mouse_set(40 * 2 + 20, 20, 1);
    left_latch = 0;
    EXPECT_EQ(choose_loaded_sprite(), 2);
    EXPECT_EQ(key_card_visible, 0);
    host_mouse_set(40 * 2 + 20, 20, 0);
    poll_mouse();
    tap(SC_ESC);
    EXPECT_EQ(choose_loaded_sprite(), -1) << "Esc without the card leaves the picker";
}

}  // namespace
