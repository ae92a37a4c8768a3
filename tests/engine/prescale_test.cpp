// prescale_test.cpp -- sprites resampled once to the size of their first use.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <random>
#include <vector>
#include "core/screen.h"
#include "render/blitter.h"
#include "engine/prescale.h"
#include "scene/scene.h"
#include "support/render_fixtures.h"

namespace {

struct PrescaleFixture : ::testing::Test {
    ScreenBuffers screens;
    std::vector<Keyframe*> keys;
    std::mt19937 rng{31};
    void SetUp() override {
        ensure_render_tables();
        camera_to_neutral();
        scene.sprite_count = 0;
        scene.object_count = 0;
    }
    void TearDown() override {
        for (int i = 0; i < scene.sprite_count; ++i) {
            std::free(scene.sprites[i].pixels);
            scene.sprites[i].pixels = nullptr;
            scene.sprites[i].width = scene.sprites[i].height = 0;
        }
        for (int o = 0; o < scene.object_count; ++o) scene.object_heads[o] = nullptr;
        scene.sprite_count = 0;
        scene.object_count = 0;
        for (Keyframe* k : keys) delete k;
    }
    int add_sprite(int w, int h) {
        SpriteImage& s = scene.sprites[scene.sprite_count];
        s.width = w;
        s.height = h;
        s.pixels = static_cast<Pixel565*>(std::malloc(sizeof(Pixel565) * w * h));
        fill_random(s.pixels, static_cast<std::size_t>(w) * h, rng, 25);
        return scene.sprite_count++;
    }
    // An object whose chain uses (sprite, width, height) in keyframe order.
    void add_object(std::vector<std::array<int, 3>> uses) {
        Keyframe* prev = nullptr;
        for (std::size_t i = 0; i < uses.size(); ++i) {
            Keyframe* k = new Keyframe();
            keys.push_back(k);
            k->sprite = uses[i][0];
            k->width = uses[i][1];
            k->height = uses[i][2];
            k->time = static_cast<std::int32_t>(1000 + 100 * i);
            if (prev) prev->next = k;
            else scene.object_heads[scene.object_count] = k;
            prev = k;
        }
        ++scene.object_count;
    }
    static std::vector<Pixel565> copy_of(const Image& im) {
        return std::vector<Pixel565>(im.pixels, im.pixels + static_cast<std::size_t>(im.width) * im.height);
    }
    // What the blitter draws of `im` into a box of w x h at the top-left of a cleared screen.
    static std::vector<Pixel565> drawn(const Image& im, int w, int h) {
        std::vector<Pixel565> screen(kScreenPixels, 0), out;
        blit_sprite(screen.data(), 0, 0, w - 1, h - 1, im, 63);
        for (int y = 0; y < std::min(h, kScreenH); ++y)
            for (int x = 0; x < std::min(w, kScreenW); ++x) out.push_back(screen[y * kScreenW + x]);
        return out;
    }
};

TEST_F(PrescaleFixture, FirstUseDecidesTheSize) {
    const int shared = add_sprite(30, 20);
    const int unused = add_sprite(17, 9);
    const int doubled = add_sprite(25, 15);
    const int shrunk = add_sprite(80, 60);
    add_object({{doubled, 50, 30}, {shared, 99, 99}});
    add_object({{shared, 60, 40}, {shrunk, 20, 15}});
    const std::vector<Pixel565> unused_before = copy_of(scene.sprites[unused]);
    OwnedImage doubled_src(25, 15), shrunk_src(80, 60), shared_src(30, 20);
    std::copy_n(scene.sprites[doubled].pixels, 25 * 15, doubled_src.image.pixels);
    std::copy_n(scene.sprites[shrunk].pixels, 80 * 60, shrunk_src.image.pixels);
    std::copy_n(scene.sprites[shared].pixels, 30 * 20, shared_src.image.pixels);

    prescale_sprites();
    struct Case { int sprite, w, h; const Image* source; };
    const Case cases[] = {{shared, 99, 99, &shared_src.image},  // object 0's later keyframe comes before object 1
                          {doubled, 50, 30, &doubled_src.image},
                          {shrunk, 20, 15, &shrunk_src.image}};
    for (const Case& c : cases) {
        const SpriteImage& s = scene.sprites[c.sprite];
        EXPECT_EQ(s.width, c.w);
        EXPECT_EQ(s.height, c.h);
        EXPECT_EQ(copy_of(s), drawn(*c.source, c.w, c.h)) << "sprite " << c.sprite;
    }
    EXPECT_EQ(scene.sprites[unused].width, 17);
    EXPECT_EQ(copy_of(scene.sprites[unused]), unused_before);
    // Once stored at its first-use size, drawing it there is an exact copy of the stored pixels.
    EXPECT_EQ(drawn(scene.sprites[doubled], 50, 30), copy_of(scene.sprites[doubled]));
}

TEST_F(PrescaleFixture, SizesBeyondTheScreenAreResampledWhole) {
    const int big = add_sprite(100, 75);
    const int odd = add_sprite(10, 10);
    add_object({{big, 400, 300}, {odd, 0, 10}});
    OwnedImage src(100, 75);
    std::copy_n(scene.sprites[big].pixels, 100 * 75, src.image.pixels);
    const std::vector<Pixel565> odd_before = copy_of(scene.sprites[odd]);
    prescale_sprites();
    const SpriteImage& s = scene.sprites[big];
    ASSERT_EQ(s.width, 400);
    ASSERT_EQ(s.height, 300);
    // The part the screen can hold is exactly what the blitter draws there.
    const std::vector<Pixel565> screen_part = drawn(src.image, 400, 300);
    for (int y = 0; y < kScreenH; ++y)
        for (int x = 0; x < kScreenW; ++x) ASSERT_EQ(s.pixels[y * 400 + x], screen_part[y * kScreenW + x]) << x << "," << y;
    // Beyond it the opaque enlargement carries on in 20.12 fixed point (the last column is 98:
    // the step 99/399 truncates to 1016/4096).
    const std::int32_t sx = static_cast<std::int32_t>(99.0f / 399.0f * 4096), sy = static_cast<std::int32_t>(74.0f / 299.0f * 4096);
    for (int y = 0; y < 300; y += 7)
        for (int x = 0; x < 400; x += 3) ASSERT_EQ(s.pixels[y * 400 + x], src.at((x * sx) >> 12, (y * sy) >> 12)) << x << "," << y;
    EXPECT_EQ((399 * sx) >> 12, 98);
    // An empty first-use size leaves the sprite as it was.
    EXPECT_EQ(scene.sprites[odd].width, 10);
    EXPECT_EQ(copy_of(scene.sprites[odd]), odd_before);
}

}  // namespace
