// block_average.cpp -- block averages for the reducing blit: column totals and exact division,
// in plain C and, where the machine has them, eight (AVX2) or sixteen (AVX-512) columns or blocks
// at a time.
#include "render/block_average.h"

#include <algorithm>
#include "core/cpu_features.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define BLOCK_AVERAGE_AVX2 1
#endif

int block_average_vector = 2;

namespace {

// A block's channel sum S (at most 63 n) over its count n (at most 1024) is taken as
// trunc((S + 1/2) x fl(1/n)) in single precision: (S + 1/2) / n lies at least 1/(2n) from any whole
// number, far more than the two roundings can move it, so the truncation is S / n exactly (the
// tests check every pair). Count 0 comes with sums 0 and is divided by 1.
inline std::uint32_t quotient(std::uint32_t sum, float inverse) {
    return static_cast<std::uint32_t>((static_cast<float>(sum) + 0.5f) * inverse);
}
inline float inverse_of(std::uint32_t count) { return 1.0f / static_cast<float>(count == 0 ? 1u : count); }

// One pixel's share of the totals.
inline std::uint32_t red_green(Pixel565 p) { return static_cast<std::uint32_t>((p >> 11) | (((p >> 5) & 63) << 16)); }
inline std::uint32_t blue_count(Pixel565 p) { return static_cast<std::uint32_t>((p & 31) | (p != 0 ? 1u << 16 : 0u)); }

void column_totals_plain(const Pixel565* const* rows, std::int32_t row_count, std::int32_t from, std::int32_t columns,
                         std::uint32_t* totals_rg, std::uint32_t* totals_bn) {
    std::uint32_t rg = totals_rg[from], bn = totals_bn[from];
    for (std::int32_t k = from; k < columns; ++k) {
        for (std::int32_t r = 0; r < row_count; ++r) {
            const Pixel565 p = rows[r][k];
            rg += red_green(p);
            bn += blue_count(p);
        }
        totals_rg[k + 1] = rg;
        totals_bn[k + 1] = bn;
    }
}

Pixel565 average_of(std::uint32_t rg, std::uint32_t bn) {
    const float inverse = inverse_of(bn >> 16);
    const std::uint32_t r = quotient(rg & 0xFFFF, inverse), g = quotient(rg >> 16, inverse);
    const std::uint32_t b = quotient(bn & 0xFFFF, inverse);
    return static_cast<Pixel565>((r << 11) | (g << 5) | b);
}

void averages_plain(const std::uint32_t* totals_rg, const std::uint32_t* totals_bn, const std::int32_t* starts,
                    const std::int32_t* ends, std::int32_t from, std::int32_t to, Pixel565* out) {
    for (std::int32_t i = from; i < to; ++i)
        out[i] = average_of(totals_rg[ends[i]] - totals_rg[starts[i]], totals_bn[ends[i]] - totals_bn[starts[i]]);
}

void narrow_plain(const std::uint32_t* sums_rg, const std::uint32_t* sums_bn, const std::int32_t* starts,
                  const std::int32_t* ends, std::int32_t from, std::int32_t to, Pixel565* out) {
    for (std::int32_t i = from; i < to; ++i) {
        std::uint32_t rg = 0, bn = 0;
        for (std::int32_t k = starts[i]; k < ends[i]; ++k) {
            rg += sums_rg[k];
            bn += sums_bn[k];
        }
        out[i] = average_of(rg, bn);
    }
}

void column_sums_plain(const Pixel565* const* rows, std::int32_t row_count, std::int32_t from, std::int32_t columns,
                       std::uint32_t* sums_rg, std::uint32_t* sums_bn) {
    for (std::int32_t k = from; k < columns; ++k) {
        std::uint32_t rg = 0, bn = 0;
        for (std::int32_t r = 0; r < row_count; ++r) {
            rg += red_green(rows[r][k]);
            bn += blue_count(rows[r][k]);
        }
        sums_rg[k] = rg;
        sums_bn[k] = bn;
    }
}

#if BLOCK_AVERAGE_AVX2
// Running sums of eight 32-bit lanes.
__attribute__((target("avx2"))) inline __m256i running(__m256i v) {
    v = _mm256_add_epi32(v, _mm256_slli_si256(v, 4));
    v = _mm256_add_epi32(v, _mm256_slli_si256(v, 8));
    const __m256i low_last = _mm256_shuffle_epi32(v, 0xFF);  // each half's last lane, in that half
    return _mm256_add_epi32(v, _mm256_permute2x128_si256(low_last, low_last, 0x08));  // low half's into the high
}

// Each column's sums over the rows, eight columns at a time: as running totals (entry k + 1) or
// column by column (entry k). Returns how many columns it did.
template <bool Running>
__attribute__((target("avx2"))) std::int32_t column_pass_avx2(const Pixel565* const* rows, std::int32_t row_count,
                                                             std::int32_t columns, std::uint32_t* out_rg,
                                                             std::uint32_t* out_bn) {
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1);
    const __m256i m6 = _mm256_set1_epi32(63), m5 = _mm256_set1_epi32(31), last = _mm256_set1_epi32(7);
    __m256i carry_rg = zero, carry_bn = zero;
    std::int32_t k = 0;
    for (; k + 8 <= columns; k += 8) {
        __m256i rg = zero, bn = zero;
        for (std::int32_t r = 0; r < row_count; ++r) {
            const __m256i p = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r] + k)));
            const __m256i opaque = _mm256_add_epi32(_mm256_cmpeq_epi32(p, zero), one);  // 1, or 0 for a hole
            rg = _mm256_add_epi32(rg, _mm256_or_si256(_mm256_srli_epi32(p, 11),
                                                      _mm256_slli_epi32(_mm256_and_si256(_mm256_srli_epi32(p, 5), m6), 16)));
            bn = _mm256_add_epi32(bn, _mm256_or_si256(_mm256_and_si256(p, m5), _mm256_slli_epi32(opaque, 16)));
        }
        if (Running) {
            // The sums within these eight columns do not wait for the columns before; only the one
            // addition of the carry does.
            rg = running(rg);
            bn = running(bn);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out_rg + k + 1), _mm256_add_epi32(rg, carry_rg));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out_bn + k + 1), _mm256_add_epi32(bn, carry_bn));
            carry_rg = _mm256_add_epi32(carry_rg, _mm256_permutevar8x32_epi32(rg, last));
            carry_bn = _mm256_add_epi32(carry_bn, _mm256_permutevar8x32_epi32(bn, last));
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out_rg + k), rg);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out_bn + k), bn);
        }
    }
    return k;
}

// Entries base + idx (idx 0 .. 23) of a total array, eight lanes at once: three windows of eight
// permuted by idx's low bits, chosen by its bits 3 and 4 (moved to the sign bit for the blends).
__attribute__((target("avx2"))) inline __m256i pick(const std::uint32_t* totals, __m256i idx) {
    const auto* t = reinterpret_cast<const __m256i*>(totals);
    const __m256 bit3 = _mm256_castsi256_ps(_mm256_slli_epi32(idx, 28));
    const __m256 bit4 = _mm256_castsi256_ps(_mm256_slli_epi32(idx, 27));
    const __m256 a = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(_mm256_loadu_si256(t), idx));
    const __m256 b = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(_mm256_loadu_si256(t + 1), idx));
    const __m256 c = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(_mm256_loadu_si256(t + 2), idx));
    const __m256 ab = _mm256_blendv_ps(a, b, bit3);
    return _mm256_castps_si256(_mm256_blendv_ps(ab, c, bit4));
}

// 1 / count for counts 1 .. kAverageMaxCount to within a few units in the last place: the
// hardware's estimate (relative error at most 1.5 x 2^-12) refined by one Newton step, about
// 4.3 x 2^-24 in all. With the product's rounding that stays far inside the 1 / (2 x 64,512.5)
// that the truncation in `quotient` may tolerate, so the quotients equal the exact ones; the tests
// check every count and sum.
__attribute__((target("avx2"))) inline __m256 inverse8(__m256 count) {
    const __m256 x = _mm256_rcp_ps(count);
    return _mm256_mul_ps(x, _mm256_sub_ps(_mm256_set1_ps(2.0f), _mm256_mul_ps(count, x)));
}

__attribute__((target("avx2"))) inline __m256i quotients(__m256i sums, __m256 inverse) {
    const __m256 s = _mm256_add_ps(_mm256_cvtepi32_ps(sums), _mm256_set1_ps(0.5f));
    return _mm256_cvttps_epi32(_mm256_mul_ps(s, inverse));
}

// Eight blocks' sums as pixels, stored at out.
__attribute__((target("avx2"))) inline void store_averages8(__m256i rg, __m256i bn, Pixel565* out) {
    const __m256i low16 = _mm256_set1_epi32(0xFFFF), one = _mm256_set1_epi32(1);
    const __m256i count = _mm256_max_epu32(_mm256_srli_epi32(bn, 16), one);
    const __m256 inverse = inverse8(_mm256_cvtepi32_ps(count));
    const __m256i r = quotients(_mm256_and_si256(rg, low16), inverse);
    const __m256i g = quotients(_mm256_srli_epi32(rg, 16), inverse);
    const __m256i bl = quotients(_mm256_and_si256(bn, low16), inverse);
    const __m256i px = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(r, 11), _mm256_slli_epi32(g, 5)), bl);
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(px, px), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
}

// Starts and ends of eight blocks from i, less the first start; false when one lies outside the
// 24 entries `pick` reaches (or before the first start).
__attribute__((target("avx2"))) inline bool block_window8(const std::int32_t* starts, const std::int32_t* ends,
                                                         std::int32_t i, __m256i& s, __m256i& e) {
    const __m256i reach = _mm256_set1_epi32(23), before = _mm256_set1_epi32(-1);
    const __m256i b = _mm256_set1_epi32(starts[i]);
    s = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(starts + i)), b);
    e = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(ends + i)), b);
    const __m256i outside = _mm256_or_si256(_mm256_or_si256(_mm256_cmpgt_epi32(e, reach), _mm256_cmpgt_epi32(s, reach)),
                                            _mm256_or_si256(_mm256_cmpgt_epi32(before, s), _mm256_cmpgt_epi32(before, e)));
    return _mm256_testz_si256(outside, outside);
}

// Eight blocks from i as differences of running totals.
__attribute__((target("avx2"))) void average8_avx2(const std::uint32_t* totals_rg, const std::uint32_t* totals_bn,
                                                   const std::int32_t* starts, const std::int32_t* ends, std::int32_t i,
                                                   Pixel565* out) {
    __m256i s, e;
    if (!block_window8(starts, ends, i, s, e)) {
        averages_plain(totals_rg, totals_bn, starts, ends, i, i + 8, out);
        return;
    }
    const std::int32_t base = starts[i];
    store_averages8(_mm256_sub_epi32(pick(totals_rg + base, e), pick(totals_rg + base, s)),
                    _mm256_sub_epi32(pick(totals_bn + base, e), pick(totals_bn + base, s)), out + i);
}

__attribute__((target("avx2"))) void averages_avx2(const std::uint32_t* totals_rg, const std::uint32_t* totals_bn,
                                                   const std::int32_t* starts, const std::int32_t* ends, std::int32_t n,
                                                   Pixel565* out) {
    std::int32_t i = 0;
    for (; i + 8 <= n; i += 8) average8_avx2(totals_rg, totals_bn, starts, ends, i, out);
    averages_plain(totals_rg, totals_bn, starts, ends, i, n, out);
}

// Eight blocks from i of one or two columns each, from the columns' own sums. The blocks go left
// to right, so all eight lie within 16 columns of the first one's start.
__attribute__((target("avx2"))) void narrow8_avx2(const std::uint32_t* sums_rg, const std::uint32_t* sums_bn,
                                                  const std::int32_t* starts, const std::int32_t* ends, std::int32_t i,
                                                  Pixel565* out) {
    const std::int32_t base = starts[i];
    const __m256i b = _mm256_set1_epi32(base), one = _mm256_set1_epi32(1);
    const __m256i s = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(starts + i)), b);
    const __m256i e = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(ends + i)), b);
    const __m256i s1 = _mm256_add_epi32(s, one);
    const __m256i second = _mm256_cmpgt_epi32(e, s1);  // all ones where the block has two columns
    const __m256i rg = _mm256_add_epi32(pick(sums_rg + base, s), _mm256_and_si256(second, pick(sums_rg + base, s1)));
    const __m256i bn = _mm256_add_epi32(pick(sums_bn + base, s), _mm256_and_si256(second, pick(sums_bn + base, s1)));
    store_averages8(rg, bn, out + i);
}

__attribute__((target("avx2"))) void narrow_avx2(const std::uint32_t* sums_rg, const std::uint32_t* sums_bn,
                                                 const std::int32_t* starts, const std::int32_t* ends, std::int32_t n,
                                                 Pixel565* out) {
    std::int32_t i = 0;
    for (; i + 8 <= n; i += 8) narrow8_avx2(sums_rg, sums_bn, starts, ends, i, out);
    narrow_plain(sums_rg, sums_bn, starts, ends, i, n, out);
}

// GCC 12's own AVX-512 headers trip its uninitialized checks (their undefined-vector idiom).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"  // GCC's own; clang has no such group
#endif

// The same steps sixteen columns or blocks at a time.
__attribute__((target("avx512f,avx512bw"))) inline __m512i running16(__m512i v) {
    v = _mm512_add_epi32(v, _mm512_bslli_epi128(v, 4));
    v = _mm512_add_epi32(v, _mm512_bslli_epi128(v, 8));
    // Each quarter's total into the next quarter, then each pair's into the two after it.
    const __m512i prev = _mm512_setr_epi32(0, 0, 0, 0, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11);
    v = _mm512_add_epi32(v, _mm512_maskz_permutexvar_epi32(0xFFF0, prev, v));
    const __m512i pair = _mm512_setr_epi32(0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 3, 3, 7, 7, 7, 7);
    return _mm512_add_epi32(v, _mm512_maskz_permutexvar_epi32(0xFF00, pair, v));
}

template <bool Running>
__attribute__((target("avx512f,avx512bw"))) std::int32_t column_pass_avx512(const Pixel565* const* rows,
                                                                          std::int32_t row_count, std::int32_t columns,
                                                                          std::uint32_t* out_rg, std::uint32_t* out_bn) {
    const __m512i zero = _mm512_setzero_si512(), count_one = _mm512_set1_epi32(1 << 16);
    const __m512i green_bits = _mm512_set1_epi32(63 << 16), m5 = _mm512_set1_epi32(31), last = _mm512_set1_epi32(15);
    __m512i carry_rg = zero, carry_bn = zero;
    std::int32_t k = 0;
    for (; k + 16 <= columns; k += 16) {
        __m512i rg = zero, bn = zero;
        for (std::int32_t r = 0; r < row_count; ++r) {
            const __m512i p = _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[r] + k)));
            // Green moved up from bit 5 to bit 16 by a shift of 11 and a mask; 0xF8 is a | (b & c).
            const __m512i opaque = _mm512_maskz_mov_epi32(_mm512_test_epi32_mask(p, p), count_one);
            rg = _mm512_add_epi32(rg, _mm512_ternarylogic_epi32(_mm512_srli_epi32(p, 11), _mm512_slli_epi32(p, 11),
                                                                green_bits, 0xF8));
            bn = _mm512_add_epi32(bn, _mm512_ternarylogic_epi32(opaque, p, m5, 0xF8));
        }
        if (Running) {
            rg = running16(rg);
            bn = running16(bn);
            _mm512_storeu_si512(out_rg + k + 1, _mm512_add_epi32(rg, carry_rg));
            _mm512_storeu_si512(out_bn + k + 1, _mm512_add_epi32(bn, carry_bn));
            carry_rg = _mm512_add_epi32(carry_rg, _mm512_permutexvar_epi32(last, rg));
            carry_bn = _mm512_add_epi32(carry_bn, _mm512_permutexvar_epi32(last, bn));
        } else {
            _mm512_storeu_si512(out_rg + k, rg);
            _mm512_storeu_si512(out_bn + k, bn);
        }
    }
    return k;
}

// As inverse8, from the AVX-512 estimate (relative error at most 2^-14).
__attribute__((target("avx512f,avx512bw"))) inline __m512 inverse16(__m512 count) {
    const __m512 x = _mm512_rcp14_ps(count);
    return _mm512_mul_ps(x, _mm512_sub_ps(_mm512_set1_ps(2.0f), _mm512_mul_ps(count, x)));
}

// (sum + 1/2) x inverse with one rounding: half_inverse is inverse / 2, exact.
__attribute__((target("avx512f,avx512bw"))) inline __m512i quotients16(__m512i sums, __m512 inverse, __m512 half_inverse) {
    return _mm512_cvttps_epi32(_mm512_fmadd_ps(_mm512_cvtepi32_ps(sums), inverse, half_inverse));
}

// Blocks of at most 31 opaque pixels (every block of a reduction to two thirds or to a half)
// divide in 16-bit halves: the sum S times ceil(65536 / n), high half, is S / n exactly while
// S x (ceil(65536 / n) x n - 65536) < 65536, true for S <= 63 n and n <= 32 (the tests check every
// pair). Entry n holds the multiplier in both halves, so one multiply divides red and green
// together; count 1 keeps its sums and count 0 has sums 0.
struct SmallCountMultipliers {
    alignas(64) std::uint32_t value[32] = {};
    SmallCountMultipliers() {
        for (std::uint32_t n = 2; n < 32; ++n) {
            const std::uint32_t m = (65536 + n - 1) / n;
            value[n] = m | m << 16;
        }
    }
};
const SmallCountMultipliers small_count_multipliers;

__attribute__((target("avx512f,avx512bw"))) inline void store_averages16(__m512i rg, __m512i bn, Pixel565* out) {
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i opaque = _mm512_srli_epi32(bn, 16);
    if (_mm512_cmpgt_epu32_mask(opaque, _mm512_set1_epi32(31)) == 0) {
        const __m512i m = _mm512_permutex2var_epi32(_mm512_load_si512(small_count_multipliers.value), opaque,
                                                    _mm512_load_si512(small_count_multipliers.value + 16));
        const __mmask16 single = _mm512_cmpeq_epi32_mask(opaque, one);
        const __m512i q_rg = _mm512_mask_mov_epi32(_mm512_mulhi_epu16(rg, m), single, rg);
        const __m512i q_bn = _mm512_mask_mov_epi32(_mm512_mulhi_epu16(bn, m), single, bn);
        // In each pixel's low 16 bits: red from bit 0 up to 11, green from bit 16 down to 5, blue
        // as it is (0xFE is a | b | c); the halves above are dropped by the narrowing store.
        const __m512i px = _mm512_ternarylogic_epi32(_mm512_slli_epi32(q_rg, 11), _mm512_srli_epi32(q_rg, 11), q_bn, 0xFE);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm512_cvtepi32_epi16(px));
        return;
    }
    const __m512i low16 = _mm512_set1_epi32(0xFFFF), count = _mm512_max_epu32(opaque, one);
    const __m512 inverse = inverse16(_mm512_cvtepi32_ps(count));
    const __m512 half = _mm512_mul_ps(inverse, _mm512_set1_ps(0.5f));
    const __m512i r = quotients16(_mm512_and_si512(rg, low16), inverse, half);
    const __m512i g = quotients16(_mm512_srli_epi32(rg, 16), inverse, half);
    const __m512i bl = quotients16(_mm512_and_si512(bn, low16), inverse, half);
    const __m512i px = _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi32(r, 11), _mm512_slli_epi32(g, 5)), bl);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm512_cvtepi32_epi16(px));
}

// Starts and ends of sixteen blocks from i, less the first start; false when one lies outside the
// 32 entries two loads reach. The comparison is unsigned: before the first start is outside too.
__attribute__((target("avx512f,avx512bw"))) inline bool block_window16(const std::int32_t* starts,
                                                                     const std::int32_t* ends, std::int32_t i,
                                                                     __m512i& s, __m512i& e) {
    const __m512i reach = _mm512_set1_epi32(31);
    const __m512i b = _mm512_set1_epi32(starts[i]);
    s = _mm512_sub_epi32(_mm512_loadu_si512(starts + i), b);
    e = _mm512_sub_epi32(_mm512_loadu_si512(ends + i), b);
    return (_mm512_cmpgt_epu32_mask(s, reach) | _mm512_cmpgt_epu32_mask(e, reach)) == 0;
}

// Entries base + idx (idx 0 .. 31) of an array, sixteen lanes at once.
__attribute__((target("avx512f,avx512bw"))) inline __m512i pick16(const std::uint32_t* values, __m512i idx) {
    return _mm512_permutex2var_epi32(_mm512_loadu_si512(values), idx, _mm512_loadu_si512(values + 16));
}

__attribute__((target("avx512f,avx512bw,avx2"))) void averages_avx512(const std::uint32_t* totals_rg,
                                                              const std::uint32_t* totals_bn, const std::int32_t* starts,
                                                              const std::int32_t* ends, std::int32_t n, Pixel565* out) {
    std::int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m512i s, e;
        if (!block_window16(starts, ends, i, s, e)) {
            average8_avx2(totals_rg, totals_bn, starts, ends, i, out);
            average8_avx2(totals_rg, totals_bn, starts, ends, i + 8, out);
            continue;
        }
        const std::int32_t base = starts[i];
        store_averages16(_mm512_sub_epi32(pick16(totals_rg + base, e), pick16(totals_rg + base, s)),
                         _mm512_sub_epi32(pick16(totals_bn + base, e), pick16(totals_bn + base, s)), out + i);
    }
    averages_avx2(totals_rg, totals_bn, starts + i, ends + i, n - i, out + i);
}

// Sixteen blocks at a time: left to right and at most two columns wide, they lie within the 32
// columns from the first one's start.
__attribute__((target("avx512f,avx512bw,avx2"))) void narrow_avx512(const std::uint32_t* sums_rg,
                                                            const std::uint32_t* sums_bn, const std::int32_t* starts,
                                                            const std::int32_t* ends, std::int32_t n, Pixel565* out) {
    const __m512i one = _mm512_set1_epi32(1);
    std::int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const std::int32_t base = starts[i];
        const __m512i b = _mm512_set1_epi32(base);
        const __m512i s = _mm512_sub_epi32(_mm512_loadu_si512(starts + i), b);
        const __m512i s1 = _mm512_add_epi32(s, one);
        const __mmask16 second = _mm512_cmpgt_epi32_mask(_mm512_sub_epi32(_mm512_loadu_si512(ends + i), b), s1);
        const __m512i rg = pick16(sums_rg + base, s), bn = pick16(sums_bn + base, s);
        store_averages16(_mm512_mask_add_epi32(rg, second, rg, pick16(sums_rg + base, s1)),
                         _mm512_mask_add_epi32(bn, second, bn, pick16(sums_bn + base, s1)), out + i);
    }
    narrow_avx2(sums_rg, sums_bn, starts + i, ends + i, n - i, out + i);
}
// The same multipliers as 16-bit entries, for the rows below.
struct SmallCountMultipliers16 {
    alignas(64) std::uint16_t value[32] = {};
    SmallCountMultipliers16() {
        for (std::uint32_t n = 2; n < 32; ++n) value[n] = static_cast<std::uint16_t>((65536 + n - 1) / n);
    }
};
const SmallCountMultipliers16 small_count_multipliers16;

// Narrow blocks straight from the rows, thirty-two at a time in 16-bit lanes: two loads per row
// cover the 64 columns they lie in, and two permutations pick each block's first column and its
// second (which counts only for two-column blocks). With at most kNarrowRowsAtOnce rows a block
// holds at most 30 pixels, so its sums fit 16 bits and divide as store_averages16's do.
__attribute__((target("avx512f,avx512bw"))) void narrow_from_rows_avx512(const Pixel565* const* rows,
                                                                        std::int32_t row_count,
                                                                        const NarrowBlockPlan& plan, Pixel565* out,
                                                                        bool keyed) {
    const __m512i one = _mm512_set1_epi16(1), zero = _mm512_setzero_si512();
    const __m512i m31 = _mm512_set1_epi16(31), green_bits = _mm512_set1_epi16(0x07E0);
    const __m512i multipliers = _mm512_load_si512(small_count_multipliers16.value);
    std::int32_t i = 0;
    for (const NarrowBlockChunk& chunk : plan.chunks) {
        const std::int32_t base = chunk.base;
        const __m512i first = _mm512_load_si512(chunk.first);
        const __m512i next = _mm512_add_epi16(first, one);
        const __mmask32 second = chunk.second, load_low = chunk.load_low, load_high = chunk.load_high;
        __m512i r = zero, g = zero, bl = zero, opaque = zero;
        for (std::int32_t k = 0; k < row_count; ++k) {
            const __m512i a = _mm512_maskz_loadu_epi16(load_low, rows[k] + base);
            const __m512i b = _mm512_maskz_loadu_epi16(load_high, rows[k] + base + 32);
            const __m512i p = _mm512_permutex2var_epi16(a, first, b);
            const __m512i q = _mm512_maskz_permutex2var_epi16(second, a, next, b);
            r = _mm512_add_epi16(r, _mm512_add_epi16(_mm512_srli_epi16(p, 11), _mm512_srli_epi16(q, 11)));
            // Green stays in place: 30 of 0x07E0 still fit 16 bits; it moves down once, below.
            g = _mm512_add_epi16(g, _mm512_add_epi16(_mm512_and_si512(p, green_bits), _mm512_and_si512(q, green_bits)));
            bl = _mm512_add_epi16(bl, _mm512_add_epi16(_mm512_and_si512(p, m31), _mm512_and_si512(q, m31)));
            opaque = _mm512_mask_add_epi16(opaque, _mm512_test_epi16_mask(p, p), opaque, one);
            opaque = _mm512_mask_add_epi16(opaque, _mm512_test_epi16_mask(q, q), opaque, one);
        }
        const __m512i m = _mm512_permutexvar_epi16(opaque, multipliers);
        const __mmask32 single = _mm512_cmpeq_epi16_mask(opaque, one);
        const __m512i qr = _mm512_mask_mov_epi16(_mm512_mulhi_epu16(r, m), single, r);
        g = _mm512_srli_epi16(g, 5);
        const __m512i qg = _mm512_mask_mov_epi16(_mm512_mulhi_epu16(g, m), single, g);
        const __m512i qb = _mm512_mask_mov_epi16(_mm512_mulhi_epu16(bl, m), single, bl);
        const __m512i px = _mm512_ternarylogic_epi32(_mm512_slli_epi16(qr, 11), _mm512_slli_epi16(qg, 5), qb, 0xFE);
        if (keyed) {
            // Over what out holds, which stays where the average is 0 (the key).
            const __m512i under = _mm512_maskz_loadu_epi16(chunk.valid, out + i);
            _mm512_mask_storeu_epi16(out + i, chunk.valid, _mm512_mask_blend_epi16(_mm512_test_epi16_mask(px, px), under, px));
        } else {
            _mm512_mask_storeu_epi16(out + i, chunk.valid, px);
        }
        i += 32;
    }
}
#pragma GCC diagnostic pop
#endif

}  // namespace

bool plan_narrow_blocks(const std::int32_t* starts, const std::int32_t* ends, std::int32_t n, std::int32_t columns,
                        NarrowBlockPlan& plan) {
    plan.chunks.clear();
    plan.n = n;
#if BLOCK_AVERAGE_AVX2
    if (block_average_vector >= 2 && cpu_has_avx512()) {
        auto lanes_below = [](std::int32_t k) {
            return k >= 32 ? ~std::uint32_t{0} : k <= 0 ? std::uint32_t{0} : (std::uint32_t{1} << k) - 1;
        };
        for (std::int32_t i = 0; i < n; i += 32) {
            NarrowBlockChunk chunk{};
            chunk.base = starts[i];
            // Lanes past the last block read a one-column block at the first start.
            for (std::int32_t j = 0; j < 32 && i + j < n; ++j) {
                chunk.first[j] = static_cast<std::uint16_t>(starts[i + j] - chunk.base);
                chunk.valid |= std::uint32_t{1} << j;
                if (ends[i + j] - starts[i + j] == 2) chunk.second |= std::uint32_t{1} << j;
            }
            const std::int32_t reach = columns - chunk.base;  // columns left in the rows from base
            chunk.load_low = lanes_below(reach);
            chunk.load_high = lanes_below(reach - 32);
            plan.chunks.push_back(chunk);
        }
        return true;
    }
#endif
    (void)starts, (void)ends, (void)columns;
    return false;
}

bool narrow_block_averages_from_rows(const Pixel565* const* rows, std::int32_t row_count, const NarrowBlockPlan& plan,
                                     Pixel565* out, bool keyed) {
#if BLOCK_AVERAGE_AVX2
    if (row_count <= kNarrowRowsAtOnce && !plan.chunks.empty()) {
        narrow_from_rows_avx512(rows, row_count, plan, out, keyed);
        return true;
    }
#endif
    (void)rows, (void)row_count, (void)plan, (void)out, (void)keyed;
    return false;
}

bool narrow_blocks_within_64(const std::int32_t* starts, const std::int32_t* ends, std::int32_t n) {
    for (std::int32_t i = 0; i < n; i += 32) {
        for (std::int32_t j = i; j < std::min(n, i + 32); ++j)
            if (ends[j] - starts[i] > 64) return false;
    }
    return true;
}

std::uint32_t divide_by_count(std::uint32_t sum, std::uint32_t count) { return quotient(sum, inverse_of(count)); }

void block_column_totals(const Pixel565* const* rows, std::int32_t row_count, std::int32_t columns,
                         std::uint32_t* totals_rg, std::uint32_t* totals_bn) {
    totals_rg[0] = 0;
    totals_bn[0] = 0;
    std::int32_t done = 0;
#if BLOCK_AVERAGE_AVX2
    if (block_average_vector >= 2 && cpu_has_avx512())
        done = column_pass_avx512<true>(rows, row_count, columns, totals_rg, totals_bn);
    else if (block_average_vector >= 1 && cpu_has_avx2())
        done = column_pass_avx2<true>(rows, row_count, columns, totals_rg, totals_bn);
#endif
    column_totals_plain(rows, row_count, done, columns, totals_rg, totals_bn);
}

void block_averages(const std::uint32_t* totals_rg, const std::uint32_t* totals_bn, const std::int32_t* starts,
                    const std::int32_t* ends, std::int32_t n, Pixel565* out) {
#if BLOCK_AVERAGE_AVX2
    if (block_average_vector >= 2 && cpu_has_avx512()) {
        averages_avx512(totals_rg, totals_bn, starts, ends, n, out);
        return;
    }
    if (block_average_vector >= 1 && cpu_has_avx2()) {
        averages_avx2(totals_rg, totals_bn, starts, ends, n, out);
        return;
    }
#endif
    averages_plain(totals_rg, totals_bn, starts, ends, 0, n, out);
}

bool narrow_block_rows_available() {
#if BLOCK_AVERAGE_AVX2
    return block_average_vector >= 1 && cpu_has_avx2();
#else
    return false;
#endif
}

void block_column_sums(const Pixel565* const* rows, std::int32_t row_count, std::int32_t columns,
                       std::uint32_t* sums_rg, std::uint32_t* sums_bn) {
    std::int32_t done = 0;
#if BLOCK_AVERAGE_AVX2
    if (block_average_vector >= 2 && cpu_has_avx512())
        done = column_pass_avx512<false>(rows, row_count, columns, sums_rg, sums_bn);
    else if (block_average_vector >= 1 && cpu_has_avx2())
        done = column_pass_avx2<false>(rows, row_count, columns, sums_rg, sums_bn);
#endif
    column_sums_plain(rows, row_count, done, columns, sums_rg, sums_bn);
}

void narrow_block_averages(const std::uint32_t* sums_rg, const std::uint32_t* sums_bn, const std::int32_t* starts,
                           const std::int32_t* ends, std::int32_t n, Pixel565* out) {
#if BLOCK_AVERAGE_AVX2
    if (block_average_vector >= 2 && cpu_has_avx512()) {
        narrow_avx512(sums_rg, sums_bn, starts, ends, n, out);
        return;
    }
    if (block_average_vector >= 1 && cpu_has_avx2()) {
        narrow_avx2(sums_rg, sums_bn, starts, ends, n, out);
        return;
    }
#endif
    narrow_plain(sums_rg, sums_bn, starts, ends, 0, n, out);
}

bool narrow_blocks_in_order(const std::int32_t* starts, const std::int32_t* ends, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t width = ends[i] - starts[i];
        if (width < 1 || width > 2 || (i > 0 && starts[i] < starts[i - 1])) return false;
    }
    return true;
}
