// scene.cpp -- the scene block, keyframe records and the start-up scene.
#include "scene/scene.h"
#include <cstdlib>
#include <cstring>
#include <new>

SceneBlock scene;
void (*keyframe_freed_hook)(const Keyframe* freed) = nullptr;

// With nothrow, running out of memory gives null rather than an exception; the braces zero every
// field.
Keyframe* new_keyframe() { return new (std::nothrow) Keyframe{}; }

void free_keyframe(Keyframe* keyframe) {
    if (!keyframe) return;
    // Whoever still holds this record (the editor's drag) lets go before it disappears.
    if (keyframe_freed_hook) keyframe_freed_hook(keyframe);
    delete keyframe;
}

void free_chain(Keyframe* head) {
    while (head) {
        // The link is read before the record is deleted.
        Keyframe* next = head->next;
        free_keyframe(head);
        head = next;
    }
}

void clear_scene() {
    // The head is taken by reference, so each head is set back to null once its chain is freed.
    for (Keyframe*& head : scene.object_heads) {
        free_chain(head);
        head = nullptr;
    }
    // Pixels are released with std::free, and entries that are null are skipped harmlessly.
    for (SpriteImage& sprite : scene.sprites) std::free(sprite.pixels);
    // Assigning a fresh block zeroes every field, including the sprite pixel pointers just freed.
    scene = {};
}

void set_default_scene() {
    scene.sprite_count = 1;
    std::memset(scene.sprites[0].name, 0, kNameBytes);
    std::strcpy(scene.sprites[0].name, "DATA/PCX/NOOBJ.PCX");
    // 13001 is end_time 14000 minus start_time 1000, plus one.
    scene.loop_length = 13001;
    scene.object_count = 0;
    scene.start_time = 1000;
    scene.end_time = 14000;
    scene.current_time = 1000;
    scene.range_start = 1000;
    scene.range_end = 1000;
}

void scene_reset_state() {
    // The hook is cleared first, so freeing the chains calls no hook.
    keyframe_freed_hook = nullptr;
    clear_scene();
}
