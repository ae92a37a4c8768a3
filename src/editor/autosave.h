// autosave.h -- demo-editor's autosave: every 30 seconds of the run's clock in which the scene
// changed, the scene goes to DATA/SCRIPTS/Script.SCR.autosave, written on a thread of its own so
// that no frame waits for the disk; an autosave left by an earlier run is recovered or kept aside.
#pragma once
#include <cstdint>
#include <string>

constexpr const char* kAutosavePath = "DATA/SCRIPTS/Script.SCR.autosave";
// 30 seconds of the 70 Hz tick (the virtual clock when headless).
constexpr std::int32_t kAutosaveTicks = 30 * 70;

// Set by the command line (--recover) before the run starts.
extern bool autosave_recover_requested;

// Start-up, before the script is read and before anything is written: looks for an autosave left
// by an earlier run. One equal to the script is removed. One that differs is named on the console
// with --recover; unless recovering it is moved aside to Script.SCR.autosave.N (the first free N).
// Returns the file to load in place of the script (the newest autosave when recovering and one
// exists), else an empty string. Nothing happens in presentation mode.
std::string autosave_check_at_start();
// Starts the writer thread and the 30-second clock (after the scene is loaded and undo_start).
void autosave_start();
// Once per frame in the main loop, after undo_frame: hands the scene to the writer when 30 seconds
// have passed since the last autosave and the scene changed in between.
void autosave_frame();
// Before the exit save: waits for a write in progress and stops the thread.
void autosave_stop();
// After the exit save: when the scene landed in the script, this run's autosave (and one it was
// recovered from) is removed; otherwise it stays.
void autosave_after_save(bool saved);

// Figures and tests.
long autosave_longest_hold_ns();   // the longest time autosave_frame held a frame (wall clock)
long autosave_last_hold_ns();      // the time the last autosave held its frame (wall clock)
long autosave_last_hold_cpu_ns();  // the same in the main thread's processor time
int autosave_writes_done();        // autosaves written so far this run
void autosave_wait_idle();         // waits until no write is queued or in progress
void autosave_reset_state();       // tests (stops the thread first)
