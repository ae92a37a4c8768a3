// radial.h -- the in-place radial blur from the screen centre.
#pragma once
#include <cstdint>
#include "core/types.h"

constexpr int kRadialEntries = 76801;
extern std::int32_t* radial_order;
extern std::int32_t* radial_inner;
extern std::int32_t* radial_outer;
extern std::uint16_t* mix_red;
extern std::uint16_t* mix_green;
extern std::uint16_t* mix_blue;

// The widest rows used where the machine has them: 2 AVX-512, 1 AVX2, 0 plain C. Tests step it down.
extern int radial_vector;

void build_radial_order();
void build_mix_tables();
std::int32_t radial_level(std::int32_t strength);
void radial_blur_pass(Pixel565* buffer, std::int32_t strength);
// The same pass one step at a time, without vector instructions; radial_blur_pass falls back to it.
void radial_blur_pass_portable(Pixel565* buffer, std::int32_t strength);
// How many groups of eight steps the pass may run together (for tests and benchmarks).
std::int32_t radial_parallel_groups();
// Mixes count pixels p with their samples a and b as one step of the pass at that strength does,
// with the pass's own arithmetic (for tests).
void radial_mix_pixels(const Pixel565* p, const Pixel565* a, const Pixel565* b, Pixel565* out, int count,
                       std::int32_t strength);
