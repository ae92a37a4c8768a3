// harness_script.cpp -- a script file through the load, the pre-scaling, a few frames and, when
// asked, a short editing session.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>
#include "engine/engine.h"
#include "editor/undo.h"
#include "engine/prescale.h"
#include "harness.h"
#include "harness_internal.h"
#include "scene/invariants.h"
#include "scene/scene.h"
#include "scene/scene_layout.h"
#include "scene/script.h"
#include "script_input.h"

namespace {
std::int32_t get32(const std::uint8_t* p) {
    return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                        std::uint32_t(p[3]) << 24);
}

// A short editing session: direct mode, a drag, Delete, a step between keyframes, a counter and a
// layer button.
constexpr std::uint8_t kSession[][kEventBytes] = {{4, 1, 0},   {0, 128, 64}, {1, 128, 64}, {1, 10, 20},
                                                  {2, 10, 20}, {4, 16, 0},   {4, 9, 0},    {7, 15, 1},
                                                  {7, 15, 0},  {7, 24, 1},   {7, 24, 0}};
}  // namespace

const std::vector<std::uint8_t>& script_file_of(const std::uint8_t* data, std::size_t size) {
    // Kept from run to run: under AddressSanitizer every fresh buffer of this size is a mapping of
    // its own, faulted in page by page and unmapped again.
    static std::vector<std::uint8_t> bytes;
    bytes.assign(data, data + size);
    if (!bytes.empty() && (bytes.back() & 1) && bytes.size() >= kSceneBlockBytes) {
        const std::int32_t count = get32(bytes.data() + block_offset::sprite_count);
        for (std::int32_t i = 1; i < count && i < 1 + 2 * kHarnessSpriteCount; ++i) {
            std::uint8_t* name = bytes.data() + block_offset::sprites + std::size_t(i) * kSpriteImageBytes;
            std::memset(name, 0, kNameBytes);
            std::snprintf(reinterpret_cast<char*>(name), kNameBytes, "%s", kHarnessSprites[(i - 1) % kHarnessSpriteCount]);
        }
    }
    return bytes;
}

bool load_script_input(const std::vector<std::uint8_t>& bytes) {
    harness_write_file(kScriptPath, bytes.data(), bytes.size());
    load_script();
    // The reader keeps a refused file aside under this name (the folder was empty before).
    std::FILE* kept = std::fopen("DATA/SCRIPTS/Script.SCR.damaged", "rb");
    if (kept) std::fclose(kept);
    prescale_sprites();
    return kept == nullptr;
}

std::string run_script_input(const std::uint8_t* data, std::size_t size) {
    harness_reset_world(HarnessScene{});
    const std::uint8_t flags = size > 0 ? data[size - 1] : 0;
    const std::int32_t sprites_before = scene.sprite_count;
    const bool taken = load_script_input(script_file_of(data, size));
    // A refused file leaves the scene it found: the empty one.
    if (!taken && (scene.object_count != 0 || scene.sprite_count != sprites_before)) {
        return "a refused script changed the scene";
    }
    const bool whole = check_scene_invariants().empty();
    // The history starts from the scene as loaded, as at the start of the main loop.
    undo_start();

    // A frame at the stored clock and one at the first object's first keyframe, so interpolation
    // and drawing meet whatever the file holds.
    run_frame();
    if (scene.object_count > 0 && scene.object_heads[0]) {
        scene.current_time = scene.object_heads[0]->time;
        run_frame();
    }
    // A damaged file need not keep the invariants, only nothing may break; a whole one must stay
    // whole under editing.
    std::string broken;
    if ((flags & 2) && scene.object_count > 0) {
        scene.current_time = scene.start_time;
        broken = drive_editor(&kSession[0][0], sizeof kSession / sizeof kSession[0], whole);
    }
    return broken;
}
