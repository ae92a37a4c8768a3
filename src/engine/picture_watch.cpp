// picture_watch.cpp -- live pictures in demo-editor: changed picture files reloaded into their sprites.
#include "engine/picture_watch.h"
#include <cstdlib>
#include <cstring>
#include <string>
#include "core/screen.h"
#include "core/tick_counters.h"
#include "engine/prescale.h"
#include "render/blitter.h"
#include "host/host.h"
#include "scene/pcx.h"
#include "scene/pcx_writer.h"
#include "scene/picture_import.h"
#include "scene/scene.h"

namespace {

struct FileStamp {
    bool exists = false;
    std::int64_t modified_ns = 0;
    std::int64_t size = 0;
    bool operator==(const FileStamp&) const = default;
};

// What was last seen of one sprite's files.
struct WatchedSprite {
    bool noted = false;
    char name[kNameBytes] = {};
    FileStamp picture;
    std::string source;  // the PNG the PCX was converted from, beside it; empty when none
    FileStamp source_stamp;
};

// --- main-thread state ---
struct PictureWatch {
    bool started = false;
    std::int32_t last_look = 0;
    WatchedSprite sprites[kMaxSprites];
};
PictureWatch* watch = nullptr;

FileStamp stamp_of(const std::string& path) {
    FileStamp s;
    s.exists = dos_file_stamp(path.c_str(), &s.modified_ns, &s.size);
    return s;
}

std::string source_beside(const char* pcx_path) {
    const std::string source = read_pcx_source(pcx_path);
    if (source.empty()) return source;
    const std::string path(pcx_path);
    const std::size_t slash = path.find_last_of("/\\");
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + source;
}

void note(WatchedSprite& w, const SpriteImage& sprite) {
    w.noted = true;
    std::memcpy(w.name, sprite.name, kNameBytes);
    w.picture = stamp_of(sprite.name);
    w.source = source_beside(sprite.name);
    w.source_stamp = w.source.empty() ? FileStamp{} : stamp_of(w.source);
}

// The new picture takes the sprite's place at the size the sprite has: the size of its first use
// given at start-up (or its own, for a sprite no keyframe used then). Keeping the size keeps the
// scene as stored unchanged, so undo and the saved script never see a reload.
void reload(std::int32_t index) {
    SpriteImage& sprite = scene.sprites[index];
    if (sprite.width <= 0 || sprite.height <= 0) return;  // nothing of it is ever drawn
    Image fresh;
    if (!load_image_natural(sprite.name, &fresh)) {
        con_printf("Picture %s changed but does not load: sprite %d keeps its picture\n", sprite.name, index);
        return;
    }
    // Drawn as the start-up's pre-scaling draws, on a screen of the watcher's own, so the frame
    // being drawn is left alone.
    auto* screen = static_cast<Pixel565*>(std::calloc(kScreenPixels, sizeof(Pixel565)));
    camera_to_neutral();
    Pixel565* resized = screen ? resample_picture(fresh, sprite.width, sprite.height, screen) : nullptr;
    std::free(screen);
    std::free(fresh.pixels);
    if (resized == nullptr) {
        con_printf("Picture %s changed but there is no memory for it: sprite %d keeps its picture\n", sprite.name,
                   index);
        return;
    }
    std::free(sprite.pixels);
    sprite.pixels = resized;
    con_printf("Picture %s changed: sprite %d reloaded\n", sprite.name, index);
}

void look(std::int32_t index) {
    SpriteImage& sprite = scene.sprites[index];
    WatchedSprite& w = watch->sprites[index];
    if (!w.noted || std::memcmp(w.name, sprite.name, kNameBytes) != 0) {
        note(w, sprite);  // a sprite new to the table: what it shows now is its picture
        return;
    }
    if (!w.source.empty()) {
        const FileStamp now = stamp_of(w.source);
        if (now.exists && !(now == w.source_stamp)) {
            w.source_stamp = now;
            if (reconvert_png(w.source.c_str(), sprite.name)) {
                con_printf("Picture %s changed: converted again into %s\n", w.source.c_str(), sprite.name);
            } else {
                con_printf("Picture %s changed but does not convert: sprite %d keeps its picture\n",
                           w.source.c_str(), index);
            }
        }
    }
    const FileStamp now = stamp_of(sprite.name);
    if (now == w.picture) return;
    w.picture = now;
    // A PCX written anew by another program no longer comes from the PNG beside it.
    const std::string source = source_beside(sprite.name);
    if (source != w.source) {
        w.source = source;
        w.source_stamp = source.empty() ? FileStamp{} : stamp_of(source);
    }
    if (now.exists) reload(index);
}

}  // namespace

void watch_pictures() {
    if (presentation_mode) return;
    if (watch == nullptr) watch = new PictureWatch;
    const std::int32_t now = tick_clock.load();
    if (watch->started && now - watch->last_look < kPictureWatchTicks) return;
    watch->started = true;
    watch->last_look = now;
    const std::int32_t count = scene.sprite_count < kMaxSprites ? scene.sprite_count : kMaxSprites;
    for (std::int32_t i = 0; i < count; ++i) look(i);
}

void picture_watch_reset() {
    delete watch;
    watch = nullptr;
}
