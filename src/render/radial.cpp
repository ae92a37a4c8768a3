// radial.cpp -- the in-place radial blur: pixels visited outward from (160, 120), each mixed with
// two samples a little nearer the centre.
#include "render/radial.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

std::int32_t* radial_order = nullptr;
std::int32_t* radial_inner = nullptr;
std::int32_t* radial_outer = nullptr;
std::uint16_t* mix_red = nullptr;
std::uint16_t* mix_green = nullptr;
std::uint16_t* mix_blue = nullptr;

namespace {
constexpr int kMixEntries = 64 * 64 * 128;
constexpr int kMaxRing = 200;  // the corners lie at distance exactly 200

// The smallest c with c * c >= d2: the radius of the scan that first takes a pixel at squared
// distance d2.
std::int32_t ring_of(std::int32_t d2) {
    std::int32_t c = static_cast<std::int32_t>(std::sqrt(static_cast<double>(d2)));
    while (c * c < d2) ++c;
    while (c > 0 && (c - 1) * (c - 1) >= d2) --c;
    return c;
}

template <typename T>
T* table_or_new(T* table, int entries) {
    if (table == nullptr) table = static_cast<T*>(std::calloc(entries, sizeof(T)));
    return table;
}
}  // namespace

void build_radial_order() {
    radial_order = table_or_new(radial_order, kRadialEntries);
    radial_inner = table_or_new(radial_inner, kRadialEntries);
    radial_outer = table_or_new(radial_outer, kRadialEntries);
    // Scanning the screen once per radius takes each pixel in the first scan whose circle holds
    // it, in row order within that scan. Sorting by (ring, row, column) with a counting sort gives
    // the same order in two passes.
    static std::int32_t start[kMaxRing + 2];
    std::fill(start, start + kMaxRing + 2, 0);
    static std::uint8_t ring[320 * 240];
    for (std::int32_t y = 0; y < 240; ++y)
        for (std::int32_t x = 0; x < 320; ++x) {
            const std::int32_t r = ring_of((x - 160) * (x - 160) + (y - 120) * (y - 120));
            ring[y * 320 + x] = static_cast<std::uint8_t>(r);
            ++start[r + 1];
        }
    for (int r = 0; r <= kMaxRing; ++r) start[r + 1] += start[r];
    radial_order[0] = 120 * 320 + 160;
    for (std::int32_t i = 0; i < 320 * 240; ++i) radial_order[1 + start[ring[i]]++] = i;

    for (int n = 0; n < kRadialEntries; ++n) {
        const std::int32_t p = radial_order[n];
        const std::int32_t x = p % 320, y = p / 320;
        const std::int32_t dx = x - 160, dy = y - 120;
        // Rows step by truncating division, columns by arithmetic shift (toward minus infinity).
        radial_inner[n] = p - ((dy * 102) / 1024) * 320 - ((dx * 102) >> 10);
        radial_outer[n] = p - ((dy * 78) / 1024) * 320 - ((dx * 78) >> 10);
    }
}

void build_mix_tables() {
    mix_red = table_or_new(mix_red, kMixEntries);
    mix_green = table_or_new(mix_green, kMixEntries);
    mix_blue = table_or_new(mix_blue, kMixEntries);
    for (int k = 0; k < 64; ++k)
        for (int c = 0; c < 64; ++c)
            for (int t = 0; t < 128; ++t) {
                const int at = (k << 13) + (c << 7) + t;
                const int m = (((63 - k) * 2 * c + k * t) / 63 + c) / 3;
                mix_green[at] = static_cast<std::uint16_t>(m << 5);
                const bool five_bit = c < 32 && t < 64;
                mix_red[at] = five_bit ? static_cast<std::uint16_t>(m << 11) : 0;
                mix_blue[at] = five_bit ? static_cast<std::uint16_t>(m) : 0;
            }
}

std::int32_t radial_level(std::int32_t strength) {
    const std::int64_t s = std::llabs(std::int64_t{strength});
    const std::int64_t degrees = (90 * s) / 63;
    const std::int32_t level = static_cast<std::int32_t>(63 * std::sin(static_cast<double>(degrees) * 0.0174));
    return std::clamp(level, 0, 63);  // large strengths wrap the sine below zero
}

namespace {
// The pass reads the three index tables together, so they are kept interleaved as well.
// The samples lie at most 20 rows and 16 columns nearer the centre, so they fit as 16-bit distances.
struct RadialStep {
    std::int32_t at;
    std::int16_t inner, outer;  // at - sample index
};
std::vector<RadialStep> steps;
const std::int32_t* steps_built_from = nullptr;

// One level's slice of the mix tables with only the reachable entries, packed tight (red and
// blue: 32 x 64, green: 64 x 128), so the whole working set stays in the first-level cache.
struct MixSlice {
    std::int32_t level = -1;
    const std::uint16_t* source = nullptr;
    std::uint16_t red[32 * 64], green[64 * 128], blue[32 * 64];
} slice;

void prepare_pass(std::int32_t level) {
    if (steps_built_from != radial_order || steps.size() != static_cast<std::size_t>(kRadialEntries)) {
        steps.resize(kRadialEntries);
        for (int n = 0; n < kRadialEntries; ++n)
            steps[n] = {radial_order[n], static_cast<std::int16_t>(radial_order[n] - radial_inner[n]),
                        static_cast<std::int16_t>(radial_order[n] - radial_outer[n])};
        steps_built_from = radial_order;
    }
    if (slice.level != level || slice.source != mix_green) {
        for (int c = 0; c < 32; ++c)
            for (int t = 0; t < 64; ++t) {
                slice.red[c * 64 + t] = mix_red[(level << 13) + (c << 7) + t];
                slice.blue[c * 64 + t] = mix_blue[(level << 13) + (c << 7) + t];
            }
        for (int i = 0; i < 64 * 128; ++i) slice.green[i] = mix_green[(level << 13) + i];
        slice.level = level;
        slice.source = mix_green;
    }
}
}  // namespace

void radial_blur_pass(Pixel565* buffer, std::int32_t strength) {
    const std::int32_t level = radial_level(strength);
    prepare_pass(level);
    const std::uint16_t* mr = slice.red;
    const std::uint16_t* mg = slice.green;
    const std::uint16_t* mb = slice.blue;
    for (const RadialStep& step : steps) {
        const std::uint32_t p = buffer[step.at];
        const std::uint32_t a = buffer[step.at - step.inner];
        const std::uint32_t b = buffer[step.at - step.outer];
        // The red column comes from the whole samples' sum, so a carry out of green and blue adds one.
        buffer[step.at] = static_cast<Pixel565>(mr[((p >> 11) << 6) + ((a + b) >> 11)] +
                                                mg[(((p >> 5) & 63) << 7) + (((a & 0x07E0) + (b & 0x07E0)) >> 5)] +
                                                mb[((p & 31) << 6) + (a & 31) + (b & 31)]);
    }
}
