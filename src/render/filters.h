// filters.h -- the digit pictures' soft blur and green-to-alpha conversion.
#pragma once
#include <cstdint>
#include "core/types.h"

void soften_image(std::int32_t width, std::int32_t height, Pixel565* pixels);
void green_to_alpha(std::int32_t width, std::int32_t height, Pixel565* pixels, std::int32_t amplitude);
void prepare_digit_glyphs();
