// blitter.cpp -- draws an image stretched or shrunk into a box through the frame's camera: an
// exact-size copy, an enlarging nearest-pixel path and a reducing averaging path.
#include "render/blitter.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include "core/cpu_features.h"
#include "core/screen.h"
#include "render/block_average.h"
#include "render/pixels.h"
#include "render/row_kernels.h"

namespace {
constexpr std::int32_t kViewUnit = 2048;
constexpr std::int32_t kNeutralZoom = kViewUnit * 128;
constexpr std::int64_t kCoordLimit = std::int64_t{1} << 30;  // camera results are held within this
}  // namespace

static_assert(RenderState{}.frame_zoom == kNeutralZoom, "the camera starts neutral");

void camera_to_neutral() {
    frame_pan_x = 0;
    frame_pan_y = 0;
    frame_zoom = kNeutralZoom;
    frame_blur_level = 0;
    frame_light_level = 0;
}

namespace {

struct Canvas {
    Pixel565* pixels;
    std::int32_t width;   // also the row stride
    std::int32_t height;
};

// Adds step to acc `count` times, as the per-pixel loop would, stopping early once the sum no
// longer moves (then further additions would not change it either).
float advance(float acc, float step, std::int64_t count) {
    for (; count > 0; --count) {
        const float next = acc + step;
        if (next == acc) break;
        acc = next;
    }
    return acc;
}

std::int32_t float_to_index(float v, std::int32_t limit) {
    // Truncation toward zero; a value past the image (only possible through rounding drift on
    // enormous boxes) is held at the last row or column so nothing outside the image is read.
    if (!(v < static_cast<float>(limit))) return limit - 1;
    const std::int32_t i = static_cast<std::int32_t>(v);
    return i < 0 ? 0 : i;
}

void exact_path(const Canvas& cv, std::int64_t X0, std::int64_t X1, std::int64_t Y0, std::int64_t Y1,
                const Image& image, int level) {
    const std::int64_t xa = std::max<std::int64_t>(X0, 0), xb = std::min<std::int64_t>(X1, cv.width - 1);
    const std::int64_t ya = std::max<std::int64_t>(Y0, 0), yb = std::min<std::int64_t>(Y1, cv.height - 1);
    if (xa > xb) return;
    const int n = static_cast<int>(xb - xa + 1);
    for (std::int64_t y = ya; y <= yb; ++y) {
        const Pixel565* src = image.pixels + (y - Y0) * image.width + (xa - X0);
        row_kernels::draw_row(cv.pixels + y * cv.width + xa, src, n, level);
    }
}

// Enlarged rows gathered 32 output pixels at a time: each group's source columns lie within 32 of
// its first (the columns step by 0 or 1), so one load and one permutation of 16-bit lanes take
// them. A group is described by its first column and each output's offset from it.
struct ColumnGroups {
    std::vector<std::int32_t> first;
    std::vector<std::uint16_t> offsets;  // 32 a group
    int count = 0;                       // groups; the outputs after them are gathered one by one
};

#if ROW_KERNELS_AVX2
// Groups for the columns, or none where the machine lacks the instructions or the columns jump.
ColumnGroups group_columns(const std::int32_t* column, int n) {
    ColumnGroups g;
    if (!cpu_has_avx512()) return g;
    for (int i = 0; i + 32 <= n; i += 32) {
        for (int k = 1; k < 32; ++k)
            if (column[i + k] < column[i + k - 1] || column[i + k] - column[i] > 31) return ColumnGroups{};
        g.first.push_back(column[i]);
        for (int k = 0; k < 32; ++k) g.offsets.push_back(static_cast<std::uint16_t>(column[i + k] - column[i]));
    }
    g.count = static_cast<int>(g.first.size());
    return g;
}

__attribute__((target("avx512f,avx512bw"))) void gather_groups_avx512(const Pixel565* src, std::int32_t width,
                                                                      const ColumnGroups& g, Pixel565* run) {
    for (int k = 0; k < g.count; ++k) {
        const std::int32_t first = g.first[k];
        // Lanes past the row's end are not read (a masked load does not touch them).
        const std::int32_t left = width - first;
        const __mmask32 inside = left >= 32 ? 0xFFFFFFFFu : (1u << left) - 1u;
        const __m512i pixels = _mm512_maskz_loadu_epi16(inside, src + first);
        const __m512i offsets = _mm512_loadu_si512(g.offsets.data() + 32 * k);
        _mm512_storeu_si512(run + 32 * k, _mm512_permutexvar_epi16(offsets, pixels));
    }
}
#else
ColumnGroups group_columns(const std::int32_t*, int) { return ColumnGroups{}; }
#endif

void enlarge_path(const Canvas& cv, std::int64_t X0, std::int64_t X1, std::int64_t Y0, std::int64_t Y1,
                  const Image& image, int level, float xstep, float ystep, float fx0, float fy0) {
    const std::int64_t xa = std::max<std::int64_t>(X0, 0), xb = std::min<std::int64_t>(X1, cv.width - 1);
    const std::int64_t ya = std::max<std::int64_t>(Y0, 0), yb = std::min<std::int64_t>(Y1, cv.height - 1);
    if (xa > xb || ya > yb) return;
    const int n = static_cast<int>(xb - xa + 1);
    const std::int32_t w = image.width, h = image.height;

    // Every row starts from the same fx, so the source columns are the same for every row.
    std::int32_t cols[4096];
    std::int32_t* column = n <= 4096 ? cols : new std::int32_t[n];
    if (level == 63) {
        // Opaque: 20.12 fixed point (held in 64 bits; equal to 32 bits wherever those do not overflow).
        const std::int64_t SX = static_cast<std::int64_t>(xstep * 4096.0f);
        std::int64_t FX = static_cast<std::int64_t>(fx0 * 4096.0f);
        for (int i = 0; i < n; ++i, FX += SX) column[i] = static_cast<std::int32_t>(std::min<std::int64_t>(FX >> 12, w - 1));
    } else {
        float fx = fx0;
        for (int i = 0; i < n; ++i, fx = fx + xstep) column[i] = float_to_index(fx, w);
    }

    const ColumnGroups groups = group_columns(column, n);
    Pixel565 gathered[4096];
    Pixel565* run = n <= 4096 ? gathered : new Pixel565[n];
    const std::int64_t SY = static_cast<std::int64_t>(ystep * 4096.0f);
    std::int64_t FY = static_cast<std::int64_t>(fy0 * 4096.0f);
    float fy = fy0;
    std::int32_t gathered_row = -1;
    for (std::int64_t y = ya; y <= yb; ++y) {
        std::int32_t row;
        if (level == 63) {
            row = static_cast<std::int32_t>(std::min<std::int64_t>(FY >> 12, h - 1));
            FY += SY;
        } else {
            row = float_to_index(fy, h);
            fy = fy + ystep;
        }
        // Enlarged rows repeat their source row: gather it once for all of them.
        if (row != gathered_row) {
            const Pixel565* src = image.pixels + static_cast<std::int64_t>(row) * w;
            int i = 0;
#if ROW_KERNELS_AVX2
            if (groups.count > 0) {
                gather_groups_avx512(src, w, groups, run);
                i = 32 * groups.count;
            }
#endif
            for (; i < n; ++i) run[i] = src[column[i]];
            gathered_row = row;
        }
        row_kernels::draw_row(cv.pixels + y * cv.width + xa, run, n, level);
    }
    if (run != gathered) delete[] run;
    if (column != cols) delete[] column;
}

// The covered block [first, last] of one direction for a position f and a step.
void block_of(float f, float step, std::int32_t size, std::int32_t& first, std::int32_t& last) {
    first = float_to_index(f, size);
    const float end = f + step;
    // An infinite or undefined step (a box one pixel across) takes the single first line.
    if (!std::isfinite(end)) {
        last = first;
        return;
    }
    const double l = static_cast<double>(end) - 1.0;
    last = l >= static_cast<double>(size) ? size : static_cast<std::int32_t>(l);
    if (last < first || last >= size) last = first;
}

// One output row of the reducing path, pixel by pixel: for blocks too large for the table rows.
void reduce_row_plain(Pixel565* dst, const Image& image, std::int32_t r0, std::int32_t r1, const std::int32_t* c0,
                      const std::int32_t* c1, int n, int level) {
    const std::int32_t w = image.width;
    for (int i = 0; i < n; ++i) {
        // Sums are held in 64 bits so that very large blocks cannot overflow.
        std::int64_t count = 0, sr = 0, sg = 0, sb = 0;
        for (std::int32_t r = r0; r <= r1; ++r) {
            const Pixel565* src = image.pixels + static_cast<std::int64_t>(r) * w;
            for (std::int32_t c = c0[i]; c <= c1[i]; ++c) {
                const Pixel565 p = src[c];
                if (p == 0) continue;
                ++count;
                sr += p & 0xF800;
                sg += p & 0x07E0;
                sb += p & 0x001F;
            }
        }
        if (count == 0) continue;
        const Pixel565 a = static_cast<Pixel565>(((sr / count) & 0xF800) + ((sg / count) & 0x07E0) +
                                                 ((sb / count) & 0x001F));
        if (a == 0) continue;  // an average that comes out black is the transparent key
        dst[i] = level == 63 ? a : blend_pixel(a, dst[i], level);
    }
}

void reduce_path(const Canvas& cv, std::int64_t X0, std::int64_t X1, std::int64_t Y0, std::int64_t Y1,
                 const Image& image, int level, float xstep, float ystep) {
    const std::int64_t xa = std::max<std::int64_t>(X0, 0), xb = std::min<std::int64_t>(X1, cv.width - 1);
    const std::int64_t ya = std::max<std::int64_t>(Y0, 0), yb = std::min<std::int64_t>(Y1, cv.height - 1);
    if (xa > xb || ya > yb) return;
    const int n = static_cast<int>(xb - xa + 1);
    const std::int32_t w = image.width, h = image.height;

    // Columns: fx restarts at 0 on every row, so each on-screen column's block is fixed.
    std::vector<std::int32_t> c0(n), c1(n);
    float fx = advance(0.0f, xstep, xa - X0);
    for (int i = 0; i < n; ++i, fx = fx + xstep) block_of(fx, xstep, w, c0[i], c1[i]);
    const std::int32_t first = *std::min_element(c0.begin(), c0.end());
    const std::int32_t last = *std::max_element(c1.begin(), c1.end());
    const std::int32_t columns = last - first + 1;
    std::int32_t widest = 1;
    // Blocks as ranges of the column totals: block i is totals[ends[i]] - totals[starts[i]].
    std::vector<std::int32_t> starts(n), ends(n);
    for (int i = 0; i < n; ++i) {
        widest = std::max(widest, c1[i] - c0[i] + 1);
        starts[i] = c0[i] - first;
        ends[i] = c1[i] - first + 1;
    }
    std::vector<std::uint32_t> totals_rg(static_cast<std::size_t>(columns) + 1 + kAverageTotalsSlack);
    std::vector<std::uint32_t> totals_bn(totals_rg.size());
    std::vector<Pixel565> averages(n);
    std::vector<const Pixel565*> rows;
    const bool narrow = narrow_block_rows_available() && narrow_blocks_in_order(starts.data(), ends.data(), n);
    NarrowBlockPlan plan;
    const bool narrow_from_rows = narrow && narrow_blocks_within_64(starts.data(), ends.data(), n) &&
                                  plan_narrow_blocks(starts.data(), ends.data(), n, columns, plan);

    float fy = advance(0.0f, ystep, ya - Y0);
    std::int32_t next_r0, next_r1;
    block_of(fy, ystep, h, next_r0, next_r1);
    for (std::int64_t y = ya; y <= yb; ++y) {
        const std::int32_t r0 = next_r0, r1 = next_r1;
        fy = fy + ystep;
        if (y < yb) {
            // Each output row starts new streams through the picture's rows, which the processor's
            // own prefetching takes a while to see: ask for the next row's block while this one is
            // worked on. A large picture no longer in the cache waits far less on its loads.
            block_of(fy, ystep, h, next_r0, next_r1);
            for (std::int32_t r = next_r0; r <= next_r1 && r <= next_r0 + kNarrowRowsAtOnce; ++r) {
                const char* from = reinterpret_cast<const char*>(image.pixels + static_cast<std::int64_t>(r) * w + first);
                for (std::int32_t b = 0; b < columns * 2; b += 64) __builtin_prefetch(from + b);
            }
        }
        Pixel565* dst = cv.pixels + y * cv.width + xa;
        const std::int64_t height = std::int64_t{r1} - r0 + 1;
        if (height * widest > kAverageMaxCount) {
            reduce_row_plain(dst, image, r0, r1, c0.data(), c1.data(), n, level);
            continue;
        }
        rows.clear();
        for (std::int32_t r = r0; r <= r1; ++r) rows.push_back(image.pixels + static_cast<std::int64_t>(r) * w + first);
        const auto row_count = static_cast<std::int32_t>(rows.size());
        if (narrow_from_rows && level == 63 && narrow_block_averages_from_rows(rows.data(), row_count, plan, dst, true)) {
            continue;  // drawn straight from the rows
        }
        if (narrow_from_rows && narrow_block_averages_from_rows(rows.data(), row_count, plan, averages.data(), false)) {
            // averaged straight from the rows
        } else if (narrow) {
            block_column_sums(rows.data(), row_count, columns, totals_rg.data(), totals_bn.data());
            narrow_block_averages(totals_rg.data(), totals_bn.data(), starts.data(), ends.data(), n, averages.data());
        } else {
            block_column_totals(rows.data(), row_count, columns, totals_rg.data(), totals_bn.data());
            block_averages(totals_rg.data(), totals_bn.data(), starts.data(), ends.data(), n, averages.data());
        }
        row_kernels::draw_row(dst, averages.data(), n, level);
    }
}

}  // namespace

// Draws the image into the box (X0, Y0) .. (X1, Y1), already through the camera, on a canvas.
void blit_box(Pixel565* pixels, std::int32_t canvas_width, std::int32_t canvas_height, std::int64_t X0,
              std::int64_t Y0, std::int64_t X1, std::int64_t Y1, const Image& image, std::int32_t level) {
    level = std::clamp(level, 0, 63);
    if (level == 0 || image.width <= 0 || image.height <= 0 || image.pixels == nullptr) return;
    if (X1 < X0 || Y1 < Y0) return;
    if (X0 >= canvas_width || X1 < 0 || Y0 >= canvas_height || Y1 < 0) return;
    const Canvas cv{pixels, canvas_width, canvas_height};
    const float xstep = static_cast<float>(image.width - 1) / static_cast<float>(X1 - X0);
    const float ystep = static_cast<float>(image.height - 1) / static_cast<float>(Y1 - Y0);
    if (xstep == 1.0f && ystep == 1.0f && X1 - X0 + 1 == image.width && Y1 - Y0 + 1 == image.height) {
        exact_path(cv, X0, X1, Y0, Y1, image, level);
    } else if (xstep <= 1.0f && ystep <= 1.0f) {
        const float fx0 = X0 < 0 ? static_cast<float>(-X0) * xstep : 0.0f;
        const float fy0 = Y0 < 0 ? static_cast<float>(-Y0) * ystep : 0.0f;
        enlarge_path(cv, X0, X1, Y0, Y1, image, level, xstep, ystep, fx0, fy0);
    } else {
        reduce_path(cv, X0, X1, Y0, Y1, image, level, xstep, ystep);
    }
}

namespace {
std::int64_t through_camera(std::int32_t v, std::int32_t centre, std::int32_t pan, std::int32_t zoom) {
    // Held in 64 bits: equal to the 32-bit result wherever that does not overflow.
    const std::int64_t t = ((std::int64_t{v} - centre) * kViewUnit - pan) * 128 / zoom + centre;
    return std::clamp(t, -kCoordLimit, kCoordLimit);
}
}  // namespace

void blit_sprite(Pixel565* buffer, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                 const Image& image, std::int32_t level) {
    if (x0 >= kScreenW || x1 < 0 || y0 >= kScreenH || y1 < 0 || level <= 0) return;
    if (frame_zoom == 0) frame_zoom = 1;
    const std::int64_t X0 = through_camera(x0, kScreenW / 2, frame_pan_x, frame_zoom);
    const std::int64_t X1 = through_camera(x1, kScreenW / 2, frame_pan_x, frame_zoom);
    const std::int64_t Y0 = through_camera(y0, kScreenH / 2, frame_pan_y, frame_zoom);
    const std::int64_t Y1 = through_camera(y1, kScreenH / 2, frame_pan_y, frame_zoom);
    blit_box(buffer, kScreenW, kScreenH, X0, Y0, X1, Y1, image, level);
}
