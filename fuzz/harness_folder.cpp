// harness_folder.cpp -- the demo folder the harnesses run in, the engine started in it once, and
// the reset that gives every run the same start.
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>
#include "core/screen.h"
#include "core/tick_counters.h"
#include "editor/autosave.h"
#include "editor/editor.h"
#include "editor/undo.h"
#include "engine/engine.h"
#include "engine/prescale.h"
#include "harness.h"
#include "harness_internal.h"
#include "host/host.h"
#include "lib/editor_art.h"
#include "lib/pcx_writer.h"
#include "lib/soundtrack.h"
#include "music/timeline.h"
#include "platform/input.h"
#include "render/effects.h"
#include "scene/invariants.h"
#include "scene/pcx.h"
#include "scene/scene.h"
#include "scene/scene_layout.h"

namespace fs = std::filesystem;

namespace {
// Both flags make the setup once per process; later calls to the setup functions return at once.
bool folder_ready = false;
bool engine_started = false;
// The picture of sprite 0, both in the images set_scene copies and in the scripts
// harness_script_bytes writes.
constexpr const char* kEmptySprite = "DATA/PCX/NOOBJ.PCX";

// A missing picture would make every later run meaningless, so a failed write aborts.
void write_picture(const fs::path& path, const Canvas& picture) {
    std::string error;
    if (!write_pcx24(path.string(), picture, &error)) {
        std::fprintf(stderr, "harness: cannot write %s: %s\n", path.string().c_str(), error.c_str());
        std::abort();
    }
}

// A small picture with some structure: a gradient, a border and a transparent (black) corner.
Canvas sprite_picture(int width, int height, int seed) {
    // Red rises from 40 across the width, green rises down the height, and blue is seed * 60 (60
    // to 240 for seeds 1..4). The black corner is drawn last and covers part of the border; for
    // 24x16 it spans x 0..6 and y 0..4.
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

// The pictures of sprites 0..4, decoded once: every run copies them instead of reading files.
// Never destroyed: they live as long as the process.
const std::vector<Image>& sprite_images() {
    // Index 0 is the empty sprite and 1..4 are the harness sprites. The relative paths only
    // resolve after harness_prepare_folder has moved into the folder. A picture that fails to
    // decode aborts.
    static const std::vector<Image>* images = [] {
        auto* decoded = new std::vector<Image>(1 + kHarnessSpriteCount);
        for (int i = 0; i <= kHarnessSpriteCount; ++i) {
            if (!load_image_natural(i == 0 ? kEmptySprite : kHarnessSprites[i - 1], &(*decoded)[std::size_t(i)])) {
                std::abort();
            }
        }
        return decoded;
    }();
    return *images;
}

// Keyboard state, mouse position, buttons and click latches are all cleared, so nothing pressed in
// one run carries into the next. The poll makes the driver read the centred, button-free mouse.
void forget_input() {
    input_reset_state();
    host_mouse_set(160, 120, 0);
    poll_mouse();
    left_latch = right_latch = 0;
}

// The scene `s`, as load_script and the pre-scaling would leave it.
void set_scene(const HarnessScene& s) {
    // The old scene is cleared first, then the defaults fill whatever the fields below leave.
    clear_scene();
    set_default_scene();
    scene.current_time = s.current_time;
    scene.sprite_count = 1 + kHarnessSpriteCount;
    const std::vector<Image>& images = sprite_images();
    for (int i = 0; i <= kHarnessSpriteCount; ++i) {
        SpriteImage& sprite = scene.sprites[i];
        if (i > 0) std::snprintf(sprite.name, kNameBytes, "%s", kHarnessSprites[i - 1]);
        const Image& image = images[std::size_t(i)];
        // For example, the 40x40 sprite copies 1600 pixels.
        const std::size_t bytes = std::size_t(image.width) * std::size_t(image.height) * sizeof(Pixel565);
        // Each run gets its own heap copy, so whatever the run does to it leaves the decoded
        // originals untouched.
        sprite.pixels = static_cast<Pixel565*>(std::malloc(bytes));
        if (!sprite.pixels) std::abort();
        std::memcpy(sprite.pixels, image.pixels, bytes);
        sprite.width = image.width;
        sprite.height = image.height;
    }
    scene.object_count = std::int32_t(s.objects.size());
    for (std::size_t o = 0; o < s.objects.size(); ++o) {
        // link always points at the slot the next keyframe goes into: first the object's head,
        // then the previous keyframe's next. This keeps each chain in the order s lists it.
        Keyframe** link = &scene.object_heads[o];
        for (const Keyframe& source : s.objects[o]) {
            Keyframe* k = new_keyframe();
            *k = source;
            // The pointers copied from the source belong to no live chain. The sprite images are
            // left for prescale_sprites to set.
            k->next = nullptr;
            k->sprite_image = nullptr;
            *link = k;
            link = &k->next;
        }
    }
    prescale_sprites();
}
}  // namespace

const char* const kHarnessSprites[kHarnessSpriteCount] = {"DATA/PCX/S1.PCX", "DATA/PCX/S2.PCX",
                                                          "DATA/PCX/S3.PCX", "DATA/PCX/S4.PCX"};

// This runs only once: later calls return even if given another folder.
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
    // The sizes are widths and heights; 7x33 gives an odd, narrow sprite.
    const int sizes[kHarnessSpriteCount][2] = {{24, 16}, {40, 40}, {7, 33}, {64, 48}};
    for (int i = 0; i < kHarnessSpriteCount; ++i) {
        write_picture(root / kHarnessSprites[i], sprite_picture(sizes[i][0], sizes[i][1], i + 1));
    }
    if (!write_soundtrack((root / "DATA/MUSIC/tralleri.xm").string())) std::abort();
    // From here on, every relative DATA/ path refers to this folder.
    if (::chdir(root.c_str()) != 0) std::abort();
    // A headless host with no window, no sound device and no scripted input.
    HostConfig config;
    config.headless = true;
    host_reset_for_tests(config);
    folder_ready = true;
}

std::vector<std::uint8_t> harness_script_bytes(const HarnessScene& s) {
    // The block is zero-initialised by {}, so every field not set below is zero.
    auto* block = new SceneBlock{};
    block->start_time = 1000;
    block->end_time = 14000;
    block->current_time = s.current_time;
    // 13001 is end - start + 1, that is 14000 - 1000 + 1.
    block->loop_length = 13001;
    block->sprite_count = 1 + kHarnessSpriteCount;
    block->object_count = std::int32_t(s.objects.size());
    block->range_start = 1000;
    block->range_end = 1000;
    std::snprintf(block->sprites[0].name, kNameBytes, "%s", kEmptySprite);
    for (int i = 0; i < kHarnessSpriteCount; ++i) {
        std::snprintf(block->sprites[i + 1].name, kNameBytes, "%s", kHarnessSprites[i]);
    }
    std::vector<std::uint8_t> bytes(kSceneBlockBytes);
    store_scene_block(*block, bytes.data());
    delete block;
    for (const std::vector<Keyframe>& chain : s.objects) {
        for (std::size_t k = 0; k < chain.size(); ++k) {
            std::uint8_t record[kKeyframeBytes];
            // The flag is 1 on every record but a chain's last, so that the records after it start
            // the next object. An empty chain writes no record.
            store_keyframe(chain[k], record, k + 1 < chain.size() ? 1u : 0u);
            bytes.insert(bytes.end(), record, record + kKeyframeBytes);
        }
    }
    return bytes;
}

namespace {
Keyframe harness_keyframe(int i, int k) {
    Keyframe f;
    // Object i's keyframes are 150 + 40i apart, so for object 2, keyframe 1 falls at 1000 + 230 =
    // 1230.
    f.time = 1000 + k * (150 + 40 * i);
    f.x = 10 + 30 * i + 17 * k;
    f.y = 20 + 20 * i - 9 * k;
    f.width = 24 + 8 * ((i + k) % 5);
    f.height = 16 + 6 * ((i * 3 + k) % 4);
    // The sprites cycle through 0..4, and the opacity through 63, 53 and 43.
    f.sprite = (i + k) % (1 + kHarnessSpriteCount);
    f.opacity = 63 - 10 * ((i + k) % 3);
    f.zoom = kNeutralZoom;
    return f;
}
}  // namespace

HarnessScene harness_small_scene() {
    HarnessScene s;
    // Three objects with 1, 2 and 3 keyframes, on layers 2, 1 and 0.
    for (int i = 0; i < 3; ++i) {
        std::vector<Keyframe> chain;
        for (int k = 0; k < 1 + i; ++k) {
            Keyframe f = harness_keyframe(i, k);
            f.layer = 2 - i;
            chain.push_back(f);
        }
        s.objects.push_back(chain);
    }
    return s;
}

HarnessScene harness_big_scene() {
    // Chains of one to four keyframes that move, resize, fade, switch sprites and ripple.
    HarnessScene s;
    // Eight objects with chains of 1, 2, 3, 4, 1, 2, 3, 4 keyframes, on layers 7 down to 0. Only
    // object 3's second keyframe ripples.
    for (int i = 0; i < 8; ++i) {
        std::vector<Keyframe> chain;
        for (int k = 0; k < 1 + i % 4; ++k) {
            Keyframe f = harness_keyframe(i, k);
            f.ripple = (i == 3 && k == 1) ? 2000 : 0;
            f.layer = 7 - i;
            // At k = 0 the control object sits at neutral pan, zoom and effects; each later
            // keyframe moves further from them.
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
    // With size zero nothing is written, and the "wb" open has already emptied the file.
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    if (std::fclose(f) != 0) std::abort();
}

std::vector<std::uint8_t> harness_read_file(const char* path) {
    std::vector<std::uint8_t> out;
    std::FILE* f = std::fopen(path, "rb");
    // An unreadable file gives the same empty vector as an empty one.
    if (!f) return out;
    std::uint8_t chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) out.insert(out.end(), chunk, chunk + n);
    std::fclose(f);
    return out;
}

void harness_tidy_scripts_folder() {
    std::error_code error;
    // The error_code overloads turn a missing folder or a failed removal into a silent skip.
    for (const auto& entry : fs::directory_iterator("DATA/SCRIPTS", error)) fs::remove(entry.path(), error);
}

void harness_start_engine(const std::string& dir) {
    if (engine_started) return;
    harness_prepare_folder(dir);
    const std::vector<std::uint8_t> base = harness_script_bytes(harness_small_scene());
    // The startup gets a scripts folder with a small scene in it. The tidy below removes it again,
    // so runs start with an empty scripts folder.
    harness_write_file("DATA/SCRIPTS/Script.SCR", base.data(), base.size());
    engine_startup();
    host_begin_frames();
    // No autosave thread: its writes would land in the scripts folder at moments of their own.
    autosave_reset_state();
    harness_tidy_scripts_folder();
    engine_started = true;
}

void harness_reset_world(const HarnessScene& s) {
    // Playback is stopped before the scene under it is replaced.
    if (clock_running) toggle_playback();
    presentation_mode = 0;
    harness_tidy_scripts_folder();
    set_scene(s);
    // After the scene: freeing the old chains tells the editor, whose state goes next.
    editor_reset_state();
    render_reset_state();
    tick_reset_state();
    forget_input();
    std::memset(draw_order, 0, sizeof draw_order);
    // This overrides the time set_scene copied from s: every run starts at the scene's start time.
    scene.current_time = scene.start_time;
    // The history is emptied only after the new scene is in place, so it holds nothing that points
    // into the old chains.
    undo_reset_state();
    // A buffer that does not exist yet is skipped.
    for (Pixel565* screen : {draw_buffer, shown_buffer, work_buffer}) {
        if (screen) std::memset(screen, 0, kScreenPixels * sizeof(Pixel565));
    }
}

void harness_release_world() {
    if (clock_running) toggle_playback();
    undo_reset_state();
    clear_scene();
    harness_tidy_scripts_folder();
}

std::string check_harness_invariants() {
    // The editor's invariants are checked only when the scene's hold, so the first broken property
    // is the one reported.
    std::string broken = check_scene_invariants();
    return broken.empty() ? check_editor_invariants() : broken;
}
