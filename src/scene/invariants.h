// invariants.h -- what every scene the editor can make keeps true. Tests, fuzzers and tools
// check a scene with these after every change.
#pragma once
#include <string>

// The scene's own invariants: object_count within 0..1000 and sprite_count within 1..1000; every
// chain non-empty, ending, with strictly increasing times and one layer; the layers a permutation
// of 0..object_count-1; every keyframe's sprite in the table; no chain past the count. Returns an
// empty string when all hold, else the first broken one, named.
std::string check_scene_invariants();
