// script.h -- the scene's script file "DATA/SCRIPTS/Script.SCR".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr const char* kScriptPath = "DATA/SCRIPTS/Script.SCR";

// Replaces the in-memory scene with the file's. A missing file: "Error while opening file",
// a key wait, and the start-up scene stays. A script that is damaged, or cannot be read into
// memory, is reported as a script, the start-up scene stays, and the file is kept aside as
// Script.SCR.damaged (the first free name) so the exit save cannot destroy it.
void load_script();
// The same for another file holding a script (a recovered autosave).
void load_script_from(const char* path);
// Writes the scene atomically (temporary file, flush, rename; previous version kept as
// Script.SCR.bak). When that fails the scene goes to a rescue file whose path is printed.
// True only when the scene landed in the script itself.
bool save_script();

// The scene's stored form in memory: the block's image and every chain's records.
std::vector<std::uint8_t> scene_image();
// The same into a buffer the caller keeps: no new memory once it is big enough.
void store_scene_image(std::vector<std::uint8_t>* bytes);
// Writes `bytes` to `path` through a temporary file beside it, flushed and then renamed over it,
// creating DATA/SCRIPTS when needed. False when it did not land: the old file is untouched and
// the temporary removed. Safe to call from a second thread.
bool write_file_atomically(const std::string& path, const std::vector<std::uint8_t>& bytes);
// Reads a whole file of any size. False with the reason in *problem.
bool read_whole_file(const char* path, std::vector<std::uint8_t>* bytes, std::string* problem);
