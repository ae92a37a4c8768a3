// showcase_scene.h -- the showcase's scene, set to the soundtrack's rows, built in the engine's
// scene block with the same object and keyframe operations the editor uses.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A sprite file of the showcase and its natural size.
struct ShowcaseSpriteFile {
    std::string file;  // "TITLE.PCX"; the scene names it "DATA/PCX/TITLE.PCX"
    int width;
    int height;
};

// Rows of the soundtrack before song position `position` (64 rows a position, 32 at 14 and 29).
int showcase_rows_before(int position);
// Scene time of a row counted from the start of the song: start_time + trunc(row x 5.9303125).
std::int32_t showcase_row_time(int row);
// The last row the scene keys: the first row at or after the end of the presentation run.
constexpr int kShowcaseLastRow = 2142;

// Replaces the scene block with the start-up scene and builds the showcase in it: sprite 0 is the
// empty sprite at `empty_width` x `empty_height`, sprites 1.. are `sprites` in order. Every sprite
// the scene uses must be in the list; false with the missing name in *error otherwise.
bool build_showcase_scene(const std::vector<ShowcaseSpriteFile>& sprites, int empty_width, int empty_height,
                          std::string* error);
