// radial_plan.cpp -- the radial blur's steps rearranged into bands that may be done many at once,
// checked against the pass's own order.
#include "render/radial_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include "render/radial.h"

std::int32_t radial_ring_of(std::int32_t d2) {
    std::int32_t c = static_cast<std::int32_t>(std::sqrt(static_cast<double>(d2)));
    while (c * c < d2) ++c;
    while (c > 0 && (c - 1) * (c - 1) >= d2) --c;
    return c;
}

namespace {
// Cuts the steps of one band, every pixel written once and none read by another step, into
// chunks.
void chunk_band(std::vector<std::int32_t> steps, std::vector<MixChunk>& chunks) {
    std::sort(steps.begin(), steps.end(), [](std::int32_t a, std::int32_t b) { return radial_order[a] < radial_order[b]; });
    std::size_t i = 0;
    while (i < steps.size()) {
        const std::int32_t first = steps[i];
        MixChunk c{};
        c.at = radial_order[first];
        std::int32_t in_low = radial_inner[first], in_high = in_low, out_low = radial_outer[first], out_high = out_low;
        std::size_t j = i + 1;
        for (; j < steps.size() && j - i < 32; ++j) {
            const std::int32_t n = steps[j], p = radial_order[n];
            if (p != c.at + std::int32_t(j - i) || p / 320 != c.at / 320) break;
            const std::int32_t il = std::min(in_low, radial_inner[n]), ih = std::max(in_high, radial_inner[n]);
            const std::int32_t ol = std::min(out_low, radial_outer[n]), oh = std::max(out_high, radial_outer[n]);
            if (ih - il >= 32 || oh - ol >= 32) break;
            in_low = il, in_high = ih, out_low = ol, out_high = oh;
        }
        c.count = static_cast<std::uint8_t>(j - i);
        c.inner = in_low;
        c.outer = out_low;
        c.inner_span = static_cast<std::uint8_t>(in_high - in_low + 1);
        c.outer_span = static_cast<std::uint8_t>(out_high - out_low + 1);
        for (std::size_t k = i; k < j; ++k) {
            c.inner_lane[k - i] = static_cast<std::uint8_t>(radial_inner[steps[k]] - in_low);
            c.outer_lane[k - i] = static_cast<std::uint8_t>(radial_outer[steps[k]] - out_low);
        }
        chunks.push_back(c);
        i = j;
    }
}

// The steps in a new order, cut into blocks (each block's first position in `steps`).
struct StepPlan {
    std::vector<std::int32_t> steps, block_starts;
};

// Every read of every step (its own pixel and both samples) must find the pixel written as many
// times in `plan` as in the pass's order. The count at its own pixel makes each write of a pixel
// the same step's in both orders, so step by step every read finds the same value, and the two
// orders give the same picture.
bool same_reads(const StepPlan& plan) {
    std::vector<std::int32_t> writes(320 * 240, 0);
    std::vector<std::int32_t> seen(std::size_t(3) * kRadialEntries);
    for (std::int32_t n = 0; n < kRadialEntries; ++n) {
        seen[3 * n] = writes[radial_order[n]];
        seen[3 * n + 1] = writes[radial_inner[n]];
        seen[3 * n + 2] = writes[radial_outer[n]];
        ++writes[radial_order[n]];
    }
    std::fill(writes.begin(), writes.end(), 0);
    for (const std::int32_t n : plan.steps) {
        if (seen[3 * n] != writes[radial_order[n]] || seen[3 * n + 1] != writes[radial_inner[n]] ||
            seen[3 * n + 2] != writes[radial_outer[n]])
            return false;
        ++writes[radial_order[n]];
    }
    return plan.steps.size() == std::size_t(kRadialEntries);
}

// Pixels far enough from the middle row and from the centre take both samples from rows nearer
// the middle, from rings the pass has finished. So once the rest (the rows near the middle, and
// the disc around the centre) are done in the pass's order, those pixels may go row by row
// outward. The plan is checked against the pass's order; the pass's own order, ring by ring, is
// the fallback.
StepPlan plan_steps() {
    constexpr std::int32_t kNearRows = 13;  // rows 107 .. 133 sample their own row
    constexpr std::int32_t kNearRing = 26;  // inside this, a sample may share its pixel's ring
    auto ring_at = [](std::int32_t n) {
        const std::int32_t x = radial_order[n] % 320 - 160, y = radial_order[n] / 320 - 120;
        return radial_ring_of(x * x + y * y);
    };
    auto near = [&](std::int32_t n) { return std::abs(radial_order[n] / 320 - 120) <= kNearRows || ring_at(n) <= kNearRing; };
    auto by_rings = [&](StepPlan& plan, bool near_only) {
        std::int32_t last_ring = -1;
        for (std::int32_t n = 0; n < kRadialEntries; ++n) {
            if (near_only && !near(n)) continue;
            const std::int32_t ring = ring_at(n);
            if (ring != last_ring) plan.block_starts.push_back(static_cast<std::int32_t>(plan.steps.size()));
            last_ring = ring;
            plan.steps.push_back(n);
        }
    };
    StepPlan plan;
    by_rings(plan, true);
    std::vector<std::int32_t> step_of(320 * 240, -1);
    for (std::int32_t n = 0; n < kRadialEntries; ++n) step_of[radial_order[n]] = n;
    for (std::int32_t k = kNearRows + 1; k <= 120; ++k) {
        for (const std::int32_t y : {120 - k, 120 + k}) {
            if (y < 0 || y >= 240) continue;
            plan.block_starts.push_back(static_cast<std::int32_t>(plan.steps.size()));
            for (std::int32_t x = 0; x < 320; ++x) {
                const std::int32_t n = step_of[y * 320 + x];
                if (!near(n)) plan.steps.push_back(n);
            }
        }
    }
    if (same_reads(plan)) return plan;
    StepPlan rings;
    by_rings(rings, false);
    return rings;
}

}  // namespace

RadialPlan plan_radial_steps() {
    RadialPlan out;
    std::vector<MixChunk>& chunks = out.chunks;
    std::vector<RadialSegment>& segments = out.segments;
    const StepPlan plan = plan_steps();
    out.steps = plan.steps;
    const std::int32_t blocks = static_cast<std::int32_t>(plan.block_starts.size());
    auto block_end = [&](std::int32_t b) {
        return b + 1 < blocks ? plan.block_starts[std::size_t(b) + 1] : static_cast<std::int32_t>(plan.steps.size());
    };
    // Blocks join a band while no pixel of the band is written twice or read by another step of
    // it. For each pixel, the last band that writes it and the last that reads it.
    std::vector<std::int32_t> written(320 * 240, -1), read(320 * 240, -1);
    std::int32_t b = 0, band = 0;
    while (b < blocks) {
        ++band;
        const std::int32_t first_block = b;
        for (; b < blocks; ++b) {
            const std::int32_t from = plan.block_starts[std::size_t(b)], to = block_end(b);
            bool joins = true;
            std::int32_t marked = from;
            for (; marked < to && joins; ++marked) {
                const std::int32_t p = radial_order[plan.steps[std::size_t(marked)]];
                joins = written[p] != band && read[p] != band;
                if (joins) written[p] = band;
            }
            for (std::int32_t k = from; k < to && joins; ++k) {
                const std::int32_t n = plan.steps[std::size_t(k)];
                for (const std::int32_t sample : {radial_inner[n], radial_outer[n]})
                    if (sample != radial_order[n] && written[sample] == band) joins = false;
            }
            if (!joins) {
                for (std::int32_t k = from; k < marked; ++k) {
                    const std::int32_t p = radial_order[plan.steps[std::size_t(k)]];
                    if (written[p] == band) written[p] = -1;
                }
                break;
            }
            for (std::int32_t k = from; k < to; ++k) {
                const std::int32_t n = plan.steps[std::size_t(k)];
                for (const std::int32_t sample : {radial_inner[n], radial_outer[n]})
                    if (sample != radial_order[n]) read[sample] = band;
            }
        }
        if (b > first_block) {
            const std::int32_t first_chunk = static_cast<std::int32_t>(chunks.size());
            chunk_band(std::vector<std::int32_t>(plan.steps.begin() + plan.block_starts[std::size_t(first_block)],
                                                 plan.steps.begin() + block_end(b - 1)),
                       chunks);
            segments.push_back({true, first_chunk, static_cast<std::int32_t>(chunks.size())});
        } else {
            // Not even its first block alone: that block step by step.
            const std::int32_t from = plan.block_starts[std::size_t(b)], to = block_end(b);
            if (!segments.empty() && !segments.back().at_once && segments.back().to == from) segments.back().to = to;
            else segments.push_back({false, from, to});
            ++b;
        }
    }
    return out;
}

