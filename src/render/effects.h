// effects.h -- the switchable whole-screen effects and their fixed order.
#pragma once
#include <cstdint>
#include "core/types.h"

#include "render/render_state.h"  // the effect switches

inline Pixel565 half(Pixel565 p) { return static_cast<Pixel565>((p >> 1) & 0x7BEF); }

void trail_pass(const Pixel565* previous, const Pixel565* current, Pixel565* out);
void echo_pass(const Pixel565* source, Pixel565* out, std::int32_t mode);
// Per-object ripple (run after the object is drawn): tables at `strength`, window swinging with quarter_ticks.
void object_ripple(std::int32_t strength);
void apply_screen_effects();

