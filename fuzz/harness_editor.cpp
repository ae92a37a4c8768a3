// harness_editor.cpp -- the editor driven frame after frame by mouse and keys, with the scene's
// invariants checked after every frame.
#include <algorithm>
#include <set>
#include <string>
#include <vector>
#include "core/screen.h"
#include "core/builtin_pictures.h"
#include "engine/engine.h"
#include "editor/editor.h"
#include "harness.h"
#include "harness_internal.h"
#include "host/host.h"
#include "music/timeline.h"
#include "platform/input.h"
#include "render/effects.h"
#include "scene/objects.h"
#include "engine/prescale.h"
#include "scene/scene.h"
#include "scene/script.h"

namespace {
// Frames one input may run in the main loop (picker passes come on top).
constexpr int kMaxFrames = 400;
// Picker passes one input may run after its events are used up (then Esc leaves the picker).
constexpr int kEventBytes = 3;

// Every key the editor reads, and Esc.
constexpr std::uint8_t kKeys[] = {SC_ESC,  SC_SPACE, SC_F2,   SC_F3,     SC_F5,      SC_F7,        SC_F8,
                                  SC_F9,   SC_LEFT,  SC_RIGHT, SC_KP_PLUS, SC_KP_MINUS, SC_CTRL,     SC_ENTER,
                                  SC_N,    SC_ALT,   SC_DELETE};
constexpr int kKeyCount = int(sizeof kKeys);

const std::uint8_t* events = nullptr;
std::size_t event_count = 0;
std::size_t next_event = 0;
int held_buttons = 0;
int pointer_x = 160, pointer_y = 120;

std::int32_t scaled(std::uint8_t v, std::int32_t range) { return std::int32_t(v) * range / 256; }

// Centre of a panel control (the time bar: a point along it).
void control_point(int index, std::uint8_t along, int* x, int* y) {
    const PanelControl& c = panel_controls[index % kPanelControlCount];
    if (c.position < 0) {
        *x = kTimeBarX0 + scaled(along, kTimeBarX1 - kTimeBarX0 + 1);
        *y = (kTimeBarY0 + kTimeBarY1) / 2;
        return;
    }
    const ControlPosition& p = control_positions[c.position];
    *x = std::clamp(p.x + button_images[c.image].width / 2, 0, 319);
    *y = std::clamp(p.y + button_images[c.image].height / 2, 0, 239);
}

// One frame's event: the keyboard controller and the mouse driver receive it as from a person.
void deliver_event(const std::uint8_t* e) {
    const std::uint8_t op = e[0] % 8;
    switch (op) {
        case 0:  // move
        case 1:  // move with the left button down
        case 2:  // move with every button up
        case 3:  // move with the right button (added to what is held)
            pointer_x = scaled(e[1], 320) + (e[2] & 0x80 ? 1 : 0);
            pointer_y = scaled(std::uint8_t(e[2] << 1), 240);
            pointer_x = std::min(pointer_x, 319);
            if (op == 1) held_buttons = 1;
            if (op == 2) held_buttons = 0;
            if (op == 3) held_buttons |= 2;
            break;
        case 4: {  // key press (make and break)
            const std::uint8_t code = kKeys[e[1] % kKeyCount];
            host_keyboard_byte(code);
            host_keyboard_byte(std::uint8_t(code | 0x80));
            break;
        }
        case 5:  // key down
            host_keyboard_byte(kKeys[e[1] % kKeyCount]);
            break;
        case 6:  // key up
            host_keyboard_byte(std::uint8_t(kKeys[e[1] % kKeyCount] | 0x80));
            break;
        case 7:  // to a panel control, pressing or releasing the left button
            control_point(e[1], e[2], &pointer_x, &pointer_y);
            held_buttons = (e[2] & 1) ? 1 : 0;
            break;
    }
    host_mouse_set(pointer_x, pointer_y, held_buttons);
}

// Called after every presented frame (main loop and picker passes): the next event, and once
// the input is used up, Esc, so that an open picker closes.
void on_present(long) {
    if (next_event < event_count) {
        deliver_event(events + next_event * kEventBytes);
        ++next_event;
        return;
    }
    host_keyboard_byte(SC_ESC);
    host_keyboard_byte(SC_ESC | 0x80);
}

void forget_input() {
    for (auto& k : KeyState) k = 0;
    held_buttons = 0;
    pointer_x = 160;
    pointer_y = 120;
    host_mouse_set(pointer_x, pointer_y, 0);
    poll_mouse();
    left_latch = right_latch = 0;
}

std::vector<const Keyframe*> heads() {
    std::vector<const Keyframe*> out;
    for (std::int32_t i = 0; i < scene.object_count && i < kMaxObjects; ++i) out.push_back(scene.object_heads[i]);
    return out;
}
}  // namespace

std::string check_scene_invariants() {
    const std::int32_t objects = scene.object_count;
    if (objects < 0 || objects > kMaxObjects) return "object_count " + std::to_string(objects);
    if (scene.sprite_count < 1 || scene.sprite_count > kMaxSprites) return "sprite_count " + std::to_string(scene.sprite_count);
    std::vector<int> layer_seen(std::size_t(objects), 0);
    for (std::int32_t i = 0; i < objects; ++i) {
        const Keyframe* head = scene.object_heads[i];
        const std::string who = "object " + std::to_string(i);
        if (!head) return who + " has no keyframe";
        const std::int32_t layer = head->layer;
        if (layer < 0 || layer >= objects) return who + " has layer " + std::to_string(layer);
        if (layer_seen[std::size_t(layer)]++) return "layer " + std::to_string(layer) + " is used twice";
        int n = 0;
        for (const Keyframe* k = head; k; k = k->next, ++n) {
            if (n > 100000) return who + ": the chain does not end";
            if (k->next && k->next->time <= k->time) {
                return who + ": keyframe times " + std::to_string(k->time) + " then " + std::to_string(k->next->time);
            }
            if (k->layer != layer) return who + ": keyframes with layers " + std::to_string(layer) + " and " + std::to_string(k->layer);
            if (k->sprite < 0 || k->sprite >= scene.sprite_count) return who + ": sprite " + std::to_string(k->sprite);
        }
    }
    for (std::int32_t i = objects; i < kMaxObjects; ++i) {
        if (scene.object_heads[i]) return "object " + std::to_string(i) + " past the count still has a chain";
    }
    // Past the last object only just after that last object was deleted; it is brought back
    // before any control acts on it.
    if (selected_object < 0 || selected_object > std::max(objects, 1)) {
        return "selected_object " + std::to_string(selected_object) + " with " + std::to_string(objects) + " objects";
    }
    if (drag_mode != 0) {
        if (drag_mode > 2) return "drag_mode " + std::to_string(drag_mode);
        if (drag_object < 0 || drag_object >= objects) return "a drag of object " + std::to_string(drag_object);
        bool found = false;
        for (const Keyframe* k = scene.object_heads[drag_object]; k && !found; k = k->next) found = k == drag_key;
        if (!found) return "the dragged keyframe is not in object " + std::to_string(drag_object) + "'s chain";
    }
    return {};
}

std::string run_editor_input(const std::uint8_t* data, std::size_t size) {
    if (clock_running) toggle_playback();
    editor_reset_state();
    effects_reset_state();
    forget_input();
    presentation_mode = 0;
    // The same starting scene every time.
    std::rename(kHarnessBaseScript, kScriptPath);
    load_script();
    std::rename(kScriptPath, kHarnessBaseScript);
    prescale_sprites();
    const std::uint8_t flags = size > 0 ? data[0] : 0;
    if (flags & 1) {
        while (scene.object_count > 0) delete_object(scene.object_count - 1);
    }
    if (flags & 2) {
        presentation_mode = 1;
        overlay_visible = 0;
        marks_visible = 0;
    }
    scene.current_time = scene.start_time;
    const std::string broken = drive_editor(size > 0 ? data + 1 : data, size > 0 ? (size - 1) / kEventBytes : 0, true);
    presentation_mode = 0;
    return broken;
}

std::string drive_editor(const std::uint8_t* data, std::size_t frames, bool check) {
    forget_input();
    events = data;
    event_count = frames;
    next_event = 0;
    host_set_present_hook(on_present);
    std::string broken = check ? check_scene_invariants() : std::string();
    if (event_count > 0 && broken.empty()) on_present(host_frame_number());
    for (int frame = 0; broken.empty() && frame < kMaxFrames && next_event < event_count; ++frame) {
        std::vector<const Keyframe*> before = heads();
        const std::int32_t count_before = scene.object_count;
        if (frame_exit_test()) break;
        run_frame();
        if (!check) continue;
        broken = check_scene_invariants();
        if (!broken.empty()) broken = "frame " + std::to_string(frame) + ": " + broken;
        // A chain's first keyframe goes only with its object, and one object at most per frame.
        std::vector<const Keyframe*> after = heads();
        std::sort(after.begin(), after.end());
        int lost = 0;
        for (const Keyframe* h : before) lost += !std::binary_search(after.begin(), after.end(), h);
        if (broken.empty() && (lost > 1 || (lost == 1 && scene.object_count >= count_before))) {
            broken = "frame " + std::to_string(frame) + ": " + std::to_string(lost) + " first keyframe(s) gone, " +
                     std::to_string(count_before) + " -> " + std::to_string(scene.object_count) + " objects";
        }
    }
    host_set_present_hook(nullptr);
    return broken;
}
