// vbe_test.cpp -- finding and setting the video mode through the emulated VBE BIOS, the kept
// controller information, and the grey DAC ramp.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "host/host.h"
#include "platform/video.h"
#include "support/host_support.h"

namespace {
// Reads the 16-bit version stored little-endian in bytes 4 and 5 of the info block; bytes 0x00 and
// 0x03 give 0x0300.
std::uint16_t version_of(const std::uint8_t* info) { return std::uint16_t(info[4] | (info[5] << 8)); }
// Follows the pointer field at `offset` of the info block through vbe_info_pointer. The tests
// below find the OEM, vendor, product and revision strings at offsets 6, 22, 26 and 30.
const char* string_at(const std::uint8_t* info, int offset) {
    return reinterpret_cast<const char*>(vbe_info_pointer(info, offset));
}

// One BIOS mode list for the parameterised search, and the mode number a 640x480 request at 16
// bits should end in.
struct ModeCase {
    const char* what;
    std::vector<VbeModeDesc> modes;
    int expected_mode;  // -1: no mode is set
};

class VbeModeSearch : public ::testing::TestWithParam<ModeCase> {};

// Each case resets the platform with its own mode list and asks for 640x480 at 16 bits. A found
// mode must be mapped at 0xE0000000 and flagged as set, and restoring it must return the host to
// text mode 3.
TEST_P(VbeModeSearch, FirstMatchingModeInListOrderIsSet) {
    const ModeCase& c = GetParam();
    VbeBiosConfig bios;
    bios.modes = c.modes;
    reset_platform(bios);
    // The probe must be null before the set. The later equality with mode->framebuffer then shows
    // that the set itself created the mapping.
    const std::uint8_t* vram_probe = host_linear(0xE0000000u);
    EXPECT_EQ(vram_probe, nullptr) << "nothing is mapped before the mode is set";
    VideoMode* mode = vbe_set_mode(640, 480, 16);
    // A failed search must leave no mode flagged and the host still in text mode 3.
    if (c.expected_mode < 0) {
        EXPECT_EQ(mode, nullptr) << c.what;
        EXPECT_EQ(mode_is_set, 0);
        EXPECT_EQ(host_video_mode(), 3) << c.what;
        return;
    }
    ASSERT_NE(mode, nullptr) << c.what;
    EXPECT_EQ(mode->mode_number, c.expected_mode) << c.what;
    EXPECT_EQ(host_video_mode(), c.expected_mode);
    EXPECT_EQ(mode->width, 640);
    EXPECT_EQ(mode->height, 480);
    EXPECT_EQ(mode->bits_per_pixel, 16);
    EXPECT_EQ(mode->bytes_per_pixel, 2);
    EXPECT_EQ(mode->framebuffer, host_linear(0xE0000000u));
    EXPECT_EQ(mode_is_set, 1);
    // While mode_is_set is 1, a second request returns null instead of replacing the current mode.
    EXPECT_EQ(vbe_set_mode(640, 480, 16), nullptr) << "a second set while a mode is set fails";
    // vbe_restore hands back the mode it was given and clears both the flag and the video mode.
    EXPECT_EQ(vbe_restore(mode), mode);
    EXPECT_EQ(mode_is_set, 0);
    EXPECT_EQ(host_video_mode(), 3);
}

// Matching is exact on width, height and bits per pixel, so 15 and 32 bits, 800x600 and the
// swapped 480x640 all miss. The search keeps list order, so 0x151 beats the later 0x111.
INSTANTIATE_TEST_SUITE_P(
    Lists, VbeModeSearch,
    ::testing::Values(
        ModeCase{"default BIOS: the 16-bit mode is not first", VbeBiosConfig{}.modes, 0x111},
        ModeCase{"two matches: the first listed wins",
                 {{0x101, 640, 480, 8}, {0x151, 640, 480, 16}, {0x111, 640, 480, 16}}, 0x151},
        ModeCase{"15-bit, 32-bit and other sizes do not match",
                 {{0x110, 640, 480, 15}, {0x112, 640, 480, 32}, {0x114, 800, 600, 16}, {0x113, 480, 640, 16}}, -1},
        ModeCase{"empty list", {}, -1},
        ModeCase{"match last", {{0x100, 640, 400, 16}, {0x120, 640, 480, 16}}, 0x120}));

// The framebuffer is filled with 0x5A, restored and set again. Every one of the 640*480*2 =
// 614,400 bytes must then read zero, so the set clears memory instead of keeping the earlier
// contents.
TEST_F(PlatformTest, ModeSetClearsVideoMemory) {
    VideoMode* mode = vbe_set_mode(640, 480, 16);
    ASSERT_NE(mode, nullptr);
    std::memset(mode->framebuffer, 0x5A, 640 * 480 * 2);
    vbe_restore(mode);
    mode = vbe_set_mode(640, 480, 16);
    ASSERT_NE(mode, nullptr);
    for (int i = 0; i < 640 * 480 * 2; ++i) ASSERT_EQ(mode->framebuffer[i], 0) << "byte " << i;
}

// Each config breaks one step: the mode switch, the linear mapping, the VBE BIOS itself, or the
// conventional memory block. Every case must fail the same way, even when the mapping fails after
// the BIOS has already switched modes.
TEST(VbeRefusals, EveryFailureGivesNoModeAndTextMode) {
    struct Case { const char* what; VbeBiosConfig bios; };
    std::vector<Case> cases(4);
    cases[0].what = "BIOS refuses the mode";
    cases[0].bios.refuse_set_mode = true;
    cases[1].what = "mapping refused after the mode switch";
    cases[1].bios.refuse_mapping = true;
    cases[2].what = "no VBE BIOS";
    cases[2].bios.present = false;
    cases[3].what = "no conventional memory";
    cases[3].bios.refuse_dos_memory = true;
    for (const Case& c : cases) {
        reset_platform(c.bios);
        EXPECT_EQ(vbe_set_mode(640, 480, 16), nullptr) << c.what;
        EXPECT_EQ(mode_is_set, 0) << c.what;
        EXPECT_EQ(host_video_mode(), 3) << c.what;
    }
}

// The kept block carries the "VESA" signature, the configured version and all four strings. Its
// mode list, at offset 14, is copied to the start of info_pool.
TEST(VbeInfo, KeepsModeListAndStringsWithFlatPointers) {
    VbeBiosConfig bios;
    bios.version = 0x0300;
    bios.oem_string = "Test OEM";
    bios.oem_vendor = "Vendor";
    bios.oem_product = "Product";
    bios.oem_revision = "Rev 7";
    reset_platform(bios);
    const std::uint8_t* info = vbe_controller_info();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(std::memcmp(info, "VESA", 4), 0);
    EXPECT_EQ(version_of(info), 0x0300);
    EXPECT_STREQ(string_at(info, 6), "Test OEM");
    EXPECT_STREQ(string_at(info, 22), "Vendor");
    EXPECT_STREQ(string_at(info, 26), "Product");
    EXPECT_STREQ(string_at(info, 30), "Rev 7");
    const std::uint8_t* list = vbe_info_pointer(info, 14);
    EXPECT_EQ(list, info_pool) << "the mode list comes first in the pool";
    // The loop runs one past the last mode so the 0xFFFF terminator is checked as well; each entry
    // is two bytes, little-endian.
    for (std::size_t i = 0; i <= bios.modes.size(); ++i) {
        const std::uint16_t expected = i < bios.modes.size() ? bios.modes[i].number : 0xFFFF;
        EXPECT_EQ(list[2 * i] | (list[2 * i + 1] << 8), expected) << "entry " << i;
    }
    // The OEM string follows the list directly.
    EXPECT_EQ(string_at(info, 6), reinterpret_cast<const char*>(list + 2 * (bios.modes.size() + 1)));
}

// The version becomes 0x0102 only when it is above 0x0200 and the OEM string starts with the
// exact, case-sensitive "VORTEX". So 0x0200 stays 0x0200, while "VORTE", "vortex" and "A VORTEX"
// keep their version.
TEST(VbeInfo, VortexQuirkAboveVersionTwoOnly) {
    struct Case { std::uint16_t version; const char* oem; std::uint16_t expected; };
    const Case cases[] = {
        {0x0201, "VORTEX Graphics", 0x0102}, {0x0300, "VORTEX", 0x0102}, {0x0200, "VORTEX", 0x0200},
        {0x0201, "VORTE", 0x0201},           {0x0201, "vortex", 0x0201}, {0x0201, "A VORTEX", 0x0201},
        {0x0102, "VORTEX", 0x0102},
    };
    for (const Case& c : cases) {
        VbeBiosConfig bios;
        bios.version = c.version;
        bios.oem_string = c.oem;
        reset_platform(bios);
        const std::uint8_t* info = vbe_controller_info();
        ASSERT_NE(info, nullptr) << c.oem;
        EXPECT_EQ(version_of(info), c.expected) << c.oem << " version " << std::hex << c.version;
    }
}

// For a 0x0102 BIOS, the vendor, product and revision fields share one empty string placed right
// after the OEM string. The pool is pre-filled with 0x77, so that terminator must really be
// written.
TEST(VbeInfo, OldBiosGetsOneEmptyStringForTheThreeNames) {
    VbeBiosConfig bios;
    bios.version = 0x0102;
    bios.oem_string = "Old card";
    reset_platform(bios);
    std::memset(info_pool, 0x77, sizeof info_pool);
    const std::uint8_t* info = vbe_controller_info();
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(string_at(info, 6), "Old card");
    const char* vendor = string_at(info, 22);
    EXPECT_EQ(vendor, string_at(info, 26));
    EXPECT_EQ(vendor, string_at(info, 30));
    EXPECT_STREQ(vendor, "");
    EXPECT_EQ(vendor, string_at(info, 6) + std::strlen("Old card") + 1) << "right behind the OEM string";
}

TEST(VbeInfo, PoolOverflowIsRefusedWithoutWritingPastIt) {
    // 500 modes: 1,002 bytes of list; three empty names: 3 bytes; the OEM string fills the rest.
    // Everything together must stay below 1,024 bytes.
    for (int oem_length : {16, 17, 18, 40}) {
        VbeBiosConfig bios;
        bios.modes.clear();
        for (int i = 0; i < 500; ++i) bios.modes.push_back({std::uint16_t(0x200 + i), 320, 200, 8});
        bios.oem_string = std::string(std::size_t(oem_length), 'X');
        bios.oem_vendor = bios.oem_product = bios.oem_revision = "";
        reset_platform(bios);
        // Worked: OEM lengths 16 and 17 give 1002+17+3 = 1022 and 1023, both kept. Length 18 gives
        // exactly 1024 and must be refused, as must 40. The 1002 is 500 entries plus the
        // terminator, two bytes each.
        const int total = 1002 + (oem_length + 1) + 3;
        const std::uint8_t* info = vbe_controller_info();
        if (total < 1024) {
            EXPECT_NE(info, nullptr) << total << " bytes fit";
        } else {
            EXPECT_EQ(info, nullptr) << total << " bytes do not fit";
        }
    }
}

// A 32-unit block is taken and freed first to learn the lowest free segment. After 50 info queries
// and a mode set, the same request must land on that segment again, so every call released its
// conventional block.
TEST(VbeInfo, ConventionalBlockIsFreedAfterEachQuery) {
    reset_platform();
    std::uint16_t seg_before = 0, sel = 0;
    ASSERT_TRUE(dpmi_allocate_dos_memory(32, &seg_before, &sel));
    ASSERT_TRUE(dpmi_free_dos_memory(sel));
    for (int i = 0; i < 50; ++i) ASSERT_NE(vbe_controller_info(), nullptr);
    ASSERT_NE(vbe_set_mode(640, 480, 16), nullptr);
    std::uint16_t seg_after = 0;
    ASSERT_TRUE(dpmi_allocate_dos_memory(32, &seg_after, &sel));
    EXPECT_EQ(seg_after, seg_before) << "a block was left allocated";
}

// Entry 255 is preloaded through the DAC ports: the index goes to 0x3C8, then red, green and blue
// go to 0x3C9 as 10, 11 and 12. After set_grey_ramp, entries 0 to 254 hold i/4 in all three
// channels (entry 254 gets 63), and entry 255 keeps its values.
TEST(GreyRamp, EntriesBelow255FollowTheRampAnd255IsUntouched) {
    reset_platform();
    outportb(0x3C8, 255);
    for (int k = 0; k < 3; ++k) outportb(0x3C9, std::uint8_t(10 + k));
    set_grey_ramp();
    const DacEntry* dac = host_dac();
    for (int i = 0; i < 255; ++i) {
        ASSERT_TRUE(dac[i].written) << i;
        ASSERT_EQ(dac[i].r, i / 4) << i;
        ASSERT_EQ(dac[i].g, i / 4) << i;
        ASSERT_EQ(dac[i].b, i / 4) << i;
    }
    EXPECT_EQ(dac[255].r, 10);
    EXPECT_EQ(dac[255].g, 11);
    EXPECT_EQ(dac[255].b, 12);
}
}  // namespace
