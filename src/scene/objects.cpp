// objects.cpp -- the editor's operations on objects and keyframe chains. They keep every chain
// headed by its earliest keyframe, times increasing along a chain, and the layers of all objects
// a permutation of 0 .. object_count-1.
#include "scene/objects.h"
#include <vector>

namespace {
bool valid_object(std::int32_t object) {
    return object >= 0 && object < scene.object_count && object < kMaxObjects && scene.object_heads[object];
}

// Copies every field of `from` over `to` except the link to the following record.
void copy_keeping_next(Keyframe* to, const Keyframe& from) {
    Keyframe* next = to->next;
    *to = from;
    to->next = next;
}
}  // namespace

Keyframe* add_object() {
    // The tables hold 1000 objects; one more is refused rather than written past their end.
    if (scene.object_count < 0 || scene.object_count >= kMaxObjects) return nullptr;
    Keyframe* k = new_keyframe();
    if (!k) return nullptr;
    const std::int32_t n = scene.object_count;
    k->width = scene.sprites[0].width;
    k->height = scene.sprites[0].height;
    k->sprite = 0;
    k->time = scene.start_time;
    k->opacity = 63;
    k->layer = n;
    k->zoom = kNeutralZoom;
    scene.object_heads[n] = k;
    scene.object_count = n + 1;
    return k;
}

void duplicate_object(std::int32_t source) {
    if (!valid_object(source) || scene.object_count >= kMaxObjects) return;
    const std::int32_t n = scene.object_count;
    Keyframe* head = nullptr;
    Keyframe* tail = nullptr;
    for (const Keyframe* k = scene.object_heads[source]; k; k = k->next) {
        Keyframe* copy = new_keyframe();
        if (!copy) {
            free_chain(head);
            return;
        }
        *copy = *k;
        copy->next = nullptr;
        copy->layer = n;
        (tail ? tail->next : head) = copy;
        tail = copy;
    }
    scene.object_heads[n] = head;
    scene.object_count = n + 1;
}

void delete_object(std::int32_t object) {
    if (!valid_object(object)) return;
    const std::int32_t removed_layer = scene.object_heads[object]->layer;
    for (std::int32_t i = 0; i < scene.object_count; ++i) {
        for (Keyframe* k = scene.object_heads[i]; k; k = k->next) {
            if (k->layer > removed_layer) --k->layer;
        }
    }
    delete_keyframes_between(object, scene.start_time, scene.end_time);
    // The keyframes outside that range go with the object. (Left in memory they could never be
    // reached again.)
    Keyframe* head = scene.object_heads[object];
    free_chain(head->next);
    head->next = nullptr;

    const std::int32_t last = scene.object_count - 1;
    if (object != last) {
        // The last object moves into the freed slot; its first record is copied over this
        // object's record, which then heads its chain.
        Keyframe* moved = scene.object_heads[last];
        *head = *moved;
        free_keyframe(moved);
    } else {
        free_keyframe(head);
    }
    scene.object_heads[last] = nullptr;
    scene.object_count = last;
}

Keyframe* keyframe_for_edit(std::int32_t object, std::int32_t t) {
    if (!valid_object(object)) return nullptr;
    Keyframe* p = scene.object_heads[object];
    while (p->next && p->next->time <= t) p = p->next;
    if (t <= p->time) return p;
    Keyframe* n = new_keyframe();
    if (!n) return p;
    const Keyframe& s = scene.object_states[object];
    n->x = s.x;
    n->y = s.y;
    n->width = s.width;
    n->height = s.height;
    n->sprite = s.sprite;
    n->time = t;
    n->reserved_byte = s.reserved_byte;
    n->reserved_word = s.reserved_word;
    n->opacity = s.opacity;
    n->ripple = s.ripple;
    n->layer = s.layer;
    n->effect_a = s.effect_a;
    n->pan_x = s.pan_x;
    n->pan_y = s.pan_y;
    n->zoom = s.zoom;
    n->effect_b = s.effect_b;
    n->next = p->next;
    p->next = n;
    return n;
}

void delete_keyframe(std::int32_t object, std::int32_t t) {
    if (!valid_object(object)) return;
    // The first keyframe is never deleted: the search starts at the second.
    for (Keyframe* prev = scene.object_heads[object]; prev->next; prev = prev->next) {
        Keyframe* k = prev->next;
        if (k->time == t) {
            prev->next = k->next;
            free_keyframe(k);
            return;
        }
    }
}

std::int32_t has_keyframe_at(std::int32_t object, std::int32_t t) {
    if (scene.object_count == 0 || !valid_object(object)) return 0;
    for (const Keyframe* k = scene.object_heads[object]; k && k->time <= t; k = k->next) {
        if (k->time == t) return 1;
    }
    return 0;
}

void delete_keyframes_between(std::int32_t object, std::int32_t first, std::int32_t last) {
    if (!valid_object(object)) return;
    const std::int32_t from = first == scene.start_time ? first + 1 : first;
    std::int32_t k = 0;
    while (k < keyframe_count(object)) {
        const Keyframe* key = keyframe_at_index(object, k);
        if (k > 0 && key->time >= from && key->time <= last) {
            delete_keyframe(object, key->time);
        } else {
            ++k;
        }
    }
}

void copy_range_to_cursor(std::int32_t object) {
    if (!valid_object(object)) return;
    const std::int32_t rs = scene.range_start;
    const std::int32_t re = scene.range_end;
    const std::int32_t c = scene.current_time;
    const std::int32_t d = re - rs;
    if (re < rs) return;
    if (!(c > re || c + d < rs)) return;  // the destination would overlap the source
    delete_keyframes_between(object, c, c + d);
    // The range's records are copied before anything is written: a destination before the first
    // keyframe writes into that first keyframe, which may itself be one of the sources.
    std::vector<Keyframe> sources;
    for (const Keyframe* k = scene.object_heads[object]; k; k = k->next) {
        if (k->time >= rs && k->time <= re) sources.push_back(*k);
    }
    for (const Keyframe& source : sources) {
        const std::int32_t destination = c + source.time - rs;
        Keyframe* n = keyframe_for_edit(object, destination);
        if (!n) continue;
        copy_keeping_next(n, source);
        n->time = destination;
    }
}

std::int32_t nearest_object(std::int32_t px, std::int32_t py) {
    std::int64_t best = 300000;
    std::int32_t result = 0;
    const std::int32_t count = scene.object_count < kMaxObjects ? scene.object_count : kMaxObjects;
    for (std::int32_t i = 0; i < count; ++i) {
        const Keyframe& s = scene.object_states[i];
        const std::int64_t dx = std::int64_t(px) - s.x - s.width / 2;
        const std::int64_t dy = std::int64_t(py) - s.y - s.height / 2;
        const std::int64_t d = dx * dx + dy * dy;
        if (d < best) {
            result = i;
            best = d;
        }
    }
    return result;
}

std::int32_t keyframe_count(std::int32_t object) {
    if (!valid_object(object)) return 0;
    std::int32_t n = 0;
    for (const Keyframe* k = scene.object_heads[object]; k; k = k->next) ++n;
    return n;
}

Keyframe* keyframe_at_index(std::int32_t object, std::int32_t k) {
    if (!valid_object(object) || k < 0) return nullptr;
    Keyframe* key = scene.object_heads[object];
    while (key && k > 0) {
        key = key->next;
        --k;
    }
    return key;
}
