// row_kernels.h -- the blitter's inner loops over one row: copy or blend a run of source pixels over
// the buffer, skipping transparent (0) pixels. SSE2 where the machine has it; the vector blend is
// the blend tables' arithmetic done lane by lane and gives the same pixel for every input.
#pragma once
#include <cstdint>
#include "core/cpu_features.h"
#include "core/types.h"
#include "render/pixels.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ROW_KERNELS_AVX2 1
#endif

namespace row_kernels {

// The widest rows used where the machine has them: 2 AVX-512, 1 AVX2, 0 SSE2 and plain C. Tests
// step it down.
inline int vector_width = 2;

// (x + (x >> 6) + 1) >> 6 equals x / 63 for every x from 0 to 4094; a channel mix never exceeds 63 x 63.

#if ROW_KERNELS_AVX2
// The same two loops 16 pixels at a time, for machines with AVX2 (chosen at run time).
__attribute__((target("avx2"))) inline int copy_keyed_avx2(Pixel565* dst, const Pixel565* src, int n) {
    int i = 0;
    const __m256i zero = _mm256_setzero_si256();
    for (; i + 16 <= n; i += 16) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        const __m256i hole = _mm256_cmpeq_epi16(s, zero);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_or_si256(_mm256_and_si256(hole, d), s));
    }
    return i;
}

__attribute__((target("avx2"))) inline int blend_keyed_avx2(Pixel565* dst, const Pixel565* src, int n, int k) {
    int i = 0;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ks = _mm256_set1_epi16(static_cast<short>(k));
    const __m256i kd = _mm256_set1_epi16(static_cast<short>(63 - k));
    const __m256i one = _mm256_set1_epi16(1);
    const __m256i m6 = _mm256_set1_epi16(63);
    const __m256i m5 = _mm256_set1_epi16(31);
    for (; i + 16 <= n; i += 16) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        const __m256i sr = _mm256_srli_epi16(s, 11), dr = _mm256_srli_epi16(d, 11);
        const __m256i sg = _mm256_and_si256(_mm256_srli_epi16(s, 5), m6), dg = _mm256_and_si256(_mm256_srli_epi16(d, 5), m6);
        const __m256i sb = _mm256_and_si256(s, m5), db = _mm256_and_si256(d, m5);
        __m256i xr = _mm256_add_epi16(_mm256_mullo_epi16(sr, ks), _mm256_mullo_epi16(dr, kd));
        __m256i xg = _mm256_add_epi16(_mm256_mullo_epi16(sg, ks), _mm256_mullo_epi16(dg, kd));
        __m256i xb = _mm256_add_epi16(_mm256_mullo_epi16(sb, ks), _mm256_mullo_epi16(db, kd));
        xr = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(xr, _mm256_srli_epi16(xr, 6)), one), 6);
        xg = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(xg, _mm256_srli_epi16(xg, 6)), one), 6);
        xb = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(xb, _mm256_srli_epi16(xb, 6)), one), 6);
        const __m256i p = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(xr, 11), _mm256_slli_epi16(xg, 5)), xb);
        const __m256i hole = _mm256_cmpeq_epi16(s, zero);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_blendv_epi8(p, d, hole));
    }
    return i;
}

// GCC 12's own AVX-512 headers trip its uninitialized checks (their undefined-vector idiom).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"  // GCC's own; clang has no such group
#endif

// The same two loops 32 pixels at a time, for machines with AVX-512: the buffer is loaded and
// stored whole, blended under the mask of the source's opaque pixels.
__attribute__((target("avx512f,avx512bw"))) inline int copy_keyed_avx512(Pixel565* dst, const Pixel565* src, int n) {
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m512i s = _mm512_loadu_si512(src + i);
        const __m512i d = _mm512_loadu_si512(dst + i);
        _mm512_storeu_si512(dst + i, _mm512_mask_blend_epi16(_mm512_test_epi16_mask(s, s), d, s));
    }
    return i;
}

__attribute__((target("avx512f,avx512bw"))) inline __m512i mix_channel32(__m512i s, __m512i d, __m512i ks, __m512i kd) {
    const __m512i x = _mm512_add_epi16(_mm512_mullo_epi16(s, ks), _mm512_mullo_epi16(d, kd));
    return _mm512_srli_epi16(_mm512_add_epi16(_mm512_add_epi16(x, _mm512_srli_epi16(x, 6)), _mm512_set1_epi16(1)), 6);
}

__attribute__((target("avx512f,avx512bw"))) inline int blend_keyed_avx512(Pixel565* dst, const Pixel565* src, int n, int k) {
    int i = 0;
    const __m512i ks = _mm512_set1_epi16(static_cast<short>(k));
    const __m512i kd = _mm512_set1_epi16(static_cast<short>(63 - k));
    const __m512i m6 = _mm512_set1_epi16(63);
    const __m512i m5 = _mm512_set1_epi16(31);
    for (; i + 32 <= n; i += 32) {
        const __m512i s = _mm512_loadu_si512(src + i);
        const __m512i d = _mm512_loadu_si512(dst + i);
        const __m512i r = mix_channel32(_mm512_srli_epi16(s, 11), _mm512_srli_epi16(d, 11), ks, kd);
        const __m512i g = mix_channel32(_mm512_and_si512(_mm512_srli_epi16(s, 5), m6),
                                        _mm512_and_si512(_mm512_srli_epi16(d, 5), m6), ks, kd);
        const __m512i b = mix_channel32(_mm512_and_si512(s, m5), _mm512_and_si512(d, m5), ks, kd);
        // 0xFE is a | b | c.
        const __m512i p = _mm512_ternarylogic_epi32(_mm512_slli_epi16(r, 11), _mm512_slli_epi16(g, 5), b, 0xFE);
        _mm512_storeu_si512(dst + i, _mm512_mask_blend_epi16(_mm512_test_epi16_mask(s, s), d, p));
    }
    return i;
}
#pragma GCC diagnostic pop

#endif

// Copy src over dst, leaving dst where src is 0.
inline void copy_keyed(Pixel565* dst, const Pixel565* src, int n) {
    int i = 0;
#if ROW_KERNELS_AVX2
    if (vector_width >= 2 && cpu_has_avx512()) i = copy_keyed_avx512(dst, src, n);
    if (vector_width >= 1 && cpu_has_avx2()) i += copy_keyed_avx2(dst + i, src + i, n - i);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i hole = _mm_cmpeq_epi16(s, zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(_mm_and_si128(hole, d), s));
    }
#endif
    for (; i < n; ++i) {
        const Pixel565 s = src[i];
        dst[i] = s != 0 ? s : dst[i];
    }
}

// Blend src over dst at level k (1..62), leaving dst where src is 0.
inline void blend_keyed(Pixel565* dst, const Pixel565* src, int n, int k) {
    int i = 0;
#if ROW_KERNELS_AVX2
    if (vector_width >= 2 && cpu_has_avx512()) i = blend_keyed_avx512(dst, src, n, k);
    if (vector_width >= 1 && cpu_has_avx2()) i += blend_keyed_avx2(dst + i, src + i, n - i, k);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i ks = _mm_set1_epi16(static_cast<short>(k));
    const __m128i kd = _mm_set1_epi16(static_cast<short>(63 - k));
    const __m128i one = _mm_set1_epi16(1);
    const __m128i m6 = _mm_set1_epi16(63);
    const __m128i m5 = _mm_set1_epi16(31);
    auto mix = [&](__m128i sc, __m128i dc) {
        const __m128i x = _mm_add_epi16(_mm_mullo_epi16(sc, ks), _mm_mullo_epi16(dc, kd));
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 6)), one), 6);
    };
    for (; i + 8 <= n; i += 8) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i r = mix(_mm_srli_epi16(s, 11), _mm_srli_epi16(d, 11));
        const __m128i g = mix(_mm_and_si128(_mm_srli_epi16(s, 5), m6), _mm_and_si128(_mm_srli_epi16(d, 5), m6));
        const __m128i b = mix(_mm_and_si128(s, m5), _mm_and_si128(d, m5));
        const __m128i p = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, 11), _mm_slli_epi16(g, 5)), b);
        const __m128i hole = _mm_cmpeq_epi16(s, zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_or_si128(_mm_and_si128(hole, d), _mm_andnot_si128(hole, p)));
    }
#endif
    for (; i < n; ++i) {
        const Pixel565 s = src[i];
        if (s != 0) dst[i] = blend_pixel(s, dst[i], k);
    }
}

// Either of the above by level (63 opaque).
inline void draw_row(Pixel565* dst, const Pixel565* src, int n, int level) {
    if (level >= 63) copy_keyed(dst, src, n);
    else blend_keyed(dst, src, n, level);
}

}  // namespace row_kernels
