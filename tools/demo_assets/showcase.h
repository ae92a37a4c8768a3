// showcase.h -- `demo-assets showcase DIR`: the showcase's sprites and script in a demo folder.
#pragma once
#include <filesystem>

struct ShowcaseCounts {
    int written = 0;
    int kept = 0;
    int failed = 0;
};

// Writes the showcase sprites into ROOT/DATA/PCX and its scene into ROOT/DATA/SCRIPTS/Script.SCR.
// ROOT must already hold what `demo-assets new` makes (the empty sprite in particular). Existing
// files are kept unless `force` is set. Progress lines go to standard output.
ShowcaseCounts write_showcase(const std::filesystem::path& root, bool force);
