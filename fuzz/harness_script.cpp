// harness_script.cpp -- a script file through the load, the pre-scaling and a few frames.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>
#include "core/screen.h"
#include "engine/engine.h"
#include "editor/editor.h"
#include "harness.h"
#include "harness_internal.h"
#include "music/timeline.h"
#include "render/effects.h"
#include "engine/prescale.h"
#include "scene/scene.h"
#include "scene/scene_layout.h"
#include "scene/script.h"

namespace {
// Stops playback, drops the editor's state and the switched effects: every run starts alike.
void settle_world() {
    if (clock_running) toggle_playback();
    editor_reset_state();
    effects_reset_state();
}

// Whatever the load left beside the script (copies of damaged files) goes, so the folder stays
// the same from run to run.
void tidy_scripts_folder() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("DATA/SCRIPTS", error)) {
        std::filesystem::remove(entry.path(), error);
    }
}

std::int32_t get32(const std::uint8_t* p) {
    return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                        std::uint32_t(p[3]) << 24);
}
}  // namespace

void run_script_input(const std::uint8_t* data, std::size_t size) {
    settle_world();
    std::vector<std::uint8_t> bytes(data, data + size);
    if (!bytes.empty() && (bytes.back() & 1) && bytes.size() >= kSceneBlockBytes) {
        // Real pictures behind the first sprite names, so the load reaches the sprite files.
        const std::int32_t count = get32(bytes.data() + block_offset::sprite_count);
        for (std::int32_t i = 1; i < count && i < 1 + 2 * kHarnessSpriteCount; ++i) {
            std::uint8_t* name = bytes.data() + block_offset::sprites + std::size_t(i) * kSpriteImageBytes;
            std::memset(name, 0, kNameBytes);
            std::snprintf(reinterpret_cast<char*>(name), kNameBytes, "%s", kHarnessSprites[(i - 1) % kHarnessSpriteCount]);
        }
    }
    tidy_scripts_folder();
    harness_write_file(kScriptPath, bytes.data(), bytes.size());
    load_script();
    prescale_sprites();

    // Frames at the stored clock, at the scene's start and at the first keyframes of the first
    // objects, so interpolation and drawing meet whatever the file holds.
    std::vector<std::int32_t> times = {scene.current_time, scene.start_time};
    for (std::int32_t i = 0; i < scene.object_count && i < 4; ++i) {
        const Keyframe* k = scene.object_heads[i];
        if (k) times.push_back(k->time);
        if (k && k->next && k->next->time > INT32_MIN) times.push_back(k->next->time - 1);
    }
    for (const std::int32_t t : times) {
        scene.current_time = t;
        run_frame();
    }
    // A short editing session on whatever the file holds: direct mode, a resize from the handle
    // corner, a move with Ctrl held over a range, Alt, Delete, the keyframe keys, the range shift,
    // then the panel's counters and layer buttons. The scene's invariants are not asked for: a
    // damaged file need not keep them, only nothing may break.
    static const std::uint8_t session[][3] = {
        {4, 1, 0},     {0, 0, 0},     {1, 0, 0},    {1, 255, 255}, {2, 255, 255}, {5, 12, 0},  {0, 128, 64},
        {1, 128, 64},  {1, 10, 20},   {2, 10, 20},  {6, 12, 0},    {5, 15, 0},    {0, 200, 100}, {6, 15, 0},
        {4, 16, 0},    {5, 12, 0},    {4, 9, 0},    {4, 8, 0},     {4, 10, 0},    {4, 11, 0},  {6, 12, 0},
        {4, 1, 0},     {7, 9, 1},     {7, 9, 0},    {7, 15, 1},    {7, 15, 0},    {7, 18, 1},  {7, 18, 0},
        {7, 24, 1},    {7, 24, 0},    {7, 25, 1},   {7, 25, 0},    {7, 2, 1},     {7, 2, 0},   {7, 0, 1},
        {7, 0, 0},     {7, 27, 128},  {7, 27, 129}, {2, 0, 0}};
    if (scene.object_count > 0) {
        scene.current_time = scene.start_time;
        drive_editor(&session[0][0], sizeof session / sizeof session[0], false);
    }
    if (clock_running) toggle_playback();
    tidy_scripts_folder();
}
