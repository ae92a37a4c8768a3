// font_glyphs.h -- our two bitmap fonts, shared by the editor's notes and the asset makers: a
// 5 x 7 font and a 3 x 5 one. Each glyph is a few rows of '#' (ink) and '.' (paper).
#pragma once

constexpr int kFontWidth = 5, kFontHeight = 7;          // the regular font's cell
constexpr int kTinyFontWidth = 3, kTinyFontHeight = 5;  // the tiny font's cell

struct FontGlyph {
    char ch;
    const char* rows[7];  // the tiny font uses the first 5
};

// The glyph of `ch` in the regular or the tiny font (lower-case letters as capitals); null when
// the font has none. Capitals, digits, space and . , : ; ! ? - + / ( ) < > = ' % # * _ exist.
const FontGlyph* font_glyph(char ch, bool tiny);
