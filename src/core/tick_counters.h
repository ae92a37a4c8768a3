// tick_counters.h -- the counters the 70 Hz tick keeps (music/tick.h) and every layer reads: the
// effects' phase, the tick clock, the frames-per-second window.
//
// The tick runs on the kit's timer (another thread on a real machine, the virtual clock when
// headless). Every counter the main loop reads is a single 32-bit atomic word, written by the
// tick only; frames_counted is the one both sides write.
#pragma once
#include <atomic>
#include <cstdint>

extern std::atomic<std::int32_t> tick_divider;       // counts ticks, to find every fourth one
extern std::atomic<std::int32_t> quarter_ticks;      // +1 every fourth tick: the effects' phase
extern std::atomic<std::int32_t> tick_clock;         // +1 every tick, never reset
extern std::atomic<std::int32_t> second_ticks;       // ticks since frames_per_second was latched
extern std::atomic<std::int32_t> ticks_per_second;   // 70
extern std::atomic<std::int32_t> frames_counted;     // frames finished in the current window
extern std::atomic<std::int32_t> frames_per_second;  // frames finished in the last whole window

void tick_reset_state();  // every counter to 0 (tests)
