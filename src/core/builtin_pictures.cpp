// builtin_pictures.cpp -- the overlay's digits and the editor's buttons, and where they are read.
#include "core/builtin_pictures.h"


// The ten digit pictures, indexed by the digit each shows: entry 3 names _3.PCX. The array has
// kDigitCount entries, so a shorter list would leave its last entries as null pointers.
const char* const digit_glyph_files[kDigitCount] = {
    "data/pcx/_0.PCX", "data/pcx/_1.PCX", "data/pcx/_2.PCX", "data/pcx/_3.PCX", "data/pcx/_4.PCX",
    "data/pcx/_5.PCX", "data/pcx/_6.PCX", "data/pcx/_7.PCX", "data/pcx/_8.PCX", "data/pcx/_9.PCX"};

// One path per ButtonIndex value, in the enum's order: BTN_PLAY is 3 and names play.PCX, so
// reordering either list pairs buttons with the wrong pictures.
const char* const button_image_files[kButtonCount] = {
    "data/pcx/addspr.PCX", "data/pcx/menu.PCX",   "data/pcx/framectr.PCX", "data/pcx/play.PCX",
    "data/pcx/playing.PCX", "data/pcx/addobj.PCX", "data/pcx/start.PCX",    "data/pcx/end.PCX",
    "data/pcx/copy.PCX",   "data/pcx/keyf.PCX",   "data/pcx/delete.PCX",   "data/pcx/delobj.PCX",
    "data/pcx/origsize.PCX", "data/pcx/onoff.PCX", "data/pcx/up.PCX",       "data/pcx/down.PCX",
    "data/pcx/field.PCX",  "data/pcx/next.PCX",   "data/pcx/field2.PCX",   "data/pcx/dublicat.PCX"};
