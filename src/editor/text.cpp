// text.cpp -- the editor's small text: our 3 x 5 font, drawn straight into the stage buffer.
#include <cstring>
#include "core/font_glyphs.h"
#include "core/screen.h"
#include "editor/editor.h"

static_assert(kTinyFontHeight == kTextHeight && kTinyFontWidth + 1 == kTextAdvance, "the tiny font's cell");

namespace {
// A character the font lacks is drawn as a small box.
bool ink(const FontGlyph* g, int col, int row) {
    if (g == nullptr) return row >= 1 && row <= 3 && (col == 0 || col == 2 || row == 1 || row == 3);
    return g->rows[row][col] == '#';
}
}  // namespace

std::int32_t text_width(const char* text) {
    const std::int32_t n = std::int32_t(std::strlen(text));
    return n == 0 ? 0 : n * kTextAdvance - 1;
}

void draw_text(Pixel565* buffer, std::int32_t x, std::int32_t y, const char* text, Pixel565 colour) {
    for (std::int32_t pen = x; *text != '\0'; ++text, pen += kTextAdvance) {
        const FontGlyph* g = font_glyph(*text, true);
        for (int row = 0; row < kTinyFontHeight; ++row) {
            for (int col = 0; col < kTinyFontWidth; ++col) {
                const std::int32_t px = pen + col, py = y + row;
                if (!ink(g, col, row) || px < 0 || px >= kScreenW || py < 0 || py >= kScreenH) continue;
                buffer[py * kScreenW + px] = colour;
            }
        }
    }
}
