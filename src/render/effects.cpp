// effects.cpp -- the switchable whole-screen effects, their fixed order in a frame, the trail and
// the echo, and the per-object ripple.
#include "render/effects.h"

#include <algorithm>
#include <cmath>
#include "core/screen.h"
#include "core/tick_counters.h"
#include "render/blitter.h"
#include "render/radial.h"
#include "render/ripple.h"

std::uint8_t trail_on = 0;
std::uint8_t radial_blur_on = 0;
std::uint8_t ripple_on = 0;
std::uint8_t fire_on = 0;
std::uint8_t fire_scroll = 1;
std::uint8_t echo_mode = 0;

void effects_reset_state() {
    trail_on = 0;
    radial_blur_on = 0;
    ripple_on = 0;
    fire_on = 0;
    fire_scroll = 1;
    echo_mode = 0;
    fire_seed(1);
    camera_to_neutral();
}

void trail_pass(const Pixel565* previous, const Pixel565* current, Pixel565* out) {
    for (int i = 0; i < kScreenPixels; ++i) out[i] = static_cast<Pixel565>(half(previous[i]) + half(current[i]));
}

void echo_pass(const Pixel565* source, Pixel565* out, std::int32_t mode) {
    const std::int32_t turn =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(quarter_ticks.load()) * 27u);
    const std::int32_t d = static_cast<std::int32_t>(5.0 + std::sin(turn * 0.0174) * 5.0);
    for (int y = 0; y < kScreenH; ++y) {
        const Pixel565* s = source + y * kScreenW;
        Pixel565* o = out + y * kScreenW;
        // Samples never leave their row: past either end the end pixel repeats.
        for (int x = 0; x < kScreenW; ++x) {
            const Pixel565 right = s[std::min(x + d, kScreenW - 1)];
            const Pixel565 left = s[std::max(x - d, 0)];
            switch (mode) {
                case 1: o[x] = static_cast<Pixel565>(half(s[x]) + half(right)); break;
                case 2: o[x] = static_cast<Pixel565>(half(s[x]) + half(left)); break;
                default: o[x] = static_cast<Pixel565>(half(left) + half(right)); break;
            }
        }
    }
}

namespace {
std::int32_t swing(double degrees, double base, double reach, bool use_cos) {
    const double angle = degrees * 0.0174;
    return static_cast<std::int32_t>(base + (use_cos ? std::cos(angle) : std::sin(angle)) * reach);
}
}  // namespace

void object_ripple(std::int32_t strength) {
    const std::int32_t t = quarter_ticks.load();
    build_ripple_tables(static_cast<float>(strength), static_cast<float>(strength));
    const std::int32_t ox = swing(t * 6.5, 160, 0.2 * 160, false);
    const std::int32_t oy = swing(t * 6.5, 120, 0.2 * 120, true);
    ripple_pass(draw_buffer, work_buffer, ox, oy);
    swap_draw_and_work();
}

void apply_screen_effects() {
    if (echo_mode != 0) {
        echo_pass(draw_buffer, work_buffer, echo_mode);
        swap_draw_and_work();
    }
    if (fire_on) fire_pass(fire_scroll);
    if (radial_blur_on) radial_blur_pass(draw_buffer, 63);
    if (ripple_on) {
        const std::int32_t t = quarter_ticks.load();
        build_ripple_tables(20.0f * 1000, 20.0f * 1000);
        const std::int32_t turn = static_cast<std::int32_t>(static_cast<std::uint32_t>(t) * 9u);
        const std::int32_t ox = swing(t * 6.5, 160, 0.2 * 160, false);
        const std::int32_t oy = swing(static_cast<double>(turn), 120, 0.2 * 120, true);
        ripple_pass(draw_buffer, work_buffer, ox, oy);
        swap_draw_and_work();
    }
    if (trail_on) {
        trail_pass(shown_buffer, draw_buffer, work_buffer);
        swap_draw_and_work();
    }
}
