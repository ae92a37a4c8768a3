// harness.h -- one run of each input class the program takes from outside: a picture file, a
// script file, and the editor's keyboard and mouse frame after frame. The libFuzzer programs and
// the regression tests (which replay every input that once broke something) share these.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Makes `dir` (created when missing) a demo folder of our own pictures, soundtrack and a few
// sprite pictures, and moves the process into it. Once per process; later calls do nothing.
void harness_prepare_folder(const std::string& dir);
// The folder above, with the engine started headless in it (editing configuration). Once.
void harness_start_engine(const std::string& dir);

// A picture file: its size read, then decoded at its natural size and at a set of odd sizes.
// Needs harness_prepare_folder.
void run_picture_input(const std::uint8_t* data, std::size_t size);

// A script file: loaded, pre-scaled, then a few frames drawn at the times it names. Needs
// harness_start_engine. The last byte's low bit set gives sprite entries 1.. the names of real
// pictures, so the load goes on to the sprites.
void run_script_input(const std::uint8_t* data, std::size_t size);

// Editor input, frame after frame, from a fixed starting scene. Byte 0 chooses the scene (bit 0:
// no objects) and the configuration (bit 1: presentation); then every 3 bytes are one frame's
// event (mouse move, press, release, key press, hold, release, a click on a panel control).
// Returns an empty string while the scene's invariants hold after every frame, else the first
// broken one. Needs harness_start_engine.
std::string run_editor_input(const std::uint8_t* data, std::size_t size);

// The scene's invariants: counts within 0..1000, every chain non-empty with strictly increasing
// times and one layer, the layers a permutation of 0..object_count-1, every keyframe's sprite
// in the table, the selection and a running drag naming something that exists. Empty when all
// hold.
std::string check_scene_invariants();
