// web_no_png.cpp -- the page's build has no libpng: PNG pictures are not read in a web page
// (only the editor imports them; the page plays presentations from PCX pictures).
#include <cstring>
#include <strings.h>
#include "scene/png_reader.h"

bool has_png_extension(const char* name) {
    const std::size_t n = name ? std::strlen(name) : 0;
    return n >= 4 && ::strcasecmp(name + n - 4, ".png") == 0;
}

bool read_png(const char*, RgbaImage*) { return false; }
