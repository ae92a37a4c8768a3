// effects.cpp -- the switchable whole-screen effects, their fixed order in a frame, the trail and
// the echo, and the per-object ripple.
#include "render/effects.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include "core/cpu_features.h"
#include "core/screen.h"
#include "core/tick_counters.h"
#include "render/blitter.h"
#include "render/radial.h"
#include "render/ripple.h"


namespace {
// half(a) + half(b) for eight and for sixteen pixels at once: each pixel's channels halved (the
// shift's carries across channels masked off) and added, which never carries either.
#if defined(__SSE2__)
inline __m128i half_sums8(__m128i a, __m128i b) {
    const __m128i mask = _mm_set1_epi16(0x7BEF);
    return _mm_add_epi16(_mm_and_si128(_mm_srli_epi16(a, 1), mask), _mm_and_si128(_mm_srli_epi16(b, 1), mask));
}

inline __m128i load8(const Pixel565* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
#endif
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) inline __m256i half_sums16(__m256i a, __m256i b) {
    const __m256i mask = _mm256_set1_epi16(0x7BEF);
    return _mm256_add_epi16(_mm256_and_si256(_mm256_srli_epi16(a, 1), mask), _mm256_and_si256(_mm256_srli_epi16(b, 1), mask));
}
#endif
}  // namespace

void trail_pass(const Pixel565* previous, const Pixel565* current, Pixel565* out) {
    int i = 0;
#if defined(__SSE2__)
    // Eight pixels at a time; the compiler leaves the plain loop one pixel a step.
    for (; i + 8 <= kScreenPixels; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), half_sums8(load8(previous + i), load8(current + i)));
#endif
    for (; i < kScreenPixels; ++i) out[i] = static_cast<Pixel565>(half(previous[i]) + half(current[i]));
}

namespace {
#if defined(__x86_64__) && defined(__GNUC__)
// Sixteen pixels a step of the stretch below, where the machine has AVX2. Returns where it stopped.
__attribute__((target("avx2"))) std::int32_t mix_shifted_avx2(const Pixel565* row, Pixel565* out, std::int32_t a,
                                                              std::int32_t b, std::int32_t x, std::int32_t to) {
    for (; x + 16 <= to; x += 16) {
        const __m256i pa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x + a));
        const __m256i pb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x + b));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), half_sums16(pa, pb));
    }
    return x;
}
#endif

// One row of out[x] = half(row[x + a]) + half(row[x + b]), every sample held within the row (past
// either end the end pixel repeats). The stretch where both samples fall inside runs sixteen or
// eight pixels at a time.
void mix_shifted_row(const Pixel565* row, Pixel565* out, std::int32_t a, std::int32_t b) {
    auto at = [row](std::int32_t x) { return row[std::clamp(x, 0, kScreenW - 1)]; };
    const std::int32_t inside_from = std::clamp(std::max(-a, -b), 0, kScreenW);
    const std::int32_t inside_to = std::clamp(std::min(kScreenW - a, kScreenW - b), inside_from, kScreenW);
    std::int32_t x = 0;
    for (; x < inside_from; ++x) out[x] = static_cast<Pixel565>(half(at(x + a)) + half(at(x + b)));
#if defined(__x86_64__) && defined(__GNUC__)
    if (cpu_has_avx2()) x = mix_shifted_avx2(row, out, a, b, x, inside_to);
#endif
#if defined(__SSE2__)
    for (; x + 8 <= inside_to; x += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), half_sums8(load8(row + x + a), load8(row + x + b)));
#endif
    for (; x < inside_to; ++x) out[x] = static_cast<Pixel565>(half(row[x + a]) + half(row[x + b]));
    for (; x < kScreenW; ++x) out[x] = static_cast<Pixel565>(half(at(x + a)) + half(at(x + b)));
}
}  // namespace

void echo_pass(const Pixel565* source, Pixel565* out, std::int32_t mode) {
    const std::int32_t turn =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(quarter_ticks.load()) * 27u);
    const std::int32_t d = static_cast<std::int32_t>(5.0 + std::sin(turn * 0.0174) * 5.0);
    // Mode 1 mixes each pixel with the one d to its right, mode 2 with the one d to its left, any
    // other mode the pixels d to either side.
    const std::int32_t a = mode == 1 || mode == 2 ? 0 : -d;
    const std::int32_t b = mode == 2 ? -d : d;
    for (int y = 0; y < kScreenH; ++y) mix_shifted_row(source + y * kScreenW, out + y * kScreenW, a, b);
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
