// pending_tools.cpp -- TEMPORARY weak placeholder while the soundtrack generator is written.
#include <cstdio>
#include "soundtrack.h"

__attribute__((weak)) bool write_soundtrack(const std::string& path) {
    std::fprintf(stderr, "soundtrack generator not built yet: %s not written\n", path.c_str());
    return false;
}
