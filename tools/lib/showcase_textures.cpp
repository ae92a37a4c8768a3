// showcase_textures.cpp -- the showcase's full-screen and strip textures: plasma, skies, the
// starfield, the checkerboard floor, raster bars and the flash.
#include <algorithm>
#include <cmath>
#include "showcase_art.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

std::uint8_t clamp_byte(double v) { return std::uint8_t(std::clamp(v, 0.0, 255.0)); }

Rgb mix(Rgb a, Rgb b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return Rgb{clamp_byte(a.r + (b.r - a.r) * t), clamp_byte(a.g + (b.g - a.g) * t), clamp_byte(a.b + (b.b - a.b) * t)};
}

// Cosine palettes: colour = base + amplitude x cos(2 pi (phase + t)) per channel.
struct CosinePalette {
    double base[3], amp[3], phase[3];
};

Rgb cosine_colour(const CosinePalette& p, double t) {
    double c[3];
    for (int i = 0; i < 3; ++i) c[i] = 255.0 * (p.base[i] + p.amp[i] * std::cos(2.0 * kPi * (t + p.phase[i])));
    return Rgb{clamp_byte(c[0]), clamp_byte(c[1]), clamp_byte(c[2])};
}

CosinePalette palette_of(PlasmaPalette which) {
    switch (which) {
        case PlasmaPalette::Fire: return {{0.55, 0.30, 0.12}, {0.45, 0.30, 0.12}, {0.00, 0.10, 0.20}};
        case PlasmaPalette::Lagoon: return {{0.10, 0.45, 0.50}, {0.10, 0.35, 0.40}, {0.30, 0.05, 0.00}};
        case PlasmaPalette::Violet: break;
    }
    return {{0.40, 0.15, 0.55}, {0.35, 0.15, 0.40}, {0.00, 0.30, 0.15}};
}
}  // namespace

Rgb visible(Rgb colour) {
    if ((colour.r >> 3) == 0 && (colour.g >> 2) == 0 && (colour.b >> 3) == 0) colour.b = 8;
    return colour;
}

std::uint16_t to_565(Rgb c) { return std::uint16_t(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3)); }

Canvas make_plasma(int width, int height, PlasmaPalette palette) {
    Canvas c(width, height);
    const CosinePalette p = palette_of(palette);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Four interfering waves: two straight, one diagonal, one circular around an
            // off-centre point; their sum runs from -4 to 4.
            const double dx = x - width * 0.65, dy = y - height * 0.35;
            const double v = std::sin(x / 19.0) + std::sin(y / 13.0) + std::sin((x + y) / 23.0) +
                             std::sin(std::sqrt(dx * dx + dy * dy) / 11.0);
            c.at(x, y) = visible(cosine_colour(p, v / 8.0));
        }
    }
    return c;
}

Canvas make_sky(int width, int height, Rgb top, Rgb middle, Rgb horizon_colour, int horizon) {
    Canvas c(width, height);
    const double sun_x = width / 2.0, sun_y = horizon, sun_r = height / 5.0;
    for (int y = 0; y < height; ++y) {
        Rgb band;
        if (y < horizon) {
            const double t = double(y) / std::max(horizon, 1);
            band = t < 0.6 ? mix(top, middle, t / 0.6) : mix(middle, horizon_colour, (t - 0.6) / 0.4);
        } else {
            // Below the horizon the sky's reflection darkens again.
            band = mix(horizon_colour, top, double(y - horizon) / std::max(height - horizon, 1) * 1.5);
        }
        for (int x = 0; x < width; ++x) {
            Rgb colour = band;
            const double d = std::hypot(x - sun_x, y - sun_y);
            // The sun: a disc cut by dark stripes that widen toward the horizon, and a halo.
            if (d < sun_r && y < horizon) {
                const double depth = (sun_y - y) / sun_r;  // 1 at the top of the disc, 0 at the horizon
                const bool stripe = depth < 0.55 && std::fmod(depth * 14.0, 1.0) < (0.55 - depth) * 0.9;
                if (!stripe) colour = mix(Rgb{255, 210, 80}, Rgb{255, 70, 140}, 1.0 - depth);
            } else if (d < sun_r * 2.2) {
                colour = mix(colour, Rgb{255, 120, 120}, 0.25 * (1.0 - (d - sun_r) / (sun_r * 1.2)));
            }
            c.at(x, y) = visible(colour);
        }
    }
    return c;
}

Canvas make_raster_bar(int width, int height, Rgb colour) {
    Canvas c(width, height);
    for (int y = 0; y < height; ++y) {
        // A half sine across the bar, with a white sheen at its peak.
        const double s = std::sin(kPi * (y + 0.5) / height);
        Rgb row = mix(Rgb{0, 0, 0}, colour, s);
        row = mix(row, Rgb{255, 255, 255}, std::pow(s, 8.0) * 0.7);
        for (int x = 0; x < width; ++x) c.at(x, y) = visible(row);
    }
    return c;
}

Canvas make_checker_floor(int width, int height, Rgb light, Rgb dark, Rgb haze, double phase) {
    Canvas c(width, height);
    for (int y = 0; y < height; ++y) {
        // The row's distance from the eye: far at the top (the horizon), near at the bottom.
        const double depth = 40.0 * height / (y + 4.0);
        const double fade = std::clamp((depth - 40.0) / (40.0 * height / 4.0 - 40.0), 0.0, 1.0);
        for (int x = 0; x < width; ++x) {
            const double u = (x - width / 2.0) * depth / 160.0;
            const int cell = int(std::floor(u / 12.0)) + int(std::floor(depth / 12.0 + phase));
            Rgb colour = (cell & 1) ? light : dark;
            c.at(x, y) = visible(mix(colour, haze, std::sqrt(fade)));
        }
    }
    return c;
}

Canvas make_flat(int width, int height, Rgb colour) { return Canvas(width, height, visible(colour)); }

Canvas make_starfield(int width, int height, int stars, std::uint32_t seed) {
    Canvas c(width, height, kClear);
    std::uint32_t state = seed ? seed : 1;
    auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    const Rgb tints[] = {{255, 255, 255}, {170, 200, 255}, {255, 230, 170}, {200, 170, 255}};
    for (int i = 0; i < stars; ++i) {
        const int x = int(next() % std::uint32_t(width));
        const int y = int(next() % std::uint32_t(height));
        const int brightness = 70 + int(next() % 186u);
        const Rgb tint = tints[next() % 4u];
        const Rgb colour = visible(mix(Rgb{0, 0, 0}, tint, brightness / 255.0));
        put_pixel(c, x, y, colour);
        // One star in twelve is a bright one with a small cross of light.
        if (next() % 12u == 0) {
            const Rgb arm = visible(mix(Rgb{0, 0, 0}, tint, 0.5));
            put_pixel(c, x - 1, y, arm);
            put_pixel(c, x + 1, y, arm);
            put_pixel(c, x, y - 1, arm);
            put_pixel(c, x, y + 1, arm);
        }
    }
    return c;
}
