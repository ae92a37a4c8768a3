// script.h -- the scene's script file "DATA/SCRIPTS/Script.SCR".
#pragma once

constexpr const char* kScriptPath = "DATA/SCRIPTS/Script.SCR";

// Replaces the in-memory scene with the file's. A missing file: "Error while opening file",
// a key wait, and the start-up scene stays. A damaged file is reported, the start-up scene stays
// and the file is kept aside so the exit save cannot destroy it.
void load_script();
// Writes the scene atomically (temporary file, flush, rename; previous version kept as
// Script.SCR.bak). When that fails the scene goes to a rescue file whose path is printed.
void save_script();
