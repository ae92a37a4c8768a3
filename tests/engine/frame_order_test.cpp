// frame_order_test.cpp -- the order of the effects inside one frame of the main loop: each
// object's ripple bends only what was drawn before it; light, then the scene's two blur passes,
// then the switched effects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>
#include "core/screen.h"
#include "engine/engine.h"
#include "music/tick.h"
#include "editor/editor.h"
#include "platform/video.h"
#include "render/blitter.h"
#include "render/effects.h"
#include "render/light.h"
#include "render/radial.h"
#include "render/ripple.h"
#include "scene/scene.h"
#include "support/host_support.h"
#include "support/render_fixtures.h"

namespace {

class FrameOrder : public PlatformTest {
protected:
    VideoMode* mode = nullptr;
    // Every test starts with the render tables built, the effect state reset, an empty scene and
    // quarter_ticks at 0. That last value fixes the ripple window that ripple_like_an_object
    // reproduces.
    void SetUp() override {
        PlatformTest::SetUp();
        ensure_render_tables();
        render_reset_state();
        clear_scene();
        quarter_ticks.store(0);
        mode = vbe_set_mode(640, 480, 16);
        ASSERT_NE(mode, nullptr);
        framebuffer = reinterpret_cast<Pixel565*>(mode->framebuffer);
        // Zeroed buffers match the expected pictures, which also start from 0.
        for (Pixel565** b : {&draw_buffer, &shown_buffer, &work_buffer})
            *b = static_cast<Pixel565*>(std::calloc(kScreenPixels, sizeof(Pixel565)));
        // With the overlay and marks hidden, draw_buffer holds only the scene and its effects, so
        // it can be compared pixel for pixel.
        overlay_visible = 0;
        marks_visible = 0;
        // Start and current time equal the keyframes' time of 1000, so each single-keyframe object
        // shows that keyframe.
        scene.start_time = scene.current_time = 1000;
        scene.loop_length = 13001;
    }
    void TearDown() override {
        clear_scene();
        render_reset_state();
        for (Pixel565** b : {&draw_buffer, &shown_buffer, &work_buffer}) {
            std::free(*b);
            *b = nullptr;
        }
        if (mode) vbe_restore(mode);
        // ripple_like_an_object rebuilds the global ripple tables at the test's strength;
        // rebuilding them at 10, 10 here keeps those tables from reaching later tests.
        build_ripple_tables(10.0f, 10.0f);
        PlatformTest::TearDown();
    }
    int add_sprite(int w, int h, unsigned seed, int holes) {
        // Takes the next free sprite slot, fills it with random pixels from `seed` (passing holes
        // on to fill_random) and returns its index; the count grows by one per call.
        SpriteImage& s = scene.sprites[scene.sprite_count];
        s.width = w;
        s.height = h;
        s.pixels = static_cast<Pixel565*>(std::malloc(sizeof(Pixel565) * w * h));
        std::mt19937 rng(seed);
        fill_random(s.pixels, static_cast<std::size_t>(w) * h, rng, holes);
        return scene.sprite_count++;
    }
    // One keyframe per object, so its state is that keyframe at any time.
    Keyframe& add_object(int sprite, int x, int y, int w, int h, int opacity, int ripple) {
        Keyframe* k = new_keyframe();
        k->sprite = sprite;
        k->x = x; k->y = y; k->width = w; k->height = h;
        k->opacity = opacity;
        k->ripple = ripple;
        // The layer equals the object's index, so objects draw in the order they were added.
        k->layer = scene.object_count;
        // Neutral zoom leaves the box at w x h, the same rectangle blit_sprite is given when the
        // expected pictures are built.
        k->zoom = kNeutralZoom;
        k->time = 1000;
        scene.object_heads[scene.object_count++] = k;
        return *k;
    }
    static void ripple_like_an_object(std::vector<Pixel565>& pic, int strength) {
        // ripple_pass reads pic and writes a separate buffer, which then replaces pic.
        std::vector<Pixel565> out(kScreenPixels);
        build_ripple_tables(static_cast<float>(strength), static_cast<float>(strength));
        ripple_pass(pic.data(), out.data(), 160, 144);  // window at quarter_ticks 0
        pic = out;
    }
};

TEST_F(FrameOrder, AnObjectsRippleBendsOnlyWhatWasDrawnBeforeIt) {
    const int back = add_sprite(320, 240, 1, 0);
    const int front = add_sprite(60, 40, 2, 0);
    add_object(back, 0, 0, 320, 240, 63, 20000);  // ripples itself once drawn
    add_object(front, 100, 100, 60, 40, 63, 0);   // drawn after: stays straight
    run_frame();

    std::vector<Pixel565> expected(kScreenPixels, 0);
    // The expected picture repeats the frame's own steps. Blit the back sprite over the whole
    // 320x240 box at opacity 63, then ripple. Then blit the front sprite into the inclusive
    // rectangle 100..159 x 100..139, which is exactly its 60x40 size.
    blit_sprite(expected.data(), 0, 0, 319, 239, scene.sprites[back], 63);
    ripple_like_an_object(expected, 20000);
    blit_sprite(expected.data(), 100, 100, 159, 139, scene.sprites[front], 63);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), draw_buffer));
    // The front object is checked pixel by pixel: its ripple is 0 and it was drawn after the back
    // ripple, so its area is an exact copy of its sprite.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ(draw_buffer[(100 + y) * 320 + 100 + x], scene.sprites[front].pixels[y * 60 + x]);

    // Swap the roles: now the front object ripples and bends the back one with it.
    scene.object_heads[0]->ripple = 0;
    scene.object_heads[1]->ripple = 20000;
    // Same objects and same time; only the order of the ripple and the front blit changes in the
    // expected picture.
    run_frame();
    std::fill(expected.begin(), expected.end(), 0);
    blit_sprite(expected.data(), 0, 0, 319, 239, scene.sprites[back], 63);
    blit_sprite(expected.data(), 100, 100, 159, 139, scene.sprites[front], 63);
    ripple_like_an_object(expected, 20000);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), draw_buffer));
}

TEST_F(FrameOrder, LightThenTheScenesTwoBlursThenTheSwitchedBlur) {
    const int back = add_sprite(320, 240, 3, 0);
    add_object(back, 0, 0, 320, 240, 63, 0);
    // These six objects have opacity 0 and draw nothing, so the picture is the back sprite alone
    // before the effects.
    for (int i = 1; i <= 6; ++i) add_object(back, 0, 0, 320, 240, 0, 0);  // level 0: not drawn
    struct Case { int blur, light; std::uint8_t blur_switch; int passes_at_level; };
    // Each case gives the scene blur level, the light level, the radial_blur_on switch and how
    // many scene blur passes to expect. Worked: {0, 25, 1, 0} lights the picture, runs no scene
    // pass at level 0, then the switched pass at 63. {45, 0, 0, 2} runs two passes at 45 and no
    // switched pass.
    const Case cases[] = {{30, 0, 1, 2}, {30, 40, 1, 2}, {0, 25, 1, 0}, {45, 0, 0, 2}};
    for (const Case& c : cases) {
        // The control object's keyframe carries the levels: effect_a is the blur level and
        // effect_b the light level.
        Keyframe& control = *scene.object_heads[kControlObject];
        control.effect_a = c.blur;
        control.effect_b = c.light;
        radial_blur_on = c.blur_switch;
        run_frame();

        std::vector<Pixel565> expected(kScreenPixels, 0), lit(kScreenPixels);
        blit_sprite(expected.data(), 0, 0, 319, 239, scene.sprites[back], 63);
        if (c.light > 0) {
            // light_pass writes into a separate buffer, so its output is swapped in before any
            // blurring.
            light_pass(expected.data(), lit.data(), c.light);
            expected = lit;
        }
        for (int i = 0; i < c.passes_at_level; ++i) radial_blur_pass(expected.data(), c.blur);
        // The switched blur always runs at level 63, after the scene's own passes.
        if (c.blur_switch) radial_blur_pass(expected.data(), 63);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), draw_buffer))
            << "blur " << c.blur << " light " << c.light << " switch " << int(c.blur_switch);
        // After run_frame the per-frame zoom is neutral again, and the frame's blur, light and pan
        // values add up to zero, whatever the control keyframe asked for.
        EXPECT_EQ(frame_zoom, kNeutralZoom);
        EXPECT_EQ(frame_blur_level + frame_light_level + frame_pan_x + frame_pan_y, 0);
    }
}

}  // namespace
