// prescale.h -- resample every sprite once to the size of its first use.
#pragma once
#include <cstdint>
#include "core/types.h"

void prescale_sprites();
// The picture drawn by the blitter (neutral camera, level 63) at width x height, in a new
// malloc'd buffer; null when there is no memory. Sizes within the screen are drawn in `screen`
// (a 320 x 240 buffer, cleared first and left holding the drawing), larger ones on a canvas of
// their own. The start-up's pass and the picture watcher resample through it alike.
Pixel565* resample_picture(const Image& picture, std::int32_t width, std::int32_t height, Pixel565* screen);
