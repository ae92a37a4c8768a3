// bitmap_font.h -- our two bitmap fonts for labels and titles: a 5 x 7 font (any whole scale, for
// buttons and large titles) and a 3 x 5 font for the smallest buttons.
#pragma once
#include <string>
#include "canvas.h"

enum class FontSize { Regular /* 5 x 7 cells */, Tiny /* 3 x 5 cells */ };

// Capitals, digits, space and . , : ; ! ? - + / ( ) < > = ' % # * _ are drawn; lower-case letters
// are drawn as capitals; anything else as a small box.
int glyph_width(FontSize size);
int glyph_height(FontSize size);
// Width in pixels of a line of text (one blank column between glyphs), times `scale`.
int text_width(const std::string& text, FontSize size = FontSize::Regular, int scale = 1);
// Draws the text with its top-left corner at (x, y); each font pixel becomes scale x scale.
void draw_text(Canvas& c, int x, int y, const std::string& text, Rgb colour, FontSize size = FontSize::Regular,
               int scale = 1);
// The same with a one-pixel (times scale) dark outline around every stroke, for text over pictures.
void draw_text_outlined(Canvas& c, int x, int y, const std::string& text, Rgb colour, Rgb outline,
                        FontSize size = FontSize::Regular, int scale = 1);
// Draws the text centred horizontally on column cx.
void draw_text_centred(Canvas& c, int cx, int y, const std::string& text, Rgb colour,
                       FontSize size = FontSize::Regular, int scale = 1);
