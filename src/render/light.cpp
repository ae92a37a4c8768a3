// light.cpp -- three coloured lights wandering over the picture, its brightness bending them.
#include "render/light.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>
#include "core/cpu_features.h"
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

namespace {
// The spot at squared distance d2 from its middle.
std::uint8_t spot_value(std::int32_t d2) {
    const double distance = std::sqrt(static_cast<double>(d2));
    const std::int32_t v = static_cast<std::int32_t>(255 * std::sin((255 - 2 * distance) * 90 * (1.0 / 255) * 0.0174));
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// The AVX-512 rows find the spot's value shifted down to 5 or 6 bits from the squared distance
// d2 instead of looking it up (lookups would be gathers). d2 falls in one of 64 buckets of 512;
// within a bucket the spot falls by a few steps at most, so the value is the bucket's lowest plus
// one for each of its steps that d2 lies before (a step of 0 is never before). Every d2 is checked
// at start-up; if one ever disagreed, those rows would not be used.
constexpr std::int32_t kFarthest = 2 * 128 * 128;  // the largest d2 inside the 256 x 256 spot
constexpr int kBucketBits = 9;

template <int steps>
struct SpotLevels {
    std::uint16_t lowest[64];
    std::uint16_t before[steps][64];
};
struct SpotSteps {
    SpotLevels<2> five;  // value >> 3
    SpotLevels<3> six;   // value >> 2
    bool hold = false;
} spot_steps;

int bucket_of(std::int32_t d2) { return std::min(d2 >> kBucketBits, 63); }

template <int steps>
bool find_levels(SpotLevels<steps>& levels, const std::vector<std::uint8_t>& value_at, int shift) {
    auto level = [&](std::int32_t d2) { return value_at[static_cast<std::size_t>(d2)] >> shift; };
    for (int b = 0; b < 64; ++b) {
        const std::int32_t first = b << kBucketBits, last = b == 63 ? kFarthest : first + (1 << kBucketBits) - 1;
        int lowest = 255;
        for (std::int32_t d2 = first; d2 <= last; ++d2) lowest = std::min(lowest, level(d2));
        levels.lowest[b] = static_cast<std::uint16_t>(lowest);
        for (int j = 0; j < steps; ++j) {
            // The first d2 of the bucket below lowest + j + 1; 0 when the bucket starts below it.
            std::int32_t d2 = first;
            while (d2 <= last && level(d2) >= lowest + j + 1) ++d2;
            levels.before[j][b] = static_cast<std::uint16_t>(d2 == first ? 0 : d2);
        }
    }
    for (std::int32_t d2 = 0; d2 <= kFarthest; ++d2) {
        const int b = bucket_of(d2);
        int found = levels.lowest[b];
        for (int j = 0; j < steps; ++j) found += d2 < levels.before[j][b];
        if (found != level(d2)) return false;
    }
    return true;
}
}  // namespace

void light_setup() {
    for (int r = 0; r < 256; ++r) {
        for (int c = 0; c < 256; ++c) light_map[r * 256 + c] = spot_value((r - 127) * (r - 127) + (c - 127) * (c - 127));
    }
    std::vector<std::uint8_t> value_at(kFarthest + 1);
    for (std::int32_t d2 = 0; d2 <= kFarthest; ++d2) value_at[static_cast<std::size_t>(d2)] = spot_value(d2);
    spot_steps.hold = find_levels(spot_steps.five, value_at, 3) && find_levels(spot_steps.six, value_at, 2);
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

bool light_spot_levels_hold() { return spot_steps.hold; }

namespace {

// Brightness (0 .. 255) of one source row; 16 bits each so that the widest rows read them as
// they are.
using Brightness = std::uint16_t;

struct LightRow {
    Brightness* above;  // brightness of the source rows y - 1, y, y + 1
    Brightness* here;
    Brightness* below;
    const Pixel565* source;     // source row y
    Pixel565* out;              // output row y
    LightPosition blue, green, red;
    std::int32_t level;
};

// Brightness of one source row, as the intensity table gives it.
void load_brightness_plain(Brightness* dst, const Pixel565* src, std::int32_t from) {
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
// The brightness table's sum, (8 blue + 4 green + 8 red) / 6, sixteen pixels at a time: the sum
// is at most 748, where the high half of sum x 10,923 is the quotient by 6 (the light tests run
// every pixel value through both).
__attribute__((target("avx2"))) std::int32_t load_brightness_avx2(Brightness* dst, const Pixel565* src) {
    const __m256i m6 = _mm256_set1_epi16(63), m5 = _mm256_set1_epi16(31), sixth = _mm256_set1_epi16(10923);
    std::int32_t x = 0;
    for (; x + 16 <= kScreenW; x += 16) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
        const __m256i blue = _mm256_slli_epi16(_mm256_and_si256(p, m5), 3);
        const __m256i green = _mm256_slli_epi16(_mm256_and_si256(_mm256_srli_epi16(p, 5), m6), 2);
        const __m256i red = _mm256_slli_epi16(_mm256_srli_epi16(p, 11), 3);
        const __m256i b = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_add_epi16(blue, green), red), sixth);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), b);
    }
    return x;
}

__attribute__((target("avx2"))) inline __m256i load8(const Brightness* p) {
    return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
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

// Thirty-two brightness values as 16-bit lanes.
__attribute__((target("avx512f,avx512bw"))) inline __m512i brightness32(const Brightness* p) {
    return _mm512_loadu_si512(p);
}

// Sixty-four 16-bit entries, two registers.
struct Table64 {
    __m512i low, high;
};
__attribute__((target("avx512f,avx512bw"))) inline Table64 table64(const std::uint16_t* entries) {
    return {_mm512_loadu_si512(entries), _mm512_loadu_si512(entries + 32)};
}
__attribute__((target("avx512f,avx512bw"))) inline __m512i look_up(const Table64& t, __m512i index) {
    return _mm512_permutex2var_epi16(t.low, index, t.high);
}

template <int steps>
struct SpotTables {
    Table64 lowest, before[steps];
};
template <int steps>
__attribute__((target("avx512f,avx512bw"))) inline SpotTables<steps> spot_tables(const SpotLevels<steps>& levels) {
    SpotTables<steps> t;
    t.lowest = table64(levels.lowest);
    for (int j = 0; j < steps; ++j) t.before[j] = table64(levels.before[j]);
    return t;
}

// The spot's value at (u, v) shifted down (0 off the spot), from SpotLevels.
template <int steps>
__attribute__((target("avx512f,avx512bw"))) inline __m512i spot_level32(__m512i u, __m512i v, const SpotTables<steps>& t) {
    const __mmask32 inside = _mm512_testn_epi16_mask(_mm512_or_si512(u, v), _mm512_set1_epi16(static_cast<short>(0xFF00)));
    const __m512i middle = _mm512_set1_epi16(127);
    const __m512i du = _mm512_sub_epi16(u, middle), dv = _mm512_sub_epi16(v, middle);
    // Inside the spot each square is at most 128 x 128 and the sum fits 16 bits unsigned.
    const __m512i d2 = _mm512_add_epi16(_mm512_mullo_epi16(du, du), _mm512_mullo_epi16(dv, dv));
    const __m512i bucket = _mm512_min_epu16(_mm512_srli_epi16(d2, kBucketBits), _mm512_set1_epi16(63));
    __m512i level = look_up(t.lowest, bucket);
    const __m512i one = _mm512_set1_epi16(1);
    for (int j = 0; j < steps; ++j)
        level = _mm512_mask_add_epi16(level, _mm512_cmplt_epu16_mask(d2, look_up(t.before[j], bucket)), level, one);
    return _mm512_maskz_mov_epi16(inside, level);
}

__attribute__((target("avx512f,avx512bw"))) inline __m512i at(std::int32_t a) {
    return _mm512_set1_epi16(static_cast<short>(a));
}

// A blend table entry's value, ((63 - k) d + k s) / 63, for values below 64.
__attribute__((target("avx512f,avx512bw"))) inline __m512i mix32(__m512i s, __m512i d, __m512i k, __m512i rest) {
    const __m512i x = _mm512_add_epi16(_mm512_mullo_epi16(s, k), _mm512_mullo_epi16(d, rest));
    return _mm512_srli_epi16(_mm512_add_epi16(_mm512_add_epi16(x, _mm512_srli_epi16(x, 6)), _mm512_set1_epi16(1)), 6);
}

// As light_pixels_plain, thirty-two pixels at a time in 16-bit lanes.
__attribute__((target("avx512f,avx512bw"))) std::int32_t light_pixels_avx512(const LightRow& row, std::int32_t y) {
    const SpotTables<2> five = spot_tables(spot_steps.five);
    const SpotTables<3> six = spot_tables(spot_steps.six);
    const __m512i k = _mm512_set1_epi16(static_cast<short>(row.level));
    const __m512i rest = _mm512_set1_epi16(static_cast<short>(63 - row.level));
    const __m512i bias = _mm512_set1_epi16(127), low5 = _mm512_set1_epi16(31), low6 = _mm512_set1_epi16(63);
    const __m512i lanes = _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12,
                                           11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m512i vb = at(y - 1 - row.blue.y), vg = at(y - 1 - row.green.y), vr = at(y - 1 - row.red.y);
    // Pixels 1 .. 318 in thirty-twos; the last thirty-two end at 318 and go over some again.
    constexpr std::int32_t kLast = kScreenW - 1 - 32;
    for (std::int32_t x = 1;; x = std::min(x + 32, kLast)) {
        // x + sx and sy, each at most 251 from 127 either way: all fits 16-bit lanes.
        const __m512i xsx = _mm512_add_epi16(
            _mm512_add_epi16(_mm512_sub_epi16(brightness32(row.here + x - 1), brightness32(row.here + x + 1)), bias),
            _mm512_add_epi16(lanes, at(x)));
        const __m512i sy = _mm512_add_epi16(_mm512_sub_epi16(brightness32(row.above + x), brightness32(row.below + x)), bias);
        const __m512i lb = spot_level32(_mm512_sub_epi16(xsx, at(row.blue.x)), _mm512_add_epi16(vb, sy), five);
        const __m512i lg = spot_level32(_mm512_sub_epi16(xsx, at(row.green.x)), _mm512_add_epi16(vg, sy), six);
        const __m512i lr = spot_level32(_mm512_sub_epi16(xsx, at(row.red.x)), _mm512_add_epi16(vr, sy), five);
        const __m512i p = _mm512_loadu_si512(row.source + x);
        const __m512i red = mix32(lr, _mm512_srli_epi16(p, 11), k, rest);
        const __m512i green = mix32(lg, _mm512_and_si512(_mm512_srli_epi16(p, 5), low6), k, rest);
        const __m512i blue = mix32(lb, _mm512_and_si512(p, low5), k, rest);
        _mm512_storeu_si512(row.out + x, _mm512_ternarylogic_epi32(_mm512_slli_epi16(red, 11), _mm512_slli_epi16(green, 5),
                                                                    blue, 0xFE));  // a | b | c
        if (x == kLast) break;
    }
    return kScreenW - 1;
}

// As load_brightness_avx2, thirty-two pixels at a time.
__attribute__((target("avx512f,avx512bw"))) std::int32_t load_brightness_avx512(Brightness* dst, const Pixel565* src) {
    const __m512i m6 = _mm512_set1_epi16(63), m5 = _mm512_set1_epi16(31), sixth = _mm512_set1_epi16(10923);
    static_assert(kScreenW % 32 == 0, "whole rows of thirty-two");
    for (std::int32_t x = 0; x < kScreenW; x += 32) {
        const __m512i p = _mm512_loadu_si512(src + x);
        const __m512i blue = _mm512_slli_epi16(_mm512_and_si512(p, m5), 3);
        const __m512i green = _mm512_slli_epi16(_mm512_and_si512(_mm512_srli_epi16(p, 5), m6), 2);
        const __m512i red = _mm512_slli_epi16(_mm512_srli_epi16(p, 11), 3);
        const __m512i b = _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_add_epi16(blue, green), red), sixth);
        _mm512_storeu_si512(dst + x, b);
    }
    return kScreenW;
}
#pragma GCC diagnostic pop
#endif

void load_brightness(Brightness* dst, const Pixel565* src) {
    std::int32_t from = 0;
#if LIGHT_AVX2
    if (light_vector >= 2 && cpu_has_avx512()) from = load_brightness_avx512(dst, src);
    else if (light_vector >= 1 && cpu_has_avx2()) from = load_brightness_avx2(dst, src);
#endif
    load_brightness_plain(dst, src, from);
}

void light_pixels(const LightRow& row, std::int32_t y) {
    std::int32_t from = 1;
#if LIGHT_AVX2
    if (light_vector >= 2 && cpu_has_avx512() && spot_steps.hold) from = light_pixels_avx512(row, y);
    else if (light_vector >= 1 && cpu_has_avx2()) from = light_pixels_avx2(row, y, from);
#endif
    light_pixels_plain(row, y, from, kScreenW - 1);
}

}  // namespace

void light_pass(const Pixel565* source, Pixel565* out, std::int32_t strength) {
    const std::int32_t level = static_cast<std::int32_t>(std::min<std::int64_t>(std::llabs(strength), 63));
    const std::int32_t t = quarter_ticks.load();
    // Brightness of three source rows at a time (above, this, below), worked out once per pixel.
    Brightness bright_rows[3][kScreenW];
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
        Brightness* spare = row.above;
        row.above = row.here;
        row.here = row.below;
        row.below = spare;
    }
    for (std::int32_t x = 0; x < kScreenW; ++x) {
        out[x] = out[kScreenW + x];
        out[(kScreenH - 1) * kScreenW + x] = out[(kScreenH - 2) * kScreenW + x];
    }
}
