// ripple.cpp -- the ripple map, its offset tables, the ripple pass and the fire pass over the map.
#include "render/ripple.h"
#include "render/render_state.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include "core/cpu_features.h"
#include "core/sanitizer_checks.h"
#include "core/screen.h"
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define RIPPLE_AVX2 1
#endif

std::uint16_t* ripple_map = nullptr;
std::int32_t ripple_dx[2048];
std::int32_t ripple_dy[2048];

namespace {
constexpr int kMapW = 640;
constexpr int kMapH = 480;
constexpr float kRippleUnit = 1000;

// The fire's seed row comes from a small generator of our own (the classic linear congruential
// one), so that every run repeats exactly.
std::int32_t fire_random() {
    std::uint32_t& fire_state = render_state.fire_state;
    fire_state = fire_state * 1103515245u + 12345u;
    return static_cast<std::int32_t>((fire_state >> 16) & 0x7FFF);  // 0 .. 32767
}
}  // namespace

void fire_seed(std::uint32_t seed) { render_state.fire_state = seed; }

void allocate_ripple_map() {
    if (ripple_map == nullptr)
        ripple_map = static_cast<std::uint16_t*>(std::calloc(kMapW * kMapH, sizeof(std::uint16_t)));
}

void free_ripple_map() {
    std::free(ripple_map);
    ripple_map = nullptr;
}

void build_ripple_map() {
    allocate_ripple_map();
    for (int i = 0; i < kMapH; ++i) {
        const double across = std::cos(i * 2.0 * 0.0174);
        for (int j = 0; j < kMapW; ++j)
            ripple_map[i * kMapW + j] =
                static_cast<std::uint16_t>(static_cast<std::int32_t>(128 + 90 * (across * std::sin(j * 2.0 * 0.0174))));
    }
}

namespace {
// The picture with its edge pixels repeated outwards by up to kMargin pixels on every side, so
// that any displacement within the margin reads a pixel without holding it inside the picture.
// 256 takes in an object's ripple of any strength over the egg-box map: its values reach 217,
// which a strong pass bounds by 255 (below), and values up to 255 move pixels at most about 254
// across and 168 rows up whatever the strength.
constexpr std::int32_t kMargin = 256;
constexpr std::int32_t kPaddedW = kScreenW + 2 * kMargin;

// A set of tables and what a pass works out from them: each map value's offset into the source
// as one number (and into the padded picture), and the spread of the offsets: rows and columns
// far enough from the edges never need holding inside the picture.
//
// The tables are a function of (a, b) alone, and a frame with the screen ripple and rippling
// objects asks for a set for each every frame: the last four sets are kept, so neither the 8,192
// sines and cosines nor the offsets are worked out again while a frame needs four or fewer. A pure
// cache: the tables come out the same. The pass finds its set by the tables' contents, since
// ripple_dx and ripple_dy may be written directly; it looks first at the set last asked for.
struct RippleSet {
    bool filled = false;
    bool built = false;  // by build_ripple_tables, from (a_bits, b_bits)
    std::uint32_t a_bits = 0, b_bits = 0;
    std::int32_t dx[2048], dy[2048];
    std::ptrdiff_t offset[2048];         // pointer-sized: no widening in the inner loop
    std::ptrdiff_t padded_offset[2048];  // the same in the padded picture's rows
    std::int32_t dx_low = 0, dx_high = 0, dy_low = 0, dy_high = 0;
    std::ptrdiff_t offset_low = 0, offset_high = 0, padded_low = 0, padded_high = 0;  // of the two tables
    bool whole_rows = true;  // the tables move by whole rows (they always do as built)
};
constexpr int kKeptSets = 4;
RippleSet ripple_sets[kKeptSets];
int next_ripple_set = 0;  // the oldest kept set, replaced next
int last_asked_set = 0;   // the set build_ripple_tables last gave out

std::uint32_t bits_of(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// The oldest of the kept sets, now holding ripple_dx and ripple_dy and what follows from them.
RippleSet& keep_current_tables() {
    last_asked_set = next_ripple_set;
    RippleSet& t = ripple_sets[next_ripple_set];
    next_ripple_set = (next_ripple_set + 1) % kKeptSets;
    std::memcpy(t.dx, ripple_dx, sizeof ripple_dx);
    std::memcpy(t.dy, ripple_dy, sizeof ripple_dy);
    t.dx_low = t.dx_high = t.dy_low = t.dy_high = 0;
    t.whole_rows = true;
    for (std::int32_t v = 0; v < 2048; ++v) {
        t.offset[v] = static_cast<std::int32_t>(static_cast<std::uint32_t>(ripple_dx[v]) + static_cast<std::uint32_t>(ripple_dy[v]));
        const std::int32_t rows = ripple_dy[v] / kScreenW;
        t.whole_rows &= rows * kScreenW == ripple_dy[v];
        t.padded_offset[v] = std::ptrdiff_t{ripple_dx[v]} + std::ptrdiff_t{rows} * kPaddedW;
        t.dx_low = std::min(t.dx_low, ripple_dx[v]);
        t.dx_high = std::max(t.dx_high, ripple_dx[v]);
        t.dy_low = std::min(t.dy_low, ripple_dy[v]);
        t.dy_high = std::max(t.dy_high, ripple_dy[v]);
    }
    const auto [offset_low, offset_high] = std::minmax_element(t.offset, t.offset + 2048);
    const auto [padded_low, padded_high] = std::minmax_element(t.padded_offset, t.padded_offset + 2048);
    t.offset_low = *offset_low, t.offset_high = *offset_high;
    t.padded_low = *padded_low, t.padded_high = *padded_high;
    t.filled = true;
    t.built = false;
    return t;
}

bool holds_current_tables(const RippleSet& kept) {
    return kept.filled && std::memcmp(kept.dx, ripple_dx, sizeof ripple_dx) == 0 &&
           std::memcmp(kept.dy, ripple_dy, sizeof ripple_dy) == 0;
}

const RippleSet& pass_tables() {
    if (holds_current_tables(ripple_sets[last_asked_set])) return ripple_sets[last_asked_set];
    for (int i = 0; i < kKeptSets; ++i)
        if (i != last_asked_set && holds_current_tables(ripple_sets[i])) return ripple_sets[i];
    return keep_current_tables();
}
}  // namespace

void build_ripple_tables(float a, float b) {
    const std::uint32_t a_bits = bits_of(a), b_bits = bits_of(b);
    for (int i = 0; i < kKeptSets; ++i) {
        const RippleSet& kept = ripple_sets[i];
        if (kept.filled && kept.built && kept.a_bits == a_bits && kept.b_bits == b_bits) {
            std::memcpy(ripple_dx, kept.dx, sizeof ripple_dx);
            std::memcpy(ripple_dy, kept.dy, sizeof ripple_dy);
            last_asked_set = i;
            return;
        }
    }
    const float amplitude = a / kRippleUnit;
    const float frequency = 1.0f / (b / kRippleUnit + 10.0f);
    for (std::int32_t v = 0; v < 2048; ++v) {
        const float phase = frequency * static_cast<float>(v);
        ripple_dx[v] = static_cast<std::int32_t>(amplitude * std::sin(static_cast<double>(phase)) - amplitude * std::sin(0.0));
        ripple_dy[v] = 320 * static_cast<std::int32_t>(amplitude * std::cos(static_cast<double>(phase)) - amplitude * std::cos(0.0));
    }
    RippleSet& kept = keep_current_tables();
    kept.built = true;
    kept.a_bits = a_bits;
    kept.b_bits = b_bits;
}

namespace {
// By value: std::clamp's references put each argument in memory in an instrumented build.
inline std::int32_t clamped(std::int32_t v, std::int32_t low, std::int32_t high) {
    return v < low ? low : (v > high ? high : v);
}

// Columns [from, to) of one row whose displacements may leave the picture: each takes the
// nearest pixel inside it. A loop of its own rather than a call per pixel.
void held_span(const Pixel565* source, Pixel565* o, const std::uint16_t* values, std::int32_t base, std::int32_t from,
               std::int32_t to) {
    for (std::int32_t x = from; x < to; ++x) {
        const std::uint16_t v = values[x] & 2047;  // map values stay below 2048
        const std::int32_t sx = clamped(x + ripple_dx[v], 0, kScreenW - 1);
        // base and the offset are whole rows, so the clamp keeps whole rows too.
        const std::int32_t r = clamped(base + ripple_dy[v], 0, kScreenPixels - kScreenW);
        o[x] = source[r + sx];
    }
}

// The padded picture (kMargin above): the rows the map covers and the margins they reach.
Pixel565 padded_picture[kPaddedW * (kScreenH + 2 * kMargin)];

// Picture row y (which may lie up to kMargin outside the picture) in padded_picture.
Pixel565* padded_row(std::int32_t y) { return padded_picture + (y + kMargin) * kPaddedW + kMargin; }

// `count` (a multiple of 8) copies of pixel p from `to` on, sixteen bytes a step: a loop the
// compiler leaves alone would store one pixel at a time. (Checked by pad_rows.)
__attribute__((CHECKED_BY_BOUNDS)) inline void repeat_pixel(Pixel565* to, std::int32_t count, Pixel565 p) {
    const std::uint64_t four = std::uint64_t{p} * 0x0001000100010001u;
    for (std::int32_t i = 0; i < count; i += 8) {
        std::memcpy(to + i, &four, sizeof four);
        std::memcpy(to + i + 4, &four, sizeof four);
    }
}

// Rows [from, to) of the padded picture with at least `reach` pixels of margin either side, but
// of the picture's own columns only [0, left_end) and [right_begin, kScreenW). Under
// AddressSanitizer each padded row is checked whole against the padded picture; the picture's
// rows are whole rows of the source, which ripple_pass checks once.
__attribute__((CHECKED_BY_BOUNDS)) void pad_rows(const Pixel565* source, std::int32_t from, std::int32_t to,
                                                 std::int32_t reach, std::int32_t left_end = kScreenW,
                                                 std::int32_t right_begin = kScreenW) {
    static_assert(kMargin % 8 == 0);
    const std::int32_t margin = (reach + 7) & ~7;
    if (left_end >= right_begin) left_end = right_begin = kScreenW;
    for (std::int32_t y = from; y < to; ++y) {
        const Pixel565* s = source + std::clamp(y, 0, kScreenH - 1) * kScreenW;
        Pixel565* p = padded_row(y);
        check_within(element_address(p, -margin), std::size_t(kScreenW + 2 * margin) * sizeof *p,
                     padded_picture, padded_picture + std::size(padded_picture));
        repeat_pixel(p - margin, margin, s[0]);
        std::memcpy(p, s, left_end * sizeof(Pixel565));
        std::memcpy(p + right_begin, s + right_begin, (kScreenW - right_begin) * sizeof(Pixel565));
        repeat_pixel(p + kScreenW, margin, s[kScreenW - 1]);
    }
}

// What displaced spans read from: the buffer their rows lie in (whatever a span reads must lie
// there too) and the least and greatest offset of the table they read with.
struct SpanSource {
    const Pixel565* begin;
    const Pixel565* end;
    std::ptrdiff_t lowest, highest;
};

#if defined(DEMO_ADDRESS_SANITIZER)
// What displaced_span reads and writes, checked as a whole: its map values, its output, and the
// pixels its offsets reach, which must lie in the row's buffer. The table's own least and greatest
// offsets settle most spans at once; the others take the least and greatest their values reach.
// (The offsets are read at value & 2047 from a table of 2048.)
__attribute__((CHECKED_BY_BOUNDS)) void check_span(const Pixel565* row, const SpanSource& source, const Pixel565* o,
                                                   const std::uint16_t* values, const std::ptrdiff_t* offset,
                                                   std::int32_t from, std::int32_t to) {
    const std::size_t count = static_cast<std::size_t>(to - from);
    check_range(values + from, count * sizeof *values, false);
    check_range(o + from, count * sizeof *o, true);
    const auto bytes = [](std::ptrdiff_t lowest, std::ptrdiff_t highest) {
        return static_cast<std::size_t>(highest - lowest + 1) * sizeof(Pixel565);
    };
    std::ptrdiff_t lowest = from + source.lowest, highest = to - 1 + source.highest;
    if (!lies_within(element_address(row, lowest), bytes(lowest, highest), source.begin, source.end)) {
        lowest = PTRDIFF_MAX, highest = PTRDIFF_MIN;
        for (std::int32_t x = from; x < to; ++x) {
            const std::ptrdiff_t at = x + offset[values[x] & 2047];
            // Not std::min and std::max: the sanitizers' own copies of them would not be inlined here.
            lowest = at < lowest ? at : lowest;
            highest = at > highest ? at : highest;
        }
    }
    check_within(element_address(row, lowest), bytes(lowest, highest), source.begin, source.end);
}
#endif

// Displaced pixels [from, to) of one row: entry x reads row[x + offset[value]]. Eight at a time,
// their map values taken four to a 64-bit load: the pass is bound by its loads, and this form
// measured about a sixth faster than one load per value.
__attribute__((CHECKED_BY_BOUNDS)) inline void displaced_span(const Pixel565* row, [[maybe_unused]] const SpanSource& source,
                                                              Pixel565* o, const std::uint16_t* values,
                                                              const std::ptrdiff_t* offset, std::int32_t from,
                                                              std::int32_t to) {
    static_assert(std::endian::native == std::endian::little, "the first value sits in the low bits");
#if defined(DEMO_ADDRESS_SANITIZER)
    if (from < to) check_span(row, source, o, values, offset, from, to);
#endif
    std::int32_t x = from;
    for (; x + 8 <= to; x += 8) {
        std::uint64_t w, u;
        std::memcpy(&w, values + x, sizeof w);
        std::memcpy(&u, values + x + 4, sizeof u);
        // Read through a pointer at x, so each pixel's address is its offset with a constant
        // displacement, without adding x pixel by pixel.
        const Pixel565* at = row + x;
        const Pixel565 p0 = at[offset[w & 2047]], p1 = at[1 + offset[(w >> 16) & 2047]];
        const Pixel565 p2 = at[2 + offset[(w >> 32) & 2047]], p3 = at[3 + offset[(w >> 48) & 2047]];
        const Pixel565 p4 = at[4 + offset[u & 2047]], p5 = at[5 + offset[(u >> 16) & 2047]];
        const Pixel565 p6 = at[6 + offset[(u >> 32) & 2047]], p7 = at[7 + offset[(u >> 48) & 2047]];
        o[x] = p0, o[x + 1] = p1, o[x + 2] = p2, o[x + 3] = p3, o[x + 4] = p4, o[x + 5] = p5, o[x + 6] = p6, o[x + 7] = p7;
    }
    for (; x < to; ++x) o[x] = row[x + offset[values[x] & 2047]];
}

// How far a set of displacements moves pixels: dx within [dx_low, dx_high], dy (in pixels of
// whole rows) within [dy_low, dy_high]; never less than none.
struct Spread {
    std::int32_t dx_low = 0, dx_high = 0, dy_low = 0, dy_high = 0;
};

// How far a spread moves pixels: columns either way, rows up and rows down.
struct Reach {
    std::int64_t across, up, down;
    bool within_margin() const { return across <= kMargin && up <= kMargin && down <= kMargin; }
};

Reach reach_of(const Spread& r) {
    return {std::max(-std::int64_t{r.dx_low}, std::int64_t{r.dx_high}), -std::int64_t{r.dy_low} / kScreenW,
            std::int64_t{r.dy_high} / kScreenW};
}

// The spread of the displacements of map values 0 .. high alone.
Spread spread_of_values(const RippleSet& t, std::int32_t high) {
    Spread r;
    for (std::int32_t v = 0; v <= high; ++v) {
        r.dx_low = std::min(r.dx_low, t.dx[v]);
        r.dx_high = std::max(r.dx_high, t.dx[v]);
        r.dy_low = std::min(r.dy_low, t.dy[v]);
        r.dy_high = std::max(r.dy_high, t.dy[v]);
    }
    return r;
}

// A bound on the values (as the pass reads them) in the map's rows [top, bottom) and columns
// [from, to) of the window at (ox, oy): every bit any of them has, so no value exceeds it. Four
// values to a load; the bound is loose by less than a factor of two, which costs only margin.
// Under AddressSanitizer the stretch of the map from the first value to the last is checked once.
__attribute__((CHECKED_BY_BOUNDS)) std::int32_t window_value_bound(std::int32_t ox, std::int32_t oy, std::int32_t top,
                                                                   std::int32_t bottom, std::int32_t from,
                                                                   std::int32_t to) {
    if (top < bottom && from < to) {
        const std::uint16_t* first = ripple_map + (std::int64_t{oy} + top) * kMapW + ox + from;
        const std::uint16_t* last = ripple_map + (std::int64_t{oy} + bottom - 1) * kMapW + ox + to - 1;
        check_range(first, static_cast<std::size_t>(last - first + 1) * sizeof *first, false);
    }
    std::uint64_t bits = 0;
    for (std::int32_t y = top; y < bottom; ++y) {
        const std::uint16_t* values = ripple_map + (std::int64_t{oy} + y) * kMapW + ox;
        std::int32_t x = from;
        for (; x + 4 <= to; x += 4) {
            std::uint64_t w;
            std::memcpy(&w, values + x, sizeof w);
            bits |= w;
        }
        for (; x < to; ++x) bits |= values[x];
    }
    bits |= bits >> 32;
    bits |= bits >> 16;
    return static_cast<std::int32_t>(bits & 2047);
}
}  // namespace

void ripple_pass(const Pixel565* source, Pixel565* out, std::int32_t ox, std::int32_t oy) {
    const RippleSet& tables = pass_tables();
    const std::ptrdiff_t* offset = tables.offset;
    const SpanSource picture{source, source + kScreenPixels, tables.offset_low, tables.offset_high};
    const SpanSource padded{padded_picture, padded_picture + std::size(padded_picture), tables.padded_low,
                            tables.padded_high};
    check_range(source, kScreenPixels * sizeof *source, false);
    // Inside the map: columns [map_from, map_to).
    const std::int32_t map_from = static_cast<std::int32_t>(std::clamp<std::int64_t>(-std::int64_t{ox}, 0, kScreenW));
    const std::int32_t map_to =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(kMapW - std::int64_t{ox}, map_from, kScreenW));
    // Inside the map: rows [map_top, map_bottom).
    const std::int32_t map_top = static_cast<std::int32_t>(std::clamp<std::int64_t>(-std::int64_t{oy}, 0, kScreenH));
    const std::int32_t map_bottom =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(kMapH - std::int64_t{oy}, map_top, kScreenH));
    const bool map_in_view = map_top < map_bottom && map_from < map_to;
    Spread spread{tables.dx_low, tables.dx_high, tables.dy_low, tables.dy_high};
    if (tables.whole_rows && !reach_of(spread).within_margin() && map_in_view) {
        // A strong ripple: the values the window holds may still move pixels within the margin.
        spread = spread_of_values(tables, window_value_bound(ox, oy, map_top, map_bottom, map_from, map_to));
    }
    const std::int32_t dx_low = spread.dx_low, dx_high = spread.dx_high, dy_low = spread.dy_low, dy_high = spread.dy_high;
    // Inside the map, columns [free_from, free_to) read inside the picture across, and the rows
    // [free_top, free_bottom) up and down.
    const std::int32_t free_from = static_cast<std::int32_t>(std::clamp<std::int64_t>(-std::int64_t{dx_low}, map_from, map_to));
    const std::int32_t free_to =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(kScreenW - std::int64_t{dx_high}, free_from, map_to));
    // Displacements within the margin read the padded picture where they may leave the picture,
    // and the picture itself elsewhere: every pixel then takes the plain loop, at the price of a
    // copy of what the pixels near the edges read.
    const Reach far = reach_of(spread);
    if (tables.whole_rows && far.within_margin() && map_in_view) {
        const std::int32_t up = static_cast<std::int32_t>(far.up), down = static_cast<std::int32_t>(far.down);
        const std::int32_t reach = static_cast<std::int32_t>(far.across);
        const std::int32_t free_top = std::clamp(up, map_top, map_bottom);
        const std::int32_t free_bottom = std::clamp(kScreenH - down, free_top, map_bottom);
        // Every row the rows near the top and bottom read, whole; of the rows between, the
        // columns the pixels near the sides read.
        pad_rows(source, map_top - up, free_top + down, reach);
        pad_rows(source, free_top - up, free_bottom + down, reach, std::min(kScreenW, free_from + reach),
                 std::max(0, free_to - reach));
        pad_rows(source, free_bottom - up, map_bottom + down, reach);
        for (std::int32_t y = 0; y < kScreenH; ++y) {
            Pixel565* o = out + y * kScreenW;
            const Pixel565* s = source + y * kScreenW;
            if (y < map_top || y >= map_bottom) {
                std::memcpy(o, s, kScreenW * sizeof(Pixel565));
                continue;
            }
            const std::uint16_t* values = ripple_map + (std::int64_t{oy} + y) * kMapW + ox;
            std::memcpy(o, s, map_from * sizeof(Pixel565));
            if (y >= free_top && y < free_bottom) {
                displaced_span(padded_row(y), padded, o, values, tables.padded_offset, map_from, free_from);
                displaced_span(s, picture, o, values, offset, free_from, free_to);
                displaced_span(padded_row(y), padded, o, values, tables.padded_offset, free_to, map_to);
            } else {
                displaced_span(padded_row(y), padded, o, values, tables.padded_offset, map_from, map_to);
            }
            std::memcpy(o + map_to, s + map_to, (kScreenW - map_to) * sizeof(Pixel565));
        }
        return;
    }
    for (std::int32_t y = 0; y < kScreenH; ++y) {
        const std::int64_t m = std::int64_t{oy} + y;
        Pixel565* o = out + y * kScreenW;
        const Pixel565* s = source + y * kScreenW;
        if (m < 0 || m >= kMapH) {
            std::memcpy(o, s, kScreenW * sizeof(Pixel565));
            continue;
        }
        const std::uint16_t* values = ripple_map + m * kMapW + ox;  // entry x for screen column x
        const std::int32_t base = y * kScreenW;
        std::memcpy(o, s, map_from * sizeof(Pixel565));
        const bool rows_free = std::int64_t{base} + dy_low >= 0 && std::int64_t{base} + dy_high < kScreenPixels;
        held_span(source, o, values, base, map_from, free_from);
        std::int32_t x = free_from;
        if (!rows_free) {
            // Near the top and bottom only the row needs holding inside the picture; the columns
            // [free_from, free_to) stay inside by themselves.
            for (; x < free_to; ++x) {
                const std::uint16_t v = values[x] & 2047;
                const std::int32_t r = clamped(base + ripple_dy[v], 0, kScreenPixels - kScreenW);
                o[x] = source[r + x + ripple_dx[v]];
            }
        } else {
            displaced_span(s, picture, o, values, offset, x, free_to);
        }
        held_span(source, o, values, base, free_to, map_to);
        std::memcpy(o + map_to, s + map_to, (kScreenW - map_to) * sizeof(Pixel565));
    }
}

namespace {
// One row of the fire's smoothing: each cell the mean of itself and the three below it, less one
// while above 0. The row below is not written, so cells do not depend on each other.
void smooth_cells_plain(std::uint16_t* row, const std::uint16_t* below, int from, int to) {
    for (int c = from; c < to; ++c) {
        std::int32_t v = (row[c] + below[c - 1] + below[c] + below[c + 1]) >> 2;
        if (v != 0) v = v - 1;
        row[c] = static_cast<std::uint16_t>(v);
    }
}

#if RIPPLE_AVX2
__attribute__((target("avx2"))) inline __m256i load16(const std::uint16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Sixteen cells at a time in 16-bit lanes: the sum of four quarters plus the quarter of the sum
// of their remainders is the sum's quarter, with nothing past 16 bits.
__attribute__((target("avx2"))) int smooth_cells_avx2(std::uint16_t* row, const std::uint16_t* below, int from,
                                                      int to) {
    const __m256i three = _mm256_set1_epi16(3), zero = _mm256_setzero_si256();
    int c = from;
    for (; c + 16 <= to; c += 16) {
        const __m256i a = load16(row + c), l = load16(below + c - 1), m = load16(below + c), r = load16(below + c + 1);
        const __m256i quarters = _mm256_add_epi16(_mm256_add_epi16(_mm256_srli_epi16(a, 2), _mm256_srli_epi16(l, 2)),
                                                  _mm256_add_epi16(_mm256_srli_epi16(m, 2), _mm256_srli_epi16(r, 2)));
        const __m256i rests = _mm256_add_epi16(_mm256_add_epi16(_mm256_and_si256(a, three), _mm256_and_si256(l, three)),
                                               _mm256_add_epi16(_mm256_and_si256(m, three), _mm256_and_si256(r, three)));
        const __m256i v = _mm256_add_epi16(quarters, _mm256_srli_epi16(rests, 2));
        // v - 1 where v is above 0: adding all ones, less the all ones of v == 0.
        const __m256i faded = _mm256_sub_epi16(_mm256_add_epi16(v, _mm256_cmpeq_epi16(zero, zero)),
                                               _mm256_cmpeq_epi16(v, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + c), faded);
    }
    return c;
}
#endif
}  // namespace

int fire_vector = 1;

void fire_pass(std::int32_t scroll) {
    std::uint16_t* m = ripple_map;
    // Smooth and fade, top down, so the row below is still the one from before the pass.
    for (int r = 0; r < 239; ++r) {
        std::uint16_t* row = m + r * 320;
        const std::uint16_t* below = row + 320;
        int c = 1;
#if RIPPLE_AVX2
        if (fire_vector >= 1 && cpu_has_avx2()) c = smooth_cells_avx2(row, below, c, 319);
#endif
        smooth_cells_plain(row, below, c, 319);
    }
    for (int c = 0; c < 320; ++c) m[239 * 320 + c] = static_cast<std::uint16_t>(fire_random() >> 5);
    if (scroll) std::memmove(m + 320, m, 239 * 320 * sizeof(std::uint16_t));
}
