// radial_plan.h -- the radial blur's steps arranged to be done many at once. The pass's order
// visits ring after ring from the centre, each step reading two pixels a little nearer it. The
// plan keeps that order near the centre and takes the rest row by row outward, and cuts it into
// bands in which no step reads a pixel another step of the band writes: a band may then be done in
// any order, up to 32 neighbouring pixels of a row at once, their samples picked out of two short
// runs of the rows they lie in. Blocks that cannot join a band are done step by step.
#pragma once
#include <cstdint>
#include <vector>

// The smallest c with c * c >= d2: the radius of the scan that first takes a pixel at squared
// distance d2.
std::int32_t radial_ring_of(std::int32_t d2);

struct MixChunk {
    std::int32_t at;            // the first of `count` neighbouring pixels of one row
    std::int32_t inner, outer;  // the first pixel of each sample run
    std::uint8_t count, inner_span, outer_span;   // lanes, and the length of each run
    std::uint8_t inner_lane[32], outer_lane[32];  // each lane's sample within its run
};

struct RadialSegment {
    bool at_once;
    std::int32_t from, to;  // chunks [from, to) when at_once, else steps[from, to) one by one
};

struct RadialPlan {
    std::vector<MixChunk> chunks;
    std::vector<RadialSegment> segments;  // in turn
    std::vector<std::int32_t> steps;      // the pass's steps in the plan's order
};

// The plan for the current radial_order, radial_inner and radial_outer. Its segments done in turn
// give the picture the steps give in the pass's order: every read of every step is checked to
// find its pixel written as many times before it in both orders, and the plan falls back to the
// pass's order, ring by ring, when one does not.
RadialPlan plan_radial_steps();
