// controller.cpp -- the editor's mouse side: direct mode on the stage, panel mode on the
// overlay's buttons and counters, and the keys that act in both.
#include <algorithm>
#include <climits>
#include <cstdio>
#include "core/screen.h"
#include "core/builtin_pictures.h"
#include "editor/editor.h"
#include "editor/undo.h"
#include "host/host.h"
#include "music/timeline.h"
#include "platform/input.h"
#include "render/pixels.h"
#include "scene/objects.h"

namespace {

// The top of the ripple field, fifty ripple steps: RippleUp is refused at it by condition_holds
// and also clamped to it in run_action.
constexpr std::int32_t kRippleCeiling = 50 * ripple_unit;
// The top of opacity, effect_a and effect_b. add_to does not clamp, so condition_holds, which
// refuses the up buttons at 63 and the down buttons at 0, is what keeps these fields within 0..63.
constexpr std::int32_t kLevelCeiling = 63;
// The smallest width and height a resize drag leaves on a keyframe.
constexpr std::int32_t kMinimumSize = 10;
// A press whose x and y are both less than this many pixels past the box's top-left corner starts
// a resize instead of a move.
constexpr std::int32_t kHandleSize = 4;

// Corners are inclusive: x1 is x + width - 1, so a box at x 100 with width 20 has x0 100 and x1
// 119.
struct Box { std::int32_t x0, y0, x1, y1; };

// Only a damaged script holds a box whose far edge passes 32 bits; edges are held to the 32-bit
// range, which changes nothing on the 320 x 240 stage the mouse and the marks live on.
std::int32_t edge(std::int64_t v) {
    // For example, x = INT32_MAX - 5 with width 10 gives INT32_MAX + 4 in 64 bits, which becomes
    // INT32_MAX.
    return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Builds the box from the object's entry in scene.object_states, not from a keyframe; `object`
// must index that table, which direct_mode and panel_mode ensure by settling the selection first.
Box state_box(std::int32_t object) {
    const Keyframe& s = scene.object_states[object];
    return {s.x, s.y, edge(std::int64_t(s.x) + s.width - 1), edge(std::int64_t(s.y) + s.height - 1)};
}

void draw_selection_outline() {
    const Box b = state_box(selected_object);
    draw_outline(draw_buffer, b.x0, b.y0, b.x1, b.y1, kPink);
}

// The handle is an outline from x0 to x0 + 4 with a 3 x 3 fill inside. The fill is white when a
// keyframe sits at the cursor and red otherwise. The sums are made in 64 bits so that a box near
// INT32_MAX does not wrap.
void draw_resize_handle() {
    const Box b = state_box(selected_object);
    const std::int64_t x0 = b.x0, y0 = b.y0;
    draw_outline(draw_buffer, b.x0, b.y0, edge(x0 + kHandleSize), edge(y0 + kHandleSize), kPink);
    const bool on_key = has_keyframe_at(selected_object, scene.current_time) != 0;
    fill_rect(draw_buffer, edge(x0 + 1), edge(y0 + 1), edge(x0 + 3), edge(y0 + 3), on_key ? kWhite : kRed);
}

// ----- direct mode ------------------------------------------------------------------------------

void begin_drag(const Box& b) {
    // When no keyframe can be edited at the cursor, the press starts nothing and drag_mode stays
    // 0.
    Keyframe* key = keyframe_for_edit(selected_object, scene.current_time);
    if (key == nullptr) return;
    // Both the mouse and the keyframe positions at the press are kept; the advance functions add
    // the mouse's offset from this point to them.
    grab_mouse_x = mouse_x;
    grab_mouse_y = mouse_y;
    drag_object = selected_object;
    drag_key = key;
    grab_x = key->x;
    grab_y = key->y;
    // For a box at (100, 50), a press at (103, 52) resizes and one at (104, 52) moves. The sums
    // are 64-bit for the same reason as in the handle.
    if (mouse_x < std::int64_t(b.x0) + kHandleSize && mouse_y < std::int64_t(b.y0) + kHandleSize) {
        grab_width = key->width;
        grab_height = key->height;
        drag_mode = 2;
        undo_name_change("resize");
    } else {
        drag_mode = 1;
        undo_name_change("move");
    }
}

// Ctrl on release: the other keyframes of the range follow the grabbed one.
void move_range_with_drag(std::int32_t dx, std::int32_t dy) {
    // The object may have gone between the press and the release.
    if (!editor_object_exists(drag_object)) return;
    // The range is inclusive at both ends. The grabbed keyframe is skipped because it already
    // carries the offset.
    for (Keyframe* k = scene.object_heads[drag_object]; k != nullptr; k = k->next) {
        if (k == drag_key) continue;
        if (k->time >= scene.range_start && k->time <= scene.range_end) {
            k->x += dx;
            k->y += dy;
        }
    }
}

// While the left button alone is held, the keyframe follows the mouse. Any other button state ends
// the drag, and the rest of the range moves only then, by the whole offset.
void advance_move_drag() {
    const std::int32_t dx = mouse_x - grab_mouse_x, dy = mouse_y - grab_mouse_y;
    if (mouse_buttons == 1) {
        drag_key->x = grab_x + dx;
        drag_key->y = grab_y + dy;
        return;
    }
    if (key_held(SC_CTRL)) move_range_with_drag(dx, dy);
    editor_end_drag();
}

// The top-left corner follows the mouse while width and height shrink by the same amount. With
// grab_x 100 and width 40, a move of +35 gives x 135 and width 5; this clamps to x 130 and width
// 10, keeping the right edge at 139.
void advance_resize_drag() {
    const std::int32_t dx = mouse_x - grab_mouse_x, dy = mouse_y - grab_mouse_y;
    if (mouse_buttons != 1) {
        editor_end_drag();
        return;
    }
    Keyframe& k = *drag_key;
    k.x = grab_x + dx;
    k.y = grab_y + dy;
    k.width = grab_width - dx;
    k.height = grab_height - dy;
    // The right and bottom edges stay put; the box never gets smaller than 10 x 10.
    if (k.x > grab_x + grab_width - kMinimumSize) k.x = grab_x + grab_width - kMinimumSize;
    if (k.y > grab_y + grab_height - kMinimumSize) k.y = grab_y + grab_height - kMinimumSize;
    if (k.width < kMinimumSize) k.width = kMinimumSize;
    if (k.height < kMinimumSize) k.height = kMinimumSize;
}

// Order matters: the selection keys run first, then a running drag pins the selection, then the
// selection is clamped, the marks are drawn, the edit keys run and finally the mouse acts.
void direct_mode() {
    const std::int32_t previous = selected_object;
    run_editor_keys(KeyStep::DirectSelect);
    // A running drag keeps its own object selected whatever the selection keys did.
    if (drag_mode != 0) selected_object = drag_object;
    // Direct mode runs only with at least one object, so this and the next line leave the
    // selection within 0..object_count-1.
    if (selected_object >= scene.object_count) selected_object = scene.object_count - 1;
    if (selected_object < 0) selected_object = 0;
    // A range marked on one object must never act on another.
    if (selected_object != previous) editor_reset_range();

    // The box is taken before the DirectEdit keys run, and the hit test below uses it even if
    // those keys change the object's state.
    const Box b = state_box(selected_object);
    if (marks_visible == 1) {
        draw_selection_outline();
        // The handle is hidden while a drag runs.
        if (drag_mode == 0) draw_resize_handle();
    }
    run_editor_keys(KeyStep::DirectEdit);

    // The box's last column and last row are not part of the grab area.
    const bool inside = b.x0 <= mouse_x && mouse_x < b.x1 && b.y0 <= mouse_y && mouse_y < b.y1;
    // choose_loaded_sprite returns a negative number when no sprite is chosen. The object and the
    // keyframe are looked up again after it returns.
    if (inside && right_clicked()) {
        const std::int32_t s = choose_loaded_sprite();
        if (s >= 0 && editor_object_exists(selected_object)) {
            Keyframe* key = keyframe_for_edit(selected_object, scene.current_time);
            if (key != nullptr) {
                undo_name_change("sprite choice");
                drag_key = key;
                key->sprite = s;
            }
        }
    }
    // A press starts a drag only when none is running.
    if (inside && left_clicked() && drag_mode == 0) begin_drag(b);

    // A drag whose keyframe was freed has already been ended by the scene's hook.
    if (drag_key == nullptr && drag_mode != 0) editor_end_drag();
    if (drag_mode == 1) advance_move_drag();
    else if (drag_mode == 2) advance_resize_drag();
}

// ----- panel mode -------------------------------------------------------------------------------

bool control_object_exists() { return scene.object_count > kControlObject; }

// Null when the selection names no object, or when keyframe_for_edit gives none at the cursor.
Keyframe* selected_key() {
    if (!editor_object_exists(selected_object)) return nullptr;
    return keyframe_for_edit(selected_object, scene.current_time);
}

// Pan, zoom and the effect levels live on object kControlObject, which exists only once
// object_count passes its index.
Keyframe* control_key() {
    if (!control_object_exists()) return nullptr;
    return keyframe_for_edit(kControlObject, scene.current_time);
}

// The object whose first keyframe has `layer`, the last one in index order; -1 when none.
std::int32_t object_on_layer(std::int32_t layer) {
    // Only each chain's first keyframe is read. When several objects share the layer, the highest
    // index wins.
    std::int32_t found = -1;
    for (std::int32_t i = 0; i < scene.object_count; ++i) {
        if (scene.object_heads[i] != nullptr && scene.object_heads[i]->layer == layer) found = i;
    }
    return found;
}

void set_chain_layer(std::int32_t object, std::int32_t layer) {
    for (Keyframe* k = scene.object_heads[object]; k != nullptr; k = k->next) k->layer = layer;
}

// With `from` 3 and direction +1, the last object whose first keyframe is on layer 3 moves its
// whole chain to layer 4, and the one on 4 moves to 3. When either layer has no object, nothing
// changes.
void swap_layer(std::int32_t direction) {
    if (!editor_object_exists(selected_object)) return;
    const std::int32_t from = scene.object_states[selected_object].layer;
    const std::int32_t to = from + direction;
    const std::int32_t a = object_on_layer(from);
    const std::int32_t b = object_on_layer(to);
    if (a < 0 || b < 0) return;
    set_chain_layer(a, to);
    set_chain_layer(b, from);
}

void delete_selected_object() {
    if (!editor_object_exists(selected_object)) return;
    // Computed before delete_object changes object_count.
    const std::int32_t last = scene.object_count - 1;
    // The deleted object's first record is reused for the last object; a drag holding the
    // deleted object ends, and one holding the last object follows it to its new index.
    if (drag_mode != 0 && drag_object == selected_object) editor_end_drag();
    else if (drag_mode != 0 && drag_object == last) drag_object = selected_object;
    delete_object(selected_object);
    // The selection now names another object (the one moved into the slot) or none: a range
    // marked on the deleted object goes with it.
    editor_reset_range();
}

// A sprite index outside 0..sprite_count-1 leaves the keyframe unchanged.
void set_sprite_size() {
    Keyframe* key = selected_key();
    if (key == nullptr || key->sprite < 0 || key->sprite >= scene.sprite_count) return;
    key->width = scene.sprites[key->sprite].width;
    key->height = scene.sprites[key->sprite].height;
}

// Adds `step` to the field of `key` chosen by `field` (nothing without a key).
void add_to(Keyframe* key, std::int32_t Keyframe::*field, std::int32_t step) {
    // Pan and zoom have no bounds here or in condition_holds.
    if (key != nullptr) key->*field += step;
}

// A press on a control whose condition fails is still taken but does nothing. The object's fields
// are read from the shown object, which is the selection kept inside the table.
bool condition_holds(ControlAction action) {
    const std::int32_t shown = editor_shown_object();
    const Keyframe& s = scene.object_states[shown];
    const Keyframe& c = scene.object_states[kControlObject];
    switch (action) {
    // A collapsed range, where start equals end, still counts.
    case ControlAction::DeleteRange: return scene.range_end >= scene.range_start;
    case ControlAction::RangeStart:
    case ControlAction::RangeEnd:
        // Range markers are set only where the selected object has a keyframe at the cursor.
        return editor_object_exists(selected_object) && has_keyframe_at(selected_object, scene.current_time);
    case ControlAction::OpacityUp: return s.opacity < kLevelCeiling;
    case ControlAction::OpacityDown: return s.opacity > 0;
    case ControlAction::RippleUp: return s.ripple < kRippleCeiling;
    case ControlAction::RippleDown: return s.ripple > 0;
    case ControlAction::EffectAUp: return c.effect_a < kLevelCeiling;
    case ControlAction::EffectADown: return c.effect_a > 0;
    case ControlAction::EffectBUp: return c.effect_b < kLevelCeiling;
    case ControlAction::EffectBDown: return c.effect_b > 0;
    // Layers run 0..object_count-1.
    case ControlAction::LayerUp: return s.layer < scene.object_count - 1;
    case ControlAction::LayerDown: return s.layer > 0;
    default: return true;
    }
}

// Settling first brings a selection past the last object back before any action indexes with it.
void run_action(ControlAction action) {
    editor_settle_selection();
    switch (action) {
    case ControlAction::Copy:
        if (editor_object_exists(selected_object)) copy_range_to_cursor(selected_object);
        break;
    case ControlAction::DeleteRange:
        if (editor_object_exists(selected_object)) {
            delete_keyframes_between(selected_object, scene.range_start, scene.range_end);
        }
        // The range collapses to start_time even when no object was there to delete from.
        scene.range_start = scene.range_end = scene.start_time;
        break;
    case ControlAction::OrigSize: set_sprite_size(); break;
    case ControlAction::RangeStart: scene.range_start = scene.current_time; break;
    case ControlAction::RangeEnd: scene.range_end = scene.current_time; break;
    case ControlAction::AddSprite: add_sprite_from_directory(); break;
    case ControlAction::DeleteObject: delete_selected_object(); break;
    case ControlAction::Duplicate:
        if (editor_object_exists(selected_object)) duplicate_object(selected_object);
        break;
    // Flips between 0 and 1.
    case ControlAction::MarksOnOff: marks_visible = static_cast<std::uint8_t>(1 - marks_visible); break;
    case ControlAction::PanYUp: add_to(control_key(), &Keyframe::pan_y, view_unit); break;
    case ControlAction::PanYDown: add_to(control_key(), &Keyframe::pan_y, -view_unit); break;
    case ControlAction::PanXUp: add_to(control_key(), &Keyframe::pan_x, view_unit); break;
    case ControlAction::PanXDown: add_to(control_key(), &Keyframe::pan_x, -view_unit); break;
    case ControlAction::ZoomUp: add_to(control_key(), &Keyframe::zoom, view_unit); break;
    case ControlAction::ZoomDown: add_to(control_key(), &Keyframe::zoom, -view_unit); break;
    case ControlAction::OpacityUp: add_to(selected_key(), &Keyframe::opacity, 1); break;
    case ControlAction::OpacityDown: add_to(selected_key(), &Keyframe::opacity, -1); break;
    // Wraps: with 3 objects, selection 2 goes to 0. editor_select resets the range whenever the
    // object changes.
    case ControlAction::Next: editor_select(selected_object + 1 >= scene.object_count ? 0 : selected_object + 1); break;
    case ControlAction::RippleUp:
        if (Keyframe* key = selected_key()) {
            key->ripple += ripple_unit;
            if (key->ripple > kRippleCeiling) key->ripple = kRippleCeiling;
        }
        break;
    case ControlAction::RippleDown:
        if (Keyframe* key = selected_key()) {
            key->ripple -= ripple_unit;
            if (key->ripple < 0) key->ripple = 0;
        }
        break;
    case ControlAction::EffectAUp: add_to(control_key(), &Keyframe::effect_a, 1); break;
    case ControlAction::EffectADown: add_to(control_key(), &Keyframe::effect_a, -1); break;
    case ControlAction::EffectBUp: add_to(control_key(), &Keyframe::effect_b, 1); break;
    case ControlAction::EffectBDown: add_to(control_key(), &Keyframe::effect_b, -1); break;
    case ControlAction::LayerUp: swap_layer(+1); break;
    case ControlAction::LayerDown: swap_layer(-1); break;
    case ControlAction::AddObject: add_object(); break;
    case ControlAction::Play:
        // The overlay and the marks are hidden before playback toggles.
        overlay_visible = 0;
        marks_visible = 0;
        toggle_playback();
        break;
    // panel_mode hands the time bar to time_bar before any click test, so a press never reaches
    // this case.
    case ControlAction::TimeBar: break;
    }
}

// The sensitive span is 216 pixels wide (52..268). With loop_length 1001, mouse_x 160 gives 108 *
// 1000 / 216 = 500, and mouse_x 268 gives 1000, the loop's last step. The product is made in 64
// bits.
void time_bar() {
    if (mouse_x < kTimeBarX0 || mouse_x > kTimeBarX1 || mouse_y < kTimeBarY0 || mouse_y > kTimeBarY1) return;
    draw_outline(draw_buffer, 47, 211, 273, 222, kWhite);
    if (mouse_buttons != 1) return;
    const std::int64_t scrub = static_cast<std::int64_t>(mouse_x - kTimeBarX0) * (scene.loop_length - 1) / 216;
    scene.current_time = static_cast<std::int32_t>(scrub) + scene.start_time;
    // Shift snaps the scrub to the nearest row start.
    if (snap_held()) scene.current_time = nearest_row_start(scene.current_time);
}

void panel_mode() {
    editor_settle_selection();
    if (scene.object_count > 0 && marks_visible == 1) draw_selection_outline();
    for (const PanelControl& control : panel_controls) {
        // Controls that need objects are skipped entirely in an empty scene, neither outlined nor
        // pressed.
        if (control.needs_objects && scene.object_count <= 0) continue;
        if (control.action == ControlAction::TimeBar) {
            time_bar();
            continue;
        }
        const ControlPosition p = control_positions[control.position];
        const Image& image = button_images[control.image];
        // The hit box is half-open and takes the button image's size.
        if (!(p.x <= mouse_x && mouse_x < p.x + image.width && p.y <= mouse_y && mouse_y < p.y + image.height)) {
            continue;
        }
        draw_outline(draw_buffer, p.x, p.y, p.x + image.width - 1, p.y + image.height - 1, kPink);
        // The first control under the mouse takes the press, whether or not it can act.
        if (left_clicked() && condition_holds(control.action)) {
            // The undo step takes the control's label before the action changes the scene.
            undo_name_change(control.label);
            run_action(control.action);
        }
    }
}

}  // namespace

// The listener is installed every frame, so a keyframe freed anywhere ends a running drag. Direct
// mode needs the overlay hidden and at least one object; panel mode needs the overlay shown. The
// Controller keys run in every mode.
void editor_controller() {
    keyframe_freed_hook = editor_keyframe_freed;
    // The key card covers the stage: the mouse acts on nothing beneath it.
    if (key_card_visible == 0) {
        if (overlay_visible == 0 && scene.object_count > 0) direct_mode();
        else if (overlay_visible == 1) panel_mode();
    }
    run_editor_keys(KeyStep::Controller);
    // A double red border is drawn for as many frames as the counter holds, one frame per call.
    if (refused_flash_frames > 0) {
        draw_outline(draw_buffer, 0, 0, kScreenW - 1, kScreenH - 1, kRed);
        draw_outline(draw_buffer, 1, 1, kScreenW - 2, kScreenH - 2, kRed);
        refused_flash_frames -= 1;
    }
}
