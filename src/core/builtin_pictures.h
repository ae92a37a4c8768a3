// builtin_pictures.h -- the pictures every data folder carries: the overlay's digits and the
// editor's buttons. The start-up loads them; a missing one means an incomplete folder.
#pragma once
#include "core/types.h"

constexpr int kDigitCount = 10;
constexpr int kButtonCount = 20;
extern Image digit_glyphs[kDigitCount];
extern Image button_images[kButtonCount];
extern const char* const digit_glyph_files[kDigitCount];
extern const char* const button_image_files[kButtonCount];
enum ButtonIndex {
    BTN_ADDSPR = 0, BTN_MENU, BTN_FRAMECTR, BTN_PLAY, BTN_PLAYING, BTN_ADDOBJ, BTN_START, BTN_END,
    BTN_COPY, BTN_KEYF, BTN_DELETE, BTN_DELOBJ, BTN_ORIGSIZE, BTN_ONOFF, BTN_UP, BTN_DOWN,
    BTN_FIELD, BTN_NEXT, BTN_FIELD2, BTN_DUBLICAT
};

// Frees every built-in picture (tests).
void builtin_pictures_reset_state();
