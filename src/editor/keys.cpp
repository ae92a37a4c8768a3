// keys.cpp -- the editor's keys: the one table that dispatches them and feeds the key card, and
// the keyboard commands (effect switches, overlay toggle, time cursor, range shift).
#include <iterator>
#include "editor/editor.h"
#include "editor/undo.h"
#include "music/timeline.h"
#include "platform/input.h"
#include "render/effects.h"
#include "scene/objects.h"

namespace {

// The chain the cursor keys and the range shift walk, or null when the selection names no
// object (none yet, or the one it named was deleted).
Keyframe* selected_chain() {
    if (!editor_object_exists(selected_object)) return nullptr;
    return scene.object_heads[selected_object];
}

void flip(std::uint8_t& flag) { flag = static_cast<std::uint8_t>(1 - flag); }

void flip_trail() { flip(trail_on); }
void flip_radial_blur() { flip(radial_blur_on); }
void flip_ripple() { flip(ripple_on); }
void flip_fire() { flip(fire_on); }
void flip_fire_scroll() { flip(fire_scroll); }

void step_echo_mode() {
    echo_mode = static_cast<std::uint8_t>(echo_mode + 1);
    if (echo_mode >= 4) echo_mode = 0;
}

void flip_overlay() { flip(overlay_visible); }

void step_cursor_back() {
    Keyframe* k = selected_chain();
    if (key_held(SC_CTRL) && k != nullptr) {
        while (k->next != nullptr && k->next->time < scene.current_time) k = k->next;
        scene.current_time = k->time;
    } else if (scene.current_time > scene.start_time) {
        scene.current_time -= 1;
    }
}

void step_cursor_forward() {
    Keyframe* k = selected_chain();
    if (key_held(SC_CTRL) && k != nullptr) {
        while (scene.current_time >= k->time && k->next != nullptr) k = k->next;
        scene.current_time = k->time;
    } else if (scene.current_time < scene.end_time) {
        scene.current_time += 1;
    }
}

// Moves every keyframe of the selected chain inside the range by `delta` ticks.
void shift_range_keyframes(std::int32_t delta) {
    for (Keyframe* k = selected_chain(); k != nullptr; k = k->next) {
        if (k->time >= scene.range_start && k->time <= scene.range_end) k->time += delta;
    }
}

// A keyframe of the selection at `t`; never asked of an object that does not exist.
bool selection_has_keyframe(std::int32_t t) {
    return editor_object_exists(selected_object) && has_keyframe_at(selected_object, t) != 0;
}

// Keypad + and - are tested only while a range is marked (and Ctrl held): a press made without
// one waits in its latch.
bool range_marked() { return scene.range_end > scene.range_start; }

void shift_range_later() {
    if (selection_has_keyframe(scene.range_end + 1)) return;
    undo_name_change("range shift later");
    shift_range_keyframes(+1);
    scene.range_start += 1;
    scene.range_end += 1;
}

// Runs after the later shift of the same call, with the markers as that shift left them.
void shift_range_earlier() {
    if (scene.range_start <= scene.start_time || selection_has_keyframe(scene.range_start - 1)) return;
    undo_name_change("range shift earlier");
    shift_range_keyframes(-1);
    scene.range_start -= 1;
    scene.range_end -= 1;
}

void select_next_object() { editor_select(selected_object + 1 >= scene.object_count ? 0 : selected_object + 1); }

void select_nearest_object() { selected_object = nearest_object(mouse_x, mouse_y); }

void delete_keyframe_at_cursor() {
    undo_name_change("delete keyframe");
    delete_keyframe(selected_object, scene.current_time);
}

bool key_test_holds(const EditorKey& key) {
    switch (key.test) {
    case KeyTest::Held: return key_held(key.scan_code) != 0;
    case KeyTest::PressWithCtrl:
        if (!key_held(SC_CTRL)) return false;
        return key_pressed(key.scan_code) != 0;
    case KeyTest::Press: return key_pressed(key.scan_code) != 0;
    }
    return false;
}

using T = KeyTest;
using S = KeyStep;

}  // namespace

// Within a step, rows act in table order; several keys pressed in one frame all act.
extern const EditorKey editor_key_table[] = {
    {"Esc", SC_ESC, T::Press, S::ExitTest, nullptr, nullptr,
     "end the run (saves); picker: leave it; this card: close it"},
    {"F1", SC_F1, T::Press, S::Commands, nullptr, flip_key_card, "this key card on/off"},
    {"F2", SC_F2, T::Press, S::Commands, nullptr, flip_trail, "trail effect on/off"},
    {"F3", SC_F3, T::Press, S::Commands, nullptr, flip_radial_blur, "radial blur effect on/off"},
    {"F5", SC_F5, T::Press, S::Commands, nullptr, flip_ripple, "ripple effect on/off"},
    {"F7", SC_F7, T::Press, S::Commands, nullptr, flip_fire, "fire effect on/off"},
    {"F8", SC_F8, T::Press, S::Commands, nullptr, flip_fire_scroll, "fire scrolling on/off"},
    {"F9", SC_F9, T::Press, S::Commands, nullptr, step_echo_mode, "echo mode 0, 1, 2, 3, 0, ..."},
    {"Space", SC_SPACE, T::Press, S::Commands, nullptr, flip_overlay, "overlay on/off (panel / direct mode)"},
    {"Left", SC_LEFT, T::Press, S::Commands, nullptr, step_cursor_back, "cursor 1 tick back; Ctrl: previous keyframe"},
    {"Right", SC_RIGHT, T::Press, S::Commands, nullptr, step_cursor_forward, "cursor 1 tick on; Ctrl: next keyframe"},
    {"Down", SC_DOWN, T::Press, S::Commands, nullptr, cursor_to_next_row, "cursor to the next row start"},
    {"Up", SC_UP, T::Press, S::Commands, nullptr, cursor_to_previous_row, "cursor to the previous row start"},
    {"PgDn", SC_PAGE_DOWN, T::Press, S::Commands, nullptr, cursor_to_next_position,
     "cursor to the next song position"},
    {"PgUp", SC_PAGE_UP, T::Press, S::Commands, nullptr, cursor_to_previous_position,
     "cursor to the previous song position"},
    {"Home", SC_HOME, T::Press, S::Commands, nullptr, cursor_to_scene_start, "cursor to the scene's start"},
    {"End", SC_END, T::Press, S::Commands, nullptr, cursor_to_scene_end, "cursor to the scene's end"},
    {"KP +", SC_KP_PLUS, T::PressWithCtrl, S::Commands, range_marked, shift_range_later,
     "range's keyframes 1 tick later"},
    {"KP -", SC_KP_MINUS, T::PressWithCtrl, S::Commands, range_marked, shift_range_earlier,
     "range's keyframes 1 tick earlier"},
    {"L", SC_L, T::Press, S::Commands, nullptr, flip_loop_playback,
     "loop playback: the range (or the position)"},
    {"Ctrl", SC_CTRL, T::Held, S::Modifier, nullptr, nullptr, "modifier: arrows, keypad, end of a move drag"},
    {"Shift", SC_LEFT_SHIFT, T::Held, S::Modifier, nullptr, nullptr,
     "modifier: a scrub snaps to rows; Ctrl+Shift+Z redoes"},
    {"Shift", SC_RIGHT_SHIFT, T::Held, S::Modifier, nullptr, nullptr,
     "modifier: a scrub snaps to rows; Ctrl+Shift+Z redoes"},
    {"Enter", SC_ENTER, T::Press, S::Controller, nullptr, toggle_playback, "start or stop playback"},
    {"N", SC_N, T::Press, S::Controller, nullptr, select_next_object, "select the next object"},
    {"Alt", SC_ALT, T::Held, S::DirectSelect, nullptr, select_nearest_object,
     "direct mode: object nearest the mouse"},
    {"Delete", SC_DELETE, T::Press, S::DirectEdit, nullptr, delete_keyframe_at_cursor,
     "direct mode: delete keyframe at cursor"},
    {"Z", SC_Z, T::PressWithCtrl, S::History, nullptr, undo_key, "undo the last change; with Shift: redo"},
    {"Y", SC_Y, T::PressWithCtrl, S::History, nullptr, redo_key, "redo the change undone last"},
};
extern const int editor_key_count = static_cast<int>(std::size(editor_key_table));

void run_editor_keys(KeyStep step) {
    for (const EditorKey& key : editor_keys) {
        if (key.step != step || key.act == nullptr) continue;
        if (key.ready != nullptr && !key.ready()) continue;
        if (key_test_holds(key)) key.act();
    }
}

void editor_key_commands() { run_editor_keys(KeyStep::Commands); }
