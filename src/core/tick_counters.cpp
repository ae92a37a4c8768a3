// tick_counters.cpp -- the tick's counters, all starting at 0.
#include "core/tick_counters.h"

// Each counter is constant-initialised to 0 before any thread runs, so the tick never reads an
// unset counter.
std::atomic<std::int32_t> tick_divider{0};
std::atomic<std::int32_t> quarter_ticks{0};
std::atomic<std::int32_t> tick_clock{0};
std::atomic<std::int32_t> second_ticks{0};
std::atomic<std::int32_t> ticks_per_second{0};
std::atomic<std::int32_t> frames_counted{0};
std::atomic<std::int32_t> frames_per_second{0};

// Call this only while the tick is stopped; otherwise a concurrent increment can land after a
// reset.
void tick_reset_state() {
    tick_divider = 0;
    quarter_ticks = 0;
    tick_clock = 0;
    second_ticks = 0;
    ticks_per_second = 0;
    frames_counted = 0;
    frames_per_second = 0;
}
