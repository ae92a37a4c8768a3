// row_kernels.h -- the blitter's inner loops over one row: copy or blend a run of source pixels over
// the buffer, skipping transparent (0) pixels. SSE2 where the machine has it; the vector blend is
// the blend tables' arithmetic done lane by lane and gives the same pixel for every input.
#pragma once
#include <cstdint>
#include "core/types.h"
#include "render/pixels.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace row_kernels {

// (x + (x >> 6) + 1) >> 6 equals x / 63 for every x from 0 to 4094; a channel mix never exceeds 63 x 63.
inline int div63(int x) { return (x + (x >> 6) + 1) >> 6; }

// Copy src over dst, leaving dst where src is 0.
inline void copy_keyed(Pixel565* dst, const Pixel565* src, int n) {
    int i = 0;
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
