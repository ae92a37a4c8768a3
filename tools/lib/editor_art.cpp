// editor_art.cpp -- drawing the editor's buttons, digits and empty-sprite picture. Button faces
// never use pure black: pixel value 0 is see-through in the engine.
#include "editor_art.h"
#include "bitmap_font.h"

namespace {
struct Theme {
    Rgb top, bottom, light, dark, text;
};
const Theme kBlue{{84, 108, 164}, {40, 56, 100}, {170, 190, 235}, {16, 20, 40}, {255, 255, 255}};
const Theme kRed{{176, 64, 64}, {104, 28, 28}, {240, 160, 160}, {40, 12, 12}, {255, 255, 255}};
const Theme kGreen{{64, 150, 80}, {28, 90, 40}, {160, 230, 170}, {12, 36, 16}, {255, 255, 255}};
const Theme kGold{{190, 150, 40}, {120, 86, 16}, {250, 220, 140}, {48, 32, 8}, {255, 255, 255}};
const Theme kPurple{{120, 80, 160}, {64, 36, 100}, {210, 180, 240}, {28, 16, 44}, {255, 255, 255}};
const Rgb kShadow{16, 16, 24};
const Rgb kInset{16, 20, 32};        // number fields: dark, never 0
const Rgb kInsetEdge{64, 72, 96};  // dark enough that white numbers read over it too

Canvas panel(int w, int h, const Theme& t) {
    Canvas c(w, h);
    bevel_panel(c, 0, 0, w - 1, h - 1, t.top, t.bottom, t.light, t.dark);
    return c;
}

void label(Canvas& c, int y, const std::string& text, const Theme& t, FontSize size = FontSize::Regular) {
    const int x = (c.width - text_width(text, size)) / 2;
    draw_text(c, x + 1, y + 1, text, kShadow, size);
    draw_text(c, x, y, text, t.text, size);
}

// A dark field where the engine draws a number.
void inset(Canvas& c, int x0, int y0, int x1, int y1) {
    fill_box(c, x0, y0, x1, y1, kInset);
    outline_box(c, x0, y0, x1, y1, kInsetEdge);
}

Canvas two_line_button(int w, int h, const std::string& a, const std::string& b, const Theme& t,
                       FontSize size = FontSize::Regular) {
    Canvas c = panel(w, h, t);
    const int gh = glyph_height(size);
    const int gap = size == FontSize::Tiny ? 3 : 3;
    const int top = (h - (2 * gh + gap)) / 2;
    label(c, top, a, t, size);
    label(c, top + gh + gap, b, t, size);
    return c;
}

Canvas arrow(bool up) {
    Canvas c = panel(12, 12, kBlue);
    if (up) {
        fill_triangle(c, 5, 3, 2, 8, 9, 8, {255, 255, 255});
    } else {
        fill_triangle(c, 2, 3, 9, 3, 5, 8, {255, 255, 255});
    }
    return c;
}

Canvas field(int w, int h) {
    Canvas c(w, h);
    inset(c, 0, 0, w - 1, h - 1);
    return c;
}

// Range start and end: a caption, and a field where the engine draws the range's frame number
// (at 10, 14 of the picture).
Canvas range_button(const std::string& caption, const Theme& t) {
    Canvas c = panel(50, 30, t);
    label(c, 3, caption, t);
    inset(c, 8, 12, 48, 26);
    return c;
}

// Frame counter panel: the current frame is drawn at 2, 20 and the loop length at 2, 42.
Canvas frame_counter() {
    Canvas c = panel(40, 56, kPurple);
    label(c, 7, "TIME", kPurple);
    inset(c, 1, 18, 38, 31);
    label(c, 32, "LOOP", kPurple);
    inset(c, 1, 40, 38, 53);
    return c;
}

Canvas play_button(bool playing) {
    Canvas c = panel(34, 30, playing ? kRed : kGreen);
    if (playing) {
        fill_box(c, 12, 4, 21, 13, {255, 255, 255});
    } else {
        fill_triangle(c, 12, 3, 12, 15, 23, 9, {255, 255, 255});
    }
    label(c, 19, playing ? "STOP" : "PLAY", playing ? kRed : kGreen);
    return c;
}

Canvas key_indicator() {
    Canvas c = panel(40, 30, kGold);
    fill_triangle(c, 20, 3, 14, 9, 26, 9, {255, 255, 255});
    fill_triangle(c, 14, 9, 26, 9, 20, 15, {255, 255, 255});
    label(c, 19, "KEY", kGold);
    return c;
}

Canvas menu_title() {
    Canvas c = panel(60, 30, kPurple);
    label(c, 5, "DEMO", kPurple);
    label(c, 17, "EDITOR", kPurple);
    return c;
}
}  // namespace

std::vector<NamedPicture> editor_button_pictures() {
    return {
        {"addspr", two_line_button(40, 35, "ADD", "SPRITE", kGreen)},
        {"menu", menu_title()},
        {"framectr", frame_counter()},
        {"play", play_button(false)},
        {"playing", play_button(true)},
        {"addobj", two_line_button(40, 35, "ADD", "OBJECT", kGreen)},
        {"start", range_button("START", kBlue)},
        {"end", range_button("END", kBlue)},
        {"copy", two_line_button(50, 30, "COPY", "RANGE", kBlue)},
        {"keyf", key_indicator()},
        {"delete", two_line_button(50, 30, "DELETE", "RANGE", kRed)},
        {"delobj", two_line_button(50, 30, "DELETE", "OBJECT", kRed)},
        {"origsize", two_line_button(25, 24, "ORIG", "SIZE", kBlue, FontSize::Tiny)},
        {"onoff", two_line_button(25, 24, "MARKS", "ON/OFF", kBlue, FontSize::Tiny)},
        {"up", arrow(true)},
        {"down", arrow(false)},
        {"field", field(22, 18)},
        {"next", two_line_button(25, 24, "NEXT", "OBJ >", kBlue, FontSize::Tiny)},
        {"field2", field(32, 18)},
        {"dublicat", two_line_button(58, 25, "DUPLICATE", "OBJECT", kGreen)},
    };
}

std::vector<NamedPicture> digit_pictures() {
    std::vector<NamedPicture> digits;
    for (int d = 0; d < 10; ++d) {
        Canvas c(10, 10, Rgb{0, 0, 0});
        // 5 x 7 strokes at columns 2..6, rows 2..8: the outer rows and columns stay black, and
        // the 7-pixel advance of the counters leaves two dark columns between digits.
        draw_text(c, 2, 2, std::string(1, char('0' + d)), {255, 255, 255});
        digits.push_back({"_" + std::to_string(d), c});
    }
    return digits;
}

NamedPicture empty_sprite_picture() {
    Canvas c(64, 40);
    gradient_box(c, 0, 0, 63, 39, {72, 72, 88}, {40, 40, 52});
    draw_line(c, 2, 2, 61, 37, {150, 60, 60});
    draw_line(c, 2, 37, 61, 2, {150, 60, 60});
    outline_box(c, 0, 0, 63, 39, {230, 70, 70});
    outline_box(c, 1, 1, 62, 38, {120, 30, 30});
    const Rgb white{255, 255, 255}, dark{24, 16, 16};
    draw_text_outlined(c, (64 - text_width("NO")) / 2, 9, "NO", white, dark);
    draw_text_outlined(c, (64 - text_width("SPRITE")) / 2, 22, "SPRITE", white, dark);
    return {"NOOBJ", c};
}
