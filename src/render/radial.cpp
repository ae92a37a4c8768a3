// radial.cpp -- the in-place radial blur: pixels visited outward from (160, 120), each mixed with
// two samples a little nearer the centre.
#include "render/radial.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "core/cpu_features.h"
#include "core/sanitizer_checks.h"
#include "core/screen.h"
#include "render/radial_plan.h"
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

std::int32_t* radial_order = nullptr;
std::int32_t* radial_inner = nullptr;
std::int32_t* radial_outer = nullptr;
std::uint16_t* mix_red = nullptr;
std::uint16_t* mix_green = nullptr;
std::uint16_t* mix_blue = nullptr;
int radial_vector = 2;

namespace {
constexpr int kMixEntries = 64 * 64 * 128;
constexpr int kMaxRing = 200;  // the corners lie at distance exactly 200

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
            const std::int32_t r = radial_ring_of((x - 160) * (x - 160) + (y - 120) * (y - 120));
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
// The pass takes the steps sixteen at a time. Each group keeps its three index lists side by side
// in two cache lines; the samples lie at most 20 rows and 16 columns nearer the centre, so they fit
// as 16-bit distances.
constexpr int kLanes = 16;
constexpr int kFullGroups = kRadialEntries / kLanes;
struct alignas(64) StepGroup {
    std::int32_t at[kLanes];
    std::int16_t inner[kLanes], outer[kLanes];  // at - sample index
};
std::vector<StepGroup> groups;  // the full groups, then the few steps left over
// A group may be done all at once when no step of it reads a pixel an earlier step of it writes,
// and no lane reads the screen's last pixel (a 32-bit gather there would read past the buffer).
// Only a few groups around the centre fail.
std::vector<std::uint8_t> group_parallel;
const std::int32_t* steps_built_from = nullptr;

// One level's slice of the mix tables with only the reachable entries, packed tight (red and
// blue: 32 x 64, green: 64 x 128), so the step-by-step path's working set stays in the first-level
// cache.
struct MixSlice {
    std::int32_t level = -1;
    const std::uint16_t* source = nullptr;
    std::uint16_t red[32 * 64], green[64 * 128], blue[32 * 64];
} slice;

bool group_can_run_at_once(const StepGroup& g, int lanes) {
    constexpr std::int32_t kLast = 320 * 240 - 1;
    for (int j = 0; j < lanes; ++j) {
        const std::int32_t p = g.at[j], a = p - g.inner[j], b = p - g.outer[j];
        if (p == kLast || a == kLast || b == kLast) return false;
        for (int i = 0; i < j; ++i)
            if (g.at[i] == p || g.at[i] == a || g.at[i] == b) return false;
    }
    return true;
}

void prepare_steps() {
    if (steps_built_from == radial_order && !groups.empty()) return;
    const int count = (kRadialEntries + kLanes - 1) / kLanes;
    groups.assign(count, StepGroup{});
    group_parallel.assign(count, 0);
    for (int n = 0; n < kRadialEntries; ++n) {
        StepGroup& g = groups[n / kLanes];
        g.at[n % kLanes] = radial_order[n];
        g.inner[n % kLanes] = static_cast<std::int16_t>(radial_order[n] - radial_inner[n]);
        g.outer[n % kLanes] = static_cast<std::int16_t>(radial_order[n] - radial_outer[n]);
    }
    for (int i = 0; i < kFullGroups; ++i) group_parallel[i] = group_can_run_at_once(groups[i], kLanes);
    steps_built_from = radial_order;
}

void prepare_slice(std::int32_t level) {
    if (slice.level == level && slice.source == mix_green) return;
    for (int c = 0; c < 32; ++c)
        for (int t = 0; t < 64; ++t) {
            slice.red[c * 64 + t] = mix_red[(level << 13) + (c << 7) + t];
            slice.blue[c * 64 + t] = mix_blue[(level << 13) + (c << 7) + t];
        }
    for (int i = 0; i < 64 * 128; ++i) slice.green[i] = mix_green[(level << 13) + i];
    slice.level = level;
    slice.source = mix_green;
}

inline Pixel565 mix_value(std::uint32_t p, std::uint32_t a, std::uint32_t b) {
    // The red column comes from the whole samples' sum, so a carry out of green and blue adds one.
    return static_cast<Pixel565>(slice.red[((p >> 11) << 6) + ((a + b) >> 11)] +
                                 slice.green[(((p >> 5) & 63) << 7) + (((a & 0x07E0) + (b & 0x07E0)) >> 5)] +
                                 slice.blue[((p & 31) << 6) + (a & 31) + (b & 31)]);
}

inline void mix_one(Pixel565* buffer, std::int32_t at, std::int32_t inner, std::int32_t outer) {
    buffer[at] = mix_value(buffer[at], buffer[at - inner], buffer[at - outer]);
}

inline void mix_group(Pixel565* buffer, const StepGroup& g, int lanes) {
    for (int j = 0; j < lanes; ++j) mix_one(buffer, g.at[j], g.inner[j], g.outer[j]);
}

void run_tail(Pixel565* buffer) {
    for (std::size_t i = kFullGroups; i < groups.size(); ++i) mix_group(buffer, groups[i], kRadialEntries - kFullGroups * kLanes);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The mix of sixteen pixels with their samples, one per 16-bit lane, worked out instead of looked
// up: m = (((63 - k) x 2c + k x t) / 63 + c) / 3 with c the pixel's channel and t the samples' sum.
// Every product and sum stays below 8,002, where multiplying by 8323 / 2^19 divides exactly by 63;
// m + c stays below 191, where 21846 / 2^16 divides exactly by 3. own = 2 (63 - k), samples = k.
__attribute__((target("avx2"))) inline __m256i mix_channel(__m256i c, __m256i t, __m256i own, __m256i samples) {
    const __m256i u = _mm256_add_epi16(_mm256_mullo_epi16(c, own), _mm256_mullo_epi16(t, samples));
    const __m256i v = _mm256_add_epi16(_mm256_srli_epi16(_mm256_mulhi_epu16(u, _mm256_set1_epi16(8323)), 3), c);
    return _mm256_mulhi_epu16(v, _mm256_set1_epi16(21846));
}

__attribute__((target("avx2"))) inline __m256i mix_pixels(__m256i p, __m256i a, __m256i b, __m256i own, __m256i samples) {
    const __m256i one = _mm256_set1_epi16(1), m31 = _mm256_set1_epi16(31), m63 = _mm256_set1_epi16(63);
    const __m256i green_bits = _mm256_set1_epi16(0x07E0);
    // The red column is the whole 17-bit sum shifted by 11: (a + b) >> 1 from the rounding average.
    const __m256i half_sum = _mm256_sub_epi16(_mm256_avg_epu16(a, b), _mm256_and_si256(_mm256_xor_si256(a, b), one));
    const __m256i red = mix_channel(_mm256_srli_epi16(p, 11), _mm256_srli_epi16(half_sum, 10), own, samples);
    const __m256i green = mix_channel(
        _mm256_and_si256(_mm256_srli_epi16(p, 5), m63),
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_and_si256(a, green_bits), _mm256_and_si256(b, green_bits)), 5), own,
        samples);
    const __m256i blue =
        mix_channel(_mm256_and_si256(p, m31), _mm256_add_epi16(_mm256_and_si256(a, m31), _mm256_and_si256(b, m31)), own, samples);
    return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(red, 11), _mm256_slli_epi16(green, 5)), blue);
}

// Sixteen pixels gathered as two sets of eight 32-bit words, their low halves interleaved: lane 2j
// holds index j of the first set, lane 2j + 1 index j of the second.
__attribute__((target("avx2"))) inline __m256i gather_pixels(const int* pixels, __m256i first, __m256i second) {
    return _mm256_blend_epi16(_mm256_i32gather_epi32(pixels, first, 2),
                              _mm256_slli_epi32(_mm256_i32gather_epi32(pixels, second, 2), 16), 0xAA);
}

__attribute__((target("avx2"))) void run_groups_avx2(Pixel565* buffer, std::int32_t level) {
    const int* pixels = reinterpret_cast<const int*>(buffer);
    const __m256i own = _mm256_set1_epi16(static_cast<short>(2 * (63 - level)));
    const __m256i samples = _mm256_set1_epi16(static_cast<short>(level));
    for (int i = 0; i < kFullGroups; ++i) {
        const StepGroup& g = groups[i];
        if (!group_parallel[i]) {
            mix_group(buffer, g, kLanes);
            continue;
        }
        const __m256i at0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(g.at));
        const __m256i at1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(g.at + 8));
        const __m256i in0 = _mm256_sub_epi32(at0, _mm256_cvtepi16_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(g.inner))));
        const __m256i in1 = _mm256_sub_epi32(at1, _mm256_cvtepi16_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(g.inner + 8))));
        const __m256i out0 = _mm256_sub_epi32(at0, _mm256_cvtepi16_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(g.outer))));
        const __m256i out1 = _mm256_sub_epi32(at1, _mm256_cvtepi16_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(g.outer + 8))));
        const __m256i mixed = mix_pixels(gather_pixels(pixels, at0, at1), gather_pixels(pixels, in0, in1),
                                         gather_pixels(pixels, out0, out1), own, samples);
        const __m128i lo = _mm256_castsi256_si128(mixed), hi = _mm256_extracti128_si256(mixed, 1);
        buffer[g.at[0]] = static_cast<Pixel565>(_mm_extract_epi16(lo, 0));
        buffer[g.at[8]] = static_cast<Pixel565>(_mm_extract_epi16(lo, 1));
        buffer[g.at[1]] = static_cast<Pixel565>(_mm_extract_epi16(lo, 2));
        buffer[g.at[9]] = static_cast<Pixel565>(_mm_extract_epi16(lo, 3));
        buffer[g.at[2]] = static_cast<Pixel565>(_mm_extract_epi16(lo, 4));
        buffer[g.at[10]] = static_cast<Pixel565>(_mm_extract_epi16(lo, 5));
        buffer[g.at[3]] = static_cast<Pixel565>(_mm_extract_epi16(lo, 6));
        buffer[g.at[11]] = static_cast<Pixel565>(_mm_extract_epi16(lo, 7));
        buffer[g.at[4]] = static_cast<Pixel565>(_mm_extract_epi16(hi, 0));
        buffer[g.at[12]] = static_cast<Pixel565>(_mm_extract_epi16(hi, 1));
        buffer[g.at[5]] = static_cast<Pixel565>(_mm_extract_epi16(hi, 2));
        buffer[g.at[13]] = static_cast<Pixel565>(_mm_extract_epi16(hi, 3));
        buffer[g.at[6]] = static_cast<Pixel565>(_mm_extract_epi16(hi, 4));
        buffer[g.at[14]] = static_cast<Pixel565>(_mm_extract_epi16(hi, 5));
        buffer[g.at[7]] = static_cast<Pixel565>(_mm_extract_epi16(hi, 6));
        buffer[g.at[15]] = static_cast<Pixel565>(_mm_extract_epi16(hi, 7));
    }
}

__attribute__((target("avx2"))) int mix_runs_avx2(const Pixel565* p, const Pixel565* a, const Pixel565* b, Pixel565* out,
                                                  int count, std::int32_t level) {
    const __m256i own = _mm256_set1_epi16(static_cast<short>(2 * (63 - level)));
    const __m256i samples = _mm256_set1_epi16(static_cast<short>(level));
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i pv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i av = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i bv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), mix_pixels(pv, av, bv, own, samples));
    }
    return i;
}

// With AVX-512 the pass follows the plan (radial_plan.h): bands of steps done 32 at a time.
RadialPlan plan;
const std::int32_t* plan_built_from = nullptr;

void prepare_plan() {
    if (plan_built_from == radial_order && !plan.segments.empty()) return;
    plan = plan_radial_steps();
    plan_built_from = radial_order;
}

// As mix_channel, thirty-two lanes at a time. Written out at full width: the sixteen-lane mix on
// each half of the registers made the whole pass a third slower.
__attribute__((target("avx512f,avx512bw"))) inline __m512i mix_channel512(__m512i c, __m512i t, __m512i own, __m512i samples) {
    const __m512i u = _mm512_add_epi16(_mm512_mullo_epi16(c, own), _mm512_mullo_epi16(t, samples));
    const __m512i v = _mm512_add_epi16(_mm512_srli_epi16(_mm512_mulhi_epu16(u, _mm512_set1_epi16(8323)), 3), c);
    return _mm512_mulhi_epu16(v, _mm512_set1_epi16(21846));
}

// As mix_pixels, thirty-two pixels at a time.
__attribute__((target("avx512f,avx512bw"))) inline __m512i mix_pixels512(__m512i p, __m512i a, __m512i b, __m512i own,
                                                                         __m512i samples) {
    const __m512i one = _mm512_set1_epi16(1), m31 = _mm512_set1_epi16(31), m63 = _mm512_set1_epi16(63);
    const __m512i green_bits = _mm512_set1_epi16(0x07E0);
    const __m512i half_sum = _mm512_sub_epi16(_mm512_avg_epu16(a, b), _mm512_and_si512(_mm512_xor_si512(a, b), one));
    const __m512i red = mix_channel512(_mm512_srli_epi16(p, 11), _mm512_srli_epi16(half_sum, 10), own, samples);
    const __m512i green = mix_channel512(
        _mm512_and_si512(_mm512_srli_epi16(p, 5), m63),
        _mm512_srli_epi16(_mm512_add_epi16(_mm512_and_si512(a, green_bits), _mm512_and_si512(b, green_bits)), 5), own,
        samples);
    const __m512i blue = mix_channel512(_mm512_and_si512(p, m31),
                                        _mm512_add_epi16(_mm512_and_si512(a, m31), _mm512_and_si512(b, m31)), own, samples);
    return _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi16(red, 11), _mm512_slli_epi16(green, 5)), blue);
}

__attribute__((target("avx512f,avx512bw"))) inline __mmask32 first_lanes(unsigned count) {
    return count >= 32 ? ~__mmask32{0} : static_cast<__mmask32>((1u << count) - 1);
}

// Under AddressSanitizer: stops unless `count` pixels from `first` lie in the screen buffer, which
// radial_blur_pass vouches for once a pass. Cheaper than a region check per access.
inline void check_in_buffer(const Pixel565* buffer, std::int32_t first, unsigned count) {
    check_within(element_address(buffer, first), count * sizeof(Pixel565), buffer, buffer + kScreenPixels);
}

// One sample run and each lane's pick from it (lanes past the run read nothing). The picks lie in
// the chunk's record, which run_chunks_avx512 checks.
__attribute__((target("avx512f,avx512bw"), CHECKED_BY_RANGE)) inline __m512i samples_of(const Pixel565* buffer,
                                                                                        std::int32_t run, unsigned span,
                                                                                        const std::uint8_t* lanes) {
    check_in_buffer(buffer, run, std::min(span, 32u));
    const __m512i pixels = _mm512_maskz_loadu_epi16(first_lanes(span), buffer + run);
    const __m512i pick = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes)));
    return _mm512_permutexvar_epi16(pick, pixels);
}

__attribute__((target("avx512f,avx512bw"), CHECKED_BY_RANGE)) void run_chunks_avx512(Pixel565* buffer, std::int32_t from,
                                                                                     std::int32_t to, std::int32_t level) {
    const __m512i own = _mm512_set1_epi16(static_cast<short>(2 * (63 - level)));
    const __m512i samples = _mm512_set1_epi16(static_cast<short>(level));
    // The masked accesses go unchecked by the sanitizer's instrumentation (see
    // core/sanitizer_checks.h): the chunks' records are checked here, and each chunk's lanes and
    // sample runs against the buffer.
    if (from < to) check_range(plan.chunks.data() + from, static_cast<std::size_t>(to - from) * sizeof(MixChunk), false);
    for (std::int32_t i = from; i < to; ++i) {
        const MixChunk& c = plan.chunks[static_cast<std::size_t>(i)];
        const __mmask32 lanes = first_lanes(c.count);
        check_in_buffer(buffer, c.at, std::min<unsigned>(c.count, 32));
        const __m512i p = _mm512_maskz_loadu_epi16(lanes, buffer + c.at);
        const __m512i a = samples_of(buffer, c.inner, c.inner_span, c.inner_lane);
        const __m512i b = samples_of(buffer, c.outer, c.outer_span, c.outer_lane);
        _mm512_mask_storeu_epi16(buffer + c.at, lanes, mix_pixels512(p, a, b, own, samples));
    }
}
#endif
}  // namespace

void radial_blur_pass_portable(Pixel565* buffer, std::int32_t strength) {
    prepare_steps();
    prepare_slice(radial_level(strength));
    for (int i = 0; i < kFullGroups; ++i) mix_group(buffer, groups[i], kLanes);
    run_tail(buffer);
}

void radial_blur_pass(Pixel565* buffer, std::int32_t strength) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (radial_vector >= 2 && cpu_has_avx512()) {
        check_range(buffer, kScreenPixels * sizeof(Pixel565), true);
        prepare_plan();
        prepare_slice(radial_level(strength));
        for (const RadialSegment& segment : plan.segments) {
            if (segment.at_once) {
                run_chunks_avx512(buffer, segment.from, segment.to, slice.level);
            } else {
                for (std::int32_t k = segment.from; k < segment.to; ++k) {
                    const std::int32_t n = plan.steps[static_cast<std::size_t>(k)];
                    mix_one(buffer, radial_order[n], radial_order[n] - radial_inner[n], radial_order[n] - radial_outer[n]);
                }
            }
        }
        return;
    }
    if (radial_vector >= 1 && cpu_has_avx2()) {
        prepare_steps();
        prepare_slice(radial_level(strength));
        run_groups_avx2(buffer, slice.level);
        run_tail(buffer);
        return;
    }
#endif
    radial_blur_pass_portable(buffer, strength);
}

std::int32_t radial_parallel_groups() {
    prepare_steps();
    return static_cast<std::int32_t>(std::count(group_parallel.begin(), group_parallel.end(), 1));
}

void radial_mix_pixels(const Pixel565* p, const Pixel565* a, const Pixel565* b, Pixel565* out, int count,
                       std::int32_t strength) {
    prepare_slice(radial_level(strength));
    int i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (cpu_has_avx2()) i = mix_runs_avx2(p, a, b, out, count, slice.level);
#endif
    for (; i < count; ++i) out[i] = mix_value(p[i], a[i], b[i]);
}
