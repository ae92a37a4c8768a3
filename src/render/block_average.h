// block_average.h -- the reducing blit's averaging of source blocks, row by row: per-column sums
// of the block's rows as running totals, then each block's channel sums divided by its count of
// opaque pixels through a single-precision reciprocal that is exact over these ranges.
#pragma once
#include <cstdint>
#include <vector>
#include "core/types.h"

// Largest count of pixels in one block the fast rows handle: every channel sum of such a block
// (at most 63 x 1024) fits 16 bits, and divide_by_count divides it exactly.
constexpr std::int32_t kAverageMaxCount = 1024;

// The widest rows used where the machine has them: 2 AVX-512, 1 AVX2, 0 plain C. Tests step it down.
extern int block_average_vector;

constexpr std::int32_t kAverageTotalsSlack = 32;

// sum / count for 1 <= count <= kAverageMaxCount and 0 <= sum <= 63 x count, as the rows compute
// it (a multiply by the count's single-precision reciprocal); count 0 gives 0 for a sum of 0. The
// tests compare it with the division for every such pair.
std::uint32_t divide_by_count(std::uint32_t sum, std::uint32_t count);

// Running totals over `columns` source columns of the rows rows[0 .. row_count-1] (each pointing at
// the first column): entry k+1 minus entry k is column k's sums. red | green << 16 goes to
// totals_rg, blue | opaque count << 16 to totals_bn; both have columns + 1 entries and room for
// kAverageTotalsSlack more (read, never used, by the vector rows). Totals wrap
// modulo 2^32; differences stay exact while a block's sums fit their 16 bits.
void block_column_totals(const Pixel565* const* rows, std::int32_t row_count, std::int32_t columns,
                         std::uint32_t* totals_rg, std::uint32_t* totals_bn);

// For each output i, the average of the columns [starts[i], ends[i]) of the totals above, as a
// pixel; 0 where the block has no opaque pixel (and where the average itself is black).
void block_averages(const std::uint32_t* totals_rg, const std::uint32_t* totals_bn, const std::int32_t* starts,
                    const std::int32_t* ends, std::int32_t n, Pixel565* out);

// Blocks one or two columns wide (every reduction to a half or more) skip the running totals:
// each column's own sums, then a block adds one or two of them. Worth it only with vector rows.
bool narrow_block_rows_available();

// Each column's sums over the rows, laid out as block_column_totals' entries but one per column
// (entry k is column k), with kAverageTotalsSlack entries of room after the last.
void block_column_sums(const Pixel565* const* rows, std::int32_t row_count, std::int32_t columns,
                       std::uint32_t* sums_rg, std::uint32_t* sums_bn);

// Whether every block is one or two columns wide and the starts never decrease: what
// narrow_block_averages needs of its blocks.
bool narrow_blocks_in_order(const std::int32_t* starts, const std::int32_t* ends, std::int32_t n);

// Whether each thirty-two of such blocks, from a multiple of thirty-two, lie within 64 columns
// from the first one's start (what narrow_block_averages_from_rows needs; true of every reduction
// to a half or more).
bool narrow_blocks_within_64(const std::int32_t* starts, const std::int32_t* ends, std::int32_t n);

// The most rows narrow_block_averages_from_rows takes.
constexpr std::int32_t kNarrowRowsAtOnce = 15;

// What narrow_block_averages_from_rows works out from the blocks alone, once for all the rows of a
// blit: for each thirty-two blocks, the columns of the rows they lie in (from `base`, two loads of
// thirty-two), each block's first column among them, and which lanes hold a block, take a second
// column, or fall inside the rows.
struct NarrowBlockChunk {
    alignas(64) std::uint16_t first[32];
    std::uint32_t valid, second, load_low, load_high;
    std::int32_t base;
};
struct NarrowBlockPlan {
    std::vector<NarrowBlockChunk> chunks;
    std::int32_t n = 0;
};

// The plan for such blocks (see narrow_blocks_within_64) over rows `columns` wide. False, planning
// nothing, where the machine lacks the vector rows narrow_block_averages_from_rows needs.
bool plan_narrow_blocks(const std::int32_t* starts, const std::int32_t* ends, std::int32_t n, std::int32_t columns,
                        NarrowBlockPlan& plan);

// narrow_block_averages for the planned blocks straight from the rows, without the column sums;
// `keyed` draws them over what out holds instead, as an opaque keyed copy would (out stays where an
// average is 0). False, having done nothing, where there are more than kNarrowRowsAtOnce rows.
bool narrow_block_averages_from_rows(const Pixel565* const* rows, std::int32_t row_count, const NarrowBlockPlan& plan,
                                     Pixel565* out, bool keyed);

// block_averages for such blocks ([starts[i], ends[i]) of the column sums above).
void narrow_block_averages(const std::uint32_t* sums_rg, const std::uint32_t* sums_bn, const std::int32_t* starts,
                           const std::int32_t* ends, std::int32_t n, Pixel565* out);
