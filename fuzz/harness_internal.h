// harness_internal.h -- what the harness files share: the sprite pictures of the harness folder,
// the starting scenes, and the reset every run begins with.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "scene/scene.h"

constexpr int kHarnessSpriteCount = 4;
extern const char* const kHarnessSprites[kHarnessSpriteCount];

struct HarnessScene {
    std::int32_t current_time = 1000;
    std::vector<std::vector<Keyframe>> objects;  // chains in order
};
// Three objects on small sprites: moves, resizes, fades and sprite switches, no screen effect.
HarnessScene harness_small_scene();
// Eight objects, so that the control object steers camera, blur and light; one ripples.
HarnessScene harness_big_scene();
// The scene as a script file (sprites 1..4 are the harness pictures).
std::vector<std::uint8_t> harness_script_bytes(const HarnessScene& scene);
void harness_write_file(const char* path, const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> harness_read_file(const char* path);

// The start of every run: playback stopped, the editor, effects, input and counters at their
// start-up values, no undo history, the screens black, no run's files left in the scripts folder,
// and `s` as the scene (built in memory from the harness pictures and pre-scaled, as a load would
// leave it).
void harness_reset_world(const HarnessScene& s);
// Removes whatever a load or save left in DATA/SCRIPTS.
void harness_tidy_scripts_folder();

// Runs the editor frame after frame, one 3-byte event a frame (see run_editor_input), on the
// scene as it stands. With `check`, stops at the first broken invariant and names it.
std::string drive_editor(const std::uint8_t* events, std::size_t frames, bool check);
constexpr std::size_t kEventBytes = 3;
// The longest editing input a fuzzing run makes: the scene byte and 32 frames (scripts/fuzz gives
// the editor class this as its -max_len; the round trip cuts its sessions to it).
constexpr std::size_t kEditorInputBytes = 1 + 32 * kEventBytes;

// Where two saved script files first differ ("byte N: A then B", or their sizes), empty when they
// are the same. With `ignore_sprite_sizes`, each sprite entry's size is passed over: it is the
// size the sprite had in memory when saved (pre-scaled), and the reader replaces it by its
// picture's own, so a scene saved after editing and read back differs there and only there.
std::string saved_file_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                                  bool ignore_sprite_sizes);
