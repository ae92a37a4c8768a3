// script.cpp -- the scene's script file: the scene block's stored image followed by every chain's
// keyframe records. Saving never destroys the last good file; loading never trusts the file's
// counts further than its length.
#include "scene/script.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "host/host.h"
#include "scene/pcx.h"
#include "scene/scene.h"
#include "scene/scene_layout.h"

namespace {
constexpr const char* kScriptDir = "DATA/SCRIPTS";

// Whole-file write: create, write, flush to disk, close. False on any failure (the partial file
// is removed).
bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const int handle = dos_open(path.c_str(), DosOpen::Write);
    if (handle < 0) return false;
    const bool ok = dos_write(handle, bytes.data(), int(bytes.size())) == int(bytes.size()) && dos_commit(handle);
    const bool closed = dos_close(handle);
    if (!(ok && closed)) {
        dos_delete(path.c_str());
        return false;
    }
    return true;
}

std::vector<std::uint8_t> scene_image() {
    std::size_t records = 0;
    for (std::int32_t i = 0; i < scene.object_count; ++i) {
        for (const Keyframe* k = scene.object_heads[i]; k; k = k->next) ++records;
    }
    std::vector<std::uint8_t> bytes(kSceneBlockBytes + records * kKeyframeBytes);
    store_scene_block(scene, bytes.data());
    std::uint8_t* out = bytes.data() + kSceneBlockBytes;
    for (std::int32_t i = 0; i < scene.object_count; ++i) {
        for (const Keyframe* k = scene.object_heads[i]; k; k = k->next) {
            store_keyframe(*k, out, k->next ? 1u : 0u);
            out += kKeyframeBytes;
        }
    }
    return bytes;
}

// A name for keeping a copy that does not replace an earlier one: base, base.1, base.2, ...
std::string free_name(const std::string& base) {
    if (!dos_exists(base.c_str())) return base;
    for (int n = 1; n < 1000; ++n) {
        std::string name = base + "." + std::to_string(n);
        if (!dos_exists(name.c_str())) return name;
    }
    return base;
}

// Places to put the scene when its own folder cannot be written.
std::vector<std::string> rescue_candidates() {
    std::error_code error;
    const std::string here = std::filesystem::current_path(error).string();
    std::vector<std::string> dirs = {error ? std::string(".") : here};
    for (const char* var : {"TMPDIR", "HOME"}) {
        const char* value = std::getenv(var);
        if (value && *value) dirs.emplace_back(value);
    }
    dirs.emplace_back("/tmp");
    std::vector<std::string> paths;
    for (const std::string& dir : dirs) paths.push_back(free_name(dir + "/Script-rescue.SCR"));
    return paths;
}

// Reads the chains that follow the block. Returns an empty string when they are whole, else what
// is wrong.
std::string read_chains(const std::vector<std::uint8_t>& bytes, std::int32_t object_count, Keyframe** heads) {
    std::size_t pos = kSceneBlockBytes;
    for (std::int32_t i = 0; i < object_count; ++i) {
        Keyframe* tail = nullptr;
        std::uint32_t next_slot = 1;
        while (next_slot != 0) {
            if (pos + kKeyframeBytes > bytes.size()) {
                return "the keyframes of object " + std::to_string(i) +
                       (tail ? " are cut short" : " are missing");
            }
            Keyframe* k = new_keyframe();
            if (!k) return "not enough memory for its keyframes";
            load_keyframe(bytes.data() + pos, k, &next_slot);
            pos += kKeyframeBytes;
            (tail ? tail->next : heads[i]) = k;
            tail = k;
        }
    }
    return {};
}

// Keeps the damaged file's bytes beside it, so no later save can destroy what may be mended.
std::string keep_damaged_copy(const std::vector<std::uint8_t>& bytes) {
    const std::string name = free_name(std::string(kScriptPath) + ".damaged");
    return write_file(name, bytes) ? name : std::string();
}
}  // namespace

void load_script() {
    const Image start_image = scene.sprites[0];

    const int probe = dos_open(kScriptPath, DosOpen::Read);
    if (probe < 0) {
        // A fresh folder has no script yet: the start-up scene is the new demo, saved at exit.
        con_write("Error while opening file\n");
        con_printf("(no script %s yet: starting with an empty scene)\n", kScriptPath);
        con_getch();
        return;
    }
    dos_close(probe);
    MemoryFile* file = load_whole_file(kScriptPath);
    if (!file) return;
    std::vector<std::uint8_t> bytes(file->data, file->data + file->size);
    release_file(file);

    std::string problem;
    auto* block = new SceneBlock;
    Keyframe* heads[kMaxObjects] = {};
    if (bytes.size() < kSceneBlockBytes) {
        problem = "it is " + std::to_string(bytes.size()) + " bytes long, shorter than a scene (" +
                  std::to_string(kSceneBlockBytes) + " bytes)";
    } else {
        load_scene_block(bytes.data(), block);
        if (block->object_count < 0 || block->object_count > kMaxObjects) {
            problem = "it counts " + std::to_string(block->object_count) + " objects (0 to 1000 possible)";
        } else if (block->sprite_count < 0 || block->sprite_count > kMaxSprites) {
            problem = "it counts " + std::to_string(block->sprite_count) + " sprites (0 to 1000 possible)";
        } else {
            problem = read_chains(bytes, block->object_count, heads);
        }
    }
    if (!problem.empty()) {
        for (Keyframe* head : heads) free_chain(head);
        delete block;
        con_printf("The script %s is damaged: %s.\n", kScriptPath, problem.c_str());
        const std::string kept = keep_damaged_copy(bytes);
        if (!kept.empty()) {
            con_printf("A copy of it was kept as %s; starting with an empty scene.\n", kept.c_str());
        } else {
            con_printf("No copy of it could be written; starting with an empty scene.\n");
        }
        return;
    }

    // The file's scene replaces the start-up one; sprite 0 keeps its start-up picture.
    for (std::int32_t i = 0; i < kMaxObjects; ++i) free_chain(scene.object_heads[i]);
    for (std::int32_t i = 1; i < kMaxSprites; ++i) std::free(scene.sprites[i].pixels);
    scene.start_time = block->start_time;
    scene.end_time = block->end_time;
    scene.current_time = block->current_time;
    scene.loop_length = block->loop_length;
    scene.sprite_count = block->sprite_count;
    scene.object_count = block->object_count;
    scene.range_start = block->range_start;
    scene.range_end = block->range_end;
    for (std::int32_t i = 0; i < kMaxSprites; ++i) {
        std::memcpy(scene.sprites[i].name, block->sprites[i].name, kNameBytes);
        scene.sprites[i].width = block->sprites[i].width;
        scene.sprites[i].height = block->sprites[i].height;
        scene.sprites[i].pixels = nullptr;
    }
    for (std::int32_t i = 0; i < kMaxObjects; ++i) {
        scene.object_heads[i] = heads[i];
        scene.object_states[i] = block->object_states[i];
    }
    std::memcpy(scene.reserved, block->reserved, sizeof scene.reserved);
    delete block;

    for (std::int32_t i = 1; i < scene.sprite_count; ++i) {
        SpriteImage& sprite = scene.sprites[i];
        Image loaded;
        if (load_image_natural(sprite.name, &loaded)) {
            sprite.width = loaded.width;
            sprite.height = loaded.height;
            sprite.pixels = loaded.pixels;
            continue;
        }
        // The entry and its name stay (so the next save keeps them); until the file is back it
        // shows the start-up picture.
        con_printf("Sprite %d (%s) shows the empty-sprite picture instead.\n", int(i), sprite.name);
        sprite.width = start_image.width;
        sprite.height = start_image.height;
        const std::size_t count = std::size_t(start_image.width > 0 ? start_image.width : 0) *
                                  std::size_t(start_image.height > 0 ? start_image.height : 0);
        sprite.pixels = static_cast<Pixel565*>(std::malloc(count ? count * sizeof(Pixel565) : 1));
        if (sprite.pixels && count) std::memcpy(sprite.pixels, start_image.pixels, count * sizeof(Pixel565));
        if (!sprite.pixels || !start_image.pixels) sprite.width = sprite.height = 0;
    }
    scene.sprites[0].width = start_image.width;
    scene.sprites[0].height = start_image.height;
    scene.sprites[0].pixels = start_image.pixels;
}

void save_script() {
    const std::vector<std::uint8_t> bytes = scene_image();
    const std::string target = kScriptPath;
    const std::string temporary = target + ".tmp";
    const std::string backup = target + ".bak";

    // A fresh demo folder may not have the scripts folder yet.
    bool ok = dos_mkdir("DATA") && dos_mkdir(kScriptDir) && write_file(temporary, bytes);
    if (ok && dos_exists(target.c_str())) {
        // The previous version is kept as the backup before the new one takes its name.
        MemoryFile* previous = load_whole_file(target.c_str());
        if (previous) {
            const std::vector<std::uint8_t> old(previous->data, previous->data + previous->size);
            release_file(previous);
            // Written beside it first and then renamed, so that a crash half-way leaves the
            // earlier backup whole.
            const std::string fresh_backup = backup + ".tmp";
            if (!write_file(fresh_backup, old) || !dos_rename(fresh_backup.c_str(), backup.c_str())) {
                dos_delete(fresh_backup.c_str());
                con_printf("Could not keep the previous script as %s\n", backup.c_str());
            }
        }
    }
    // The rename replaces the old file in one step: a crash leaves either the old or the new one.
    if (ok) ok = dos_rename(temporary.c_str(), target.c_str());
    if (ok) return;

    dos_delete(temporary.c_str());
    con_write("Error while opening file\n");
    con_printf("(the script %s could not be written)\n", dos_resolve(target.c_str()).c_str());
    for (const std::string& path : rescue_candidates()) {
        if (write_file(path, bytes)) {
            con_printf("The scene was saved to %s instead. Copy it to %s to keep it.\n",
                       dos_resolve(path.c_str()).c_str(), kScriptPath);
            con_getch();
            return;
        }
    }
    con_write("The scene could not be saved anywhere.\n");
    con_getch();
}
