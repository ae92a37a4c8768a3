// light.h -- three wandering coloured lights with the picture's brightness as relief.
#pragma once
#include <cstdint>
#include "core/types.h"

// Three spare bytes past the 256 x 256 spot (always 0): the light pass reads four bytes at a time.
extern std::uint8_t light_map[256 * 256 + 3];
extern std::uint8_t intensity[65536];

// The widest rows used where the machine has them: 2 AVX-512, 1 AVX2, 0 plain C. Tests step it down.
extern int light_vector;

void light_setup();
// Whether the AVX-512 rows' way of finding the spot's value agreed with the spot at every distance
// when light_setup checked it (those rows are used only then).
bool light_spot_levels_hold();
void light_pass(const Pixel565* source, Pixel565* out, std::int32_t strength);
