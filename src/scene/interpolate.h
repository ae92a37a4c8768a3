// interpolate.h -- every object's current state at a scene time.
#pragma once
#include <cstdint>

void interpolate_objects(std::int32_t t);
