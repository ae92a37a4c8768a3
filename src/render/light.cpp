// light.cpp -- three coloured lights wandering over the picture, its brightness bending them.
#include "render/light.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include "core/tick_counters.h"
#include "render/pixels.h"

std::uint8_t light_map[256 * 256];
std::uint8_t intensity[65536];

void light_setup() {
    for (int r = 0; r < 256; ++r) {
        for (int c = 0; c < 256; ++c) {
            const double distance = std::sqrt(static_cast<double>((r - 127) * (r - 127) + (c - 127) * (c - 127)));
            const std::int32_t v =
                static_cast<std::int32_t>(255 * std::sin((255 - 2 * distance) * 90 * (1.0 / 255) * 0.0174));
            light_map[r * 256 + c] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
        }
    }
    for (std::int32_t p = 0; p < 65536; ++p)
        intensity[p] = static_cast<std::uint8_t>(((p & 31) * 8 + ((p >> 5) & 63) * 4 + (p >> 11) * 8) / 6);
}

namespace {
struct LightPosition {
    std::int32_t x, y;
};
LightPosition light_at(std::int32_t t, std::int32_t xrate, std::int32_t yrate) {
    // The integer multiples of t are formed first, then taken as degrees (0.0174 a degree).
    const std::int32_t ax = static_cast<std::int32_t>(static_cast<std::uint32_t>(t) * static_cast<std::uint32_t>(xrate));
    const std::int32_t ay = static_cast<std::int32_t>(static_cast<std::uint32_t>(t) * static_cast<std::uint32_t>(yrate));
    return {static_cast<std::int32_t>(160 + 160 * std::sin(ax * 0.0174)),
            static_cast<std::int32_t>(120 + 120 * std::cos(ay * 0.0174))};
}
}  // namespace

void light_pass(const Pixel565* source, Pixel565* out, std::int32_t strength) {
    const std::int32_t level = static_cast<std::int32_t>(std::min<std::int64_t>(std::llabs(strength), 63));
    const std::int32_t t = quarter_ticks.load();
    const LightPosition blue = light_at(t, 7, 7), green = light_at(t, 9, 4), red = light_at(t, 11, 2);
    const std::uint16_t* br = blend_red + (level << 12);
    const std::uint16_t* bg = blend_green + (level << 12);
    const std::uint16_t* bb = blend_blue + (level << 12);
    // Brightness of three source rows at a time (above, this, below), looked up once per pixel.
    std::int32_t bright_rows[3][320];
    auto load_row = [&](std::int32_t* dst, const Pixel565* src) {
        for (int x = 0; x < 320; ++x) dst[x] = intensity[src[x]];
    };
    std::int32_t* above = bright_rows[0];
    std::int32_t* here = bright_rows[1];
    std::int32_t* below = bright_rows[2];
    load_row(above, source);
    load_row(here, source + 320);
    for (std::int32_t y = 1; y < 239; ++y) {
        load_row(below, source + (y + 1) * 320);
        const Pixel565* row = source + y * 320;
        Pixel565* o = out + y * 320;
        // u = (x - lx) + sx and v = (y - 1 - ly) + sy for each light.
        const std::int32_t vb = y - 1 - blue.y, vg = y - 1 - green.y, vr = y - 1 - red.y;
        for (std::int32_t x = 1; x < 319; ++x) {
            const std::int32_t sx = here[x - 1] - here[x + 1] + 127;
            const std::int32_t sy = above[x] - below[x] + 127;
            auto spot = [&](std::int32_t lx, std::int32_t vrow) -> std::int32_t {
                const std::uint32_t u = static_cast<std::uint32_t>(x - lx + sx);
                const std::uint32_t v = static_cast<std::uint32_t>(vrow + sy);
                // Entry 0 (a corner, far outside the spot) is 0: out-of-range positions read it,
                // which keeps the loop free of unpredictable branches.
                const std::uint32_t at = (u | v) < 256u ? (u << 8) + v : 0u;
                return light_map[at];
            };
            const std::int32_t lb = spot(blue.x, vb) >> 3;
            const std::int32_t lg = spot(green.x, vg) >> 2;
            const std::int32_t lr = spot(red.x, vr) >> 3;
            const Pixel565 p = row[x];
            o[x] = static_cast<Pixel565>(br[(lr << 6) + (p >> 11)] + bg[(lg << 6) + ((p >> 5) & 63)] +
                                         bb[(lb << 6) + (p & 31)]);
        }
        o[0] = o[1];
        o[319] = o[318];
        std::int32_t* spare = above;
        above = here;
        here = below;
        below = spare;
    }
    for (std::int32_t x = 0; x < 320; ++x) {
        out[x] = out[320 + x];
        out[239 * 320 + x] = out[238 * 320 + x];
    }
}
