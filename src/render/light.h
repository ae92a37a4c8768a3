// light.h -- three wandering coloured lights with the picture's brightness as relief.
#pragma once
#include <cstdint>
#include "core/types.h"

extern std::uint8_t light_map[256 * 256];
extern std::uint8_t intensity[65536];

void light_setup();
void light_pass(const Pixel565* source, Pixel565* out, std::int32_t strength);
