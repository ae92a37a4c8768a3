// builtin_pictures.h -- the pictures every data folder carries: the overlay's digits and the
// editor's buttons. The start-up loads them; a missing one means an incomplete folder.
#pragma once
#include "core/core_state.h"

inline Image (&digit_glyphs)[kDigitCount] = core_state.digit_glyphs;
inline Image (&button_images)[kButtonCount] = core_state.button_images;
extern const char* const digit_glyph_files[kDigitCount];
extern const char* const button_image_files[kButtonCount];
enum ButtonIndex {
    BTN_ADDSPR = 0, BTN_MENU, BTN_FRAMECTR, BTN_PLAY, BTN_PLAYING, BTN_ADDOBJ, BTN_START, BTN_END,
    BTN_COPY, BTN_KEYF, BTN_DELETE, BTN_DELOBJ, BTN_ORIGSIZE, BTN_ONOFF, BTN_UP, BTN_DOWN,
    BTN_FIELD, BTN_NEXT, BTN_FIELD2, BTN_DUBLICAT
};
