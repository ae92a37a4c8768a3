// render_fixtures.h -- shared helpers for the renderer tests: tables built once, screen buffers of
// the test's own, small random images.
#pragma once
#include <cstdint>
#include <random>
#include <vector>
#include "core/types.h"

// Builds every renderer table once per test program (blend, mix, radial order, ripple map, light).
void ensure_render_tables();

// Three 320 x 240 buffers owned by the fixture, installed as draw/shown/work buffers.
struct ScreenBuffers {
    std::vector<Pixel565> a, b, c;
    ScreenBuffers();
    ~ScreenBuffers();
};

// An image that owns its pixels (malloc'd, as the engine's images are).
struct OwnedImage {
    Image image;
    OwnedImage(std::int32_t w, std::int32_t h);
    ~OwnedImage();
    OwnedImage(const OwnedImage&) = delete;
    OwnedImage& operator=(const OwnedImage&) = delete;
    Pixel565& at(std::int32_t x, std::int32_t y) { return image.pixels[y * image.width + x]; }
};

// Fills with random pixels, about `hole_percent` of them 0 (transparent).
void fill_random(Pixel565* pixels, std::size_t count, std::mt19937& rng, int hole_percent);
