// harness_internal.h -- what the harness files share: the sprite pictures of the harness folder
// and the starting scene, written as a script.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "scene/scene.h"

constexpr int kHarnessSpriteCount = 4;
extern const char* const kHarnessSprites[kHarnessSpriteCount];
// The starting scene of the editor runs, kept beside the script the runs load.
constexpr const char* kHarnessBaseScript = "DATA/base.SCR";

struct HarnessScene {
    std::int32_t current_time = 1000;
    std::vector<std::vector<Keyframe>> objects;  // chains in order
};
HarnessScene harness_base_scene();
// The scene as a script file (sprites 1..4 are the harness pictures).
std::vector<std::uint8_t> harness_script_bytes(const HarnessScene& scene);
void harness_write_file(const char* path, const std::uint8_t* data, std::size_t size);

// Runs the editor frame after frame, one 3-byte event a frame (see run_editor_input), on the
// scene as it stands. With `check`, stops at the first broken scene invariant and names it.
std::string drive_editor(const std::uint8_t* events, std::size_t frames, bool check);
