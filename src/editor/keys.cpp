// keys.cpp -- the editor's keyboard commands: effect switches, overlay toggle, time cursor and
// the shift of a marked range of keyframes.
#include "editor/editor.h"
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

void shift_range() {
    if (!(scene.range_end > scene.range_start) || !key_held(SC_CTRL)) return;
    const bool later_blocked = selection_has_keyframe(scene.range_end + 1);
    if (key_pressed(SC_KP_PLUS) && !later_blocked) {
        shift_range_keyframes(+1);
        scene.range_start += 1;
        scene.range_end += 1;
    }
    const bool minus = key_pressed(SC_KP_MINUS) != 0;
    const bool earlier_blocked = selection_has_keyframe(scene.range_start - 1);
    if (scene.range_start > scene.start_time && minus && !earlier_blocked) {
        shift_range_keyframes(-1);
        scene.range_start -= 1;
        scene.range_end -= 1;
    }
}

}  // namespace

void editor_key_commands() {
    for (const EffectSwitchKey& key : effect_switch_keys) {
        if (key_pressed(key.scan_code)) *key.flag = static_cast<std::uint8_t>(1 - *key.flag);
    }
    if (key_pressed(SC_F9)) {
        echo_mode = static_cast<std::uint8_t>(echo_mode + 1);
        if (echo_mode >= 4) echo_mode = 0;
    }
    if (key_pressed(SC_SPACE)) overlay_visible = static_cast<std::uint8_t>(1 - overlay_visible);
    if (key_pressed(SC_LEFT)) step_cursor_back();
    if (key_pressed(SC_RIGHT)) step_cursor_forward();
    shift_range();
}
