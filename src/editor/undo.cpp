// undo.cpp -- the history of the author's changes: copies of the scene in stored form, found by
// comparison at the end of a frame, put back whole on Ctrl+Z and Ctrl+Y.
#include "editor/undo.h"
#include <algorithm>
#include <cstring>
#include <deque>
#include "core/font_glyphs.h"
#include "core/screen.h"
#include "core/tick_counters.h"
#include "editor/editor.h"
#include "host/host.h"
#include "platform/input.h"
#include "render/pixels.h"
#include "scene/interpolate.h"
#include "scene/scene.h"
#include "scene/scene_layout.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// About a second of the 70 Hz tick.
constexpr std::int32_t kNoteTicks = 70;
// The note sits in the stage's middle band, clear of the panel's buttons and counters.
constexpr std::int32_t kNoteCentreX = 160, kNoteTop = 100;
constexpr std::size_t kNoteMaxChars = 30;

// A step leads from copies[i] to copies[i + 1].
struct Step {
    std::string what;
    std::int32_t cursor;  // current_time when the change was made
};

// --- main-thread state ---
struct UndoState {
    bool active = false;
    std::deque<SceneCopy> copies;  // never empty while active
    std::deque<Step> steps;        // copies.size() - 1 of them
    std::size_t position = 0;      // the copy the scene equals
    std::size_t bytes = 0;         // every piece held, counted once
    std::uint64_t revision = 0;
    std::string next_name;                // the name given to the change about to be made
    bool drag_seen = false;               // a drag is going on since the last comparison
    std::int32_t drag_cursor = 0;         // the cursor when it began
    std::uint32_t key_events_seen = 0;    // keyboard bytes counted at the last comparison
    std::int32_t buttons_seen = 0;        // mouse buttons at the last comparison
    std::uint32_t presses_seen = 0;       // presses taken at the last comparison
    std::string note;
    std::int32_t note_until = 0;          // tick_clock value at which the note goes
    Bytes scratch;                        // serialisation buffer, reused
    std::unique_ptr<SceneBlock> restored;  // a restored copy's block, read into this, reused
};
UndoState state;

std::size_t piece_bytes(const UndoPiece& p) { return p ? p->size() + sizeof(Bytes) : 0; }

// A piece equal to `bytes`: the old one when it matches, else a new one (counted).
UndoPiece share_or_make(const UndoPiece& old, const Bytes& bytes, bool* differs) {
    if (old && *old == bytes) return old;
    *differs = true;
    auto made = std::make_shared<const Bytes>(bytes);
    state.bytes += piece_bytes(made);
    return made;
}

// The block compared without the clock and the state table: moving the cursor or playing is not a
// change, and the states follow from the chains at every frame.
bool same_block(const Bytes& a, const Bytes& b) {
    namespace o = block_offset;
    return a.size() == b.size() &&
           std::memcmp(a.data(), b.data(), o::current_time) == 0 &&
           std::memcmp(a.data() + o::loop_length, b.data() + o::loop_length, o::object_states - o::loop_length) == 0 &&
           std::memcmp(a.data() + o::reserved, b.data() + o::reserved, a.size() - o::reserved) == 0;
}

// The scene as it is now, sharing with `like` every piece that did not change.
// `whole` false: the chains are known to be as `like` has them and only the block is compared
// (a long scene's chains cost a walk of every keyframe).
SceneCopy capture(const SceneCopy* like, bool* differs, bool whole = true) {
    const std::int32_t count = std::clamp(scene.object_count, 0, kMaxObjects);
    if (!like || like->chains.size() != std::size_t(count)) whole = true;
    // The states as the next frame shows them, so that a copy is exactly what a save would write.
    if (whole) interpolate_objects(scene.current_time);
    SceneCopy copy;
    Bytes& scratch = state.scratch;
    scratch.resize(kSceneBlockBytes);
    store_scene_block(scene, scratch.data());
    copy.current_time = scene.current_time;
    // The states change with the clock and are no change of the scene: they are kept beside the
    // block (a block shared with an older copy holds that copy's states), up to the last record
    // that is not all zero.
    namespace o = block_offset;
    static const std::uint8_t zero_record[kKeyframeBytes] = {};
    std::size_t states_end = o::object_states + std::size_t(kMaxObjects) * kKeyframeBytes;
    while (states_end > o::object_states &&
           std::memcmp(scratch.data() + states_end - kKeyframeBytes, zero_record, kKeyframeBytes) == 0) {
        states_end -= kKeyframeBytes;
    }
    bool states_differ = false;
    copy.states = share_or_make(like ? like->states : nullptr,
                                Bytes(scratch.begin() + std::ptrdiff_t(o::object_states),
                                      scratch.begin() + std::ptrdiff_t(states_end)),
                                &states_differ);
    if (like && like->block && same_block(*like->block, scratch)) {
        copy.block = like->block;
    } else {
        *differs = true;
        copy.block = std::make_shared<const Bytes>(scratch);
        state.bytes += piece_bytes(copy.block);
    }
    if (!whole) {
        copy.chains = like->chains;
        return copy;
    }
    copy.chains.resize(std::size_t(count));
    for (std::int32_t i = 0; i < count; ++i) {
        scratch.clear();
        for (const Keyframe* k = scene.object_heads[i]; k; k = k->next) {
            const std::size_t at = scratch.size();
            scratch.resize(at + kKeyframeBytes);
            store_keyframe(*k, scratch.data() + at, k->next ? 1u : 0u);
        }
        const UndoPiece old = like && std::size_t(i) < like->chains.size() ? like->chains[std::size_t(i)] : nullptr;
        copy.chains[std::size_t(i)] = share_or_make(old, scratch, differs);
    }
    if (like && like->chains.size() != copy.chains.size()) *differs = true;
    return copy;
}

// Forgets a copy: the pieces no other copy holds are freed and no longer counted.
void drop_copy(SceneCopy& copy) {
    if (copy.block && copy.block.use_count() == 1) state.bytes -= piece_bytes(copy.block);
    if (copy.states && copy.states.use_count() == 1) state.bytes -= piece_bytes(copy.states);
    for (const UndoPiece& p : copy.chains) {
        if (p && p.use_count() == 1) state.bytes -= piece_bytes(p);
    }
    copy = SceneCopy{};
}

// Puts a copy back as the scene. The sprites keep their pictures: an entry's pixels stay with it,
// so a sprite added again by redo shows at once.
void restore(const SceneCopy& copy, std::int32_t cursor) {
    editor_end_drag();
    if (!state.restored) state.restored = std::make_unique<SceneBlock>();
    SceneBlock* block = state.restored.get();
    load_scene_block(copy.block->data(), block);
    for (Keyframe*& head : scene.object_heads) {
        free_chain(head);
        head = nullptr;
    }
    scene.start_time = block->start_time;
    scene.end_time = block->end_time;
    scene.loop_length = block->loop_length;
    scene.sprite_count = block->sprite_count;
    scene.object_count = block->object_count;
    scene.range_start = block->range_start;
    scene.range_end = block->range_end;
    for (int i = 0; i < kMaxSprites; ++i) {
        std::memcpy(scene.sprites[i].name, block->sprites[i].name, kNameBytes);
        scene.sprites[i].width = block->sprites[i].width;
        scene.sprites[i].height = block->sprites[i].height;
    }
    const Bytes& states = *copy.states;
    for (int i = 0; i < kMaxObjects; ++i) {
        const std::size_t at = std::size_t(i) * kKeyframeBytes;
        if (at + kKeyframeBytes <= states.size()) load_keyframe(states.data() + at, &scene.object_states[i], nullptr);
        else scene.object_states[i] = Keyframe{};
    }
    std::memcpy(scene.reserved, block->reserved, sizeof scene.reserved);
    for (std::size_t i = 0; i < copy.chains.size(); ++i) {
        const Bytes& records = *copy.chains[i];
        Keyframe* tail = nullptr;
        for (std::size_t at = 0; at + kKeyframeBytes <= records.size(); at += kKeyframeBytes) {
            Keyframe* k = new_keyframe();
            if (!k) break;
            load_keyframe(records.data() + at, k, nullptr);
            (tail ? tail->next : scene.object_heads[i]) = k;
            tail = k;
        }
    }
    scene.current_time = cursor;
    // The states as the next frame will show them, so a save right now holds them too.
    interpolate_objects(scene.current_time);
    // The selection stays; past the last object it comes back without touching the markers just
    // put back.
    if (scene.object_count > 0 && selected_object >= scene.object_count) selected_object = scene.object_count - 1;
    state.revision += 1;
}

void show_note(const std::string& text) {
    state.note = text.size() > kNoteMaxChars ? text.substr(0, kNoteMaxChars) : text;
    state.note_until = tick_clock.load() + kNoteTicks;
    con_printf("%s\n", text.c_str());
}

// What a step changed, said from the difference of its two copies.
std::int32_t stored_count(const UndoPiece& block, std::size_t offset) {
    const std::uint8_t* p = block->data() + offset;
    return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                        std::uint32_t(p[3]) << 24);
}

std::string describe(const SceneCopy& before, const SceneCopy& after) {
    namespace o = block_offset;
    const std::int32_t objects_before = stored_count(before.block, o::object_count);
    const std::int32_t objects_after = stored_count(after.block, o::object_count);
    if (objects_after > objects_before) return "object added";
    if (objects_after < objects_before) return "object deleted";
    if (stored_count(after.block, o::sprite_count) != stored_count(before.block, o::sprite_count)) {
        return "sprite added";
    }
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < after.chains.size(); ++i) {
        if (i >= before.chains.size() || before.chains[i] != after.chains[i]) changed.push_back(i);
    }
    if (changed.empty()) return "range marks";
    if (changed.size() == 1) return "object " + std::to_string(changed[0]) + " keyframes";
    return std::to_string(changed.size()) + " objects' keyframes";
}

// Drops the oldest steps while the history passes either limit; the newest copy always stays.
void keep_within_limits() {
    while (state.position > 0 && (state.steps.size() > kUndoMaxSteps || state.bytes > kUndoMaxBytes)) {
        drop_copy(state.copies.front());
        state.copies.pop_front();
        state.steps.pop_front();
        state.position -= 1;
    }
}

// What the author could have changed since the last comparison. The chains change only on a
// key going down or up, a mouse button going down or up (a drag's release, a picker opened) or a
// press taken (which may come frames later: a button pressed over nothing and held onto a
// control, a key latched in one mode and acted on in the next), so only then are they compared;
// while a key or a button is merely held (Alt following the mouse, a scrub of the time bar) only
// the block can change (the range markers).
enum class Look { Nothing, Block, Everything };
Look what_to_look_at() {
    bool held = false;
    for (int code = 0; code < 128 && !held; ++code) held = KeyState[128 + code] != 0;
    const std::uint32_t events = keyboard_events;
    Look look = Look::Nothing;
    if (events != state.key_events_seen || mouse_buttons != state.buttons_seen || presses_taken != state.presses_seen) {
        look = Look::Everything;
    }
    else if (held || mouse_buttons != 0) look = Look::Block;
    state.key_events_seen = events;
    state.buttons_seen = mouse_buttons;
    state.presses_seen = presses_taken;
    return look;
}

void commit_if_changed(bool force, bool whole = true) {
    if (!state.active) return;
    if (drag_mode != 0 && !force) {
        if (!state.drag_seen) {
            state.drag_seen = true;
            state.drag_cursor = scene.current_time;
        }
        return;
    }
    bool differs = false;
    SceneCopy now = capture(&state.copies[state.position], &differs, whole || state.drag_seen);
    if (!differs) {
        drop_copy(now);
        state.next_name.clear();
        state.drag_seen = false;
        return;
    }
    // A new change drops the steps that could have been redone.
    while (state.copies.size() > state.position + 1) {
        drop_copy(state.copies.back());
        state.copies.pop_back();
        state.steps.pop_back();
    }
    Step step;
    step.cursor = state.drag_seen ? state.drag_cursor : scene.current_time;
    step.what = state.next_name.empty() ? describe(state.copies[state.position], now) : state.next_name;
    state.copies.push_back(std::move(now));
    state.steps.push_back(std::move(step));
    state.position += 1;
    state.revision += 1;
    state.next_name.clear();
    state.drag_seen = false;
    keep_within_limits();
}
}  // namespace

void undo_start() {
    undo_reset_state();
    if (presentation_mode) return;
    state.active = true;
    bool differs = false;
    state.copies.push_back(capture(nullptr, &differs));
    state.key_events_seen = keyboard_events;
}

void undo_track_changes() {
    if (!state.active) return;
    const Look look = what_to_look_at();
    if (look == Look::Nothing && drag_mode == 0 && !state.drag_seen) return;
    commit_if_changed(false, look == Look::Everything);
}

bool undo_step() {
    if (!state.active) return false;
    // Ctrl+Z during a drag takes back the drag so far.
    if (drag_mode != 0) {
        editor_end_drag();
        commit_if_changed(true);
    } else {
        commit_if_changed(false);
    }
    if (state.position == 0) {
        show_note("NOTHING TO UNDO");
        return false;
    }
    const Step& step = state.steps[state.position - 1];
    state.position -= 1;
    restore(state.copies[state.position], step.cursor);
    show_note("UNDO " + step.what);
    return true;
}

bool redo_step() {
    if (!state.active) return false;
    commit_if_changed(drag_mode != 0);
    if (state.position + 1 >= state.copies.size()) {
        show_note("NOTHING TO REDO");
        return false;
    }
    const Step& step = state.steps[state.position];
    state.position += 1;
    restore(state.copies[state.position], step.cursor);
    show_note("REDO " + step.what);
    return true;
}

void undo_key() {
    if (key_held(SC_LEFT_SHIFT) || key_held(SC_RIGHT_SHIFT)) redo_step();
    else undo_step();
}

void redo_key() { redo_step(); }

void undo_frame() {
    if (!state.active) return;
    run_editor_keys(KeyStep::History);
    undo_track_changes();
}

void undo_name_change(const char* what) { state.next_name = what ? what : ""; }

UndoNoteBox undo_note_box() {
    const std::int32_t chars = std::int32_t(state.note.empty() ? kNoteMaxChars : state.note.size());
    const std::int32_t width = chars * (kFontWidth + 1) - 1;
    const std::int32_t x0 = kNoteCentreX - width / 2 - 2;
    return {x0, kNoteTop - 2, x0 + width + 3, kNoteTop + kFontHeight + 1};
}

void draw_undo_note() {
    if (state.note.empty()) return;
    if (tick_clock.load() - state.note_until >= 0) {
        state.note.clear();
        return;
    }
    const UndoNoteBox box = undo_note_box();
    fill_rect(draw_buffer, box.x0, box.y0, box.x1, box.y1, 0x0000);
    draw_outline(draw_buffer, box.x0, box.y0, box.x1, box.y1, kWhite);
    std::int32_t pen = box.x0 + 2;
    for (char ch : state.note) {
        const FontGlyph* g = font_glyph(ch, false);
        for (int row = 0; g && row < kFontHeight; ++row) {
            for (int col = 0; col < kFontWidth; ++col) {
                if (g->rows[row][col] != '#') continue;
                const std::int32_t x = pen + col, y = kNoteTop + row;
                if (x >= 0 && x < kScreenW && y >= 0 && y < kScreenH) draw_buffer[y * kScreenW + x] = kWhite;
            }
        }
        pen += kFontWidth + 1;
    }
}

std::size_t undo_step_count() { return state.position; }
std::size_t redo_step_count() { return state.copies.empty() ? 0 : state.copies.size() - 1 - state.position; }
std::size_t undo_history_bytes() { return state.bytes; }
const std::string& undo_note_text() { return state.note; }
std::uint64_t undo_revision() { return state.revision; }
const SceneCopy* undo_current_copy() { return state.active ? &state.copies[state.position] : nullptr; }

std::vector<std::uint8_t> scene_copy_bytes(const SceneCopy& copy) {
    namespace o = block_offset;
    std::size_t size = copy.block->size();
    for (const UndoPiece& p : copy.chains) size += p->size();
    Bytes bytes;
    bytes.reserve(size);
    bytes.insert(bytes.end(), copy.block->begin(), copy.block->end());
    // The copy's own clock and states over what a shared block holds.
    const std::uint32_t t = std::uint32_t(copy.current_time);
    for (int i = 0; i < 4; ++i) bytes[o::current_time + std::size_t(i)] = std::uint8_t(t >> (8 * i));
    std::fill(bytes.begin() + std::ptrdiff_t(o::object_states), bytes.begin() + std::ptrdiff_t(o::reserved), 0);
    std::copy(copy.states->begin(), copy.states->end(), bytes.begin() + std::ptrdiff_t(o::object_states));
    for (const UndoPiece& p : copy.chains) bytes.insert(bytes.end(), p->begin(), p->end());
    return bytes;
}

void undo_reset_state() { state = UndoState{}; }
