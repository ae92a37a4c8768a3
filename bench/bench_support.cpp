// bench_support.cpp -- the benchmark programs' build setting.
#include "core/screen.h"

std::uint8_t presentation_mode = 0;
