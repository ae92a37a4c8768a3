// canvas.h -- a 24-bit picture in memory and the drawing helpers our asset makers use.
#pragma once
#include <cstdint>
#include <vector>

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row-major

    Canvas() = default;
    Canvas(int w, int h, Rgb fill = {});
    Rgb& at(int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    const Rgb& at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// Every helper clips to the canvas; boxes are given by two inclusive corners.
void put_pixel(Canvas& c, int x, int y, Rgb colour);
void fill_box(Canvas& c, int x0, int y0, int x1, int y1, Rgb colour);
void outline_box(Canvas& c, int x0, int y0, int x1, int y1, Rgb colour);
// A vertical blend from `top` to `bottom` over the box.
void gradient_box(Canvas& c, int x0, int y0, int x1, int y1, Rgb top, Rgb bottom);
// A raised panel: gradient face, light upper-left edge, dark lower-right edge.
void bevel_panel(Canvas& c, int x0, int y0, int x1, int y1, Rgb face_top, Rgb face_bottom, Rgb light, Rgb dark);
// A filled triangle given by its three corners.
void fill_triangle(Canvas& c, int x0, int y0, int x1, int y1, int x2, int y2, Rgb colour);
void draw_line(Canvas& c, int x0, int y0, int x1, int y1, Rgb colour);
// A filled disc of radius r around (cx, cy).
void fill_disc(Canvas& c, int cx, int cy, int r, Rgb colour);
// Copies `src` onto `dst` with its top-left corner at (x, y).
void paste(Canvas& dst, const Canvas& src, int x, int y);
