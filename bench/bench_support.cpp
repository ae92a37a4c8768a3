// bench_support.cpp -- the benchmark programs' build setting.
#include "core/engine.h"

std::uint8_t presentation_mode = 0;
