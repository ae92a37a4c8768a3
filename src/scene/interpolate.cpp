// interpolate.cpp -- each object's state at a scene time: the keyframe in force, moved along the
// straight line toward the following keyframe.
#include "scene/interpolate.h"
#include <algorithm>
#include <limits>
#include "scene/scene.h"

namespace {
// Wide enough for any product of two 33-bit differences.
__extension__ typedef __int128 wide_int;

// a + (t - ta) * (b - a) / (tb - ta), truncating toward zero. The product is formed wider than 32 bits:
// a 32-bit product wraps for long segments with large differences (zoom, pan) and throws the
// value far off the line the author drew. Wherever the 32-bit product fits, the result is the
// same. Extrapolation far outside a segment is held inside the 32-bit range.
std::int32_t along(std::int32_t a, std::int32_t b, std::int64_t dt, std::int64_t span) {
    const wide_int product = wide_int(dt) * (std::int64_t(b) - std::int64_t(a));
    const wide_int value = wide_int(a) + product / span;
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(value);
}
}  // namespace

void interpolate_objects(std::int32_t t) {
    const std::int32_t count = std::min(scene.object_count, std::int32_t(kMaxObjects));
    for (std::int32_t i = 0; i < count; ++i) {
        const Keyframe* first = scene.object_heads[i];
        if (!first) continue;
        Keyframe& s = scene.object_states[i];
        s.layer = first->layer;

        const Keyframe* p = first;
        while (p->next && p->next->time <= t) p = p->next;

        if (const Keyframe* n = p->next) {
            const std::int64_t dt = std::int64_t(t) - p->time;
            const std::int64_t span = std::int64_t(n->time) - p->time;
            // Times strictly increase along a chain; a damaged chain that breaks this shows
            // the keyframe in force unchanged rather than dividing by zero.
            if (span == 0) {
                s.x = p->x, s.y = p->y, s.width = p->width, s.height = p->height;
                s.pan_x = p->pan_x, s.pan_y = p->pan_y, s.zoom = p->zoom, s.opacity = p->opacity;
                s.effect_a = p->effect_a, s.effect_b = p->effect_b, s.ripple = p->ripple;
            } else {
                s.x = along(p->x, n->x, dt, span);
                s.y = along(p->y, n->y, dt, span);
                s.width = along(p->width, n->width, dt, span);
                s.height = along(p->height, n->height, dt, span);
                s.pan_x = along(p->pan_x, n->pan_x, dt, span);
                s.pan_y = along(p->pan_y, n->pan_y, dt, span);
                s.zoom = along(p->zoom, n->zoom, dt, span);
                s.opacity = along(p->opacity, n->opacity, dt, span);
                s.effect_a = along(p->effect_a, n->effect_a, dt, span);
                s.effect_b = along(p->effect_b, n->effect_b, dt, span);
                s.ripple = along(p->ripple, n->ripple, dt, span);
            }
        } else {
            s.x = p->x, s.y = p->y, s.width = p->width, s.height = p->height;
            s.pan_x = p->pan_x, s.pan_y = p->pan_y, s.zoom = p->zoom, s.opacity = p->opacity;
            s.effect_a = p->effect_a, s.effect_b = p->effect_b, s.ripple = p->ripple;
        }
        s.sprite = p->sprite;
        // Before the first keyframe the first segment is extended backwards and can leave the
        // blend range; the blitter only knows levels 0..63.
        s.opacity = std::clamp(s.opacity, 0, 63);
        s.sprite_image = (s.sprite >= 0 && s.sprite < kMaxSprites) ? &scene.sprites[s.sprite] : nullptr;
    }
}
