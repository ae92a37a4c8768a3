// picture_watch.h -- live pictures in demo-editor: a picture file a sprite uses that changes on
// disk is loaded into its sprite again, and a changed PNG behind an imported PCX is converted
// again first. demo (presentation mode) never looks at the files.
#pragma once
#include <cstdint>

// How often the files are looked at, in ticks of the tick clock (70 a second).
constexpr std::int32_t kPictureWatchTicks = 70;

// Called by the main loop once a frame, before the scene is drawn. The first call notes every
// sprite's files; after that, once kPictureWatchTicks have passed, each changed file is reloaded
// (resized to the sprite's size, the first use the start-up gave it, as the start-up resizes)
// with a console line naming it. A file that no longer loads leaves the sprite's picture as it
// was and says so.
void watch_pictures();
// Forgets every noted file (tests, and a scene loaded anew).
void picture_watch_reset();
