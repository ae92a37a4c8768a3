// scene_layout.h -- the stored (little-endian, packed) form of the scene block and its records.
#pragma once
#include <cstddef>
#include <cstdint>
#include "scene/scene.h"

constexpr std::size_t kKeyframeBytes = 69;
constexpr std::size_t kSpriteImageBytes = 112;
constexpr std::size_t kSceneBlockBytes = 185432;

// Keyframe record offsets.
namespace keyframe_offset {
constexpr std::size_t x = 0, y = 4, width = 8, height = 12, sprite = 16, time = 20, reserved_byte = 24,
                      next = 25, reserved_word = 29, sprite_image = 33, opacity = 37, ripple = 41, layer = 45,
                      effect_a = 49, pan_x = 53, pan_y = 57, zoom = 61, effect_b = 65;
}
// SpriteImage record offsets.
namespace sprite_offset {
constexpr std::size_t name = 0, width = 100, height = 104, pixels = 108;
}
// Scene block offsets.
namespace block_offset {
constexpr std::size_t start_time = 0, end_time = 4, current_time = 8, loop_length = 12, sprite_count = 16,
                      object_count = 20, range_start = 24, range_end = 28, sprites = 32, object_heads = 112032,
                      object_states = 116032, reserved = 185032;
}

// Field-by-field conversion. `next_slot` is the stored value of the next slot (0 = chain end).
void store_keyframe(const Keyframe& k, std::uint8_t* out, std::uint32_t next_slot);
void load_keyframe(const std::uint8_t* in, Keyframe* k, std::uint32_t* next_slot);
void store_scene_block(const SceneBlock& block, std::uint8_t* out);  // kSceneBlockBytes
// Reads every field; in-memory pointers (pixels, object_heads, next, sprite_image) are left null.
void load_scene_block(const std::uint8_t* in, SceneBlock* block);
