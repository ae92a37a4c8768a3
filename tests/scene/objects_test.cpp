// objects_test.cpp -- the editing operations on objects and keyframe chains.
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>
#include "editor/editor.h"
#include "scene/interpolate.h"
#include "scene/objects.h"
#include "scene/scene.h"
#include "support/scene_support.h"

namespace {
using scene_test::SceneTest;

// Collects every keyframe pointer that keyframe_freed_hook reports. It is cleared in SetUp and
// again in each loop round that resets the scene, so a check on its size counts only the frees
// from one delete.
std::vector<const Keyframe*> freed;
void remember_freed(const Keyframe* k) { freed.push_back(k); }

class Objects : public SceneTest {
protected:
    // The default scene is rebuilt before each test. Sprite 0 is sized 64 x 40 so a test can see
    // add_object take a new keyframe's width and height from sprite 0. The freed hook is installed
    // after the reset, so frees done by the reset itself are not recorded.
    void SetUp() override {
        SceneTest::SetUp();
        set_default_scene();
        scene.sprites[0].width = 64;
        scene.sprites[0].height = 40;
        freed.clear();
        keyframe_freed_hook = remember_freed;
        selected_object = 0;
    }
    // A new object with keyframes at `times`; keyframe i has x = xs[i] (or i when not given).
    std::int32_t object_with(const std::vector<std::int32_t>& times, const std::vector<std::int32_t>& xs = {}) {
        // object_count before add_object is the slot that the new object's head lands in; the
        // tests later read scene.object_heads at this index.
        const std::int32_t index = scene.object_count;
        Keyframe* k = add_object();
        k->time = times[0];
        k->x = xs.empty() ? 0 : xs[0];
        Keyframe* tail = k;
        for (std::size_t i = 1; i < times.size(); ++i) {
            // Each later keyframe starts as a copy of the first one, so it shares sprite, layer,
            // size and the other fields. Only next, time and x are changed. For example, times
            // {1000, 1100} with no xs gives x values 0 and 1.
            Keyframe* n = new_keyframe();
            *n = *k;
            n->next = nullptr;
            n->time = times[i];
            n->x = xs.empty() ? std::int32_t(i) : xs[i];
            tail->next = n;
            tail = n;
        }
        return index;
    }
    static std::vector<std::int32_t> times_of(std::int32_t object) {
        std::vector<std::int32_t> t;
        // Walks the chain from the head to the null next pointer, so an empty slot gives an empty
        // vector.
        for (const Keyframe* k = scene.object_heads[object]; k; k = k->next) t.push_back(k->time);
        return t;
    }
    static std::vector<std::int32_t> xs_of(std::int32_t object) {
        std::vector<std::int32_t> x;
        for (const Keyframe* k = scene.object_heads[object]; k; k = k->next) x.push_back(k->x);
        return x;
    }
};

TEST_F(Objects, ANewObjectStartsAtStartTimeWithSpriteZeroOnTop) {
    // The cursor is set far from start_time to show that a new object's first keyframe takes
    // start_time and not the current time.
    scene.current_time = 5000;
    object_with({1000});
    Keyframe* k = add_object();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(scene.object_count, 2);
    EXPECT_EQ(scene.object_heads[1], k);
    EXPECT_EQ(k->time, scene.start_time);
    EXPECT_EQ(k->x, 0);
    EXPECT_EQ(k->y, 0);
    EXPECT_EQ(k->width, 64);
    EXPECT_EQ(k->height, 40);
    EXPECT_EQ(k->sprite, 0);
    EXPECT_EQ(k->opacity, 63);
    // Layer 1 puts the second object above the first one made by object_with. The duplicate test
    // below shows the same pattern, with the next object on layer 2.
    EXPECT_EQ(k->layer, 1);
    EXPECT_EQ(k->zoom, 262144);
    EXPECT_EQ(k->ripple, 0);
    EXPECT_EQ(k->next, nullptr);
}

TEST_F(Objects, NoMoreThanAThousandObjects) {
    // Fills every slot; the next add_object must return null, and duplicate_object must not raise
    // the count past kMaxObjects.
    for (int i = 0; i < kMaxObjects; ++i) ASSERT_NE(add_object(), nullptr) << i;
    EXPECT_EQ(add_object(), nullptr);
    duplicate_object(3);
    EXPECT_EQ(scene.object_count, kMaxObjects);
    // Deleting the last object frees exactly one slot, so a single add succeeds and the count is
    // back at the limit.
    delete_object(999);
    EXPECT_NE(add_object(), nullptr);
    EXPECT_EQ(scene.object_count, kMaxObjects);
}

TEST_F(Objects, DuplicateCopiesTheChainOnTop) {
    object_with({1000});
    object_with({1000, 1200, 1300}, {5, 6, 7});
    // A field that the editor never sets is marked, so the check at the end shows the duplicate
    // copies whole records and not only time and x.
    scene.object_heads[1]->reserved_word = 31;
    duplicate_object(1);
    ASSERT_EQ(scene.object_count, 3);
    EXPECT_EQ(times_of(2), times_of(1));
    EXPECT_EQ(xs_of(2), xs_of(1));
    for (const Keyframe* k = scene.object_heads[2]; k; k = k->next) EXPECT_EQ(k->layer, 2);
    for (const Keyframe* k = scene.object_heads[1]; k; k = k->next) EXPECT_EQ(k->layer, 1);
    EXPECT_EQ(scene.object_heads[2]->reserved_word, 31);
    EXPECT_NE(scene.object_heads[2], scene.object_heads[1]);  // records of its own
}

TEST_F(Objects, DeletingAnObjectKeepsTheLayersAPermutationInTheSameOrder) {
    // Worked example for victim 0 (layer 3): object 4 (layer 2) moves into slot 0 and keeps layer
    // 2, because 2 is not above 3. Object 2 (layer 4) drops to 3. The survivors end with layers 2,
    // 0, 3, 1, which is again 0..3 in the same relative order.
    const std::vector<std::int32_t> layers = {3, 0, 4, 1, 2};
    for (int victim = 0; victim < 5; ++victim) {
        SCOPED_TRACE(testing::Message() << "deleting object " << victim);
        // The scene is rebuilt for each victim, and the hook and freed list are set up again,
        // because each delete changes slots and layers.
        scene_reset_state();
        set_default_scene();
        keyframe_freed_hook = remember_freed;
        freed.clear();
        for (int i = 0; i < 5; ++i) {
            object_with({1000, 1500, 20000}, {i * 10, i * 10 + 1, i * 10 + 2});
            for (Keyframe* k = scene.object_heads[i]; k; k = k->next) k->layer = layers[std::size_t(i)];
        }
        // The head of object 4 is taken before the delete. When another slot is removed, object 4
        // moves into that slot, and this pointer is then expected among the reported frees.
        const Keyframe* last_head = scene.object_heads[4];
        delete_object(victim);
        ASSERT_EQ(scene.object_count, 4);
        // Where each surviving object went: the last one takes the freed slot.
        std::vector<int> old_index = {0, 1, 2, 3};
        // Only the freed slot changes hands; deleting the last object moves nothing.
        if (victim != 4) old_index[std::size_t(victim)] = 4;
        std::vector<std::int32_t> seen;
        for (int i = 0; i < 4; ++i) {
            const int was = old_index[std::size_t(i)];
            // The bool converts to 0 or 1, so only layers above the deleted object's layer step
            // down by one.
            const std::int32_t expected_layer = layers[std::size_t(was)] - (layers[std::size_t(was)] > layers[std::size_t(victim)]);
            EXPECT_EQ(xs_of(i), (std::vector<std::int32_t>{was * 10, was * 10 + 1, was * 10 + 2})) << "slot " << i;
            for (const Keyframe* k = scene.object_heads[i]; k; k = k->next) EXPECT_EQ(k->layer, expected_layer);
            seen.push_back(expected_layer);
        }
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, (std::vector<std::int32_t>{0, 1, 2, 3}));
        EXPECT_EQ(scene.object_heads[4], nullptr);
        // All three records of the deleted object are given back, and the holder of the moved
        // object's old first record hears of it.
        EXPECT_EQ(freed.size(), 3u);
        if (victim != 4) {
            EXPECT_NE(std::find(freed.begin(), freed.end(), last_head), freed.end());
        }
    }
}

TEST_F(Objects, KeyframeForEditFindsOrInsertsFromTheState) {
    object_with({1000, 1100, 1200}, {0, 100, 200});
    // Fills object_states for time 1150. The two reserved fields are then set on the state, so a
    // keyframe made from the state must carry them.
    interpolate_objects(1150);
    scene.object_states[0].reserved_byte = 4;
    scene.object_states[0].reserved_word = 44;
    Keyframe* existing = scene.object_heads[0]->next;
    // An exact time returns the existing record, and a time before the first keyframe returns the
    // head. Neither call inserts anything, as the chain check that follows confirms.
    EXPECT_EQ(keyframe_for_edit(0, 1100), existing);
    EXPECT_EQ(keyframe_for_edit(0, 900), scene.object_heads[0]);
    EXPECT_EQ(times_of(0), (std::vector<std::int32_t>{1000, 1100, 1200}));

    Keyframe* made = keyframe_for_edit(0, 1150);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(times_of(0), (std::vector<std::int32_t>{1000, 1100, 1150, 1200}));
    // 150 is the state's x at 1150, interpolated between x 100 at 1100 and x 200 at 1200: 100 +
    // 100 * 50 / 100.
    EXPECT_EQ(made->x, 150);
    EXPECT_EQ(made->reserved_byte, 4);
    EXPECT_EQ(made->reserved_word, 44);
    EXPECT_EQ(made->layer, 0);
    // A time after the last keyframe appends a record at the tail.
    Keyframe* at_end = keyframe_for_edit(0, 5000);
    EXPECT_EQ(at_end->next, nullptr);
    EXPECT_EQ(times_of(0).back(), 5000);
}

TEST_F(Objects, DeleteKeyframeNeverTakesTheFirst) {
    struct Case { std::int32_t t; std::vector<std::int32_t> left; };
    // Cases: the first keyframe at 1000 stays; the middle and last keyframes are removed; 1150
    // matches no keyframe and changes nothing.
    const Case cases[] = {
        {1000, {1000, 1100, 1200}}, {1100, {1000, 1200}}, {1200, {1000, 1100}}, {1150, {1000, 1100, 1200}}};
    for (const Case& c : cases) {
        scene_reset_state();
        set_default_scene();
        object_with({1000, 1100, 1200});
        delete_keyframe(0, c.t);
        EXPECT_EQ(times_of(0), c.left) << "deleting at " << c.t;
    }
}

TEST_F(Objects, HasKeyframeAt) {
    // Object 0 does not exist yet, so the answer is 0 rather than a failure.
    EXPECT_EQ(has_keyframe_at(0, 1000), 0);  // no objects
    object_with({1000, 1100});
    struct Case { std::int32_t t, result; };
    for (const Case& c : {Case{1000, 1}, Case{1100, 1}, Case{1050, 0}, Case{999, 0}, Case{2000, 0}}) {
        EXPECT_EQ(has_keyframe_at(0, c.t), c.result) << c.t;
    }
    // keyframe_count gives 0 for an empty slot, and keyframe_at_index gives null one step past the
    // tail.
    EXPECT_EQ(keyframe_count(0), 2);
    EXPECT_EQ(keyframe_count(1), 0);
    EXPECT_EQ(keyframe_at_index(0, 1)->time, 1100);
    EXPECT_EQ(keyframe_at_index(0, 2), nullptr);
}

TEST_F(Objects, DeleteKeyframesBetweenKeepsTheFirstKeyframe) {
    struct Case { std::vector<std::int32_t> chain; std::int32_t from, to; std::vector<std::int32_t> left; };
    // The range includes both ends: 1000..1100 removes 1050 and 1100 but keeps the first keyframe.
    // A range given backwards, 1100..1000, removes nothing.
    const Case cases[] = {
        {{1000, 1050, 1100, 1150}, 1000, 1100, {1000, 1150}},
        {{1000, 1050, 1100, 1150}, 1050, 1050, {1000, 1100, 1150}},
        {{1000, 1050, 1100, 1150}, 1100, 1000, {1000, 1050, 1100, 1150}},
        {{1010, 1050, 2000}, 1000, 1500, {1010, 2000}},      // the first keyframe stays though in range
        {{1000, 1001, 1002}, 999, 1001, {1000, 1002}},       // from below start_time: 1000 is the first
    };
    for (const Case& c : cases) {
        scene_reset_state();
        set_default_scene();
        object_with(c.chain);
        delete_keyframes_between(0, c.from, c.to);
        EXPECT_EQ(times_of(0), c.left) << c.from << ".." << c.to;
    }
}

TEST_F(Objects, CopyRangeToCursor) {
    struct Case {
        const char* what;
        std::vector<std::int32_t> chain, xs;
        std::int32_t range_start, range_end, cursor;
        std::vector<std::int32_t> times, result_xs;
    };
    const Case cases[] = {
        {"forward, clearing the destination first", {1000, 1100, 1150, 2010, 2100, 2150}, {0, 11, 15, 90, 91, 92},
         1100, 1200, 2000, {1000, 1100, 1150, 2000, 2050, 2150}, {0, 11, 15, 11, 15, 92}},
        {"cursor inside the range", {1000, 1100, 1150}, {0, 1, 2}, 1100, 1200, 1150, {1000, 1100, 1150}, {0, 1, 2}},
        {"destination overlapping the range's start", {1000, 1100, 1150}, {0, 1, 2}, 1100, 1200, 1050,
         {1000, 1100, 1150}, {0, 1, 2}},
        {"range backwards", {1000, 1100, 1150}, {0, 1, 2}, 1200, 1100, 3000, {1000, 1100, 1150}, {0, 1, 2}},
        {"backwards in time", {1000, 1200, 1250}, {0, 1, 2}, 1200, 1250, 1010, {1000, 1010, 1060, 1200, 1250},
         {0, 1, 2, 1, 2}},
        {"before the first keyframe", {1100, 1300, 1350}, {5, 1, 2}, 1300, 1350, 1000, {1000, 1050, 1300, 1350},
         {1, 2, 1, 2}},
        // The first keyframe is a source and also the first destination: it takes its own values
        // and the earlier time, and the second source still lands at its offset.
        {"the range starts at the first keyframe, copied before it", {1020, 1030}, {0, 50}, 1020, 1030, 1000,
         {1000, 1010, 1030}, {0, 50, 50}},
        {"the range starts at the first keyframe, copied after it", {1000, 1010}, {7, 9}, 1000, 1010, 1100,
         {1000, 1010, 1100, 1110}, {7, 9, 7, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene_reset_state();
        set_default_scene();
        // Object 0 exists only so the test can check that copying into object 1 leaves other
        // chains unchanged.
        object_with({1000});
        object_with(c.chain, c.xs);
        scene.range_start = c.range_start;
        scene.range_end = c.range_end;
        scene.current_time = c.cursor;
        // The object states are brought to the cursor time before the copy, as in the other tests
        // that edit at a given time.
        interpolate_objects(c.cursor);
        copy_range_to_cursor(1);
        EXPECT_EQ(times_of(1), c.times);
        EXPECT_EQ(xs_of(1), c.result_xs);
        EXPECT_EQ(times_of(0), (std::vector<std::int32_t>{1000}));  // other objects untouched
    }
}

TEST_F(Objects, NearestObjectByCentreWithTiesToTheLowerIndex) {
    EXPECT_EQ(nearest_object(100, 100), 0);  // no objects
    struct Box { std::int32_t x, y, w, h; };
    // Centres: (20, 20), (60, 20), (40, 100) -- the middle (40, 20) is as far from 0 as from 1.
    const Box boxes[] = {{10, 10, 20, 20}, {50, 10, 20, 20}, {30, 90, 21, 21}};
    for (const Box& b : boxes) {
        object_with({1000});
        // The boxes are written into object_states and not into keyframes, so nearest_object is
        // judged on states here.
        Keyframe& s = scene.object_states[scene.object_count - 1];
        s.x = b.x, s.y = b.y, s.width = b.w, s.height = b.h;
    }
    struct Case { std::int32_t px, py, result; };
    // (40, 20) is 20 from both the first and second centres, so the tie goes to index 0. (41, 20)
    // is one step nearer index 1.
    const Case cases[] = {{40, 20, 0}, {41, 20, 1}, {40, 99, 2}, {40, 50, 0}, {2000, 2000, 0}, {-600, 20, 0}};
    for (const Case& c : cases) EXPECT_EQ(nearest_object(c.px, c.py), c.result) << c.px << "," << c.py;
}
}  // namespace
