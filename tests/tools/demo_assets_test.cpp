// demo_assets_test.cpp -- the demo folder maker: what it writes, that the editor's pictures fit
// their places on the screen, and that it never replaces a file unless told to.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>
#include "core/screen.h"
#include "core/builtin_pictures.h"
#include "host/host.h"
#include "scene/pcx.h"
#include "support/png_support.h"
#include "support/scene_support.h"

namespace {
using namespace scene_test;
namespace fs = std::filesystem;

// A fixture that runs the tool from the test's folder; pictures loaded into loaded_ belong to it
// and are freed in TearDown.
class DemoAssets : public SceneTest {
protected:
    // Runs the tool's `new demo` command with any extra arguments and sends its output to out.txt
    // and err.txt. It returns the raw std::system status, which is 0 only when the tool exits with
    // 0.
    int make(const std::string& extra = "") {
        return std::system((std::string(DEMO_ASSETS_BINARY) + " new demo " + extra + " >out.txt 2>err.txt").c_str());
    }
    // Loads every button picture the tool wrote and keys it by file name without folder or
    // extension, so "up", "down" and "field" each appear once. A picture that fails to load is
    // reported and stays default-constructed.
    std::map<std::string, Image> pictures() {
        std::map<std::string, Image> all;
        for (const char* file : button_image_files) {
            Image image;
            EXPECT_TRUE(load_image_natural((std::string("demo/") + file).c_str(), &image)) << file;
            const std::string name = fs::path(file).stem().string();
            all[name] = image;
        }
        return all;
    }
    void TearDown() override {
        // The pixel buffers are released with std::free, so anything stored in loaded_ hands its
        // buffer over to this cleanup.
        for (auto& [name, image] : loaded_) std::free(image.pixels);
        SceneTest::TearDown();
    }
    std::map<std::string, Image> loaded_;
};

struct Rect {
    std::string what;
    int x0, y0, x1, y1;  // inclusive
};

// Where the overlay puts each picture (top-left corners), and the time bar's panel.
struct Placement { const char* image; int x, y; };
// The same picture is placed at several spots (up, down, field, field2), and each spot is checked
// on its own against every other.
const Placement kPlacements[] = {
    {"addspr", 280, 40}, {"menu", 130, 10},   {"framectr", 280, 175}, {"play", 5, 205},   {"addobj", 280, 80},
    {"start", 5, 120},   {"end", 5, 160},     {"copy", 5, 80},        {"delete", 5, 45},  {"delobj", 5, 5},
    {"origsize", 295, 5}, {"onoff", 270, 5},  {"up", 40, 198},        {"down", 74, 198},  {"field", 52, 190},
    {"next", 245, 5},    {"up", 90, 198},     {"down", 124, 198},     {"field", 102, 190}, {"up", 70, 5},
    {"down", 104, 5},    {"field", 82, 5},    {"up", 140, 198},       {"down", 174, 198}, {"field", 152, 190},
    {"up", 190, 198},    {"down", 234, 198},  {"field2", 202, 190},   {"up", 190, 178},   {"down", 234, 178},
    {"field2", 202, 170}, {"up", 190, 158},   {"down", 234, 158},     {"field2", 202, 150}, {"dublicat", 70, 30},
    {"up", 140, 178},    {"down", 174, 178},  {"field", 152, 170},    {"keyf", 280, 140},
};

// Numbers the overlay draws on a picture: first digit box at (x, y), digits advancing 7 pixels.
struct NumberSpot { const char* image; int image_x, image_y, x, y, digits; };
// image_x and image_y repeat the picture's placement, so subtracting them turns the screen
// position of a number into a position inside the picture.
const NumberSpot kNumbers[] = {
    {"start", 5, 120, 15, 134, 5},     {"end", 5, 160, 15, 174, 5},
    {"framectr", 280, 175, 282, 195, 5}, {"framectr", 280, 175, 282, 217, 5},
    {"field", 52, 190, 53, 194, 2},    {"field", 102, 190, 103, 194, 2}, {"field", 82, 5, 83, 9, 2},
    {"field", 152, 190, 153, 194, 2},  {"field", 152, 170, 153, 174, 2},
    {"field2", 202, 190, 203, 194, 4}, {"field2", 202, 170, 203, 174, 4}, {"field2", 202, 150, 203, 154, 4},
};

TEST_F(DemoAssets, MakesEveryFileAndFolder) {
    // The failure message shows only how many bytes the tool wrote to err.txt.
    ASSERT_EQ(make(), 0) << load_bytes("err.txt").size();
    for (const char* file : button_image_files) EXPECT_TRUE(dos_exists((std::string("demo/") + file).c_str())) << file;
    for (const char* file : digit_glyph_files) EXPECT_TRUE(dos_exists((std::string("demo/") + file).c_str())) << file;
    EXPECT_TRUE(fs::exists("demo/DATA/PCX/NOOBJ.PCX"));
    EXPECT_TRUE(fs::is_directory("demo/DATA/SCRIPTS"));
    EXPECT_TRUE(fs::is_empty("demo/DATA/SCRIPTS"));
    // A song of over 1000 bytes is taken to be more than an empty file.
    EXPECT_GT(fs::file_size("demo/DATA/MUSIC/tralleri.xm"), 1000u);
}

TEST_F(DemoAssets, ControlsFitTheScreenWithoutOverlapping) {
    ASSERT_EQ(make(), 0);
    loaded_ = pictures();
    std::vector<Rect> rects;
    for (const Placement& p : kPlacements) {
        const Image& image = loaded_[p.image];
        ASSERT_GT(image.width, 0) << p.image;
        // Rectangles are inclusive, so the far edge is the start plus the size minus 1: a
        // 30-pixel-wide picture at x 5 covers x 5 to 34.
        rects.push_back({std::string(p.image) + "@" + std::to_string(p.x) + "," + std::to_string(p.y), p.x, p.y,
                         p.x + image.width - 1, p.y + image.height - 1});
    }
    rects.push_back({"time bar panel", 41, 210, 279, 230});
    for (const Rect& r : rects) {
        // The screen is 320 by 240, so the last valid pixel is at 319, 239.
        EXPECT_TRUE(r.x0 >= 0 && r.y0 >= 0 && r.x1 < 320 && r.y1 < 240) << r.what << " leaves the screen";
    }
    for (std::size_t i = 0; i < rects.size(); ++i) {
        for (std::size_t j = i + 1; j < rects.size(); ++j) {
            const Rect& a = rects[i];
            const Rect& b = rects[j];
            // Two inclusive rectangles are apart only when one lies wholly left of, right of,
            // above or below the other. Sharing an edge column (a.x1 == b.x0) counts as overlap.
            const bool apart = a.x1 < b.x0 || b.x1 < a.x0 || a.y1 < b.y0 || b.y1 < a.y0;
            EXPECT_TRUE(apart) << a.what << " overlaps " << b.what;
        }
    }
    // "playing" is drawn into the box of "play".
    EXPECT_EQ(loaded_["playing"].width, loaded_["play"].width);
    EXPECT_EQ(loaded_["playing"].height, loaded_["play"].height);
}

TEST_F(DemoAssets, NumbersSitOnDarkFields) {
    ASSERT_EQ(make(), 0);
    loaded_ = pictures();
    for (const NumberSpot& n : kNumbers) {
        SCOPED_TRACE(testing::Message() << n.image << " number at " << n.x << "," << n.y);
        const Image& image = loaded_[n.image];
        // For "start" at 5,120 with its number at 15,134, the box starts at 10,14 inside the
        // picture. Its last of 5 digits starts 28 pixels later, and that digit's 10-pixel glyph
        // ends 9 further on, at 47,23.
        const int x0 = n.x - n.image_x, y0 = n.y - n.image_y;
        const int x1 = x0 + 7 * (n.digits - 1) + 9, y1 = y0 + 9;
        ASSERT_GE(x0, 0);
        ASSERT_GE(y0, 0);
        ASSERT_LT(x1, image.width);
        ASSERT_LT(y1, image.height);
        // White digits need a dark ground: every pixel under them is dark, and none is the
        // see-through value 0.
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const Pixel565 p = image.pixels[y * image.width + x];
                ASSERT_NE(p, 0) << x << "," << y;
                // Red and blue have 5 bits and green 6, so doubling red and blue puts all three on
                // a 0 to 63 scale (at most 188 in total). A sum under 60 counts as dark.
                const int brightness = (p >> 11) * 2 + ((p >> 5) & 63) + (p & 31) * 2;
                ASSERT_LT(brightness, 60) << "bright pixel under a number at " << x << "," << y;
            }
        }
    }
}

TEST_F(DemoAssets, ButtonsHaveNoSeeThroughPixelsAndDigitsAreWhiteOnBlack) {
    ASSERT_EQ(make(), 0);
    loaded_ = pictures();
    for (auto& [name, image] : loaded_) {
        // Zero is the see-through value, so every button pixel must be non-zero.
        for (int i = 0; i < image.width * image.height; ++i) ASSERT_NE(image.pixels[i], 0) << name << " pixel " << i;
    }
    std::vector<std::vector<Pixel565>> seen;
    for (const char* file : digit_glyph_files) {
        SCOPED_TRACE(file);
        Image d;
        ASSERT_TRUE(load_image_natural((std::string("demo/") + file).c_str(), &d));
        EXPECT_EQ(d.width, 10);
        EXPECT_EQ(d.height, 10);
        int white = 0;
        for (int y = 0; y < d.height; ++y) {
            for (int x = 0; x < d.width; ++x) {
                const Pixel565 p = d.pixels[y * d.width + x];
                // The outer ring of every 10x10 glyph must be clear.
                const bool edge = x == 0 || y == 0 || x == d.width - 1 || y == d.height - 1;
                if (edge) {
                    EXPECT_EQ(p, 0) << "border pixel " << x << "," << y;
                }
                EXPECT_TRUE(p == 0 || p == 0xFFFF) << "pixel " << x << "," << y;
                white += p == 0xFFFF;
                // Ink stays within the 7-pixel advance, so neighbouring digits do not touch.
                if (p == 0xFFFF) {
                    // The next digit starts 7 pixels later, so its ink begins at column 8, just
                    // past this digit's last allowed column.
                    EXPECT_TRUE(x >= 1 && x <= 7) << x;
                }
            }
        }
        EXPECT_GE(white, 7);
        // The 100 pixels of a 10x10 glyph are copied before the buffer is freed, so the glyphs can
        // be compared afterwards.
        seen.emplace_back(d.pixels, d.pixels + 100);
        std::free(d.pixels);
    }
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // No two digit files may hold the same glyph.
        for (std::size_t j = i + 1; j < seen.size(); ++j) EXPECT_NE(seen[i], seen[j]) << i << " and " << j;
    }
    Image empty;
    ASSERT_TRUE(load_image_natural("demo/DATA/PCX/NOOBJ.PCX", &empty));
    EXPECT_GE(empty.width, 32);
    for (int i = 0; i < empty.width * empty.height; ++i) ASSERT_NE(empty.pixels[i], 0);
    std::free(empty.pixels);
}

TEST_F(DemoAssets, ExistingFilesAreKeptUnlessForced) {
    ASSERT_EQ(make(), 0);
    // The originals are kept so the forced run can be checked to write the same bytes again.
    const Bytes original = load_bytes("demo/DATA/PCX/play.PCX");
    const Bytes song = load_bytes("demo/DATA/MUSIC/tralleri.xm");
    save_bytes("demo/DATA/PCX/play.PCX", {1, 2, 3});
    save_bytes("demo/DATA/MUSIC/tralleri.xm", {4, 5});
    save_bytes("demo/DATA/SCRIPTS/Script.SCR", {6});
    // Exit status 0 even though nothing was replaced: finding files in place is not an error.
    EXPECT_EQ(make(), 0);
    EXPECT_EQ(load_bytes("demo/DATA/PCX/play.PCX"), (Bytes{1, 2, 3}));
    EXPECT_EQ(load_bytes("demo/DATA/MUSIC/tralleri.xm"), (Bytes{4, 5}));
    EXPECT_EQ(make("--force"), 0);
    EXPECT_TRUE(load_bytes("demo/DATA/PCX/play.PCX") == original);
    EXPECT_TRUE(load_bytes("demo/DATA/MUSIC/tralleri.xm") == song);
    EXPECT_EQ(load_bytes("demo/DATA/SCRIPTS/Script.SCR"), (Bytes{6}));  // not ours to touch
}

// `import FILE... DIR`: each PNG converted as the picker would, a line per file, status 1 when a
// file is no readable picture (the good ones are converted all the same).
TEST_F(DemoAssets, ImportConvertsABatchOfPngsAndReportsEachFile) {
    fs::create_directories("art");
    std::vector<std::uint8_t> rgba;
    // Twelve pure-blue RGBA pixels: the first six are opaque and the last six have alpha 0.
    for (int i = 0; i < 12; ++i) rgba.insert(rgba.end(), {0, 0, 255, std::uint8_t(i < 6 ? 255 : 0)});
    ASSERT_TRUE(png_test::write_rgba_png("art/ship.png", 4, 3, rgba));
    // The same 12 pixels laid out as 2x6. The upper-case extension must be accepted too.
    ASSERT_TRUE(png_test::write_rgba_png("art/Sky.PNG", 2, 6, rgba));
    // A two-byte file that only has a picture's extension.
    save_bytes("art/notes.png", {'n', 'o'});
    auto import = [](const std::string& args) {
        const int raw = std::system((std::string(DEMO_ASSETS_BINARY) + " import " + args + " >out.txt 2>err.txt").c_str());
        // Gives the exit status, or -1 if the tool did not exit normally.
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    struct Case { const char* what; std::string args; int status; std::vector<std::string> lines; };
    // The cases run in order and share the out folder, so the second case finds out/ship.pcx from
    // the first and reports it kept. The trailing slash in "out/" must work the same as "out".
    const Case cases[] = {
        {"two good pictures", "art/ship.png art/Sky.PNG out", 0,
         {"converted art/ship.png -> out/ship.pcx", "converted art/Sky.PNG -> out/Sky.pcx"}},
        {"the same again, and a bad one", "art/ship.png art/notes.png out/", 1,
         {"kept      out/ship.pcx (already holds art/ship.png)", "failed    art/notes.png: not a readable picture"}},
        {"a missing file", "art/gone.png out", 1, {"failed    art/gone.png: not a readable picture"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(import(c.args), c.status);
        const Bytes out = load_bytes("out.txt");
        const std::string text(out.begin(), out.end());
        // Each expected line must appear somewhere in the output, followed by a newline, in any
        // order.
        for (const std::string& line : c.lines) EXPECT_NE(text.find(line + "\n"), std::string::npos) << text;
    }
    Image ship;
    ASSERT_TRUE(load_image_natural("out/ship.pcx", &ship));
    loaded_["ship"] = ship;
    ASSERT_EQ(ship.width, 4);
    // Full blue in RGB565 is 0x001F. Pixel 11, the last of the 4x3 picture, had alpha 0 and so
    // must be the see-through 0.
    EXPECT_EQ(ship.pixels[0], 0x001F);
    EXPECT_EQ(ship.pixels[11], 0) << "transparent";
    EXPECT_EQ(fs::exists("out/notes.pcx"), false);
    // With a folder and no files, the command is wrong use and must not exit 0.
    EXPECT_NE(import("out"), 0) << "a folder alone is wrong use";
}

TEST_F(DemoAssets, UsageGoesToStdoutWhenAskedForAndToStderrOnWrongUse) {
    struct Case { const char* args; int status; bool on_stdout; };
    const Case cases[] = {
        {"--help", 0, true}, {"-h", 0, true}, {"new x --help", 0, true},
        {"", 2, false}, {"old x", 2, false}, {"new", 2, false}, {"new a b", 2, false},
    };
    for (const Case& c : cases) {
        const int raw = std::system((std::string(DEMO_ASSETS_BINARY) + " " + c.args + " >out.txt 2>err.txt").c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << c.args;
        EXPECT_EQ(WEXITSTATUS(raw), c.status) << c.args;
        const Bytes out_bytes = load_bytes("out.txt"), err_bytes = load_bytes("err.txt");
        const std::string out(out_bytes.begin(), out_bytes.end()), err(err_bytes.begin(), err_bytes.end());
        // rfind with start position 0 only tests whether the text begins with "usage:
        // demo-assets".
        EXPECT_EQ(out.rfind("usage: demo-assets", 0) == 0, c.on_stdout) << c.args << "\n" << out;
        EXPECT_EQ(err.rfind("usage: demo-assets", 0) == 0, !c.on_stdout) << c.args << "\n" << err;
    }
    // The wrong-use and help runs named folders x and a, and none of them may have created those
    // folders.
    EXPECT_FALSE(fs::exists("x"));
    EXPECT_FALSE(fs::exists("a"));
}
}  // namespace
