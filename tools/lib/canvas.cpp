// canvas.cpp -- drawing helpers for our asset makers.
#include "canvas.h"
#include <algorithm>
#include <cstdlib>

// The pixel count is multiplied in size_t, so w x h is not limited by int.
Canvas::Canvas(int w, int h, Rgb fill) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h), fill) {}

void put_pixel(Canvas& c, int x, int y, Rgb colour) {
    // Points off the canvas are skipped without any error.
    if (c.inside(x, y)) c.at(x, y) = colour;
}

void fill_box(Canvas& c, int x0, int y0, int x1, int y1, Rgb colour) {
    // The loop bounds are clamped to the canvas, so an inverted box, with x0 > x1, draws nothing.
    for (int y = std::max(y0, 0); y <= std::min(y1, c.height - 1); ++y) {
        for (int x = std::max(x0, 0); x <= std::min(x1, c.width - 1); ++x) c.at(x, y) = colour;
    }
}

void outline_box(Canvas& c, int x0, int y0, int x1, int y1, Rgb colour) {
    // Each edge pixel goes through put_pixel, so a box that is partly off the canvas is clipped
    // pixel by pixel.
    for (int x = x0; x <= x1; ++x) {
        put_pixel(c, x, y0, colour);
        put_pixel(c, x, y1, colour);
    }
    for (int y = y0; y <= y1; ++y) {
        put_pixel(c, x0, y, colour);
        put_pixel(c, x1, y, colour);
    }
}

void gradient_box(Canvas& c, int x0, int y0, int x1, int y1, Rgb top, Rgb bottom) {
    // The span is at least 1, so a one-row box does not divide by zero. Row y0 gets exactly `top`
    // and row y1 gets exactly `bottom`.
    const int span = std::max(y1 - y0, 1);
    for (int y = y0; y <= y1; ++y) {
        const int t = y - y0;
        // Division truncates toward zero: with top.r = 100, bottom.r = 0 and span 4, row t = 2
        // gives 100 - 200 / 4 = 50.
        auto mix = [&](int a, int b) { return std::uint8_t(a + (b - a) * t / span); };
        fill_box(c, x0, y, x1, y, Rgb{mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b)});
    }
}

void bevel_panel(Canvas& c, int x0, int y0, int x1, int y1, Rgb face_top, Rgb face_bottom, Rgb light, Rgb dark) {
    gradient_box(c, x0, y0, x1, y1, face_top, face_bottom);
    // The edges are drawn after the face. Their order decides the corners: the top-right corner
    // ends up dark and the bottom-left corner ends up light.
    for (int x = x0; x <= x1; ++x) {
        put_pixel(c, x, y0, light);
        put_pixel(c, x, y1, dark);
    }
    for (int y = y0; y <= y1; ++y) {
        put_pixel(c, x0, y, light);
        put_pixel(c, x1, y, dark);
    }
}

void fill_triangle(Canvas& c, int x0, int y0, int x1, int y1, int x2, int y2, Rgb colour) {
    // Pixel centres inside all three edges (either winding).
    const int min_x = std::min({x0, x1, x2}), max_x = std::max({x0, x1, x2});
    const int min_y = std::min({y0, y1, y2}), max_y = std::max({y0, y1, y2});
    // The cross product's sign tells which side of edge a-b the point lies on. It is computed in
    // long.
    auto edge = [](long ax, long ay, long bx, long by, long px, long py) {
        return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    };
    for (int y = min_y; y <= max_y; ++y) {
        for (int x = min_x; x <= max_x; ++x) {
            // Every coordinate is doubled alike, which scales each edge value by four and leaves
            // its sign unchanged.
            const long px = 2L * x, py = 2L * y;
            const long e0 = edge(2L * x0, 2L * y0, 2L * x1, 2L * y1, px, py);
            const long e1 = edge(2L * x1, 2L * y1, 2L * x2, 2L * y2, px, py);
            const long e2 = edge(2L * x2, 2L * y2, 2L * x0, 2L * y0, px, py);
            // A zero value counts on both sides, so pixels exactly on an edge are filled.
            if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0)) put_pixel(c, x, y, colour);
        }
    }
}

void draw_line(Canvas& c, int x0, int y0, int x1, int y1, Rgb colour) {
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    // This is a Bresenham line with a combined error term; dy is negative, and both endpoints are
    // plotted.
    int err = dx + dy;
    for (;;) {
        put_pixel(c, x0, y0, colour);
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        // Both tests can pass in one step, which moves diagonally.
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void fill_disc(Canvas& c, int cx, int cy, int r, Rgb colour) {
    for (int y = -r; y <= r; ++y) {
        for (int x = -r; x <= r; ++x) {
            // Adding r rounds the rim. With r = 0 only the centre is drawn, r = 1 fills a 3 x 3
            // square, and a negative r draws nothing.
            if (x * x + y * y <= r * r + r) put_pixel(c, cx + x, cy + y, colour);
        }
    }
}

void paste(Canvas& dst, const Canvas& src, int x, int y) {
    for (int j = 0; j < src.height; ++j) {
        // Every source pixel is copied, black included, clipped to `dst`.
        for (int i = 0; i < src.width; ++i) put_pixel(dst, x + i, y + j, src.at(i, j));
    }
}
