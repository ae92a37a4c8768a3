// harness_folder.cpp -- the demo folder the harnesses run in, and the engine started in it.
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>
#include "core/screen.h"
#include "engine/engine.h"
#include "harness.h"
#include "harness_internal.h"
#include "host/host.h"
#include "lib/editor_art.h"
#include "lib/pcx_writer.h"
#include "lib/soundtrack.h"
#include "scene/scene.h"
#include "scene/scene_layout.h"

namespace fs = std::filesystem;

namespace {
bool folder_ready = false;
bool engine_started = false;

void write_picture(const fs::path& path, const Canvas& picture) {
    std::string error;
    if (!write_pcx24(path.string(), picture, &error)) {
        std::fprintf(stderr, "harness: cannot write %s: %s\n", path.string().c_str(), error.c_str());
        std::abort();
    }
}

// A small picture with some structure: a gradient, a border and a transparent (black) corner.
Canvas sprite_picture(int width, int height, int seed) {
    Canvas c(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            c.at(x, y) = Rgb{std::uint8_t(40 + (x * 200) / width), std::uint8_t((y * 255) / height),
                             std::uint8_t(seed * 60)};
        }
    }
    outline_box(c, 0, 0, width - 1, height - 1, Rgb{255, 255, 255});
    fill_box(c, 0, 0, width / 4, height / 4, Rgb{0, 0, 0});
    return c;
}
}  // namespace

const char* const kHarnessSprites[kHarnessSpriteCount] = {"DATA/PCX/S1.PCX", "DATA/PCX/S2.PCX",
                                                          "DATA/PCX/S3.PCX", "DATA/PCX/S4.PCX"};

void harness_prepare_folder(const std::string& dir) {
    if (folder_ready) return;
    const fs::path root(dir);
    fs::create_directories(root / "DATA" / "PCX");
    fs::create_directories(root / "DATA" / "SCRIPTS");
    fs::create_directories(root / "DATA" / "MUSIC");
    for (const NamedPicture& p : editor_button_pictures()) write_picture(root / "DATA/PCX" / (p.name + ".PCX"), p.picture);
    for (const NamedPicture& p : digit_pictures()) write_picture(root / "DATA/PCX" / (p.name + ".PCX"), p.picture);
    const NamedPicture empty = empty_sprite_picture();
    write_picture(root / "DATA/PCX" / (empty.name + ".PCX"), empty.picture);
    const int sizes[kHarnessSpriteCount][2] = {{24, 16}, {40, 40}, {7, 33}, {64, 48}};
    for (int i = 0; i < kHarnessSpriteCount; ++i) {
        write_picture(root / kHarnessSprites[i], sprite_picture(sizes[i][0], sizes[i][1], i + 1));
    }
    if (!write_soundtrack((root / "DATA/MUSIC/tralleri.xm").string())) std::abort();
    if (::chdir(root.c_str()) != 0) std::abort();
    // A headless host with no window, no sound device and no scripted input.
    HostConfig config;
    config.headless = true;
    host_reset_for_tests(config);
    folder_ready = true;
}

std::vector<std::uint8_t> harness_script_bytes(const HarnessScene& s) {
    auto* block = new SceneBlock{};
    block->start_time = 1000;
    block->end_time = 14000;
    block->current_time = s.current_time;
    block->loop_length = 13001;
    block->sprite_count = 1 + kHarnessSpriteCount;
    block->object_count = std::int32_t(s.objects.size());
    block->range_start = 1000;
    block->range_end = 1000;
    std::snprintf(block->sprites[0].name, kNameBytes, "%s", "DATA/PCX/NOOBJ.PCX");
    for (int i = 0; i < kHarnessSpriteCount; ++i) {
        std::snprintf(block->sprites[i + 1].name, kNameBytes, "%s", kHarnessSprites[i]);
    }
    std::vector<std::uint8_t> bytes(kSceneBlockBytes);
    store_scene_block(*block, bytes.data());
    delete block;
    for (const std::vector<Keyframe>& chain : s.objects) {
        for (std::size_t k = 0; k < chain.size(); ++k) {
            std::uint8_t record[kKeyframeBytes];
            store_keyframe(chain[k], record, k + 1 < chain.size() ? 1u : 0u);
            bytes.insert(bytes.end(), record, record + kKeyframeBytes);
        }
    }
    return bytes;
}

HarnessScene harness_base_scene() {
    // Eight objects (so the control object steers the frame), chains of one to four keyframes
    // that move, resize, fade, switch sprites and ripple.
    HarnessScene s;
    s.current_time = 1000;
    for (int i = 0; i < 8; ++i) {
        std::vector<Keyframe> chain;
        const int keys = 1 + i % 4;
        for (int k = 0; k < keys; ++k) {
            Keyframe f;
            f.time = 1000 + k * (150 + 40 * i);
            f.x = 10 + 30 * i + 17 * k;
            f.y = 20 + 20 * i - 9 * k;
            f.width = 24 + 8 * ((i + k) % 5);
            f.height = 16 + 6 * ((i * 3 + k) % 4);
            f.sprite = (i + k) % (1 + kHarnessSpriteCount);
            f.opacity = 63 - 10 * ((i + k) % 3);
            f.ripple = (i == 3 && k == 1) ? 2000 : 0;
            f.layer = 7 - i;
            f.zoom = kNeutralZoom;
            if (i == kControlObject) {
                f.pan_x = 2048 * 5 * k;
                f.pan_y = -2048 * 3 * k;
                f.zoom = kNeutralZoom + 2048 * 16 * k;
                f.effect_a = 4 * k;
                f.effect_b = 10 * k;
            }
            chain.push_back(f);
        }
        s.objects.push_back(chain);
    }
    return s;
}

void harness_write_file(const char* path, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

void harness_start_engine(const std::string& dir) {
    if (engine_started) return;
    harness_prepare_folder(dir);
    const std::vector<std::uint8_t> base = harness_script_bytes(harness_base_scene());
    harness_write_file(kHarnessBaseScript, base.data(), base.size());
    harness_write_file("DATA/SCRIPTS/Script.SCR", base.data(), base.size());
    engine_startup();
    host_begin_frames();
    engine_started = true;
}
