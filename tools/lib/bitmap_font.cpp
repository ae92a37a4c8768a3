// bitmap_font.cpp -- text drawing on a canvas with our two bitmap fonts (the glyphs are in core/).
#include "bitmap_font.h"
#include <cstring>
#include "core/font_glyphs.h"

namespace {
using Glyph = FontGlyph;

// Tiny selects the 3 x 5 glyph set; a null result means the character has no glyph and ink() draws
// a box for it instead.
const Glyph* find_glyph(char ch, FontSize size) { return font_glyph(ch, size == FontSize::Tiny); }

bool ink(const Glyph* g, FontSize size, int col, int row) {
    // For the 3 x 5 font this marks columns 0 and 2 on rows 1 to 3, plus the whole of rows 1 and
    // 3, so the box leaves the top and bottom rows empty.
    if (!g) {  // unknown character: a small box
        const int w = glyph_width(size), h = glyph_height(size);
        return row >= 1 && row < h - 1 && (col == 0 || col == w - 1 || row == 1 || row == h - 2);
    }
    // The glyph is indexed row first, then column, and only '#' counts as ink.
    return g->rows[row][col] == '#';
}

template <class Plot>
void for_each_ink(const std::string& text, FontSize size, int scale, Plot plot) {
    // Each call to plot gets the top-left offset of one scaled font pixel, relative to the text
    // origin.
    const int w = glyph_width(size), h = glyph_height(size);
    int pen = 0;
    for (char ch : text) {
        const Glyph* g = find_glyph(ch, size);
        for (int row = 0; row < h; ++row) {
            for (int col = 0; col < w; ++col) {
                if (ink(g, size, col, row)) plot(pen + col * scale, row * scale);
            }
        }
        // The advance is the glyph width plus one blank column, times scale; for example, the
        // regular font at scale 2 moves 12 pixels per character.
        pen += (w + 1) * scale;
    }
}
}  // namespace

int glyph_width(FontSize size) { return size == FontSize::Tiny ? 3 : 5; }
int glyph_height(FontSize size) { return size == FontSize::Tiny ? 5 : 7; }

int text_width(const std::string& text, FontSize size, int scale) {
    if (text.empty()) return 0;
    // The trailing gap after the last glyph is not counted, so "AB" in the regular font at scale 1
    // is 2 x 6 - 1 = 11 pixels wide.
    return (int(text.size()) * (glyph_width(size) + 1) - 1) * scale;
}

void draw_text(Canvas& c, int x, int y, const std::string& text, Rgb colour, FontSize size, int scale) {
    for_each_ink(text, size, scale, [&](int px, int py) { fill_box(c, x + px, y + py, x + px + scale - 1, y + py + scale - 1, colour); });
}

void draw_text_outlined(Canvas& c, int x, int y, const std::string& text, Rgb colour, Rgb outline, FontSize size,
                        int scale) {
    for_each_ink(text, size, scale, [&](int px, int py) {
        // The outline box reaches one scale unit past each ink pixel on every side, so
        // neighbouring boxes join into a border.
        fill_box(c, x + px - scale, y + py - scale, x + px + 2 * scale - 1, y + py + 2 * scale - 1, outline);
    });
    // The text is drawn after the outline so the strokes keep their colour over it.
    draw_text(c, x, y, text, colour, size, scale);
}

void draw_text_centred(Canvas& c, int cx, int y, const std::string& text, Rgb colour, FontSize size, int scale) {
    // The half width is rounded down, so text 11 pixels wide starts at cx - 5.
    draw_text(c, cx - text_width(text, size, scale) / 2, y, text, colour, size, scale);
}
