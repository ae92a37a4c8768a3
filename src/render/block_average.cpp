// block_average.cpp -- block averages for the reducing blit: column totals and exact division,
// in plain C and, where the machine has them, eight (AVX2) or sixteen (AVX-512) columns or blocks
// at a time.
#include "render/block_average.h"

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

#if BLOCK_AVERAGE_AVX2
bool have_avx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
bool have_avx512() {
    static const bool yes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx2");
    return yes;
}

// Running sums of eight 32-bit lanes, plus the carry broadcast in every lane.
__attribute__((target("avx2"))) inline __m256i running(__m256i v, __m256i carry) {
    v = _mm256_add_epi32(v, _mm256_slli_si256(v, 4));
    v = _mm256_add_epi32(v, _mm256_slli_si256(v, 8));
    const __m256i low_last = _mm256_shuffle_epi32(v, 0xFF);  // each half's last lane, in that half
    v = _mm256_add_epi32(v, _mm256_permute2x128_si256(low_last, low_last, 0x08));  // low half's into the high
    return _mm256_add_epi32(v, carry);
}

__attribute__((target("avx2"))) std::int32_t column_totals_avx2(const Pixel565* const* rows, std::int32_t row_count,
                                                                std::int32_t columns, std::uint32_t* totals_rg,
                                                                std::uint32_t* totals_bn) {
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
        rg = running(rg, carry_rg);
        bn = running(bn, carry_bn);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(totals_rg + k + 1), rg);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(totals_bn + k + 1), bn);
        carry_rg = _mm256_permutevar8x32_epi32(rg, last);
        carry_bn = _mm256_permutevar8x32_epi32(bn, last);
    }
    return k;
}

// Entries base + idx (idx 0 .. 23) of a total array, eight lanes at once: three windows of eight
// permuted by idx's low bits, chosen by its bits 3 and 4 (moved to the sign bit for the blends).
__attribute__((target("avx2"))) inline __m256i pick(const std::uint32_t* totals, __m256i idx, __m256i bit3,
                                                    __m256i bit4) {
    const auto* t = reinterpret_cast<const __m256i*>(totals);
    const __m256 a = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(_mm256_loadu_si256(t), idx));
    const __m256 b = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(_mm256_loadu_si256(t + 1), idx));
    const __m256 c = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(_mm256_loadu_si256(t + 2), idx));
    const __m256 ab = _mm256_blendv_ps(a, b, _mm256_castsi256_ps(bit3));
    return _mm256_castps_si256(_mm256_blendv_ps(ab, c, _mm256_castsi256_ps(bit4)));
}

__attribute__((target("avx2"))) inline __m256i quotients(__m256i sums, __m256 inverse) {
    const __m256 s = _mm256_add_ps(_mm256_cvtepi32_ps(sums), _mm256_set1_ps(0.5f));
    return _mm256_cvttps_epi32(_mm256_mul_ps(s, inverse));
}

// Eight blocks from i on, if they lie within 24 columns of the first one's start (every reduction
// to a half or more); otherwise the plain loop takes them.
__attribute__((target("avx2"))) void average8_avx2(const std::uint32_t* totals_rg, const std::uint32_t* totals_bn,
                                                   const std::int32_t* starts, const std::int32_t* ends, std::int32_t i,
                                                   Pixel565* out) {
    const __m256i low16 = _mm256_set1_epi32(0xFFFF), one = _mm256_set1_epi32(1);
    const __m256i reach = _mm256_set1_epi32(23), before = _mm256_set1_epi32(-1);
    const std::int32_t base = starts[i];
    const __m256i b = _mm256_set1_epi32(base);
    const __m256i s = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(starts + i)), b);
    const __m256i e = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(ends + i)), b);
    const __m256i outside = _mm256_or_si256(_mm256_or_si256(_mm256_cmpgt_epi32(e, reach), _mm256_cmpgt_epi32(s, reach)),
                                            _mm256_or_si256(_mm256_cmpgt_epi32(before, s), _mm256_cmpgt_epi32(before, e)));
    if (!_mm256_testz_si256(outside, outside)) {
        averages_plain(totals_rg, totals_bn, starts, ends, i, i + 8, out);
        return;
    }
    const __m256i s3 = _mm256_slli_epi32(s, 28), s4 = _mm256_slli_epi32(s, 27);
    const __m256i e3 = _mm256_slli_epi32(e, 28), e4 = _mm256_slli_epi32(e, 27);
    const __m256i rg = _mm256_sub_epi32(pick(totals_rg + base, e, e3, e4), pick(totals_rg + base, s, s3, s4));
    const __m256i bn = _mm256_sub_epi32(pick(totals_bn + base, e, e3, e4), pick(totals_bn + base, s, s3, s4));
    const __m256i count = _mm256_max_epu32(_mm256_srli_epi32(bn, 16), one);
    const __m256 inverse = _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_cvtepi32_ps(count));
    const __m256i r = quotients(_mm256_and_si256(rg, low16), inverse);
    const __m256i g = quotients(_mm256_srli_epi32(rg, 16), inverse);
    const __m256i bl = quotients(_mm256_and_si256(bn, low16), inverse);
    const __m256i px = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(r, 11), _mm256_slli_epi32(g, 5)), bl);
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(px, px), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(packed));
}

__attribute__((target("avx2"))) void averages_avx2(const std::uint32_t* totals_rg, const std::uint32_t* totals_bn,
                                                   const std::int32_t* starts, const std::int32_t* ends, std::int32_t n,
                                                   Pixel565* out) {
    std::int32_t i = 0;
    for (; i + 8 <= n; i += 8) average8_avx2(totals_rg, totals_bn, starts, ends, i, out);
    averages_plain(totals_rg, totals_bn, starts, ends, i, n, out);
}

// GCC 12's own AVX-512 headers trip its uninitialized checks (their undefined-vector idiom).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// The same two steps sixteen columns or blocks at a time.
__attribute__((target("avx512f,avx512bw"))) inline __m512i running16(__m512i v, __m512i carry) {
    v = _mm512_add_epi32(v, _mm512_bslli_epi128(v, 4));
    v = _mm512_add_epi32(v, _mm512_bslli_epi128(v, 8));
    // Each quarter's total into the next quarter, then each pair's into the two after it.
    const __m512i prev = _mm512_setr_epi32(0, 0, 0, 0, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11);
    v = _mm512_add_epi32(v, _mm512_maskz_permutexvar_epi32(0xFFF0, prev, v));
    const __m512i pair = _mm512_setr_epi32(0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 3, 3, 7, 7, 7, 7);
    v = _mm512_add_epi32(v, _mm512_maskz_permutexvar_epi32(0xFF00, pair, v));
    return _mm512_add_epi32(v, carry);
}

__attribute__((target("avx512f,avx512bw"))) std::int32_t column_totals_avx512(const Pixel565* const* rows,
                                                                    std::int32_t row_count, std::int32_t columns,
                                                                    std::uint32_t* totals_rg, std::uint32_t* totals_bn) {
    const __m512i zero = _mm512_setzero_si512(), one = _mm512_set1_epi32(1);
    const __m512i m6 = _mm512_set1_epi32(63), m5 = _mm512_set1_epi32(31), last = _mm512_set1_epi32(15);
    __m512i carry_rg = zero, carry_bn = zero;
    std::int32_t k = 0;
    for (; k + 16 <= columns; k += 16) {
        __m512i rg = zero, bn = zero;
        for (std::int32_t r = 0; r < row_count; ++r) {
            const __m512i p = _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[r] + k)));
            const __m512i opaque = _mm512_maskz_mov_epi32(_mm512_test_epi32_mask(p, p), one);
            rg = _mm512_add_epi32(rg, _mm512_or_si512(_mm512_srli_epi32(p, 11),
                                                      _mm512_slli_epi32(_mm512_and_si512(_mm512_srli_epi32(p, 5), m6), 16)));
            bn = _mm512_add_epi32(bn, _mm512_or_si512(_mm512_and_si512(p, m5), _mm512_slli_epi32(opaque, 16)));
        }
        rg = running16(rg, carry_rg);
        bn = running16(bn, carry_bn);
        _mm512_storeu_si512(totals_rg + k + 1, rg);
        _mm512_storeu_si512(totals_bn + k + 1, bn);
        carry_rg = _mm512_permutexvar_epi32(last, rg);
        carry_bn = _mm512_permutexvar_epi32(last, bn);
    }
    return k;
}

__attribute__((target("avx512f,avx512bw"))) inline __m512i quotients16(__m512i sums, __m512 inverse) {
    const __m512 s = _mm512_add_ps(_mm512_cvtepi32_ps(sums), _mm512_set1_ps(0.5f));
    return _mm512_cvttps_epi32(_mm512_mul_ps(s, inverse));
}

// Sixteen blocks at a time where they lie within 32 columns of the first one's start (every
// reduction to about a half or more); others go eight at a time.
__attribute__((target("avx512f,avx512bw,avx2"))) void averages_avx512(const std::uint32_t* totals_rg,
                                                              const std::uint32_t* totals_bn, const std::int32_t* starts,
                                                              const std::int32_t* ends, std::int32_t n, Pixel565* out) {
    const __m512i low16 = _mm512_set1_epi32(0xFFFF), one = _mm512_set1_epi32(1), reach = _mm512_set1_epi32(31);
    std::int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const std::int32_t base = starts[i];
        const __m512i b = _mm512_set1_epi32(base);
        const __m512i s = _mm512_sub_epi32(_mm512_loadu_si512(starts + i), b);
        const __m512i e = _mm512_sub_epi32(_mm512_loadu_si512(ends + i), b);
        // Unsigned comparison: a block before the first start counts as far outside too.
        if (_mm512_cmpgt_epu32_mask(s, reach) | _mm512_cmpgt_epu32_mask(e, reach)) {
            average8_avx2(totals_rg, totals_bn, starts, ends, i, out);
            average8_avx2(totals_rg, totals_bn, starts, ends, i + 8, out);
            continue;
        }
        const __m512i rg_lo = _mm512_loadu_si512(totals_rg + base), rg_hi = _mm512_loadu_si512(totals_rg + base + 16);
        const __m512i bn_lo = _mm512_loadu_si512(totals_bn + base), bn_hi = _mm512_loadu_si512(totals_bn + base + 16);
        const __m512i rg = _mm512_sub_epi32(_mm512_permutex2var_epi32(rg_lo, e, rg_hi), _mm512_permutex2var_epi32(rg_lo, s, rg_hi));
        const __m512i bn = _mm512_sub_epi32(_mm512_permutex2var_epi32(bn_lo, e, bn_hi), _mm512_permutex2var_epi32(bn_lo, s, bn_hi));
        const __m512i count = _mm512_max_epu32(_mm512_srli_epi32(bn, 16), one);
        const __m512 inverse = _mm512_div_ps(_mm512_set1_ps(1.0f), _mm512_cvtepi32_ps(count));
        const __m512i r = quotients16(_mm512_and_si512(rg, low16), inverse);
        const __m512i g = quotients16(_mm512_srli_epi32(rg, 16), inverse);
        const __m512i bl = quotients16(_mm512_and_si512(bn, low16), inverse);
        const __m512i px = _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi32(r, 11), _mm512_slli_epi32(g, 5)), bl);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm512_cvtepi32_epi16(px));
    }
    averages_avx2(totals_rg, totals_bn, starts + i, ends + i, n - i, out + i);
}
#pragma GCC diagnostic pop
#endif

}  // namespace

std::uint32_t divide_by_count(std::uint32_t sum, std::uint32_t count) { return quotient(sum, inverse_of(count)); }

void block_column_totals(const Pixel565* const* rows, std::int32_t row_count, std::int32_t columns,
                         std::uint32_t* totals_rg, std::uint32_t* totals_bn) {
    totals_rg[0] = 0;
    totals_bn[0] = 0;
    std::int32_t done = 0;
#if BLOCK_AVERAGE_AVX2
    if (block_average_vector >= 2 && have_avx512())
        done = column_totals_avx512(rows, row_count, columns, totals_rg, totals_bn);
    else if (block_average_vector >= 1 && have_avx2())
        done = column_totals_avx2(rows, row_count, columns, totals_rg, totals_bn);
#endif
    column_totals_plain(rows, row_count, done, columns, totals_rg, totals_bn);
}

void block_averages(const std::uint32_t* totals_rg, const std::uint32_t* totals_bn, const std::int32_t* starts,
                    const std::int32_t* ends, std::int32_t n, Pixel565* out) {
#if BLOCK_AVERAGE_AVX2
    if (block_average_vector >= 2 && have_avx512()) {
        averages_avx512(totals_rg, totals_bn, starts, ends, n, out);
        return;
    }
    if (block_average_vector >= 1 && have_avx2()) {
        averages_avx2(totals_rg, totals_bn, starts, ends, n, out);
        return;
    }
#endif
    averages_plain(totals_rg, totals_bn, starts, ends, 0, n, out);
}
