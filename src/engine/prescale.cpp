// prescale.cpp -- resamples every sprite once to the size of its first use, so that the per-frame
// blitter mostly copies 1:1.
#include "engine/prescale.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "core/screen.h"
#include "render/blitter.h"
#include "scene/scene.h"

namespace {
// Far more than a 320 x 240 screen can show, even zoomed.
constexpr std::int32_t kMaxPrescaleSide = 8192;
constexpr std::int64_t kMaxPrescalePixels = 2048 * 2048;
}  // namespace

void prescale_sprites() {
    static std::int32_t target_width[kMaxSprites];
    static std::int32_t target_height[kMaxSprites];
    static std::uint8_t seen[kMaxSprites];
    const std::int32_t count = std::min(scene.sprite_count, kMaxSprites);
    for (std::int32_t i = 0; i < count; ++i) {
        target_width[i] = scene.sprites[i].width;
        target_height[i] = scene.sprites[i].height;
        seen[i] = 0;
    }
    // The first use decides: lowest object index, then earliest keyframe of its chain.
    const std::int32_t objects = std::min(scene.object_count, kMaxObjects);
    for (std::int32_t o = 0; o < objects; ++o) {
        for (const Keyframe* k = scene.object_heads[o]; k != nullptr; k = k->next) {
            if (k->sprite < 0 || k->sprite >= count || seen[k->sprite]) continue;
            target_width[k->sprite] = k->width;
            target_height[k->sprite] = k->height;
            seen[k->sprite] = 1;
        }
    }
    for (std::int32_t i = 0; i < count; ++i) {
        SpriteImage& sprite = scene.sprites[i];
        const std::int32_t tw = target_width[i], th = target_height[i];
        // A sprite without pixels, or first used at an empty size, is left as it is: nothing
        // would be drawn from it at that size anyway.
        if (sprite.pixels == nullptr || tw <= 0 || th <= 0) continue;
        // A first use far beyond any screen (a damaged script) would cost gigabytes and seconds
        // for pixels that are never seen; the blitter scales such a sprite from its own size.
        if (tw > kMaxPrescaleSide || th > kMaxPrescaleSide ||
            static_cast<std::int64_t>(tw) * th > kMaxPrescalePixels) {
            continue;
        }
        Pixel565* fresh = resample_picture(sprite, tw, th, draw_buffer);
        if (fresh == nullptr) continue;
        std::free(sprite.pixels);
        sprite.pixels = fresh;
        sprite.width = tw;
        sprite.height = th;
    }
}

Pixel565* resample_picture(const Image& picture, std::int32_t width, std::int32_t height, Pixel565* screen) {
    auto* fresh = static_cast<Pixel565*>(
        std::calloc(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), sizeof(Pixel565)));
    if (fresh == nullptr) return nullptr;
    if (width <= kScreenW && height <= kScreenH && screen != nullptr) {
        std::memset(screen, 0, kScreenPixels * sizeof(Pixel565));
        blit_sprite(screen, 0, 0, width - 1, height - 1, picture, 63);
        for (std::int32_t j = 0; j < height; ++j)
            std::memcpy(fresh + j * width, screen + j * kScreenW, static_cast<std::size_t>(width) * sizeof(Pixel565));
    } else {
        // Larger than the screen: the same drawing onto a canvas of the target size, which
        // agrees with the screen-sized drawing wherever both exist.
        blit_box(fresh, width, height, 0, 0, width - 1, height - 1, picture, 63);
    }
    return fresh;
}
