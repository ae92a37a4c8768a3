// showcase.cpp -- writes the showcase into a demo folder: its sprites as 24-bit PCX files, then
// its scene, built in the engine's scene block and saved by the engine's own script writer.
#include "showcase.h"

#include <unistd.h>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>
#include "core/screen.h"
#include "host/host.h"
#include "lib/pcx_writer.h"
#include "lib/showcase_art.h"
#include "scene/objects.h"
#include "scene/pcx.h"
#include "scene/scene.h"
#include "scene/script.h"
#include "showcase_scene.h"

namespace fs = std::filesystem;

// demo-assets links the engine for its scene operations and script writer; it never runs the
// engine, and its scene is an editable one.
std::uint8_t presentation_mode = 0;

namespace {
bool file_exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// Total keyframes of every chain: the saved script holds the scene block and then these.
long keyframe_total() {
    long total = 0;
    for (int o = 0; o < scene.object_count; ++o) total += keyframe_count(o);
    return total;
}

// Builds the scene and saves it with the working folder at ROOT (the script's paths are DOS
// paths relative to it). Returns false with the reason in *error.
bool save_scene(const fs::path& root, const std::vector<ShowcaseSpriteFile>& files, std::string* error) {
    char previous[4096];
    if (!::getcwd(previous, sizeof previous)) {
        *error = "cannot read the working folder";
        return false;
    }
    if (::chdir(root.c_str()) != 0) {
        *error = "cannot enter " + root.string();
        return false;
    }
    HostConfig config;
    config.headless = true;
    bool ok = host_init(config);
    if (!ok) *error = "cannot start the host: " + host_error();
    PcxSize empty_sprite;
    if (ok) empty_sprite = read_pcx_size("DATA/PCX/NOOBJ.PCX");
    if (ok && empty_sprite.width <= 0) {
        *error = "the empty sprite DATA/PCX/NOOBJ.PCX cannot be read";
        ok = false;
    }
    if (ok) ok = build_showcase_scene(files, empty_sprite.width, empty_sprite.height, error);
    if (ok) {
        save_script();
        std::error_code size_error;
        const auto size = fs::file_size(fs::path(kScriptPath), size_error);
        const auto expected = std::uintmax_t(185432 + 69 * keyframe_total());
        if (size_error || size != expected) {
            *error = "the script was not saved whole";
            ok = false;
        }
    }
    clear_scene();
    host_shutdown();
    if (::chdir(previous) != 0 && ok) {
        *error = "cannot return to the working folder";
        ok = false;
    }
    return ok;
}
}  // namespace

ShowcaseCounts write_showcase(const fs::path& root_in, bool force) {
    ShowcaseCounts counts;
    std::error_code error;
    const fs::path root = fs::absolute(root_in, error);
    const fs::path pcx = root / "DATA" / "PCX";
    std::vector<ShowcaseSpriteFile> files;
    for (const ShowcaseSprite& sprite : showcase_sprites()) {
        files.push_back({sprite.file, sprite.picture.width, sprite.picture.height});
        const fs::path path = pcx / sprite.file;
        if (!force && file_exists(path)) {
            std::printf("kept      %s (exists; --force replaces it)\n", path.string().c_str());
            ++counts.kept;
            continue;
        }
        std::string why;
        if (write_pcx24(path.string(), sprite.picture, &why)) {
            std::printf("wrote     %s (%d x %d)\n", path.string().c_str(), sprite.picture.width, sprite.picture.height);
            ++counts.written;
        } else {
            std::fprintf(stderr, "demo-assets: cannot write %s: %s\n", path.string().c_str(), why.c_str());
            ++counts.failed;
        }
    }

    const fs::path script = root / "DATA" / "SCRIPTS" / "Script.SCR";
    if (!force && file_exists(script)) {
        std::printf("kept      %s (exists; --force replaces it)\n", script.string().c_str());
        ++counts.kept;
        return counts;
    }
    std::string why;
    if (save_scene(root, files, &why)) {
        std::printf("wrote     %s\n", script.string().c_str());
        ++counts.written;
    } else {
        std::fprintf(stderr, "demo-assets: the scene %s was not written: %s\n", script.string().c_str(), why.c_str());
        ++counts.failed;
    }
    return counts;
}
