// undo.h -- undo and redo of the author's changes to the scene (demo-editor only).
//
// The history is a row of copies of the scene in its stored form, one per step, each split into
// pieces (the block, one piece per object's chain) so that a step keeps only the pieces it changed
// and shares the rest with its neighbours. A change is found by comparing the scene with the
// newest copy at the end of every frame in which the author could have acted; a drag counts once,
// when it ends. Going back or forth puts a copy back whole and moves the time cursor to where that
// step was made.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A piece of a scene copy; pieces are shared between steps and never change once made.
using UndoPiece = std::shared_ptr<const std::vector<std::uint8_t>>;
struct SceneCopy {
    UndoPiece block;                // the scene block's stored image (its clock and states: see below)
    UndoPiece states;               // the state records up to the last that is not all zero
    std::int32_t current_time = 0;  // the clock when the copy was taken
    std::vector<UndoPiece> chains;  // each object's keyframe records in chain order
};

// Limits of the history: the oldest steps go first when either is passed.
constexpr std::size_t kUndoMaxSteps = 1000;
constexpr std::size_t kUndoMaxBytes = std::size_t(256) << 20;

// Starts an empty history from the scene as it is now (the main loop's start-up, after the script
// is loaded and the sprites pre-scaled). Does nothing in presentation mode.
void undo_start();
// Once per frame in the main loop, after the editor's keys: the key table's History rows (Ctrl+Z,
// Ctrl+Y, Ctrl+Shift+Z), then the comparison that turns a change into a step.
void undo_frame();
// The actions of those rows: Ctrl+Z undoes (redoes with Shift held), Ctrl+Y redoes.
void undo_key();
void redo_key();
// Records a change made since the newest copy as a step (no-op without one, or while a drag is
// still going on unless `end_drag`).
void undo_track_changes();
// One step back or forth; false (and a note saying so) when there is none.
bool undo_step();
bool redo_step();
// Names the change about to be made, for the note and the console ("opacity + 1"); a change
// without a name is described from what differs.
void undo_name_change(const char* what);
// Draws the short "UNDO ..." / "REDO ..." note while it lasts (before the frame is presented).
void draw_undo_note();

// Figures and tests.
std::size_t undo_step_count();        // steps that can be undone
std::size_t redo_step_count();        // steps that can be redone
std::size_t undo_history_bytes();     // bytes held by every copy in the history, shared pieces once
const std::string& undo_note_text();  // the note being shown, empty when none
// A revision number that grows with every step made, undone or redone: the autosave's "changed".
std::uint64_t undo_revision();
// The scene as the newest step left it, for the autosave (shared, never changed).
const SceneCopy* undo_current_copy();
// Builds the stored script from a copy: the block's image, then every chain in object order.
std::vector<std::uint8_t> scene_copy_bytes(const SceneCopy& copy);
// The note's box on the 320 x 240 stage, for the test that it covers no control.
struct UndoNoteBox { std::int32_t x0, y0, x1, y1; };
UndoNoteBox undo_note_box();

void undo_reset_state();  // tests
