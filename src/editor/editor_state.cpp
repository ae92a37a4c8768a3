// editor_state.cpp -- the editor's global state, its tables and the helpers its files share.
#include <algorithm>
#include <cstring>
#include <string>
#include "core/screen.h"
#include "core/builtin_pictures.h"
#include "editor/editor.h"
#include "platform/input.h"
#include "render/pixels.h"
#include "scene/objects.h"

// The single record that every alias in editor.h refers to.
EditorState editor_state;

// Top-left corners of the overlay's pictures; the controller hit-tests the same entries.
const ControlPosition control_positions[kControlPositionCount] = {
    {280, 40},  {130, 10},  {280, 175}, {5, 205},   {280, 80},  {5, 120},   {5, 160},   {5, 80},
    {280, 140}, {5, 45},    {5, 5},     {295, 5},   {270, 5},
    {40, 198},  {74, 198},  {52, 190},                                  // opacity: up, down, field
    {245, 5},                                                           // next
    {90, 198},  {124, 198}, {102, 190},                                 // ripple
    {70, 5},    {104, 5},   {82, 5},                                    // layer
    {140, 198}, {174, 198}, {152, 190},                                 // effect_a
    {190, 198}, {234, 198}, {202, 190},                                 // zoom
    {190, 178}, {234, 178}, {202, 170},                                 // pan_y
    {190, 158}, {234, 158}, {202, 150},                                 // pan_x
    {70, 30},                                                           // dublicat
    {140, 178}, {174, 178}, {152, 170},                                 // effect_b
};

// Drawing order: the table order with the keyframe indicator moved to the end.
const OverlayImage overlay_images[kControlPositionCount] = {
    {0, BTN_ADDSPR},  {1, BTN_MENU},   {2, BTN_FRAMECTR}, {3, BTN_PLAY},     {4, BTN_ADDOBJ},
    {5, BTN_START},   {6, BTN_END},    {7, BTN_COPY},     {9, BTN_DELETE},   {10, BTN_DELOBJ},
    {11, BTN_ORIGSIZE}, {12, BTN_ONOFF},
    {13, BTN_UP}, {14, BTN_DOWN}, {15, BTN_FIELD},
    {16, BTN_NEXT},
    {17, BTN_UP}, {18, BTN_DOWN}, {19, BTN_FIELD},
    {20, BTN_UP}, {21, BTN_DOWN}, {22, BTN_FIELD},
    {23, BTN_UP}, {24, BTN_DOWN}, {25, BTN_FIELD},
    {26, BTN_UP}, {27, BTN_DOWN}, {28, BTN_FIELD2},
    {29, BTN_UP}, {30, BTN_DOWN}, {31, BTN_FIELD2},
    {32, BTN_UP}, {33, BTN_DOWN}, {34, BTN_FIELD2},
    {35, BTN_DUBLICAT},
    {36, BTN_UP}, {37, BTN_DOWN}, {38, BTN_FIELD},
    {kKeyfPosition, BTN_KEYF},
};

using A = ControlAction;
// Table order is the order in which a press is offered. `position` indexes control_positions (Copy
// uses entry 7, at (5, 80)) and `image` gives the box size. The time bar's -1 entries are never
// indexed because panel_mode diverts it first. Labels also name the undo step.
const PanelControl panel_controls[kPanelControlCount] = {
    {A::Copy, 7, BTN_COPY, false, "copy the marked range to the cursor"},
    {A::DeleteRange, 9, BTN_DELETE, false, "delete the keyframes of the marked range"},
    {A::OrigSize, 11, BTN_ORIGSIZE, false, "give the keyframe its sprite's own size"},
    {A::RangeStart, 5, BTN_START, false, "range start = cursor (on a keyframe only)"},
    {A::RangeEnd, 6, BTN_END, false, "range end = cursor (on a keyframe only)"},
    {A::AddSprite, 0, BTN_ADDSPR, false, "add a sprite from DATA/PCX"},
    {A::DeleteObject, 10, BTN_DELOBJ, false, "delete the selected object"},
    {A::Duplicate, 35, BTN_DUBLICAT, false, "duplicate the selected object"},
    {A::MarksOnOff, 12, BTN_ONOFF, false, "show or hide the marks and numbers"},
    {A::PanYUp, 29, BTN_UP, true, "camera pan y + 1 pixel"},
    {A::PanYDown, 30, BTN_DOWN, true, "camera pan y - 1 pixel"},
    {A::PanXUp, 32, BTN_UP, true, "camera pan x + 1 pixel"},
    {A::PanXDown, 33, BTN_DOWN, true, "camera pan x - 1 pixel"},
    {A::ZoomUp, 26, BTN_UP, true, "camera zoom divisor + 2048"},
    {A::ZoomDown, 27, BTN_DOWN, true, "camera zoom divisor - 2048"},
    {A::OpacityUp, 13, BTN_UP, true, "opacity + 1 (up to 63)"},
    {A::OpacityDown, 14, BTN_DOWN, true, "opacity - 1 (down to 0)"},
    {A::Next, 16, BTN_NEXT, true, "select the next object"},
    {A::RippleUp, 17, BTN_UP, true, "ripple + 1000 (up to 50000)"},
    {A::RippleDown, 18, BTN_DOWN, true, "ripple - 1000 (down to 0)"},
    {A::EffectAUp, 23, BTN_UP, true, "radial blur level + 1 (up to 63)"},
    {A::EffectADown, 24, BTN_DOWN, true, "radial blur level - 1 (down to 0)"},
    {A::EffectBUp, 36, BTN_UP, true, "light level + 1 (up to 63)"},
    {A::EffectBDown, 37, BTN_DOWN, true, "light level - 1 (down to 0)"},
    {A::LayerUp, 20, BTN_UP, true, "draw one layer later (swap)"},
    {A::LayerDown, 21, BTN_DOWN, true, "draw one layer earlier (swap)"},
    {A::AddObject, 4, BTN_ADDOBJ, false, "add an object"},
    {A::TimeBar, -1, -1, false, "time bar: hold the left button to scrub"},
    {A::Play, 3, BTN_PLAY, false, "hide the overlay and start playback"},
};

// Also kept below kMaxObjects, so the index is valid for fixed-size tables even if object_count
// exceeds them.
bool editor_object_exists(std::int32_t object) {
    return object >= 0 && object < scene.object_count && object < kMaxObjects;
}

// With selection 5 and 3 objects this gives 2. With no objects the result is -1, then 0, so the
// index is 0 even for an empty scene.
std::int32_t editor_shown_object() {
    std::int32_t shown = selected_object;
    if (shown >= scene.object_count) shown = scene.object_count - 1;
    if (shown >= kMaxObjects) shown = kMaxObjects - 1;
    if (shown < 0) shown = 0;
    return shown;
}

// Compared before assigning: reselecting the same object keeps its range.
void editor_select(std::int32_t object) {
    if (object != selected_object) editor_reset_range();
    selected_object = object;
}

void editor_reset_range() { scene.range_start = scene.range_end = scene.start_time; }

void editor_settle_selection() {
    // Only lowers a selection past the end while objects exist; in an empty scene the selection
    // may stay at 0 or 1.
    if (scene.object_count > 0 && selected_object >= scene.object_count) editor_select(scene.object_count - 1);
    if (selected_object < 0) editor_select(0);
}

// Clearing drag_key too means direct_mode's null check never sees a leftover pointer.
void editor_end_drag() {
    drag_mode = 0;
    drag_key = nullptr;
}

// Null and any keyframe other than the dragged one are ignored.
void editor_keyframe_freed(const Keyframe* freed) {
    if (freed != nullptr && freed == drag_key) editor_end_drag();
}

void draw_mouse_cross(Pixel565* buffer) {
    const std::int32_t x = mouse_x, y = mouse_y;
    // A mouse off the stage draws nothing. At the stage's edges, the arms that would fall outside
    // are skipped.
    if (x < 0 || x >= kScreenW || y < 0 || y >= kScreenH) return;
    if (x > 0) buffer[y * kScreenW + x - 1] = 0xFFFF;
    if (x < kScreenW - 1) buffer[y * kScreenW + x + 1] = 0xFFFF;
    if (y > 0) buffer[(y - 1) * kScreenW + x] = 0xFFFF;
    if (y < kScreenH - 1) buffer[(y + 1) * kScreenW + x] = 0xFFFF;
}

void clear_framebuffer() {
    // Zeroes kFrameW x kFrameH pixels; nothing is done when no framebuffer is mapped.
    if (framebuffer != nullptr) std::memset(framebuffer, 0, sizeof(Pixel565) * kFrameW * kFrameH);
}

void editor_reset_state() {
    // The hook is reinstalled after the fresh record so that drags stay tied to freed keyframes.
    editor_state = {};
    keyframe_freed_hook = editor_keyframe_freed;
}

std::string check_editor_invariants() {
    const std::int32_t objects = scene.object_count;
    // Past the last object only just after that last object was deleted; it is brought back
    // before any control acts on it.
    if (selected_object < 0 || selected_object > std::max(objects, 1)) {
        return "selected_object " + std::to_string(selected_object) + " with " + std::to_string(objects) + " objects";
    }
    // The drag checks apply only while drag_mode is 1 or 2.
    if (drag_mode == 0) return {};
    if (drag_mode > 2) return "drag_mode " + std::to_string(drag_mode);
    if (drag_object < 0 || drag_object >= objects || drag_object >= kMaxObjects) {
        return "a drag of object " + std::to_string(drag_object);
    }
    // The dragged keyframe must be found by walking its object's chain, not just be non-null.
    for (const Keyframe* k = scene.object_heads[drag_object]; k; k = k->next) {
        if (k == drag_key) return {};
    }
    return "the dragged keyframe is not in object " + std::to_string(drag_object) + "'s chain";
}
