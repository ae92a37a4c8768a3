// harness_editor.cpp -- the editor driven frame after frame by mouse and keys, with the scene's
// invariants checked after every frame.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "core/builtin_pictures.h"
#include "core/screen.h"
#include "editor/editor.h"
#include "editor/undo.h"
#include "engine/engine.h"
#include "harness.h"
#include "harness_internal.h"
#include "host/host.h"
#include "platform/input.h"
#include "scene/objects.h"
#include "scene/scene.h"
#include "scene/scene_layout.h"
#include "scene/script.h"

namespace {
// Frames one input may run in the main loop (picker passes come on top).
constexpr int kMaxFrames = 400;

// Every key the editor reads: first the ones the kept inputs were made with (an input's key
// bytes keep their meaning), then the rest of the editor's key table.
const std::vector<std::uint8_t>& editor_scan_codes() {
    static const std::vector<std::uint8_t> codes = [] {
        std::vector<std::uint8_t> out = {SC_ESC,  SC_SPACE,   SC_F2,       SC_F3,   SC_F5,    SC_F7, SC_F8,   SC_F9,    SC_LEFT,
                                         SC_RIGHT, SC_KP_PLUS, SC_KP_MINUS, SC_CTRL, SC_ENTER, SC_N,  SC_ALT, SC_DELETE};
        for (const EditorKey& key : editor_keys) {
            if (std::find(out.begin(), out.end(), key.scan_code) == out.end()) out.push_back(key.scan_code);
        }
        for (const std::uint8_t shift : {SC_LEFT_SHIFT, SC_RIGHT_SHIFT}) {
            if (std::find(out.begin(), out.end(), shift) == out.end()) out.push_back(shift);
        }
        return out;
    }();
    return codes;
}

std::uint8_t key_of(std::uint8_t byte) {
    const std::vector<std::uint8_t>& codes = editor_scan_codes();
    return codes[byte % codes.size()];
}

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
            pointer_x = std::min(scaled(e[1], 320) + (e[2] & 0x80 ? 1 : 0), 319);
            pointer_y = scaled(std::uint8_t(e[2] << 1), 240);
            if (op == 1) held_buttons = 1;
            if (op == 2) held_buttons = 0;
            if (op == 3) held_buttons |= 2;
            break;
        case 4: {  // key press (make and break)
            const std::uint8_t code = key_of(e[1]);
            host_keyboard_byte(code);
            host_keyboard_byte(std::uint8_t(code | 0x80));
            break;
        }
        case 5:  // key down
            host_keyboard_byte(key_of(e[1]));
            break;
        case 6:  // key up
            host_keyboard_byte(std::uint8_t(key_of(e[1]) | 0x80));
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

// Two stored scenes alike but for the time cursor, which undo and redo move to each step's time,
// and the objects' interpolated states, which every frame writes anew.
bool same_scene(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size() || a.size() < kSceneBlockBytes) return a == b;
    const auto same = [&](std::size_t from, std::size_t to) {
        return std::memcmp(a.data() + from, b.data() + from, to - from) == 0;
    };
    return same(0, block_offset::current_time) &&
           same(block_offset::current_time + 4, block_offset::object_states) && same(block_offset::reserved, a.size());
}

// The scene images an input compares, kept from input to input: a fresh image is some 185 KB
// of new memory, which the sanitizers' allocator maps anew every time.
struct Images {
    std::vector<std::uint8_t> start, end, now;
};
Images images;

const std::vector<std::uint8_t>& scene_now() {
    store_scene_image(&images.now);
    return images.now;
}

// Undoing every step gives back the starting scene, and redoing them all the scene the input
// left, whole each time.
std::string check_undo_redo(const std::vector<std::uint8_t>& start) {
    if (drag_mode != 0 || presentation_mode) return {};
    std::vector<std::uint8_t>& end = images.end;
    store_scene_image(&end);
    const std::size_t steps = undo_step_count();
    for (std::size_t i = 0; i < steps; ++i) {
        if (!undo_step()) return "undo " + std::to_string(i + 1) + " of " + std::to_string(steps) + " refused";
    }
    std::string broken = check_harness_invariants();
    if (!broken.empty()) return "after undoing " + std::to_string(steps) + " steps: " + broken;
    if (!same_scene(scene_now(), start)) {
        return "undoing " + std::to_string(steps) + " steps does not give back the starting scene";
    }
    for (std::size_t i = 0; i < steps; ++i) {
        if (!redo_step()) return "redo " + std::to_string(i + 1) + " of " + std::to_string(steps) + " refused";
    }
    broken = check_harness_invariants();
    if (!broken.empty()) return "after redoing " + std::to_string(steps) + " steps: " + broken;
    if (!same_scene(scene_now(), end)) {
        return "redoing " + std::to_string(steps) + " steps does not give back the scene they left";
    }
    return {};
}

std::vector<const Keyframe*> heads() {
    std::vector<const Keyframe*> out;
    for (std::int32_t i = 0; i < scene.object_count && i < kMaxObjects; ++i) out.push_back(scene.object_heads[i]);
    return out;
}
}  // namespace

std::string run_editor_input(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t flags = size > 0 ? data[0] : 0;
    harness_reset_world(flags & 4 ? harness_big_scene() : harness_small_scene());
    if (flags & 1) {
        while (scene.object_count > 0) delete_object(scene.object_count - 1);
    }
    if (flags & 2) {
        presentation_mode = 1;
        overlay_visible = 0;
        marks_visible = 0;
    }
    // The history starts from the scene as the main loop finds it (demo keeps none).
    undo_start();
    store_scene_image(&images.start);
    std::string broken = drive_editor(size > 0 ? data + 1 : data, size > 0 ? (size - 1) / kEventBytes : 0, true);
    if (broken.empty()) broken = check_undo_redo(images.start);
    presentation_mode = 0;
    return broken;
}

std::string drive_editor(const std::uint8_t* data, std::size_t frames, bool check) {
    held_buttons = 0;
    pointer_x = 160;
    pointer_y = 120;
    events = data;
    event_count = frames;
    next_event = 0;
    host_set_present_hook(on_present);
    std::string broken = check ? check_harness_invariants() : std::string();
    if (event_count > 0 && broken.empty()) on_present(host_frame_number());
    for (int frame = 0; broken.empty() && frame < kMaxFrames && next_event < event_count; ++frame) {
        const std::vector<const Keyframe*> before = check ? heads() : std::vector<const Keyframe*>();
        const std::int32_t count_before = scene.object_count;
        const std::size_t undo_before = undo_step_count(), redo_before = redo_step_count();
        const std::uint64_t revision_before = undo_revision();
        if (frame_exit_test()) break;
        run_frame();
        if (!check) continue;
        broken = check_harness_invariants();
        if (!broken.empty()) broken = "frame " + std::to_string(frame) + ": " + broken;
        // Undo and redo put a whole copy of the scene back, every chain anew: the check below
        // holds for the frames that made one new step or none. The revision grows by one for each
        // step made, undone or redone, so a frame that also undid and redid (keys pressed while
        // the sprite picker was open act when it closes, in the same frame) is passed over, as is
        // a redo (it had something to redo).
        const bool new_step_or_none =
            undo_revision() == revision_before ||
            (undo_revision() == revision_before + 1 && undo_step_count() == undo_before + 1 && redo_before == 0);
        if (!new_step_or_none) continue;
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
