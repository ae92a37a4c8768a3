// light.cpp -- three coloured lights wandering over the picture, its brightness bending them.
#include "render/light.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include "core/screen.h"
#include "core/tick_counters.h"
#include "render/pixels.h"
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define LIGHT_AVX2 1
#endif

int light_vector = 2;

std::uint8_t light_map[256 * 256 + 3];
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

namespace {

struct LightRow {
    std::int32_t* above;  // brightness of the source rows y - 1, y, y + 1
    std::int32_t* here;
    std::int32_t* below;
    const Pixel565* source;     // source row y
    Pixel565* out;              // output row y
    LightPosition blue, green, red;
    std::int32_t level;
};

// Brightness of one source row, as the intensity table gives it.
void load_brightness_plain(std::int32_t* dst, const Pixel565* src, std::int32_t from) {
    for (std::int32_t x = from; x < kScreenW; ++x) dst[x] = intensity[src[x]];
}

// Pixels [from, to) of one row, through the tables.
void light_pixels_plain(const LightRow& row, std::int32_t y, std::int32_t from, std::int32_t to) {
    const std::uint16_t* br = blend_red + (row.level << 12);
    const std::uint16_t* bg = blend_green + (row.level << 12);
    const std::uint16_t* bb = blend_blue + (row.level << 12);
    // u = (x - lx) + sx and v = (y - 1 - ly) + sy for each light.
    const std::int32_t vb = y - 1 - row.blue.y, vg = y - 1 - row.green.y, vr = y - 1 - row.red.y;
    for (std::int32_t x = from; x < to; ++x) {
        const std::int32_t sx = row.here[x - 1] - row.here[x + 1] + 127;
        const std::int32_t sy = row.above[x] - row.below[x] + 127;
        auto spot = [&](std::int32_t lx, std::int32_t vrow) -> std::int32_t {
            const std::uint32_t u = static_cast<std::uint32_t>(x - lx + sx);
            const std::uint32_t v = static_cast<std::uint32_t>(vrow + sy);
            // Entry 0 (a corner, far outside the spot) is 0: out-of-range positions read it,
            // which keeps the loop free of unpredictable branches.
            const std::uint32_t at = (u | v) < 256u ? (u << 8) + v : 0u;
            return light_map[at];
        };
        const std::int32_t lb = spot(row.blue.x, vb) >> 3;
        const std::int32_t lg = spot(row.green.x, vg) >> 2;
        const std::int32_t lr = spot(row.red.x, vr) >> 3;
        const Pixel565 p = row.source[x];
        row.out[x] = static_cast<Pixel565>(br[(lr << 6) + (p >> 11)] + bg[(lg << 6) + ((p >> 5) & 63)] +
                                           bb[(lb << 6) + (p & 31)]);
    }
}

#if LIGHT_AVX2
bool have_avx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

// The brightness table's sum, (8 blue + 4 green + 8 red) / 6, sixteen pixels at a time: the sum
// is at most 748, where the high half of sum x 10,923 is the quotient by 6 (the light tests run
// every pixel value through both).
__attribute__((target("avx2"))) std::int32_t load_brightness_avx2(std::int32_t* dst, const Pixel565* src) {
    const __m256i m6 = _mm256_set1_epi16(63), m5 = _mm256_set1_epi16(31), sixth = _mm256_set1_epi16(10923);
    std::int32_t x = 0;
    for (; x + 16 <= kScreenW; x += 16) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
        const __m256i blue = _mm256_slli_epi16(_mm256_and_si256(p, m5), 3);
        const __m256i green = _mm256_slli_epi16(_mm256_and_si256(_mm256_srli_epi16(p, 5), m6), 2);
        const __m256i red = _mm256_slli_epi16(_mm256_srli_epi16(p, 11), 3);
        const __m256i b = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_add_epi16(blue, green), red), sixth);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), _mm256_cvtepu16_epi32(_mm256_castsi256_si128(b)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x + 8), _mm256_cvtepu16_epi32(_mm256_extracti128_si256(b, 1)));
    }
    return x;
}

__attribute__((target("avx2"))) inline __m256i load8(const std::int32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// One light's spot value for eight pixels: u = x - lx + sx, v = vrow + sy, 0 off the spot.
__attribute__((target("avx2"))) inline __m256i spot8(__m256i xs, __m256i sx, __m256i sy, std::int32_t lx,
                                                     std::int32_t vrow) {
    const __m256i u = _mm256_add_epi32(_mm256_sub_epi32(xs, _mm256_set1_epi32(lx)), sx);
    const __m256i v = _mm256_add_epi32(_mm256_set1_epi32(vrow), sy);
    const __m256i inside = _mm256_cmpeq_epi32(_mm256_srli_epi32(_mm256_or_si256(u, v), 8), _mm256_setzero_si256());
    const __m256i at = _mm256_and_si256(_mm256_add_epi32(_mm256_slli_epi32(u, 8), v), inside);
    const __m256i four = _mm256_i32gather_epi32(reinterpret_cast<const int*>(light_map), at, 1);
    return _mm256_and_si256(four, _mm256_set1_epi32(0xFF));
}

// A blend table entry's value, ((63 - k) d + k s) / 63, for channel values below 64.
__attribute__((target("avx2"))) inline __m256i mix8(__m256i s, __m256i d, __m256i k, __m256i rest) {
    // Every product is below 2^16, so the 16-bit multiply of each lane's low half is the whole product.
    const __m256i x = _mm256_add_epi32(_mm256_mullo_epi16(s, k), _mm256_mullo_epi16(d, rest));
    return _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(x, _mm256_srli_epi32(x, 6)), _mm256_set1_epi32(1)), 6);
}

__attribute__((target("avx2"))) std::int32_t light_pixels_avx2(const LightRow& row, std::int32_t y, std::int32_t from) {
    const std::int32_t vb = y - 1 - row.blue.y, vg = y - 1 - row.green.y, vr = y - 1 - row.red.y;
    const __m256i bias = _mm256_set1_epi32(127), m6 = _mm256_set1_epi32(63), m5 = _mm256_set1_epi32(31);
    const __m256i k = _mm256_set1_epi32(row.level), rest = _mm256_set1_epi32(63 - row.level);
    __m256i xs = _mm256_add_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(from));
    std::int32_t x = from;
    for (; x + 8 <= kScreenW - 1; x += 8, xs = _mm256_add_epi32(xs, _mm256_set1_epi32(8))) {
        const __m256i sx = _mm256_add_epi32(_mm256_sub_epi32(load8(row.here + x - 1), load8(row.here + x + 1)), bias);
        const __m256i sy = _mm256_add_epi32(_mm256_sub_epi32(load8(row.above + x), load8(row.below + x)), bias);
        const __m256i lb = _mm256_srli_epi32(spot8(xs, sx, sy, row.blue.x, vb), 3);
        const __m256i lg = _mm256_srli_epi32(spot8(xs, sx, sy, row.green.x, vg), 2);
        const __m256i lr = _mm256_srli_epi32(spot8(xs, sx, sy, row.red.x, vr), 3);
        const __m256i p = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row.source + x)));
        const __m256i r = mix8(lr, _mm256_srli_epi32(p, 11), k, rest);
        const __m256i g = mix8(lg, _mm256_and_si256(_mm256_srli_epi32(p, 5), m6), k, rest);
        const __m256i b = mix8(lb, _mm256_and_si256(p, m5), k, rest);
        const __m256i px = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(r, 11), _mm256_slli_epi32(g, 5)), b);
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(px, px), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row.out + x), _mm256_castsi256_si128(packed));
    }
    return x;
}

// GCC 12's own AVX-512 headers trip its uninitialized checks (their undefined-vector idiom).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"  // GCC's own; clang has no such group
#endif

bool have_avx512() {
    static const bool yes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return yes;
}

// The same sixteen pixels at a time. xsx is x + sx; the gather reads nothing for pixels off the
// spot, which keep 0.
__attribute__((target("avx512f,avx512bw"))) inline __m512i spot16(__m512i xsx, __m512i sy, std::int32_t lx,
                                                                  std::int32_t vrow) {
    const __m512i u = _mm512_sub_epi32(xsx, _mm512_set1_epi32(lx));
    const __m512i v = _mm512_add_epi32(_mm512_set1_epi32(vrow), sy);
    const __mmask16 inside = _mm512_testn_epi32_mask(_mm512_or_si512(u, v), _mm512_set1_epi32(~0xFF));
    const __m512i at = _mm512_add_epi32(_mm512_slli_epi32(u, 8), v);
    return _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), inside, at, light_map, 1);
}

// Two channels at once, one in each 16-bit half of every lane: a blend table entry's value,
// ((63 - k) d + k s) / 63, for values below 64 (every sum fits 16 bits).
__attribute__((target("avx512f,avx512bw"))) inline __m512i mix_pairs16(__m512i s, __m512i d, __m512i k, __m512i rest) {
    const __m512i x = _mm512_add_epi16(_mm512_mullo_epi16(s, k), _mm512_mullo_epi16(d, rest));
    return _mm512_srli_epi16(_mm512_add_epi16(_mm512_add_epi16(x, _mm512_srli_epi16(x, 6)), _mm512_set1_epi16(1)), 6);
}

__attribute__((target("avx512f,avx512bw"))) std::int32_t light_pixels_avx512(const LightRow& row, std::int32_t y) {
    const std::int32_t vb = y - 1 - row.blue.y, vg = y - 1 - row.green.y, vr = y - 1 - row.red.y;
    const __m512i bias = _mm512_set1_epi32(127), low5 = _mm512_set1_epi32(31), high5 = _mm512_set1_epi32(31 << 16);
    const __m512i green_bits = _mm512_set1_epi32(63 << 5), low6 = _mm512_set1_epi32(63);
    const __m512i k = _mm512_set1_epi16(static_cast<short>(row.level));
    const __m512i rest = _mm512_set1_epi16(static_cast<short>(63 - row.level));
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    // Pixels 1 .. 318 in sixteens; the last sixteen end at 318 and go over two pixels again.
    constexpr std::int32_t kLast = kScreenW - 1 - 16;
    for (std::int32_t x = 1;; x = std::min(x + 16, kLast)) {
        const __m512i xs = _mm512_add_epi32(lanes, _mm512_set1_epi32(x + 127));
        // x + sx, with sx's bias of 127 folded into xs (which starts at 1 + 127).
        const __m512i xsx = _mm512_add_epi32(
            _mm512_sub_epi32(_mm512_loadu_si512(row.here + x - 1), _mm512_loadu_si512(row.here + x + 1)), xs);
        const __m512i sy = _mm512_add_epi32(_mm512_sub_epi32(_mm512_loadu_si512(row.above + x), _mm512_loadu_si512(row.below + x)), bias);
        // Red's light in the low half of each lane and blue's in the high half, beside the
        // pixel's red and blue the same way; green alone.
        const __m512i spot_b = spot16(xsx, sy, row.blue.x, vb), spot_r = spot16(xsx, sy, row.red.x, vr);
        // (The gathers read four bytes: the map's value is the low one.)
        const __m512i lrb = _mm512_ternarylogic_epi32(_mm512_and_si512(_mm512_srli_epi32(spot_r, 3), low5),
                                                      _mm512_slli_epi32(spot_b, 13), high5, 0xF8);  // a | (b & c)
        const __m512i lg = _mm512_and_si512(_mm512_srli_epi32(spot16(xsx, sy, row.green.x, vg), 2), low6);
        const __m512i p = _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row.source + x)));
        const __m512i prb = _mm512_ternarylogic_epi32(_mm512_srli_epi32(p, 11), _mm512_slli_epi32(p, 16),
                                                      high5, 0xF8);
        const __m512i rb = mix_pairs16(lrb, prb, k, rest);
        const __m512i g = mix_pairs16(lg, _mm512_srli_epi32(_mm512_and_si512(p, green_bits), 5), k, rest);
        // Red from the low half to bits 11..15, blue from the high half to bits 0..4, green in between.
        const __m512i px = _mm512_ternarylogic_epi32(_mm512_slli_epi32(rb, 11),
                                                     _mm512_and_si512(_mm512_srli_epi32(rb, 16), low5),
                                                     _mm512_slli_epi32(g, 5), 0xFE);  // a | b | c
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row.out + x), _mm512_cvtepi32_epi16(px));
        if (x == kLast) break;
    }
    return kScreenW - 1;
}

// As load_brightness_avx2, thirty-two pixels at a time.
__attribute__((target("avx512f,avx512bw"))) std::int32_t load_brightness_avx512(std::int32_t* dst, const Pixel565* src) {
    const __m512i m6 = _mm512_set1_epi16(63), m5 = _mm512_set1_epi16(31), sixth = _mm512_set1_epi16(10923);
    static_assert(kScreenW % 32 == 0, "whole rows of thirty-two");
    for (std::int32_t x = 0; x < kScreenW; x += 32) {
        const __m512i p = _mm512_loadu_si512(src + x);
        const __m512i blue = _mm512_slli_epi16(_mm512_and_si512(p, m5), 3);
        const __m512i green = _mm512_slli_epi16(_mm512_and_si512(_mm512_srli_epi16(p, 5), m6), 2);
        const __m512i red = _mm512_slli_epi16(_mm512_srli_epi16(p, 11), 3);
        const __m512i b = _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_add_epi16(blue, green), red), sixth);
        _mm512_storeu_si512(dst + x, _mm512_cvtepu16_epi32(_mm512_castsi512_si256(b)));
        _mm512_storeu_si512(dst + x + 16, _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(b, 1)));
    }
    return kScreenW;
}
#pragma GCC diagnostic pop
#endif

void load_brightness(std::int32_t* dst, const Pixel565* src) {
    std::int32_t from = 0;
#if LIGHT_AVX2
    if (light_vector >= 2 && have_avx512()) from = load_brightness_avx512(dst, src);
    else if (light_vector >= 1 && have_avx2()) from = load_brightness_avx2(dst, src);
#endif
    load_brightness_plain(dst, src, from);
}

void light_pixels(const LightRow& row, std::int32_t y) {
    std::int32_t from = 1;
#if LIGHT_AVX2
    if (light_vector >= 2 && have_avx512()) from = light_pixels_avx512(row, y);
    else if (light_vector >= 1 && have_avx2()) from = light_pixels_avx2(row, y, from);
#endif
    light_pixels_plain(row, y, from, kScreenW - 1);
}

}  // namespace

void light_pass(const Pixel565* source, Pixel565* out, std::int32_t strength) {
    const std::int32_t level = static_cast<std::int32_t>(std::min<std::int64_t>(std::llabs(strength), 63));
    const std::int32_t t = quarter_ticks.load();
    // Brightness of three source rows at a time (above, this, below), worked out once per pixel.
    std::int32_t bright_rows[3][kScreenW];
    LightRow row{bright_rows[0], bright_rows[1], bright_rows[2], nullptr, nullptr,
                 light_at(t, 7, 7), light_at(t, 9, 4), light_at(t, 11, 2), level};
    load_brightness(bright_rows[0], source);
    load_brightness(bright_rows[1], source + kScreenW);
    for (std::int32_t y = 1; y < kScreenH - 1; ++y) {
        load_brightness(row.below, source + (y + 1) * kScreenW);
        row.source = source + y * kScreenW;
        row.out = out + y * kScreenW;
        light_pixels(row, y);
        row.out[0] = row.out[1];
        row.out[kScreenW - 1] = row.out[kScreenW - 2];
        std::int32_t* spare = row.above;
        row.above = row.here;
        row.here = row.below;
        row.below = spare;
    }
    for (std::int32_t x = 0; x < kScreenW; ++x) {
        out[x] = out[kScreenW + x];
        out[(kScreenH - 1) * kScreenW + x] = out[(kScreenH - 2) * kScreenW + x];
    }
}
