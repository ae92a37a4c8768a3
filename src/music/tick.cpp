// tick.cpp -- the 70 Hz tick on the kit's timer: tick clock, effect phase, frames per second.
#include "music/tick.h"
#include "host/host.h"
#include "music/kit.h"

void install_tick() {
    frames_counted = 1;
    second_ticks = 0;
    ticks_per_second = 70;
    // Replaces the start-up border callback; the result is not examined.
    kit_set_timer_callbacks(70000, 0, tick, nullptr, nullptr);
}

// Only the tick writes these counters, so plain relaxed loads and stores suffice; the
// main loop reads each as one aligned 32-bit word.
void tick() {
    host_disable_interrupts();
    const std::int32_t divider = tick_divider.load(std::memory_order_relaxed) + 1;
    tick_divider.store(divider, std::memory_order_relaxed);
    if (divider % 4 == 0) quarter_ticks.store(quarter_ticks.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    tick_clock.store(tick_clock.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    const std::int32_t seconds = second_ticks.load(std::memory_order_relaxed) + 1;
    if (seconds == ticks_per_second.load(std::memory_order_relaxed)) {
        second_ticks.store(0, std::memory_order_relaxed);
        // Latch and clear in one exchange, so an increment from count_frame is never lost.
        frames_per_second.store(frames_counted.exchange(0), std::memory_order_relaxed);
    } else {
        second_ticks.store(seconds, std::memory_order_relaxed);
    }
    host_enable_interrupts();
}

void count_frame() { frames_counted.fetch_add(1); }
