// scene_layout.cpp -- the stored, little-endian form of the scene block and keyframe records,
// written and read one field at a time.
#include "scene/scene_layout.h"
#include <bit>
#include <cstring>
#include "core/sanitizer_checks.h"

// The writers store the fields at fixed offsets inside a record or the block: under
// AddressSanitizer they go unchecked field by field, after one check of the whole record or block
// and of what it is stored from (a scene's worth of checked stores was a tenth of an editing run).
namespace {
// Little-endian whatever the machine: one four-byte copy where the machine is little-endian itself.
__attribute__((CHECKED_BY_RANGE)) void put32(std::uint8_t* out, std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &v, sizeof v);
    } else {
        out[0] = std::uint8_t(v);
        out[1] = std::uint8_t(v >> 8);
        out[2] = std::uint8_t(v >> 16);
        out[3] = std::uint8_t(v >> 24);
    }
}
__attribute__((CHECKED_BY_RANGE)) void put_i32(std::uint8_t* out, std::int32_t v) { put32(out, std::uint32_t(v)); }

std::uint32_t get32(const std::uint8_t* in) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t v;
        std::memcpy(&v, in, sizeof v);
        return v;
    } else {
        return std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 | std::uint32_t(in[2]) << 16 |
               std::uint32_t(in[3]) << 24;
    }
}
std::int32_t get_i32(const std::uint8_t* in) { return std::int32_t(get32(in)); }
}  // namespace

namespace {
__attribute__((CHECKED_BY_RANGE)) void put_keyframe(const Keyframe& k, std::uint8_t* out, std::uint32_t next_slot) {
    namespace o = keyframe_offset;
    put_i32(out + o::x, k.x);
    put_i32(out + o::y, k.y);
    put_i32(out + o::width, k.width);
    put_i32(out + o::height, k.height);
    put_i32(out + o::sprite, k.sprite);
    put_i32(out + o::time, k.time);
    out[o::reserved_byte] = k.reserved_byte;
    put32(out + o::next, next_slot);
    put_i32(out + o::reserved_word, k.reserved_word);
    put32(out + o::sprite_image, 0);  // a memory address means nothing in a file
    put_i32(out + o::opacity, k.opacity);
    put_i32(out + o::ripple, k.ripple);
    put_i32(out + o::layer, k.layer);
    put_i32(out + o::effect_a, k.effect_a);
    put_i32(out + o::pan_x, k.pan_x);
    put_i32(out + o::pan_y, k.pan_y);
    put_i32(out + o::zoom, k.zoom);
    put_i32(out + o::effect_b, k.effect_b);
}
}  // namespace

__attribute__((CHECKED_BY_RANGE)) void store_keyframe(const Keyframe& k, std::uint8_t* out, std::uint32_t next_slot) {
    check_range(&k, sizeof k, false);
    check_range(out, kKeyframeBytes, true);
    put_keyframe(k, out, next_slot);
}

void load_keyframe(const std::uint8_t* in, Keyframe* k, std::uint32_t* next_slot) {
    namespace o = keyframe_offset;
    k->x = get_i32(in + o::x);
    k->y = get_i32(in + o::y);
    k->width = get_i32(in + o::width);
    k->height = get_i32(in + o::height);
    k->sprite = get_i32(in + o::sprite);
    k->time = get_i32(in + o::time);
    k->reserved_byte = in[o::reserved_byte];
    if (next_slot) *next_slot = get32(in + o::next);
    k->next = nullptr;
    k->reserved_word = get_i32(in + o::reserved_word);
    k->sprite_image = nullptr;
    k->opacity = get_i32(in + o::opacity);
    k->ripple = get_i32(in + o::ripple);
    k->layer = get_i32(in + o::layer);
    k->effect_a = get_i32(in + o::effect_a);
    k->pan_x = get_i32(in + o::pan_x);
    k->pan_y = get_i32(in + o::pan_y);
    k->zoom = get_i32(in + o::zoom);
    k->effect_b = get_i32(in + o::effect_b);
}

__attribute__((CHECKED_BY_RANGE)) void store_scene_block(const SceneBlock& block, std::uint8_t* out) {
    check_range(&block, sizeof block, false);
    check_range(out, kSceneBlockBytes, true);
    namespace o = block_offset;
    put_i32(out + o::start_time, block.start_time);
    put_i32(out + o::end_time, block.end_time);
    put_i32(out + o::current_time, block.current_time);
    put_i32(out + o::loop_length, block.loop_length);
    put_i32(out + o::sprite_count, block.sprite_count);
    put_i32(out + o::object_count, block.object_count);
    put_i32(out + o::range_start, block.range_start);
    put_i32(out + o::range_end, block.range_end);
    for (int i = 0; i < kMaxSprites; ++i) {
        std::uint8_t* entry = out + o::sprites + std::size_t(i) * kSpriteImageBytes;
        const SpriteImage& s = block.sprites[i];
        std::memcpy(entry + sprite_offset::name, s.name, kNameBytes);
        put_i32(entry + sprite_offset::width, s.width);
        put_i32(entry + sprite_offset::height, s.height);
        put32(entry + sprite_offset::pixels, 0);
    }
    for (int i = 0; i < kMaxObjects; ++i) {
        // Only "there is a chain" is worth writing into a reference slot.
        put32(out + o::object_heads + std::size_t(i) * 4, block.object_heads[i] ? 1u : 0u);
    }
    for (int i = 0; i < kMaxObjects; ++i) {
        put_keyframe(block.object_states[i], out + o::object_states + std::size_t(i) * kKeyframeBytes, 0);
    }
    std::memcpy(out + o::reserved, block.reserved, sizeof block.reserved);
}

void load_scene_block(const std::uint8_t* in, SceneBlock* block) {
    namespace o = block_offset;
    block->start_time = get_i32(in + o::start_time);
    block->end_time = get_i32(in + o::end_time);
    block->current_time = get_i32(in + o::current_time);
    block->loop_length = get_i32(in + o::loop_length);
    block->sprite_count = get_i32(in + o::sprite_count);
    block->object_count = get_i32(in + o::object_count);
    block->range_start = get_i32(in + o::range_start);
    block->range_end = get_i32(in + o::range_end);
    for (int i = 0; i < kMaxSprites; ++i) {
        const std::uint8_t* entry = in + o::sprites + std::size_t(i) * kSpriteImageBytes;
        SpriteImage& s = block->sprites[i];
        std::memcpy(s.name, entry + sprite_offset::name, kNameBytes);
        s.name_end = '\0';  // the 100 bytes are kept as stored; the string still ends
        s.width = get_i32(entry + sprite_offset::width);
        s.height = get_i32(entry + sprite_offset::height);
        s.pixels = nullptr;
    }
    for (int i = 0; i < kMaxObjects; ++i) block->object_heads[i] = nullptr;
    for (int i = 0; i < kMaxObjects; ++i) {
        load_keyframe(in + o::object_states + std::size_t(i) * kKeyframeBytes, &block->object_states[i], nullptr);
    }
    std::memcpy(block->reserved, in + o::reserved, sizeof block->reserved);
}
