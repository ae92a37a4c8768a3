// invariants.cpp -- the scene's structural invariants, named when broken.
#include "scene/invariants.h"
#include <cstdint>
#include <vector>
#include "scene/scene.h"

// The checks run in a fixed order and stop at the first failure, so a scene with several faults
// reports only the earliest: first the two counts, then each object's head, layer and chain in
// index order, then the slots past the count.
std::string check_scene_invariants() {
    const std::int32_t objects = scene.object_count;
    if (objects < 0 || objects > kMaxObjects) return "object_count " + std::to_string(objects);
    if (scene.sprite_count < 1 || scene.sprite_count > kMaxSprites) {
        return "sprite_count " + std::to_string(scene.sprite_count);
    }
    // There is one counter per layer, and each of the object_count layers must lie in
    // 0..object_count-1 and appear only once, so together they form a permutation. For three
    // objects with layers 2, 0, 2, the second 2 is reported.
    std::vector<int> layer_seen(std::size_t(objects), 0);
    for (std::int32_t i = 0; i < objects; ++i) {
        const Keyframe* head = scene.object_heads[i];
        const std::string who = "object " + std::to_string(i);
        if (!head) return who + " has no keyframe";
        const std::int32_t layer = head->layer;
        if (layer < 0 || layer >= objects) return who + " has layer " + std::to_string(layer);
        if (layer_seen[std::size_t(layer)]++) return "layer " + std::to_string(layer) + " is used twice";
        // More keyframes than 32-bit times can hold strictly increasing means a loop.
        std::int64_t n = 0;
        for (const Keyframe* k = head; k; k = k->next, ++n) {
            if (n > std::int64_t(UINT32_MAX)) return who + ": the chain does not end";
            if (k->next && k->next->time <= k->time) {
                return who + ": keyframe times " + std::to_string(k->time) + " then " + std::to_string(k->next->time);
            }
            if (k->layer != layer) {
                return who + ": keyframes with layers " + std::to_string(layer) + " and " + std::to_string(k->layer);
            }
            // A sprite is checked against the scene's sprite_count, not against the table's
            // capacity.
            if (k->sprite < 0 || k->sprite >= scene.sprite_count) return who + ": sprite " + std::to_string(k->sprite);
        }
    }
    // Every slot from object_count to the end of the table must be empty.
    for (std::int32_t i = objects; i < kMaxObjects; ++i) {
        if (scene.object_heads[i]) return "object " + std::to_string(i) + " past the count still has a chain";
    }
    return {};
}
