// ripple.h -- the ripple map, its offset tables, the ripple pass and the fire pass.
#pragma once
#include <cstdint>
#include "core/types.h"

extern std::uint16_t* ripple_map;  // 480 rows x 640
extern std::int32_t ripple_dx[2048];
extern std::int32_t ripple_dy[2048];

void allocate_ripple_map();
void free_ripple_map();
void build_ripple_map();
void build_ripple_tables(float a, float b);
void ripple_pass(const Pixel565* source, Pixel565* out, std::int32_t ox, std::int32_t oy);
void fire_pass(std::int32_t scroll);
// The widest rows the fire's smoothing uses where the machine has them: 1 AVX2, 0 plain C. Tests
// step it down.
extern int fire_vector;
void fire_seed(std::uint32_t seed);  // our generator for the fire's seed row
