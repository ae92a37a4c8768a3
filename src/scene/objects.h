// objects.h -- editing operations on objects and keyframe chains. Adding or duplicating beyond
// kMaxObjects is refused (returns null / does nothing).
#pragma once
#include <cstdint>
#include "scene/scene.h"

Keyframe* add_object();
void duplicate_object(std::int32_t source);
void delete_object(std::int32_t object);
Keyframe* keyframe_for_edit(std::int32_t object, std::int32_t t);
void delete_keyframe(std::int32_t object, std::int32_t t);
std::int32_t has_keyframe_at(std::int32_t object, std::int32_t t);
void delete_keyframes_between(std::int32_t object, std::int32_t first, std::int32_t last);
void copy_range_to_cursor(std::int32_t object);  // the range of `object` to the cursor
std::int32_t nearest_object(std::int32_t px, std::int32_t py);
std::int32_t keyframe_count(std::int32_t object);
Keyframe* keyframe_at_index(std::int32_t object, std::int32_t k);

// Called whenever a keyframe record is freed, so holders of references (the editor's drag) can
// let go. Null = nobody listens.
extern void (*keyframe_freed_hook)(const Keyframe* freed);
