// pickers_test.cpp -- the loaded-sprite grid and the add-sprite directory page, in-process.
// (Paging through several passes of a picker runs through the real program, in e2e tests.)
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include "core/screen.h"
#include "editor/editor.h"
#include "host/host.h"
#include "platform/input.h"
#include "render/effects.h"
#include "scene/png_reader.h"
#include "support/editor_support.h"
#include "support/png_support.h"

using namespace editor_test;

namespace {

// The helpers below read the pickers as a grid of 40 x 40 pixel cells, 8 to a row, sampled at each
// cell's centre.
class Pickers : public EditorTest {
protected:
    // Sprites 1 .. n-1 as 4 x 4 pictures of one colour each (sprite 0 keeps its own).
    static Pixel565 sprite_colour(int i) { return static_cast<Pixel565>(0x1000 + 37 * i); }
    // Fills slots 1..n-1 with 4 x 4 single-colour pictures and sets sprite_count to n, so slot 0
    // keeps the picture kSprite0Colour identifies.
    void make_sprites(int n) {
        for (int i = 1; i < n; ++i) {
            SpriteImage& s = scene.sprites[i];
            s.width = s.height = 4;
            s.pixels = static_cast<Pixel565*>(std::malloc(sizeof(Pixel565) * 16));
            std::fill(s.pixels, s.pixels + 16, sprite_colour(i));
        }
        scene.sprite_count = n;
    }
    // Cell c lies in row c / 8 and column c % 8; adding 20 reaches its centre, so cell 9 is read
    // at (60, 60).
    Pixel565 cell_centre(const Pixel565* buffer, int cell) const {
        return buffer[(40 * (cell / 8) + 20) * kScreenW + 40 * (cell % 8) + 20];
    }
    // A left press on `cell`, there before the picker's first pass.
    void press_cell(int cell) {
        // Same cell-to-point mapping as cell_centre, with the left button down.
        host_mouse_set(40 * (cell % 8) + 20, 40 * (cell / 8) + 20, 1);
        left_latch = 0;
    }
};

// A page shows 48 cells from the given first index: page 0 shows sprites 0..47, and page 48 shows
// 48 and 49, then black.
TEST_F(Pickers, TheSpriteGridShowsAPageOfFortyEight) {
    make_sprites(50);
    draw_sprite_grid(0);
    EXPECT_EQ(cell_centre(work_buffer, 0), kSprite0Colour);
    for (int cell = 1; cell < 48; ++cell) EXPECT_EQ(cell_centre(work_buffer, cell), sprite_colour(cell)) << cell;
    draw_sprite_grid(48);
    EXPECT_EQ(cell_centre(work_buffer, 0), sprite_colour(48));
    EXPECT_EQ(cell_centre(work_buffer, 1), sprite_colour(49));
    EXPECT_EQ(cell_centre(work_buffer, 2), 0) << "past the last sprite the grid is empty";
}

// On page 0 the chosen index is the cell number; a press on an empty cell keeps the picker open,
// and Esc ends it with -1.
TEST_F(Pickers, ChoosingASpriteReturnsItsCellAndEscReturnsMinusOne) {
    make_sprites(5);
    press_cell(3);
    EXPECT_EQ(choose_loaded_sprite(), 3);

    // Starts over so the second picker run begins from the same five sprites.
    reset_world();
    make_sprites(5);
    press_cell(6);  // empty cell: no choice, the picker stays until Esc
    tap(SC_ESC);
    EXPECT_EQ(choose_loaded_sprite(), -1);
    EXPECT_EQ(key_pressed(SC_ESC), 0) << "Esc was consumed by the picker";
    EXPECT_EQ(scene.sprite_count, 5);
}

// While it waits, the picker still handles editor keys (F2 sets trail_on to 1 here), and it clears
// framebuffer and shown_buffer before it returns.
TEST_F(Pickers, ThePickerRunsTheEditorKeysAndClearsTheScreenOnItsWayOut) {
    make_sprites(2);
    // Marks left in both buffers before the call show whether the picker cleared them.
    framebuffer[12345] = 0x1234;
    shown_buffer[777] = 0x4321;
    tap(SC_F2);
    press_cell(1);
    EXPECT_EQ(choose_loaded_sprite(), 1);
    EXPECT_EQ(trail_on, 1);
    EXPECT_EQ(framebuffer[12345], 0);
    EXPECT_EQ(shown_buffer[777], 0);
}

// Pixels that differ from one another, with full alpha, made by a linear congruential step from a
// fixed seed so every run writes the same file.
std::vector<std::uint8_t> noise_rgba(int w, int h) {
    std::vector<std::uint8_t> v;
    unsigned state = 12345;
    for (int i = 0; i < w * h; ++i) {
        state = state * 1103515245u + 12345u;
        v.insert(v.end(), {std::uint8_t(state >> 24), std::uint8_t(state >> 16), std::uint8_t(state >> 8), 255});
    }
    return v;
}

// Grey levels 0x202020, 0x303030 and 0x404040 for i = 0, 1 and 2.
std::uint32_t rgb_of(int i) { return 0x101010u * static_cast<std::uint32_t>(i + 2); }

TEST_F(Pickers, TheFilePageListsTheDirectoryWithThumbnails) {
    ScratchDirectory dir("editor_file_page");
    const char* names[] = {"Alpha.pcx", "beta.PCX", "gamma.pcx"};
    for (int i = 0; i < 3; ++i) write_solid_pcx("DATA/PCX/" + std::string(names[i]), 5 + i, 7, rgb_of(i));
    write_solid_pcx("DATA/PCX/notes.txt", 2, 2, 0xFFFFFF);
    file_page_start = 0;
    build_file_page(work_buffer);
    ASSERT_EQ(file_count, 3);
    std::set<std::string> listed, expected;
    // Compared as sets because this test does not fix the listing order.
    for (int k = 0; k < file_count; ++k) listed.insert(file_names[k]);
    for (const char* n : names) expected.insert(std::string("DATA/PCX/") + n);
    EXPECT_EQ(listed, expected);
    for (int k = 0; k < 3; ++k) {
        // Each cell shows its own file's colour, whatever order the search gave.
        const std::string name = file_names[k];
        int i = 0;
        while (name != std::string("DATA/PCX/") + names[i]) ++i;
        const std::uint32_t c = rgb_of(i);
        // Packs 24-bit RGB into RGB565 from the top 5, 6 and 5 bits of red, green and blue;
        // 0x202020 gives (4 << 11) | (8 << 5) | 4.
        const Pixel565 want = static_cast<Pixel565>(((c >> 19) << 11) | (((c >> 10) & 63) << 5) | ((c >> 3) & 31));
        EXPECT_EQ(cell_centre(work_buffer, k), want) << name;
    }
    // Cell 3 has no file, so its centre stays black.
    EXPECT_EQ(cell_centre(work_buffer, 3), 0);
}

// The added sprite takes its 13 x 7 size from the file, and the red fill reads back as 0xF800 down
// to the last pixel.
TEST_F(Pickers, AnAddedSpriteGetsTheFileHeadersSize) {
    ScratchDirectory dir("editor_add_sprite");
    write_solid_pcx("DATA/PCX/one.pcx", 13, 7, 0xFF0000);
    press_cell(0);
    add_sprite_from_directory();
    ASSERT_EQ(scene.sprite_count, 2);
    EXPECT_STREQ(scene.sprites[1].name, "DATA/PCX/one.pcx");
    EXPECT_EQ(scene.sprites[1].width, 13);
    EXPECT_EQ(scene.sprites[1].height, 7);
    EXPECT_EQ(scene.sprites[1].pixels[13 * 7 - 1], 0xF800);
}

TEST_F(Pickers, EscLeavesTheDirectoryPickerWithoutAChange) {
    ScratchDirectory dir("editor_add_escape");
    write_solid_pcx("DATA/PCX/one.pcx", 4, 4, 0xFF0000);
    press_cell(5);  // an empty cell
    tap(SC_ESC);
    add_sprite_from_directory();
    EXPECT_EQ(scene.sprite_count, 1);
    EXPECT_EQ(key_pressed(SC_ESC), 0);
}

// The listing is capped at 1000 names, so 1003 files give a file_count of 1000.
TEST_F(Pickers, TheListingStopsAtAThousandNames) {
    ScratchDirectory dir("editor_many_files");
    for (int i = 0; i < 1003; ++i) write_solid_pcx("DATA/PCX/f" + std::to_string(i) + ".pcx", 1, 1, 0x00FF00);
    file_page_start = 0;
    build_file_page(work_buffer);
    EXPECT_EQ(file_count, 1000);
}

// Every file that gives no whole picture is refused the same way: a console line naming it, the
// red frame, and a sprite table exactly as before.
TEST_F(Pickers, ADamagedPictureIsRefusedAndNothingIsAdded) {
    // keep_bytes is the length the file is cut to; -1 also keeps 128 bytes and then widens Xmax,
    // and -2 replaces the file with plain text.
    struct Case { const char* what; std::string file; int keep_bytes; const char* message; };
    const Case cases[] = {
        {"pcx cut inside its pixels", "DATA/PCX/cut.pcx", 128 + 40, "ends inside scan line"},
        {"pcx cut inside its header", "DATA/PCX/cut.pcx", 60, "shorter than a PCX header"},
        {"pcx over the size limits", "DATA/PCX/huge.pcx", -1, "too large"},
        {"png cut inside its pixels", "DATA/PCX/cut.png", 200, "Damaged picture"},
        {"png cut inside its header", "DATA/PCX/cut.png", 20, "Damaged picture"},
        {"png that is no PNG", "DATA/PCX/text.PNG", -2, "not a PNG file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory dir("editor_add_damaged");
        // PNG names get a 30 x 20 noisy picture and PCX names a 30 x 20 solid one, before either
        // is damaged.
        if (has_png_extension(c.file.c_str())) {
            std::filesystem::create_directories("DATA/PCX");
            ASSERT_TRUE(png_test::write_rgba_png(c.file, 30, 20, noise_rgba(30, 20), 0));
        } else {
            write_solid_pcx(c.file, 30, 20, 0x336699);
        }
        if (c.keep_bytes == -2) {
            std::ofstream(c.file) << "a note, not a picture";
        } else {
            std::filesystem::resize_file(c.file, c.keep_bytes >= 0 ? std::uintmax_t(c.keep_bytes) : 128);
        }
        if (c.keep_bytes == -1) {
            std::fstream f(c.file, std::ios::in | std::ios::out | std::ios::binary);
            // Xmax is written at offset 8 as the little-endian pair 0xFF 0x7F.
            f.seekp(8);
            const char wide[2] = {char(0xFF), char(0x7F)};  // Xmax 32767
            f.write(wide, 2);
        }
        reset_world();
        press_cell(0);
        // Zeroed so that the check below counts only frames set by this refusal.
        refused_flash_frames = 0;
        ::testing::internal::CaptureStdout();
        add_sprite_from_directory();
        const std::string text = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(scene.sprite_count, 1);
        // Slot 1 stays empty as well as the count staying at 1, so nothing was partly added.
        EXPECT_EQ(scene.sprites[1].pixels, nullptr);
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_NE(text.find("not added"), std::string::npos) << text;
        EXPECT_GT(refused_flash_frames, 0) << "the refusal shows as a red frame";
        // Afterwards the directory must hold the damaged file alone, so no converted PCX was left
        // beside a PNG.
        const std::set<std::string> before = {c.file.substr(c.file.rfind('/') + 1)};
        std::set<std::string> after;
        for (const auto& e : std::filesystem::directory_iterator("DATA/PCX")) after.insert(e.path().filename().string());
        EXPECT_EQ(after, before) << "no file is made from a damaged picture";
    }
}

// PNG and PCX pictures share one list in name order whatever the case of their extensions;
// a picked PNG is converted beside it and that PCX is added as if it had been picked.
TEST_F(Pickers, APickedPngIsConvertedOnceAndAddedAsItsPcx) {
    // PNG and PCX names are sorted together, a through d, whatever the case of their extensions.
    ScratchDirectory dir("editor_add_png");
    write_solid_pcx("DATA/PCX/a.pcx", 4, 4, 0x00FF00);
    write_solid_pcx("DATA/PCX/c.PCX", 4, 4, 0x0000FF);
    std::vector<std::uint8_t> rgba;
    // A 9 x 5 red picture whose first pixel alone has alpha 0.
    for (int i = 0; i < 9 * 5; ++i) rgba.insert(rgba.end(), {255, 0, 0, std::uint8_t(i == 0 ? 0 : 255)});
    ASSERT_TRUE(png_test::write_rgba_png("DATA/PCX/b.png", 9, 5, rgba));
    ASSERT_TRUE(png_test::write_rgba_png("DATA/PCX/d.PNG", 2, 2, noise_rgba(2, 2)));
    file_page_start = 0;
    build_file_page(work_buffer);
    ASSERT_EQ(file_count, 4);
    const char* order[] = {"DATA/PCX/a.pcx", "DATA/PCX/b.png", "DATA/PCX/c.PCX", "DATA/PCX/d.PNG"};
    for (int k = 0; k < 4; ++k) EXPECT_STREQ(file_names[k], order[k]);
    EXPECT_EQ(cell_centre(work_buffer, 1), 0xF800) << "the PNG's thumbnail";

    // The same PNG is picked twice: each pick adds a new slot, both named b.pcx, and the second
    // must not convert it again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first pick" : "picked again");
        press_cell(1);
        add_sprite_from_directory();
        ASSERT_EQ(scene.sprite_count, 2 + round);
        const SpriteImage& s = scene.sprites[1 + round];
        EXPECT_STREQ(s.name, "DATA/PCX/b.pcx");
        EXPECT_EQ(s.width, 9);
        EXPECT_EQ(s.height, 5);
        EXPECT_EQ(s.pixels[0], 0) << "a transparent pixel stays transparent";
        EXPECT_EQ(s.pixels[9 * 5 - 1], 0xF800);
    }
    EXPECT_FALSE(std::filesystem::exists("DATA/PCX/b-1.pcx")) << "the same picture is converted once";
    EXPECT_TRUE(std::filesystem::exists("DATA/PCX/b.png")) << "the PNG stays";
}

// With sprite_count at kMaxSprites the addition is refused, the last slot stays empty, and the
// next editor frame shows a red frame.
TEST_F(Pickers, AFullSpriteTableRefusesTheAdditionVisibly) {
    ScratchDirectory dir("editor_full_table");
    write_solid_pcx("DATA/PCX/one.pcx", 4, 4, 0xFF0000);
    scene.sprite_count = kMaxSprites;
    press_cell(0);
    add_sprite_from_directory();
    EXPECT_EQ(scene.sprite_count, kMaxSprites);
    EXPECT_EQ(scene.sprites[kMaxSprites - 1].pixels, nullptr);
    std::fill(draw_buffer, draw_buffer + kScreenPixels, Pixel565{0});
    // The overlay is hidden while the red frame is checked.
    overlay_visible = 0;
    editor_controller();
    EXPECT_EQ(draw_buffer[5], kRed) << "the refusal shows as a red frame";
    // Puts the count back to the one real sprite; slots 1 onward were never given pixels.
    scene.sprite_count = 1;
}

}  // namespace
