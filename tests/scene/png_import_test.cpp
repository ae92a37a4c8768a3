// png_import_test.cpp -- PNG pictures read through libpng and converted to our PCX files: every
// colour type and depth, the transparency and near-black rules, the choice of a name, damage.
#include <gtest/gtest.h>
#include <png.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "scene/pcx.h"
#include "scene/picture_import.h"
#include "scene/png_reader.h"
#include "support/png_support.h"
#include "support/scene_support.h"

namespace {
using namespace scene_test;
using namespace png_test;
class PngImport : public SceneTest {};

// Sample values that reach both ends of the depth and a spread between, different per channel.
std::vector<std::uint32_t> spread_samples(int count, int bit_depth, unsigned seed) {
    // Sample 0 is always 0 and sample 1 always the maximum for the depth, so both ends are tested.
    // The rest come from a linear congruential step, reduced into 0..max, for example 0..3 at
    // depth 2.
    const std::uint32_t max = (1u << bit_depth) - 1;
    std::vector<std::uint32_t> v(static_cast<std::size_t>(count));
    // Mixing the seed keeps different depths and colour types from producing the same sequence.
    unsigned state = seed * 2654435761u + 7;
    for (int i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        v[std::size_t(i)] = i == 0 ? 0 : i == 1 ? max : (state >> 8) % (max + 1);
    }
    return v;
}

PngSpec spec_of(int colour_type, int depth, bool interlaced, int w = 13, int h = 9) {
    PngSpec s;
    s.width = w;
    s.height = h;
    s.colour_type = colour_type;
    s.bit_depth = depth;
    s.interlaced = interlaced;
    const int n = w * h * channels_of(colour_type);
    // For a palette, the samples are indices in 0..2^depth - 1 and so stay inside the palette
    // built below.
    if (colour_type == PNG_COLOR_TYPE_PALETTE) {
        const int entries = 1 << depth;
        s.samples = spread_samples(n, depth, unsigned(depth));
        for (int i = 0; i < entries; ++i) s.palette.insert(s.palette.end(), {std::uint8_t(i * 37 + 1), std::uint8_t(255 - i * 11), std::uint8_t(i * 5)});
        // Part of the palette with alpha (tRNS shorter than the palette: the rest is opaque).
        for (int i = 0; i < entries / 2 + 1 && i < entries; ++i) s.palette_alpha.push_back(std::uint8_t(i * 97));
    } else {
        // The seed depends on both colour type and depth, so each case gets its own samples.
        s.samples = spread_samples(n, depth, unsigned(colour_type * 31 + depth));
    }
    return s;
}

TEST_F(PngImport, EveryColourTypeAndDepthReadsAsItsRgba) {
    struct Case { const char* what; PngSpec spec; };
    std::vector<Case> cases = {
        {"grey 1", spec_of(PNG_COLOR_TYPE_GRAY, 1, false)},
        {"grey 2", spec_of(PNG_COLOR_TYPE_GRAY, 2, false)},
        {"grey 4", spec_of(PNG_COLOR_TYPE_GRAY, 4, false)},
        {"grey 8", spec_of(PNG_COLOR_TYPE_GRAY, 8, false)},
        {"grey 16", spec_of(PNG_COLOR_TYPE_GRAY, 16, false)},
        {"grey+alpha 8", spec_of(PNG_COLOR_TYPE_GRAY_ALPHA, 8, false)},
        {"grey+alpha 16", spec_of(PNG_COLOR_TYPE_GRAY_ALPHA, 16, false)},
        {"rgb 8", spec_of(PNG_COLOR_TYPE_RGB, 8, false)},
        {"rgb 16", spec_of(PNG_COLOR_TYPE_RGB, 16, false)},
        {"rgba 8", spec_of(PNG_COLOR_TYPE_RGB_ALPHA, 8, false)},
        {"rgba 16", spec_of(PNG_COLOR_TYPE_RGB_ALPHA, 16, false)},
        {"palette 1", spec_of(PNG_COLOR_TYPE_PALETTE, 1, false)},
        {"palette 2", spec_of(PNG_COLOR_TYPE_PALETTE, 2, false)},
        {"palette 4", spec_of(PNG_COLOR_TYPE_PALETTE, 4, false)},
        {"palette 8", spec_of(PNG_COLOR_TYPE_PALETTE, 8, false)},
        {"interlaced rgb 8", spec_of(PNG_COLOR_TYPE_RGB, 8, true, 37, 23)},
        {"interlaced palette 2", spec_of(PNG_COLOR_TYPE_PALETTE, 2, true, 37, 23)},
        {"interlaced grey+alpha 16", spec_of(PNG_COLOR_TYPE_GRAY_ALPHA, 16, true, 11, 17)},
    };
    PngSpec keyed_rgb = spec_of(PNG_COLOR_TYPE_RGB, 8, false);
    keyed_rgb.colour_key = true;
    // The key is pixel 5's own RGB (three channels, at index 15), so at least one pixel is sure to
    // match it.
    for (int c = 0; c < 3; ++c) keyed_rgb.key[c] = keyed_rgb.samples[std::size_t(3 * 5 + c)];  // pixel 5's colour
    cases.push_back({"rgb 8 with a colour key", keyed_rgb});
    PngSpec keyed_grey = spec_of(PNG_COLOR_TYPE_GRAY, 4, false);
    keyed_grey.colour_key = true;
    // For one-channel grey the sample index is the pixel index, so pixel 7 holds the key.
    keyed_grey.key[0] = keyed_grey.samples[7];
    cases.push_back({"grey 4 with a colour key", keyed_grey});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // write_png builds the file from the spec, and expected_rgba works out the same spec
        // independently, so the reader is compared with a second conversion rather than with
        // itself.
        ASSERT_TRUE(write_png("p.png", c.spec));
        RgbaImage picture;
        ASSERT_TRUE(read_png("p.png", &picture));
        ASSERT_EQ(picture.width, c.spec.width);
        ASSERT_EQ(picture.height, c.spec.height);
        const std::vector<std::uint8_t> want = expected_rgba(c.spec);
        ASSERT_EQ(picture.rgba.size(), want.size());
        int wrong = 0;
        for (std::size_t i = 0; i < want.size(); ++i) {
            if (picture.rgba[i] != want[i] && wrong++ < 3) {
                ADD_FAILURE() << "pixel " << i / 4 << " channel " << i % 4 << ": " << int(picture.rgba[i])
                              << " instead of " << int(want[i]);
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

Pixel565 truncated(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Keeps the top 5, 6 and 5 bits, the same truncation the PCX test expects from the decoder.
    return Pixel565((b >> 3) + ((g >> 2) << 5) + ((r >> 3) << 11));
}

// The colours as the engine shows them, after the conversion and the PCX decoder.
TEST_F(PngImport, TransparencyAndNearBlackFollowTheirRules) {
    // The rules as the cases show them: alpha below 128 shows as 0, alpha 128 or above keeps the
    // colour, and a visible colour that truncates to 0 becomes 0x0001, so it does not show as 0.
    struct Case { std::uint8_t r, g, b, a; Pixel565 shown; const char* why; };
    const Case cases[] = {
        {200, 100, 50, 0, 0, "no alpha: transparent"},
        {200, 100, 50, 127, 0, "alpha below half: transparent"},
        {200, 100, 50, 128, truncated(200, 100, 50), "alpha of half: opaque, colour kept"},
        {0, 0, 0, 255, 0x0001, "black stays visible as the darkest colour"},
        {7, 3, 7, 255, 0x0001, "near black (truncates to 0) stays visible"},
        {0, 0, 0, 128, 0x0001, "opaque enough black"},
        {8, 0, 0, 255, truncated(8, 0, 0), "darkest red is kept"},
        {0, 4, 0, 255, truncated(0, 4, 0), "darkest green is kept"},
        {0, 0, 8, 255, truncated(0, 0, 8), "darkest blue is kept"},
        {255, 255, 255, 255, 0xFFFF, "white"},
        {0x87, 0x43, 0xF9, 200, truncated(0x87, 0x43, 0xF9), "a colour with some alpha"},
    };
    const int n = int(std::size(cases));
    std::vector<std::uint8_t> rgba;
    for (const Case& c : cases) rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
    // The conversion writes into DATA/PCX, so the directory must exist before the import.
    std::filesystem::create_directories("DATA/PCX");
    ASSERT_TRUE(write_rgba_png("DATA/PCX/rules.png", n, 1, rgba));
    std::string pcx;
    ASSERT_TRUE(import_png("DATA/PCX/rules.png", "DATA/PCX/", &pcx));
    // The PCX takes the PNG's base name with a .pcx extension, in the target directory.
    EXPECT_EQ(pcx, "DATA/PCX/rules.pcx");
    Image image;
    ASSERT_TRUE(load_image_natural(pcx.c_str(), &image));
    ASSERT_EQ(image.width, n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(image.pixels[i], cases[i].shown) << cases[i].why;
    std::free(image.pixels);
    // The thumbnail path gives the same colours.
    std::vector<Pixel565> same(std::size_t(n), 0xAAAA);
    // The thumbnail path reads the PNG directly, and must apply the same alpha and near-black
    // rules as the converted file.
    ASSERT_TRUE(load_png_at("DATA/PCX/rules.png", same.data(), n, 1));
    for (int i = 0; i < n; ++i) EXPECT_EQ(same[std::size_t(i)], cases[i].shown) << cases[i].why;
}

std::vector<std::uint8_t> solid_rgba(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> v;
    for (int i = 0; i < w * h; ++i) v.insert(v.end(), {r, g, b, 255});
    return v;
}

// NAME.pcx, then NAME-1.pcx, NAME-2.pcx ... past files that differ; a file that already holds
// the conversion is taken again without writing.
TEST_F(PngImport, AFreeNameIsChosenAndTheSamePictureIsConvertedOnce) {
    // The picture is solid red, so the first pixel 0xF800 confirms that each name returned leads
    // to this picture's conversion.
    std::filesystem::create_directories("DATA/PCX");
    ASSERT_TRUE(write_rgba_png("DATA/PCX/Pic.png", 6, 4, solid_rgba(6, 4, 255, 0, 0)));
    struct Step { const char* what; const char* before; const char* expected; bool wrote; };
    const Step steps[] = {
        {"no file of that name", nullptr, "DATA/PCX/Pic.pcx", true},
        {"the same picture again", nullptr, "DATA/PCX/Pic.pcx", false},
        {"a different PIC.PCX is there", "DATA/PCX/PIC.PCX", "DATA/PCX/Pic-1.pcx", true},
        {"and a different Pic-1.pcx", "DATA/PCX/Pic-1.pcx", "DATA/PCX/Pic-2.pcx", true},
        {"the same picture once more", nullptr, "DATA/PCX/Pic-2.pcx", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.before) {
            // Earlier outputs are removed, then PIC.PCX is written as a different one-pixel
            // header. Because names are matched regardless of case, it takes the place of Pic.pcx.
            std::filesystem::remove_all("DATA/PCX/Pic.pcx");
            std::filesystem::remove_all("DATA/PCX/Pic-1.pcx");
            std::filesystem::remove_all("DATA/PCX/Pic-2.pcx");
            save_bytes("DATA/PCX/PIC.PCX", pcx_header(0, 0, 0, 0, 3, 2));
            // The Pic-1.pcx written here is another header that does not match the picture, so the
            // next free name is Pic-2.pcx.
            if (std::string(s.before) == "DATA/PCX/Pic-1.pcx") save_bytes(s.before, pcx_header(0, 0, 1, 0, 3, 2));
        }
        std::string pcx;
        // Starting with the opposite of the expected value means the check passes only if
        // import_png sets the flag itself.
        bool wrote = !s.wrote;
        ASSERT_TRUE(import_png("DATA/PCX/Pic.png", "DATA/PCX/", &pcx, &wrote));
        EXPECT_EQ(pcx, s.expected);
        EXPECT_EQ(wrote, s.wrote);
        Image image;
        ASSERT_TRUE(load_image_natural(pcx.c_str(), &image));
        EXPECT_EQ(image.width, 6);
        EXPECT_EQ(image.pixels[0], 0xF800);
        std::free(image.pixels);
    }
    EXPECT_EQ(load_bytes("DATA/PCX/PIC.PCX"), pcx_header(0, 0, 0, 0, 3, 2)) << "the other file is left alone";
    // No Pic-2.pcx.part file may remain after the import.
    EXPECT_FALSE(std::filesystem::exists("DATA/PCX/Pic-2.pcx.part"));
    // The PCX names the PNG it came from when they lie side by side, and not from elsewhere.
    EXPECT_EQ(read_pcx_source("DATA/PCX/Pic-2.pcx"), "Pic.png");
    // Imported into the current directory, away from the PNG, the PCX records no source name, as
    // the check on Pic.pcx confirms.
    std::string elsewhere;
    ASSERT_TRUE(import_png("DATA/PCX/Pic.png", "", &elsewhere));
    EXPECT_EQ(elsewhere, "Pic.pcx");
    EXPECT_EQ(read_pcx_source("Pic.pcx"), "");
}

TEST_F(PngImport, ALargePhotoLoads) {
    std::filesystem::create_directories("DATA/PCX");
    const int w = 4000, h = 3000;
    // 4000 x 3000 pixels at four bytes each, sized with size_t so the byte count cannot overflow
    // int.
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgba[(std::size_t(y) * w + x) * 4];
            p[0] = std::uint8_t(x * 7 + y);
            p[1] = std::uint8_t(y * 3);
            p[2] = std::uint8_t(x ^ y);
            p[3] = 255;
        }
    }
    ASSERT_TRUE(write_rgba_png("DATA/PCX/photo.png", w, h, rgba, 1));
    std::string pcx;
    ASSERT_TRUE(import_png("DATA/PCX/photo.png", "DATA/PCX/", &pcx));
    Image image;
    ASSERT_TRUE(load_image_natural(pcx.c_str(), &image));
    ASSERT_EQ(image.width, w);
    ASSERT_EQ(image.height, h);
    int wrong = 0;
    for (std::size_t i = 0; i < std::size_t(w) * h; ++i) {
        const std::uint8_t* p = &rgba[i * 4];
        Pixel565 want = truncated(p[0], p[1], p[2]);
        // Every pixel here is opaque, so the only rule that applies is near black: a colour that
        // truncates to 0 is shown as 0x0001.
        if (want == 0) want = 0x0001;
        wrong += image.pixels[i] != want;
    }
    EXPECT_EQ(wrong, 0);
    std::free(image.pixels);
}

TEST_F(PngImport, DamagedAndOversizedFilesAreRefusedWithTheirReason) {
    std::filesystem::create_directories("DATA/PCX");
    ASSERT_TRUE(write_png("good.png", spec_of(PNG_COLOR_TYPE_RGB, 8, false, 40, 30)));
    const Bytes good = load_bytes("good.png");
    // One pixel wider than kMaxPictureSide. The expected message "8193 x 1" shows the PNG path
    // uses the same side limit as the PCX decoder.
    PngSpec wide = spec_of(PNG_COLOR_TYPE_GRAY, 1, false, kMaxPictureSide + 1, 1);
    ASSERT_TRUE(write_png("wide.png", wide));
    Bytes bad_crc = good;
    // Byte 29 is the first CRC byte of IHDR: an 8-byte signature, then 4 length bytes, 4 type
    // bytes and 13 data bytes.
    bad_crc[29] ^= 0x55;  // inside IHDR's CRC
    struct Case { const char* what; Bytes bytes; const char* message; };
    const Case cases[] = {
        {"cut inside the pixels", Bytes(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2)), "Damaged picture"},
        {"cut after the signature", Bytes(good.begin(), good.begin() + 12), "Damaged picture"},
        {"a bad header checksum", bad_crc, "Damaged picture"},
        {"not a PNG at all", Bytes{'h', 'e', 'l', 'l', 'o'}, "is not a PNG file"},
        {"empty", Bytes{}, "is not a PNG file"},
        {"over the width limit", load_bytes("wide.png"), "too large: 8193 x 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        save_bytes("DATA/PCX/bad.png", c.bytes);
        std::string pcx;
        const std::string text = console_of([&] { EXPECT_FALSE(import_png("DATA/PCX/bad.png", "DATA/PCX/", &pcx)); });
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_NE(text.find("bad.png"), std::string::npos) << text;
        EXPECT_FALSE(std::filesystem::exists("DATA/PCX/bad.pcx")) << "nothing is written for a damaged file";
        // The fill value shows a failed thumbnail load clears the whole buffer to 0.
        std::vector<Pixel565> thumb(16, 0x1234);
        console_of([&] { EXPECT_FALSE(load_png_at("DATA/PCX/bad.png", thumb.data(), 4, 4)); });
        for (Pixel565 p : thumb) EXPECT_EQ(p, 0);
    }
}

}  // namespace
