// pcx_test.cpp -- the PCX decoder: files from outside encoders and from ours, colours, runs,
// resampling, and damaged files.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "lib/pcx_writer.h"
#include "scene/pcx.h"
#include "support/scene_support.h"

namespace {
using namespace scene_test;
class Pcx : public SceneTest {};

Canvas to_canvas(const RgbPicture& pic) {
    // RgbPicture stores pixels packed as three bytes per pixel, row by row, so pixel (x, y) starts
    // at byte (y * width + x) * 3.
    Canvas c(pic.width, pic.height);
    for (int y = 0; y < pic.height; ++y) {
        for (int x = 0; x < pic.width; ++x) {
            const std::uint8_t* p = &pic.rgb[(std::size_t(y) * std::size_t(pic.width) + std::size_t(x)) * 3];
            c.at(x, y) = Rgb{p[0], p[1], p[2]};
        }
    }
    return c;
}

TEST_F(Pcx, FilesFromThreeEncodersDecodeToTheTruncatedSourcePixels) {
    struct Encoder {
        const char* name;
        // Each external encoder is skipped when its program is missing. The built-in writer always
        // runs, which is why the final skip needs both external programs missing.
        const char* program;  // null: ours
        const char* command;  // %s = source PPM, output is out.pcx
    };
    const Encoder encoders[] = {
        {"ImageMagick", "convert", "convert src.ppm -type TrueColor PCX:out.pcx"},
        {"netpbm", "ppmtopcx", "ppmtopcx -24bit src.ppm > out.pcx 2>/dev/null"},
        {"ours", nullptr, nullptr},
    };
    struct Size { int w, h; };
    // Odd and even widths, widths beyond one 63-byte run, a single row and a single column.
    const Size sizes[] = {{37, 23}, {130, 9}, {64, 1}, {1, 17}, {320, 240}};
    int skipped = 0;
    for (const Encoder& e : encoders) {
        if (e.program && !have_program(e.program)) {
            std::printf("[ SKIPPED  ] %s (%s not installed)\n", e.name, e.program);
            ++skipped;
            continue;
        }
        for (const Size& s : sizes) {
            SCOPED_TRACE(testing::Message() << e.name << " " << s.w << "x" << s.h);
            // The seed differs for each size, so a decoder that mixed up rows or columns between
            // sizes would not match.
            const RgbPicture pic = test_picture(s.w, s.h, unsigned(s.w * 31 + s.h));
            // Deletes the previous round's output, so a failed encoder run cannot leave an old
            // file that still decodes.
            std::remove("out.pcx");
            if (e.program) {
                save_ppm("src.ppm", pic);
                ASSERT_TRUE(shell(e.command));
            } else {
                ASSERT_TRUE(write_pcx24("out.pcx", to_canvas(pic)));
            }
            const Bytes file = load_bytes("out.pcx");
            ASSERT_GE(file.size(), 128u);
            // Byte 65 of a PCX header is the number of colour planes. Three planes means 24-bit
            // RGB, the only layout this decoder accepts.
            ASSERT_EQ(file[65], 3) << "the encoder did not write three colour planes";

            const PcxSize size = read_pcx_size("out.pcx");
            EXPECT_EQ(size.width, s.w);
            EXPECT_EQ(size.height, s.h);
            Image image;
            ASSERT_TRUE(load_image_natural("out.pcx", &image));
            ASSERT_EQ(image.width, s.w);
            ASSERT_EQ(image.height, s.h);
            int wrong = 0;
            for (int y = 0; y < s.h; ++y) {
                for (int x = 0; x < s.w; ++x) {
                    // Every wrong pixel is counted, but only the first three are reported, to keep
                    // the log short.
                    if (image.pixels[y * s.w + x] != pic.expected(x, y) && wrong++ < 3) {
                        ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << image.pixels[y * s.w + x]
                                      << " instead of " << pic.expected(x, y);
                    }
                }
            }
            EXPECT_EQ(wrong, 0);
            std::free(image.pixels);
        }
    }
    if (skipped == 2) GTEST_SKIP() << "neither ImageMagick nor netpbm is installed";
}

// A one-row file of `width` pixels of one colour, coded as runs of 63 then a shorter run.
Bytes solid_row(int width, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // The header gives one row of width pixels with three planes of width bytes each. Each plane
    // is written as runs of at most 63, the largest count 0xC0 | count can hold. A width of 130
    // gives runs of 63, 63 and 4.
    Bytes f = pcx_header(0, 0, width - 1, 0, 3, width);
    for (std::uint8_t v : {r, g, b}) {
        for (int left = width; left > 0; left -= 63) {
            const int run = left < 63 ? left : 63;
            f.push_back(std::uint8_t(0xC0 | run));
            f.push_back(v);
        }
    }
    return f;
}

TEST_F(Pcx, ColoursAreTruncatedToFiveSixFive) {
    struct Case { std::uint8_t r, g, b; Pixel565 expected; };
    const Case cases[] = {
        {255, 0, 0, 0xF800}, {0, 255, 0, 0x07E0}, {0, 0, 255, 0x001F}, {255, 255, 255, 0xFFFF},
        {0, 0, 0, 0x0000},   {7, 3, 7, 0x0000},   {8, 4, 8, 0x0821},    {0x87, 0x43, 0xF9, 0x821F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b));
        // A width of 130 makes each plane two full runs plus a short one, so the column check also
        // covers where one run ends and the next begins.
        save_bytes("c.pcx", solid_row(130, c.r, c.g, c.b));
        // The fill value shows any pixel the decoder skipped.
        std::vector<Pixel565> out(130, 0x1234);
        ASSERT_TRUE(load_pcx("c.pcx", out.data(), 130, 1));
        for (int x = 0; x < 130; ++x) ASSERT_EQ(out[std::size_t(x)], c.expected) << "column " << x;
    }
}

TEST_F(Pcx, ResamplingTakesTheNearestSourcePixelByTruncation) {
    // Column x of the source has red 8 * (x + 1), row y has green 4 * (y + 1): the decoded pixel
    // names its source column and row.
    auto source = [](int w, int h) {
        Canvas c(w, h);
        for (int y = 0; y < h; ++y) {
            // Red's top five bits come out as x + 1 and green's top six bits as y + 1. This holds
            // while x + 1 < 32 and y + 1 < 64, which every case here respects.
            for (int x = 0; x < w; ++x) c.at(x, y) = Rgb{std::uint8_t(8 * (x + 1)), std::uint8_t(4 * (y + 1)), 0};
        }
        return c;
    };
    struct Case { int sw, sh, w, h; std::vector<int> columns, rows; };
    const Case cases[] = {
        {2, 1, 4, 1, {0, 0, 0, 1}, {0}},
        {4, 1, 2, 1, {0, 3}, {0}},
        {1, 2, 1, 4, {0}, {0, 0, 0, 1}},
        {1, 4, 1, 2, {0}, {0, 3}},
        {5, 5, 1, 1, {0}, {0}},
        {3, 3, 3, 3, {0, 1, 2}, {0, 1, 2}},
        {7, 2, 3, 5, {0, 3, 6}, {0, 0, 0, 0, 1}},
        {10, 1, 7, 1, {0, 1, 3, 4, 6, 7, 9}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.w << "x" << c.h);
        ASSERT_TRUE(write_pcx24("r.pcx", source(c.sw, c.sh)));
        std::vector<Pixel565> out(std::size_t(c.w * c.h), 0xBEEF);
        ASSERT_TRUE(load_pcx("r.pcx", out.data(), c.w, c.h));
        for (int ty = 0; ty < c.h; ++ty) {
            for (int tx = 0; tx < c.w; ++tx) {
                const Pixel565 p = out[std::size_t(ty * c.w + tx)];
                // Decoding reverses the coding above: p >> 11 is red's five bits (x + 1), and (p
                // >> 5) & 63 is green's six bits (y + 1).
                EXPECT_EQ((p >> 11) - 1, c.columns[std::size_t(tx)]) << "target " << tx << "," << ty;
                EXPECT_EQ(((p >> 5) & 63) - 1, c.rows[std::size_t(ty)]) << "target " << tx << "," << ty;
            }
        }
    }
}

TEST_F(Pcx, RunCountZeroConsumesItsValueAndStoresNothing) {
    // Two pixels, planes of two bytes: R = 0xC0 0x99 (nothing), 0x10, 0x20; G = 0xC2 0x44;
    // B = 0xC1 0xC8 (a value with the marker bits, as a run of one), 0x08.
    Bytes f = pcx_header(0, 0, 1, 0, 3, 2);
    for (std::uint8_t b : {0xC0, 0x99, 0x10, 0x20, 0xC2, 0x44, 0xC1, 0xC8, 0x08}) f.push_back(b);
    save_bytes("z.pcx", f);
    Pixel565 out[2] = {};
    ASSERT_TRUE(load_pcx("z.pcx", out, 2, 1));
    // The red plane skips the empty run and its 0x99, then stores 0x10 and 0x20. Green's run of 2
    // fills both pixels. Blue's 0xC8 is stored once because it comes after a run marker.
    EXPECT_EQ(out[0], Pixel565((0x10 >> 3) << 11 | (0x44 >> 2) << 5 | (0xC8 >> 3)));
    EXPECT_EQ(out[1], Pixel565((0x20 >> 3) << 11 | (0x44 >> 2) << 5 | (0x08 >> 3)));
}

TEST_F(Pcx, ARunPassingTheLineIsCutAndTheNextRowStartsAfreshWithANote) {
    // Two rows of one pixel (planes of one byte, line of 3): row 0 ends in a run of 5 whose
    // surplus is dropped; row 1 starts with the next byte.
    Bytes f = pcx_header(0, 0, 0, 1, 3, 1);
    // Each scan line here is 3 bytes, one per plane. After 0x10 and 0x20, the run of five 0x30
    // bytes has room for one, and the decoder must resume at 0x40 for row 1 rather than use the
    // leftover run.
    for (std::uint8_t b : {0x10, 0x20, 0xC5, 0x30, /* row 1 */ 0x40, 0x50, 0x60}) f.push_back(b);
    save_bytes("run.pcx", f);
    Pixel565 out[2] = {};
    const std::string text = console_of([&] { EXPECT_TRUE(load_pcx("run.pcx", out, 1, 2)); });
    EXPECT_EQ(out[0], Pixel565((0x10 >> 3) << 11 | (0x20 >> 2) << 5 | (0x30 >> 3)));
    EXPECT_EQ(out[1], Pixel565((0x40 >> 3) << 11 | (0x50 >> 2) << 5 | (0x60 >> 3)));
    // The note about the cut run must name the file, even though the load still succeeds.
    EXPECT_NE(text.find("run.pcx"), std::string::npos) << text;
}

TEST_F(Pcx, SizeComesFromTheHeaderFields) {
    struct Case { int xmin, ymin, xmax, ymax, w, h; };
    // Width is xmax - xmin + 1 and height ymax - ymin + 1: (10, 20)..(19, 20) gives 10 x 1.
    const Case cases[] = {{0, 0, 319, 239, 320, 240}, {10, 20, 19, 20, 10, 1}, {0, 0, 0, 0, 1, 1}};
    for (const Case& c : cases) {
        // The bytes per line are rounded up to an even count: 10 stays 10 and 1 becomes 2.
        Bytes f = pcx_header(c.xmin, c.ymin, c.xmax, c.ymax, 3, (c.w + 1) & ~1);
        save_bytes("s.pcx", f);
        const PcxSize size = read_pcx_size("s.pcx");
        EXPECT_EQ(size.width, c.w);
        EXPECT_EQ(size.height, c.h);
    }
}

TEST_F(Pcx, MissingAndDamagedFilesAreReportedAndNothingIsDecoded) {
    const Bytes good = solid_row(4, 1, 2, 3);
    auto with = [](Bytes b, std::size_t at, std::uint8_t v) {
        b[at] = v;
        return b;
    };
    // Two rows of four pixels: six runs of four, one for each plane of each row. Cutting three
    // bytes ends the data inside the second row.
    Bytes two_rows = pcx_header(0, 0, 3, 1, 3, 4);
    for (int i = 0; i < 6; ++i) two_rows.insert(two_rows.end(), {0xC4, 0x11});
    struct Case {
        const char* what;
        bool exists;
        Bytes bytes;
        const char* message;
    };
    const Case cases[] = {
        {"missing", false, {}, "Error while opening file"},
        {"empty", true, {}, "shorter than a PCX header"},
        {"header cut", true, Bytes(good.begin(), good.begin() + 100), "shorter than a PCX header"},
        {"width 0", true, with(pcx_header(5, 0, 4, 0, 3, 4), 0, 10), "size 0 x 1"},
        {"negative height", true, pcx_header(0, 9, 3, 0, 3, 4), "size 4 x -8"},
        {"65535 x 65535", true, pcx_header(0, 0, 65534, 65534, 3, 65535), "too large: 65535 x 65535"},
        {"tall", true, pcx_header(0, 0, 1, 65534, 3, 2), "too large: 2 x 65535"},
        {"one too wide", true, pcx_header(0, 0, 8192, 0, 3, 8194), "too large: 8193 x 1"},
        {"one too high", true, pcx_header(0, 0, 0, 8192, 3, 2), "too large: 1 x 8193"},
        {"line too long", true, pcx_header(0, 0, 599, 0, 200, 600), "too large: a scan line of 200 planes"},
        {"one plane", true, pcx_header(0, 0, 3, 0, 1, 4), "colour plane"},
        {"short planes", true, pcx_header(0, 0, 9, 0, 3, 4), "cannot hold 10 pixels"},
        {"data cut", true, Bytes(two_rows.begin(), two_rows.end() - 3), "ends inside scan line 2 of 2"},
        {"run without value", true, Bytes(good.begin(), good.end() - 1), "ends inside scan line 1 of 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove("bad.pcx");
        if (c.exists) save_bytes("bad.pcx", c.bytes);
        // The fill value shows the decoder clears the whole target buffer when it fails, instead
        // of leaving partly decoded data.
        std::vector<Pixel565> out(8, 0xAAAA);
        std::string text = console_of([&] { EXPECT_FALSE(load_pcx("bad.pcx", out.data(), 4, 2)); });
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_NE(text.find("bad.pcx"), std::string::npos) << "the message names the file: " << text;
        if (std::string(c.message).find("too large") != std::string::npos) {
            // Matches both "Damaged" and "damaged", so no capital-letter form of the word may
            // appear in a size-limit message.
            EXPECT_EQ(text.find("amaged"), std::string::npos) << "a picture over the limits is not damaged: " << text;
            EXPECT_NE(text.find("8192"), std::string::npos) << "the message gives the limits: " << text;
        }
        for (Pixel565 p : out) EXPECT_EQ(p, 0);

        // A load that fails must leave an Image it was given unchanged: the same buffer pointer
        // and the same width.
        Image kept{3, 1, static_cast<Pixel565*>(std::malloc(6))};
        Pixel565* before = kept.pixels;
        text = console_of([&] { EXPECT_FALSE(load_image_natural("bad.pcx", &kept)); });
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_EQ(kept.pixels, before);
        EXPECT_EQ(kept.width, 3);
        std::free(kept.pixels);

        // The size query reads the header only: damage in the pixel data is found by the decoder.
        const bool header_bad = std::string(c.message).find("ends inside") == std::string::npos;
        PcxSize size;
        text = console_of([&] { size = read_pcx_size("bad.pcx"); });
        // Errors in the header make the size query give 0 x 0. Damage found only in the pixel data
        // leaves the header size readable.
        if (header_bad) {
            EXPECT_EQ(size.width, 0);
            EXPECT_EQ(size.height, 0);
        } else {
            EXPECT_GT(size.width, 0);
            EXPECT_GT(size.height, 0);
        }
    }
}

// Pictures far wider than one old scan-line buffer load, up to the limit on either side; bytes
// after the pixel data (a palette, padding) change nothing.
TEST_F(Pcx, LargePicturesLoadAtTheirNaturalSize) {
    struct Case { int w, h; std::size_t trailing; };
    // The trailing bytes are 0xC1, run markers that would change pixels if the decoder read past
    // the last scan line. 769 bytes matches the size of a 256-colour palette block after its
    // marker byte.
    const Case cases[] = {{4000, 3000, 0}, {720, 477, 769}, {kMaxPictureSide, 3, 0}, {2, kMaxPictureSide, 100000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const RgbPicture pic = test_picture(c.w, c.h, unsigned(c.w + c.h));
        Bytes file = encode_pcx24(to_canvas(pic));
        file.insert(file.end(), c.trailing, std::uint8_t(0xC1));
        save_bytes("big.pcx", file);
        Image image;
        ASSERT_TRUE(load_image_natural("big.pcx", &image));
        ASSERT_EQ(image.width, c.w);
        ASSERT_EQ(image.height, c.h);
        int wrong = 0;
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) wrong += image.pixels[std::size_t(y) * std::size_t(c.w) + std::size_t(x)] != pic.expected(x, y);
        }
        EXPECT_EQ(wrong, 0);
        std::free(image.pixels);
        // A thumbnail of the same file takes the corners exactly.
        std::vector<Pixel565> thumb(40 * 40, 0);
        // With the mapping checked above, target 0 comes from source 0 and target 39 from the last
        // source column and row, so both corners must match exactly.
        ASSERT_TRUE(load_pcx("big.pcx", thumb.data(), 40, 40));
        EXPECT_EQ(thumb[0], pic.expected(0, 0));
        EXPECT_EQ(thumb[40 * 40 - 1], pic.expected(c.w - 1, c.h - 1));
    }
}

TEST_F(Pcx, WholeFileReadingStaysInsideTheFile) {
    save_bytes("f.bin", {1, 2, 3, 4, 5});
    // The file is saved in lower case and opened in upper case, so the lookup must ignore the case
    // of the name.
    MemoryFile* f = load_whole_file("F.BIN");  // names are matched without regard to case
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->size, 5);
    std::uint8_t out[8];
    std::memset(out, 0xEE, sizeof out);
    read_bytes(f, 3, out);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(f->cursor, 3);
    // Only bytes 4 and 5 remain. The other four requested bytes become zero, the byte after the
    // request keeps its 0xEE, and the cursor must not pass the file size.
    read_bytes(f, 6, out);  // two bytes left: the rest reads as zero
    const std::uint8_t expected[6] = {4, 5, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(out, expected, 6), 0);
    EXPECT_EQ(out[6], 0xEE);
    EXPECT_LE(f->cursor, f->size);
    // A read at the end of the file gives only zeros.
    read_bytes(f, 2, out);
    EXPECT_EQ(out[0], 0);
    release_file(f);
}
}  // namespace
