// editor.h -- the built-in keyframe editor: controller, overlay, keys and sprite pickers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "scene/scene.h"

// Everything the editor changes while it runs, with its start-up values; editor_reset_state puts
// a fresh record in place.
struct EditorState {
    // Controller.
    std::int32_t selected_object = 0;
    std::uint8_t drag_mode = 0;  // 0 none, 1 move, 2 resize
    std::int32_t drag_object = 0;
    Keyframe* drag_key = nullptr;
    std::int32_t grab_mouse_x = 0, grab_mouse_y = 0, grab_x = 0, grab_y = 0, grab_width = 0, grab_height = 0;
    // Overlay.
    std::uint8_t overlay_visible = 1;
    std::uint8_t marks_visible = 1;
    std::uint8_t key_card_visible = 0;  // F1: the key card over the stage
    std::uint8_t loop_playback = 0;     // L: playback loops the range (or the song position)
    std::int32_t refused_flash_frames = 0;  // frames left in which "sprite table full" is outlined
    // Pickers.
    char file_names[1000][100] = {};
    std::int32_t file_count = 0;
    std::int32_t file_page_start = 0;
};
extern EditorState editor_state;

// The editor's code reads best with these names; each is the record's field.
inline std::int32_t& selected_object = editor_state.selected_object;
inline std::uint8_t& drag_mode = editor_state.drag_mode;
inline std::int32_t& drag_object = editor_state.drag_object;
inline Keyframe*& drag_key = editor_state.drag_key;
inline std::int32_t& grab_mouse_x = editor_state.grab_mouse_x;
inline std::int32_t& grab_mouse_y = editor_state.grab_mouse_y;
inline std::int32_t& grab_x = editor_state.grab_x;
inline std::int32_t& grab_y = editor_state.grab_y;
inline std::int32_t& grab_width = editor_state.grab_width;
inline std::int32_t& grab_height = editor_state.grab_height;
inline std::uint8_t& overlay_visible = editor_state.overlay_visible;
inline std::uint8_t& marks_visible = editor_state.marks_visible;
inline std::uint8_t& key_card_visible = editor_state.key_card_visible;
inline std::uint8_t& loop_playback = editor_state.loop_playback;
inline std::int32_t& refused_flash_frames = editor_state.refused_flash_frames;
inline char (&file_names)[1000][100] = editor_state.file_names;
inline std::int32_t& file_count = editor_state.file_count;
inline std::int32_t& file_page_start = editor_state.file_page_start;

struct ControlPosition { std::int32_t x, y; };
extern const ControlPosition control_positions[39];

void editor_controller();
void draw_editor_overlay();
void draw_status_numbers();
// The "LOOP" sign while loop playback is on (main loop, in every mode, after the status numbers).
void draw_loop_sign();
void draw_clock_numbers();
void editor_key_commands();
std::int32_t choose_loaded_sprite();
void draw_sprite_grid(std::int32_t first);
void add_sprite_from_directory();
void build_file_page(Pixel565* target);

void editor_reset_state();  // a fresh EditorState and the keyframe listener (tests)
// The editor's invariants over the scene, on top of check_scene_invariants(): the selection
// names an object (or, just after the last one was deleted, the place past it), and a running
// drag names an object and a keyframe of its chain. Empty when all hold, else the first broken.
std::string check_editor_invariants();

// --- The time cursor in the song's steps (song_cursor.cpp) ------------------------------------
// Key actions: to the next / previous row start strictly after / before the cursor, to the next /
// previous song-position start, to start_time / end_time; always within start_time..end_time.
void cursor_to_next_row();
void cursor_to_previous_row();
void cursor_to_next_position();
void cursor_to_previous_position();
void cursor_to_scene_start();
void cursor_to_scene_end();
// The row start nearest `time` within start_time..end_time (`time` itself when there is none).
std::int32_t nearest_row_start(std::int32_t time);
// True while a Shift key is held: the time bar's scrub lands on row starts.
bool snap_held();
void flip_loop_playback();
// Main loop, right after the clock update: with loop_playback on and the clock running, a clock
// that has reached the end of the marked range (or, with none, of the song position playback
// started in) goes back to the span's first row start, the music with it.
void editor_loop_playback();

// --- Text in our own small font, and the key card (text.cpp, key_card.cpp) -------------------
constexpr int kTextAdvance = 4;  // 3 x 5 glyphs, one blank column between them
constexpr int kTextHeight = 5;
std::int32_t text_width(const char* text);
// Draws `text` with its top-left corner at (x, y), clipped to the 320 x 240 stage.
void draw_text(Pixel565* buffer, std::int32_t x, std::int32_t y, const char* text, Pixel565 colour);
void flip_key_card();
// Esc while the key card is shown closes it and is taken: the caller does not end the run (nor
// leave a picker). Called with the Esc press already consumed.
bool key_card_takes_escape();
// The card's lines, from the key table: each key's name and its text (tests read them).
struct KeyCardLine { std::string name, action; };
std::vector<KeyCardLine> key_card_lines();
// Draws the card over `buffer` when it is shown.
void draw_key_card(Pixel565* buffer);

// ---------------------------------------------------------------------------------------------
// The editor's tables, as data. Drawing and hit testing read the same positions.

constexpr int kControlPositionCount = 39;
constexpr int kPanelControlCount = 29;
constexpr int kPickerColumns = 8;
constexpr int kPickerRows = 6;
constexpr int kPickerCell = 40;
constexpr int kPickerPage = kPickerColumns * kPickerRows;  // 48
constexpr int kMaxFileNames = 1000;

// Colours of the overlay's marks and numbers.
constexpr std::int32_t kWhite = 0xFFFF;
constexpr std::int32_t kPink = 0xF0F0;
constexpr std::int32_t kRed = 0xF800;
constexpr std::int32_t kBlue = 0x003F;

// The overlay's pictures in drawing order: which control_positions entry, which button image.
struct OverlayImage { std::int32_t position; std::int32_t image; };
extern const OverlayImage overlay_images[kControlPositionCount];
// The control_positions entry of the keyframe indicator (drawn last, only on a keyframe).
constexpr int kKeyfPosition = 8;

// The panel's controls in the order a press is offered to them.
enum class ControlAction : std::uint8_t {
    Copy, DeleteRange, OrigSize, RangeStart, RangeEnd, AddSprite, DeleteObject, Duplicate, MarksOnOff,
    PanYUp, PanYDown, PanXUp, PanXDown, ZoomUp, ZoomDown, OpacityUp, OpacityDown, Next, RippleUp,
    RippleDown, EffectAUp, EffectADown, EffectBUp, EffectBDown, LayerUp, LayerDown, AddObject,
    TimeBar, Play
};
struct PanelControl {
    ControlAction action;
    std::int32_t position;      // control_positions entry; -1 for the time bar
    std::int32_t image;         // ButtonIndex giving the box size; -1 for the time bar
    bool needs_objects;         // exists only while object_count > 0
    const char* label;          // for the reference card
};
extern const PanelControl panel_controls[kPanelControlCount];

// The time bar's sensitive area and its hover outline.
constexpr std::int32_t kTimeBarX0 = 52, kTimeBarX1 = 268, kTimeBarY0 = 212, kTimeBarY1 = 221;

// ---------------------------------------------------------------------------------------------
// The editor's keys. One table both dispatches them and lists them on the key card, so the card
// and the keys cannot disagree: a key is added by adding its row.

// How a key is tested: a press (consumes its latch), held, or a press tested only while Ctrl is
// held (without Ctrl its press stays latched).
enum class KeyTest : std::uint8_t { Press, Held, PressWithCtrl };
// The step of a frame that reads a key; each step runs its own rows in table order.
enum class KeyStep : std::uint8_t {
    ExitTest,      // the main loop's exit test and the pickers' loops read it themselves (Esc)
    Controller,    // the controller, in every mode, after the mouse
    DirectSelect,  // the controller with the overlay hidden, before the marks are drawn
    DirectEdit,    // the controller with the overlay hidden, after the marks are drawn
    Commands,      // editor_key_commands, after the frame is presented
    History,       // undo_frame, after the keyboard commands (demo-editor only)
    Modifier,      // held keys read by other keys' actions and by the mouse
};
struct EditorKey {
    const char* name;        // as the key card shows it
    std::uint8_t scan_code;
    KeyTest test;
    KeyStep step;
    bool (*ready)();         // null, or: the key is tested only while this holds
    void (*act)();           // null where the key is read by its step itself (Esc, modifiers)
    const char* action;      // the key card's text
};
extern const EditorKey editor_key_table[];
extern const int editor_key_count;
// The table as a range (for loops).
struct EditorKeys {
    const EditorKey* begin() const { return editor_key_table; }
    const EditorKey* end() const { return editor_key_table + editor_key_count; }
};
inline constexpr EditorKeys editor_keys{};

// Runs the rows of `step`: each key tested as its row says, its action run when the test holds.
void run_editor_keys(KeyStep step);

// ---------------------------------------------------------------------------------------------
// Helpers shared by the editor's files.

// True when `object` names an existing object.
bool editor_object_exists(std::int32_t object);
// The object whose state the overlay shows: the selection, kept inside the table.
std::int32_t editor_shown_object();
// Brings a selection past the last object back to the last object (panel mode, before any
// control acts).
void editor_settle_selection();
// Selects `object`. A different object resets the range markers to start_time, so that a range
// marked on one object never acts on another.
void editor_select(std::int32_t object);
// range_start = range_end = start_time.
void editor_reset_range();
// Ends a drag (drag_mode 0) and forgets its keyframe.
void editor_end_drag();
// Listener installed in keyframe_freed_hook: a drag whose keyframe is freed ends.
void editor_keyframe_freed(const Keyframe* freed);
// The four white pixels around the mouse (the pixel under it is left alone).
void draw_mouse_cross(Pixel565* buffer);
// Draws a decimal number exactly as draw_number does, with the digit glyphs' 10 x 10 sampling
// cached per digit (rebuilt when a glyph image changes).
void overlay_number(Pixel565* buffer, std::int32_t x, std::int32_t y, std::int32_t value, std::int32_t colour);
// Clears the 640 x 480 framebuffer (when one is mapped).
void clear_framebuffer();
