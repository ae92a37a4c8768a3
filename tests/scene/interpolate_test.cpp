// interpolate_test.cpp -- object states between, at, after and before keyframes.
#include <gtest/gtest.h>
#include <vector>
#include "scene/interpolate.h"
#include "scene/objects.h"
#include "scene/scene.h"
#include "support/scene_support.h"

namespace {
using scene_test::SceneTest;
class Interpolation : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        set_default_scene();
    }
    // One object whose chain has keyframes at the given times; returns them in order.
    std::vector<Keyframe*> object_with(const std::vector<std::int32_t>& times) {
        std::vector<Keyframe*> keys;
        Keyframe* k = add_object();
        k->time = times[0];
        keys.push_back(k);
        for (std::size_t i = 1; i < times.size(); ++i) {
            Keyframe* n = new_keyframe();
            *n = *k;
            // The copy also takes k's next, which from the third keyframe on already points at
            // keys[1]; clearing it keeps each new keyframe the end of the chain until the next one
            // is linked after it.
            n->next = nullptr;
            n->time = times[i];
            keys.back()->next = n;
            keys.push_back(n);
        }
        return keys;
    }
};

TEST_F(Interpolation, XAlongTheSegments) {
    struct Case { std::vector<std::int32_t> times, xs; std::int32_t t, x; };
    // Each case links keyframes at times with the matching xs. For example, at t 1199 between 100
    // and -100 the offset is 99 * -200 / 100 = -198, giving -98. At t 1000 before {1010, 1020} the
    // line runs back: 10 + (-10 * 10) / 10 = 0.
    const Case cases[] = {
        {{1000, 1100}, {0, 100}, 1050, 50},
        {{1000, 1100}, {0, 100}, 1099, 99},
        {{1000, 1100}, {0, 100}, 1100, 100},
        {{1000, 1100}, {0, 100}, 90000, 100},
        {{1000, 1003}, {100, 0}, 1001, 67},       // truncation toward zero: 100 + (-100 / 3)
        {{1010, 1020}, {10, 20}, 1000, 0},        // before the first keyframe: the line continues back
        {{1000, 1100, 1200}, {0, 100, -100}, 1150, 0},
        {{1000, 1100, 1200}, {0, 100, -100}, 1100, 100},  // a keyframe at t is shown exactly
        {{1000, 1100, 1200}, {0, 100, -100}, 1199, -98},
        {{1000}, {42}, 0, 42},                    // a single keyframe everywhere
        {{1000}, {42}, 50000, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t " << c.t << " expecting " << c.x);
        // Each case resets the scene state and the default scene, so only this case's object is in
        // the scene and object_states[0] is its state.
        scene_reset_state();
        set_default_scene();
        std::vector<Keyframe*> keys = object_with(c.times);
        for (std::size_t i = 0; i < keys.size(); ++i) keys[i]->x = c.xs[i];
        interpolate_objects(c.t);
        EXPECT_EQ(scene.object_states[0].x, c.x);
    }
}

TEST_F(Interpolation, EveryFieldMovesAndTheSpriteSwitchesAtTheLaterKeyframe) {
    std::vector<Keyframe*> keys = object_with({1000, 1100});
    // These are pointers to members, so one loop can set and check all eleven interpolated fields.
    // The first keyframe gets 2, 4, ..., 22 and the second gets 20 more, so at 1050, halfway
    // along, each field should read its first value plus 10.
    std::int32_t Keyframe::*const fields[] = {&Keyframe::x,      &Keyframe::y,        &Keyframe::width,
                                              &Keyframe::height, &Keyframe::pan_x,    &Keyframe::pan_y,
                                              &Keyframe::zoom,   &Keyframe::opacity,  &Keyframe::effect_a,
                                              &Keyframe::effect_b, &Keyframe::ripple};
    std::int32_t v = 2;
    for (auto f : fields) {
        keys[0]->*f = v;
        keys[1]->*f = v + 20;  // halfway: v + 10
        v += 2;
    }
    // The sprite is not blended. It keeps the earlier keyframe's value until t reaches the later
    // keyframe's time, as the checks at 1099 and 1100 show.
    keys[0]->sprite = 1;
    keys[1]->sprite = 2;
    Keyframe& s = scene.object_states[0];
    // These values are set by hand so that any write by interpolate_objects to these fields would
    // show.
    s.time = 777;
    s.reserved_byte = 9;
    s.reserved_word = -5;
    interpolate_objects(1050);
    v = 2;
    for (auto f : fields) {
        EXPECT_EQ(s.*f, v + 10);
        v += 2;
    }
    EXPECT_EQ(s.sprite, 1);
    EXPECT_EQ(s.sprite_image, &scene.sprites[1]);
    EXPECT_EQ(s.layer, 0);
    // Fields the interpolation never writes keep what the script load put there.
    EXPECT_EQ(s.time, 777);
    EXPECT_EQ(s.reserved_byte, 9);
    EXPECT_EQ(s.reserved_word, -5);
    interpolate_objects(1099);
    EXPECT_EQ(s.sprite, 1);
    interpolate_objects(1100);
    EXPECT_EQ(s.sprite, 2);
    EXPECT_EQ(s.sprite_image, &scene.sprites[2]);
}

TEST_F(Interpolation, LongSegmentsWithLargeDifferencesStayOnTheLine) {
    // A zoom from 1:1 to ten times over 10000 ticks: the 32-bit product would wrap.
    std::vector<Keyframe*> keys = object_with({1000, 11000});
    keys[0]->zoom = kNeutralZoom;
    keys[1]->zoom = 10 * kNeutralZoom;
    keys[0]->pan_x = -2000000000;
    keys[1]->pan_x = 2000000000;
    interpolate_objects(6000);
    // With dt 5000 over a span of 10000, the pan_x difference of 4000000000 already exceeds 32
    // bits, yet the midpoint is -2000000000 + 2000000000 = 0.
    EXPECT_EQ(scene.object_states[0].zoom, kNeutralZoom + (9 * kNeutralZoom) / 2);
    EXPECT_EQ(scene.object_states[0].pan_x, 0);
    // Far before the first keyframe the extended line leaves the 32-bit range: it is held at the edge.
    interpolate_objects(-2000000000);
    // At this t the line's slope of 400000 per tick times dt, about -2000001000, is far below
    // INT32_MIN, so the result is held at INT32_MIN.
    EXPECT_EQ(scene.object_states[0].pan_x, INT32_MIN);
}

TEST_F(Interpolation, WhereThe32BitProductFitsTheResultIsTheSame) {
    std::vector<Keyframe*> keys = object_with({1000, 1000});
    unsigned state = 12345;
    // A fixed linear congruential step makes every run the same. next(range) gives values from
    // -range/2 up to range - range/2 - 1. So span is 1..2000 and t lies from about half a span
    // before the first keyframe to past the second. With y between -10000 and 9999, dt times the
    // difference stays within 32 bits.
    auto next = [&](int range) {
        state = state * 1103515245u + 12345u;
        return std::int32_t((state >> 8) % unsigned(range)) - range / 2;
    };
    for (int i = 0; i < 2000; ++i) {
        const std::int32_t span = 1 + (next(2000) + 1000);
        keys[1]->time = 1000 + span;
        keys[0]->y = next(20000);
        keys[1]->y = next(20000);
        const std::int32_t t = 1000 + next(3 * span) + span;
        interpolate_objects(t);
        if (t >= keys[1]->time) continue;  // past the segment the last keyframe is shown
        const std::int32_t dt = t - 1000;  // may be negative: extrapolation backwards
        const std::int32_t expected = keys[0]->y + (dt * (keys[1]->y - keys[0]->y)) / span;
        ASSERT_EQ(scene.object_states[0].y, expected) << "t " << t << " span " << span;
    }
}

TEST_F(Interpolation, OpacityBeforeTheFirstKeyframeIsHeldInTheBlendRange) {
    struct Case { std::int32_t a, b, t, opacity; };
    // On the extended line the first two cases give -63 and 126 at t 1000, which are held at 0 and
    // 63. The last gives 10 + (-5 * 10) / 10 = 5, which is inside the range and kept.
    const Case cases[] = {{0, 63, 1000, 0}, {63, 0, 1000, 63}, {0, 63, 1010, 0}, {10, 20, 1005, 5}};
    for (const Case& c : cases) {
        scene_reset_state();
        set_default_scene();
        std::vector<Keyframe*> keys = object_with({1010, 1020});
        keys[0]->opacity = c.a;
        keys[1]->opacity = c.b;
        interpolate_objects(c.t);
        EXPECT_EQ(scene.object_states[0].opacity, c.opacity) << c.a << ".." << c.b << " at " << c.t;
    }
}

TEST_F(Interpolation, NoObjectsMeansNothingIsWritten) {
    // No object is added here, so interpolate_objects must leave this preset state alone.
    scene.object_states[0].x = 1234;
    interpolate_objects(1000);
    EXPECT_EQ(scene.object_states[0].x, 1234);
}
}  // namespace
