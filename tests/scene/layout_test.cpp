// layout_test.cpp -- the stored form of keyframes and of the scene block, field by field.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <vector>
#include "scene/scene_layout.h"

namespace {
// Assembles four bytes least significant first, so the check does not depend on the host's byte
// order.
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Block layout: 32 bytes of header fields, then 1000 sprite images of 112 bytes (sprites end at
// 112032), 1000 head slots of 4 bytes (to 116032), 1000 states of 69 bytes (to 185032) and 400
// reserved bytes, which totals 185432.
TEST(Layout, SizesAddUp) {
    EXPECT_EQ(kKeyframeBytes, 69u);
    EXPECT_EQ(kSpriteImageBytes, 112u);
    EXPECT_EQ(block_offset::sprites + 1000 * kSpriteImageBytes, block_offset::object_heads);
    EXPECT_EQ(block_offset::object_heads + 1000 * 4, block_offset::object_states);
    EXPECT_EQ(block_offset::object_states + 1000 * kKeyframeBytes, block_offset::reserved);
    EXPECT_EQ(block_offset::reserved + 400, kSceneBlockBytes);
    EXPECT_EQ(kSceneBlockBytes, 185432u);
}

// Pairs each 32-bit keyframe field with its byte offset in the 69-byte stored record, through a
// pointer to member.
struct KeyField {
    const char* name;
    std::size_t offset;
    std::int32_t Keyframe::*field;
};
// Byte 24 and bytes 25..28 are not listed here; they hold reserved_byte and the next slot, which
// are checked separately below.
const KeyField kKeyFields[] = {
    {"x", 0, &Keyframe::x},           {"y", 4, &Keyframe::y},
    {"width", 8, &Keyframe::width},   {"height", 12, &Keyframe::height},
    {"sprite", 16, &Keyframe::sprite}, {"time", 20, &Keyframe::time},
    {"reserved_word", 29, &Keyframe::reserved_word}, {"opacity", 37, &Keyframe::opacity},
    {"ripple", 41, &Keyframe::ripple}, {"layer", 45, &Keyframe::layer},
    {"effect_a", 49, &Keyframe::effect_a}, {"pan_x", 53, &Keyframe::pan_x},
    {"pan_y", 57, &Keyframe::pan_y},   {"zoom", 61, &Keyframe::zoom},
    {"effect_b", 65, &Keyframe::effect_b},
};

TEST(Layout, EveryKeyframeFieldSitsAtItsOffsetLittleEndian) {
    for (const KeyField& f : kKeyFields) {
        SCOPED_TRACE(f.name);
        Keyframe k;
        // All four bytes of this pattern differ and none is zero, so a misplaced, swapped or
        // missing byte shows. As an int32 the value is negative.
        k.*f.field = std::int32_t(0x89ABCDEF);
        std::uint8_t out[69];
        // Prefilling with 0x55 makes any byte that store_keyframe leaves unwritten fail the zero
        // check.
        std::memset(out, 0x55, sizeof out);
        store_keyframe(k, out, 0);
        EXPECT_EQ(le32(out + f.offset), 0x89ABCDEFu);
        // Every other byte of the record is zero: no field spills over another.
        for (std::size_t i = 0; i < 69; ++i) {
            if (i < f.offset || i >= f.offset + 4) {
                EXPECT_EQ(out[i], 0) << "byte " << i;
            }
        }
        Keyframe back;
        std::uint32_t next = 7;
        // next starts at 7 so the check proves that load_keyframe overwrites it with the stored
        // slot, 0 here.
        load_keyframe(out, &back, &next);
        EXPECT_EQ(back.*f.field, std::int32_t(0x89ABCDEF));
        EXPECT_EQ(next, 0u);
    }
    Keyframe k;
    k.reserved_byte = 0xA5;
    std::uint8_t out[69];
    // The third argument is stored raw in bytes 25..28, after reserved_byte at 24.
    store_keyframe(k, out, 0xDEADBEEF);
    EXPECT_EQ(out[24], 0xA5);
    EXPECT_EQ(le32(out + 25), 0xDEADBEEFu);  // the next slot, written as given
    Keyframe back;
    std::uint32_t next = 0;
    load_keyframe(out, &back, &next);
    EXPECT_EQ(back.reserved_byte, 0xA5);
    EXPECT_EQ(next, 0xDEADBEEFu);
    // The stored slot only comes back through the out-parameter. The loaded keyframe's own next
    // pointer is null.
    EXPECT_EQ(back.next, nullptr);
}

TEST(Layout, EveryBlockFieldSitsAtItsOffset) {
    auto block = std::make_unique<SceneBlock>();
    std::memset(block->reserved, 0, sizeof block->reserved);
    block->start_time = 0x01020304;
    block->end_time = 0x11121314;
    block->current_time = 0x21222324;
    block->loop_length = 0x31323334;
    block->sprite_count = 0x41424344;
    block->object_count = 0x51525354;
    block->range_start = 0x61626364;
    // -2 is stored in two's complement, so the expected bytes read back as 0xFFFFFFFE.
    block->range_end = -2;
    std::strcpy(block->sprites[0].name, "DATA/PCX/NOOBJ.PCX");
    block->sprites[999].width = 0x0A0B0C0D;
    block->sprites[999].height = 0x1A1B1C1D;
    block->object_states[999].effect_b = 0x2A2B2C2D;
    block->object_states[0].reserved_byte = 0x77;
    block->reserved[0] = 0xE1;
    block->reserved[399] = 0xE2;
    // Prefilling with 0xFF means every expected value must actually have been written by
    // store_scene_block.
    std::vector<std::uint8_t> out(kSceneBlockBytes, 0xFF);
    store_scene_block(*block, out.data());
    struct Case { const char* what; std::size_t offset; std::uint32_t value; };
    const Case cases[] = {
        {"start_time", 0, 0x01020304},         {"end_time", 4, 0x11121314},
        {"current_time", 8, 0x21222324},       {"loop_length", 12, 0x31323334},
        {"sprite_count", 16, 0x41424344},      {"object_count", 20, 0x51525354},
        {"range_start", 24, 0x61626364},       {"range_end", 28, 0xFFFFFFFE},
        {"sprite 999 width", 32 + 999 * 112 + 100, 0x0A0B0C0D},
        {"sprite 999 height", 32 + 999 * 112 + 104, 0x1A1B1C1D},
        {"state 999 effect_b", 116032 + 999 * 69 + 65, 0x2A2B2C2D},
    };
    for (const Case& c : cases) EXPECT_EQ(le32(out.data() + c.offset), c.value) << c.what;
    // Nineteen bytes: the eighteen characters of the name plus its terminating zero.
    EXPECT_EQ(std::memcmp(out.data() + 32, "DATA/PCX/NOOBJ.PCX", 19), 0);
    EXPECT_EQ(out[116032 + 24], 0x77);
    // The reserved area runs from 185032 to its last byte at 185431.
    EXPECT_EQ(out[185032], 0xE1);
    EXPECT_EQ(out[185431], 0xE2);

    auto back = std::make_unique<SceneBlock>();
    load_scene_block(out.data(), back.get());
    EXPECT_EQ(back->range_end, -2);
    EXPECT_EQ(back->object_count, 0x51525354);
    EXPECT_EQ(back->sprites[999].height, 0x1A1B1C1D);
    EXPECT_STREQ(back->sprites[0].name, "DATA/PCX/NOOBJ.PCX");
    EXPECT_EQ(back->object_states[999].effect_b, 0x2A2B2C2D);
    EXPECT_EQ(back->reserved[399], 0xE2);
    // Pointer members are not taken from the stored bytes; pixels and object_heads come back null.
    EXPECT_EQ(back->sprites[0].pixels, nullptr);
    EXPECT_EQ(back->object_heads[0], nullptr);
    // Stored again, the image is the same.
    std::vector<std::uint8_t> again(kSceneBlockBytes, 0);
    // Storing the loaded block must reproduce every byte, so a store, load and store cycle loses
    // nothing.
    store_scene_block(*back, again.data());
    EXPECT_TRUE(again == out);
}
}  // namespace
