// tick.h -- the 70 Hz periodic tick on the kit's timer, which keeps the counters of
// core/tick_counters.h.
#pragma once
#include "core/tick_counters.h"

void install_tick();  // registers tick with the kit's timer at 70 Hz (start-up)
void tick();          // the timer callback; its body runs with "interrupts masked"
void count_frame();   // last step of every frame: one indivisible increment of frames_counted
