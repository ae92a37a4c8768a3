// harness.h -- one run of each input class the program takes from outside: a picture file, a
// script file, the editor's keyboard and mouse frame after frame, and the script writer and
// reader in turn. The libFuzzer programs and the tests (which replay the kept corpus and every
// input that once broke something) share these. Every run starts from the same state, so an
// input does the same thing alone as after a million others.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Makes `dir` (created when missing) a demo folder of our own pictures, soundtrack and a few
// sprite pictures, and moves the process into it. Once per process; later calls do nothing.
void harness_prepare_folder(const std::string& dir);
// The folder above, with the engine started headless in it (editing configuration). Once.
void harness_start_engine(const std::string& dir);

// A picture file: its size read and decoded at its natural size and at a set of odd sizes, from
// memory and through the file, which must agree. Needs harness_prepare_folder.
void run_picture_input(const std::uint8_t* data, std::size_t size);

// A script file: loaded, pre-scaled, then a few frames drawn at the times it names. Flags in the
// last byte: bit 0 gives sprite entries 1.. the names of real pictures (so the load goes on to
// the sprites); bit 1 adds a short editing session, in which a scene that loaded whole must stay
// whole. Returns an empty string, or the first broken invariant. Needs harness_start_engine.
std::string run_script_input(const std::uint8_t* data, std::size_t size);

// Editor input, frame after frame, from a fixed starting scene. Byte 0 chooses the scene (bit 0:
// no objects; bit 2: the bigger scene, whose control object steers camera, blur and light) and
// the configuration (bit 1: presentation); then every 3 bytes are one frame's event (mouse move,
// press, release, key press, hold, release, a click on a panel control). The scene's invariants
// must hold after every frame; at the end, undoing every step must give back the starting scene
// and redoing them the scene the input left. Returns an empty string, or the first broken
// property. Needs harness_start_engine.
std::string run_editor_input(const std::uint8_t* data, std::size_t size);

// The script writer and reader in turn. Byte 0 bit 0 clear: the rest is a script file (its last
// byte's bit 0 as for run_script_input); when the reader takes it, the scene saved, read back and
// saved again gives the same bytes. Bit 0 set: the rest is an editing session (as for
// run_editor_input, its first byte the scene) and the scene it leaves is saved, read back and
// saved again, the same bytes each time, and read back it keeps its invariants. The session is cut
// to the editor class's longest input (kEditorInputBytes: the scene byte and 32 frames): a frame
// costs about half a millisecond under the sanitizers, and what the writer and reader meet grows
// little with the length of the edit. Returns an empty string, or what differs. Needs
// harness_start_engine.
std::string run_roundtrip_input(const std::uint8_t* data, std::size_t size);

// Frees what a run left (the scene's chains and pictures), so that each run gives back all it
// took and a leak shows as one. The next run's reset sets a scene again.
void harness_release_world();

// The scene's and the editor's invariants together (empty when all hold).
std::string check_harness_invariants();
