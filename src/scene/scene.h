// scene.h -- the scene block: clock settings, the sprite table, the objects' keyframe chains and
// current states. In memory the references are real pointers; the stored form (script file)
// keeps 4-byte slots and is read and written field by field (see scene_layout.h).
#pragma once
#include <cstdint>
#include "core/types.h"

constexpr int kMaxSprites = 1000;
constexpr int kMaxObjects = 1000;
constexpr int kNameBytes = 100;
constexpr int kControlObject = 6;       // its state steers pan, zoom, blur and light
constexpr std::int32_t view_unit = 2048;
constexpr std::int32_t ripple_unit = 1000;
constexpr std::int32_t kNeutralZoom = view_unit * 128;  // 262144

// A sprite table entry. Its Image part (width, height, pixels) is what the blitter is handed.
struct SpriteImage : Image {
    char name[kNameBytes] = {};
    // Always 0 and never stored: a name that fills its whole field, as a script may hold, is
    // still a terminated string here, so its 100 bytes are kept exactly as they were read.
    char name_end = 0;
};

// A keyframe of a chain, or an object's current state.
struct Keyframe {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t sprite = 0;
    std::int32_t time = 0;
    std::uint8_t reserved_byte = 0;
    Keyframe* next = nullptr;
    std::int32_t reserved_word = 0;
    const SpriteImage* sprite_image = nullptr;
    std::int32_t opacity = 0;
    std::int32_t ripple = 0;
    std::int32_t layer = 0;
    std::int32_t effect_a = 0;
    std::int32_t pan_x = 0;
    std::int32_t pan_y = 0;
    std::int32_t zoom = 0;
    std::int32_t effect_b = 0;
};

// The scene's whole state: clear_scene frees what it holds and puts a fresh (empty) block in place.
struct SceneBlock {
    std::int32_t start_time = 0;
    std::int32_t end_time = 0;
    std::int32_t current_time = 0;
    std::int32_t loop_length = 0;
    std::int32_t sprite_count = 0;
    std::int32_t object_count = 0;
    std::int32_t range_start = 0;
    std::int32_t range_end = 0;
    SpriteImage sprites[kMaxSprites] = {};
    Keyframe* object_heads[kMaxObjects] = {};
    Keyframe object_states[kMaxObjects] = {};
    std::uint8_t reserved[400] = {};
};

extern SceneBlock scene;

// Keyframe records are heap blocks owned by their chain.
Keyframe* new_keyframe();                 // zeroed record
void free_keyframe(Keyframe* keyframe);
void free_chain(Keyframe* head);

// Start-up values of the scene (sprite 0 named "DATA/PCX/NOOBJ.PCX"; its picture is loaded by
// the start-up, not here).
void set_default_scene();
// Frees every chain and every sprite's pixels, then zeroes the block (tests, reload).
void clear_scene();
// clear_scene and no keyframe_freed_hook (tests).
void scene_reset_state();
