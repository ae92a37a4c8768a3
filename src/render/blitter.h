// blitter.h -- drawing an image scaled into a box through the frame's camera.
#pragma once
#include <cstdint>
#include "core/types.h"

#include "render/render_state.h"  // the frame's camera

void blit_sprite(Pixel565* buffer, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                 const Image& image, std::int32_t level);
void camera_to_neutral();  // pan 0, zoom 262144, blur and light 0

// The blitter's drawing step without the camera and the quick rejection, onto a canvas of any size
// (row stride = canvas_width). Sprite pre-scaling uses it for sizes beyond the screen.
void blit_box(Pixel565* pixels, std::int32_t canvas_width, std::int32_t canvas_height, std::int64_t X0,
              std::int64_t Y0, std::int64_t X1, std::int64_t Y1, const Image& image, std::int32_t level);
