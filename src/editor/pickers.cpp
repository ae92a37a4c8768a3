// pickers.cpp -- the two full-screen sprite pickers: a grid of the loaded sprites, and a grid of
// thumbnails of the PCX and PNG pictures in DATA/PCX from which a new sprite is added.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "core/screen.h"
#include "music/tick.h"
#include "editor/editor.h"
#include "host/host.h"
#include "platform/input.h"
#include "platform/video.h"
#include "render/blitter.h"
#include "render/pixels.h"
#include "scene/pcx.h"
#include "scene/picture_import.h"
#include <string>
#include <vector>

namespace {

constexpr const char* kPickerDirectory = "DATA/PCX/";
// Both kinds in one list; the search ignores the letter case of the extensions.
constexpr const char* kPickerPatterns[] = {"DATA/PCX/*.pcx", "DATA/PCX/*.png"};
constexpr int kFlashFrames = 35;  // half a second of red outline after a refused addition

void clear_screen_buffer(Pixel565* buffer) {
    if (buffer != nullptr) std::memset(buffer, 0, sizeof(Pixel565) * kScreenPixels);
}

void store_file_name(std::int32_t k, const char* found) {
    if (k < 0 || k >= kMaxFileNames) return;
    // "DATA/PCX/" + the name as found, cut to the entry's 100 bytes with its NUL.
    char* entry = file_names[k];
    const std::size_t prefix = std::strlen(kPickerDirectory);
    std::memcpy(entry, kPickerDirectory, prefix);
    std::size_t n = 0;
    while (found[n] != '\0' && prefix + n < sizeof file_names[k] - 1) {
        entry[prefix + n] = found[n];
        ++n;
    }
    std::memset(entry + prefix + n, 0, sizeof file_names[k] - prefix - n);
}

// The pictures of the directory, PCX and PNG together in name order.
std::vector<std::string> list_pictures() {
    std::vector<std::string> names;
    for (const char* pattern : kPickerPatterns) {
        DosFind find;
        for (bool found = dos_findfirst(pattern, 0, &find); found; found = dos_findnext(&find)) names.push_back(find.name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A picked PNG becomes its PCX beside it (converted once), which is then added as if the author
// had picked that. The path to add goes to *picture; false, with the reason printed, on failure.
bool picture_to_add(const char* picked, std::string* picture) {
    if (!has_png_extension(picked)) {
        *picture = picked;
        return true;
    }
    if (!import_png(picked, kPickerDirectory, picture)) return false;
    if (picture->size() >= std::size_t(kNameBytes)) {
        con_printf("The name %s is longer than a sprite name (%d bytes)\n", picture->c_str(), kNameBytes - 1);
        return false;
    }
    con_printf("Picture %s is added as %s\n", picked, picture->c_str());
    return true;
}

struct PickerResult {
    std::int32_t cell;
    bool chosen;
};

// One modal loop over `count` entries; `rebuild` draws the page starting at its argument into
// work_buffer. Returns the cell of the last pass and whether it ended with a choice.
template <typename Rebuild>
PickerResult run_picker(std::int32_t count, Rebuild rebuild) {
    std::int32_t page = 0;
    for (;;) {
        swap_draw_and_shown();
        std::memcpy(draw_buffer, work_buffer, sizeof(Pixel565) * kScreenPixels);
        poll_mouse();
        draw_mouse_cross(draw_buffer);
        const std::int32_t column = mouse_x / kPickerCell, row = mouse_y / kPickerCell;
        const std::int32_t cell = page + column + kPickerColumns * row;
        if (cell < count) {
            draw_outline(draw_buffer, kPickerCell * column, kPickerCell * row, kPickerCell * column + kPickerCell - 1,
                         kPickerCell * row + kPickerCell - 1, kWhite);
        }
        draw_key_card(draw_buffer);
        present_frame();
        editor_key_commands();
        count_frame();
        const bool chosen = left_clicked() != 0;
        if (right_clicked()) {
            page += kPickerPage;
            if (page >= count) page = 0;
            rebuild(page);
        }
        // A termination request leaves the picker like Esc, so the main loop can end the run.
        // Esc closes a key card opened in the picker before it leaves the picker.
        const bool escape = key_pressed(SC_ESC) != 0 && !key_card_takes_escape();
        if (escape || stop_requested) return {cell, chosen && cell < count};
        if (chosen && cell < count) return {cell, true};
    }
}

}  // namespace

void draw_sprite_grid(std::int32_t first) {
    clear_framebuffer();
    clear_screen_buffer(shown_buffer);
    clear_screen_buffer(work_buffer);
    for (std::int32_t k = 0; first + k < scene.sprite_count && first + k < kMaxSprites; ++k) {
        const std::int32_t column = k % kPickerColumns, row = k / kPickerColumns;
        if (row >= kPickerRows) break;  // below the buffer: the blitter would clip it away
        const SpriteImage& sprite = scene.sprites[first + k];
        if (sprite.pixels == nullptr) continue;
        blit_sprite(work_buffer, kPickerCell * column, kPickerCell * row, kPickerCell * column + kPickerCell - 1,
                    kPickerCell * row + kPickerCell - 1, sprite, 63);
    }
}

void build_file_page(Pixel565* target) {
    Pixel565* thumbnail = static_cast<Pixel565*>(std::calloc(kPickerCell * kPickerCell, sizeof(Pixel565)));
    clear_screen_buffer(target);
    const std::vector<std::string> pictures = list_pictures();
    // The listing stops at the table's 1000 names.
    const std::int32_t count = std::int32_t(std::min<std::size_t>(pictures.size(), kMaxFileNames));
    for (std::int32_t k = 0; k < count; ++k) store_file_name(k, pictures[std::size_t(k)].c_str());
    // Only the page on screen is decoded.
    for (std::int32_t cell = 0; cell < kPickerPage && file_page_start + cell < count; ++cell) {
        if (thumbnail == nullptr || target == nullptr) break;
        const char* path = file_names[file_page_start + cell];
        if (has_png_extension(path)) {
            load_png_at(path, thumbnail, kPickerCell, kPickerCell);
        } else {
            load_pcx(path, thumbnail, kPickerCell, kPickerCell);
        }
        const std::int32_t column = cell % kPickerColumns, row = cell / kPickerColumns;
        for (int y = 0; y < kPickerCell; ++y) {
            std::memcpy(target + (kPickerCell * row + y) * kScreenW + kPickerCell * column,
                        thumbnail + y * kPickerCell, sizeof(Pixel565) * kPickerCell);
        }
    }
    file_count = count;
    std::free(thumbnail);
}

std::int32_t choose_loaded_sprite() {
    draw_sprite_grid(0);
    const std::int32_t count = scene.sprite_count;
    const PickerResult result = run_picker(count, [](std::int32_t page) { draw_sprite_grid(page); });
    clear_framebuffer();
    clear_screen_buffer(shown_buffer);
    return result.chosen ? result.cell : -1;
}

void add_sprite_from_directory() {
    clear_framebuffer();
    clear_screen_buffer(shown_buffer);
    file_page_start = 0;
    build_file_page(work_buffer);
    const PickerResult result = run_picker(file_count, [](std::int32_t page) {
        file_page_start = page;
        build_file_page(work_buffer);
    });
    if (result.chosen) {
        const char* name = file_names[result.cell];
        const std::int32_t q = scene.sprite_count;
        if (q >= kMaxSprites) {
            con_printf("Sprite table full (%d sprites): %s not added\n", q, name);
            refused_flash_frames = kFlashFrames;
        } else {
            // The whole picture is decoded before anything changes: a damaged file (cut short,
            // a bad header, too large) is refused like any other, and the table keeps its size.
            std::string path;
            Image picture;
            if (!picture_to_add(name, &path) || !load_image_natural(path.c_str(), &picture)) {
                con_printf("No usable picture in %s: not added\n", name);
                refused_flash_frames = kFlashFrames;
            } else {
                // An entry past sprite_count holds no picture (a loaded script leaves it null) or
                // the picture of a sprite whose addition was undone: that one is freed first.
                SpriteImage& sprite = scene.sprites[q];
                std::free(sprite.pixels);
                std::memset(sprite.name, 0, kNameBytes);
                std::memcpy(sprite.name, path.c_str(), path.size());
                sprite.width = picture.width;
                sprite.height = picture.height;
                sprite.pixels = picture.pixels;
                scene.sprite_count = q + 1;
            }
        }
    }
    clear_framebuffer();
    clear_screen_buffer(shown_buffer);
}
