// script.cpp -- the scene's script file: the scene block's stored image followed by every chain's
// keyframe records. Saving never destroys the last good file; loading never trusts the file's
// counts further than its length.
#include "scene/script.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>
#include "host/host.h"
#include "scene/pcx.h"
#include "scene/scene.h"
#include "scene/scene_layout.h"

namespace {
constexpr const char* kScriptDir = "DATA/SCRIPTS";
constexpr std::size_t kPieceBytes = std::size_t(1) << 24;
// A file's bytes stay with the load that read them up to this size (a script of 58,000 keyframes).
constexpr std::size_t kKeptFileBytes = std::size_t(4) << 20;

// What a load reads into, kept from load to load: under AddressSanitizer every fresh buffer of a
// script's size is a mapping of its own, faulted in page by page (the fuzzing harness loads
// millions of scripts, and this was a fifth of a quick one).
struct LoadBuffers {
    std::vector<std::uint8_t> bytes;
    SceneBlock block;
};
LoadBuffers& load_buffers() {
    static LoadBuffers kept;
    return kept;
}

void let_go_if_big(std::vector<std::uint8_t>* bytes) {
    if (bytes->capacity() > kKeptFileBytes) std::vector<std::uint8_t>().swap(*bytes);
}

// Whole-file write: create, write, flush to disk, close. False on any failure (the partial file
// is removed). Large scenes go in pieces: one write call takes at most an int's worth.
bool write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
    const int handle = dos_open(path.c_str(), DosOpen::Write);
    if (handle < 0) return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < size;) {
        const int piece = int(std::min<std::size_t>(size - done, kPieceBytes));
        ok = dos_write(handle, data + done, piece) == piece;
        done += std::size_t(piece);
    }
    ok = ok && dos_commit(handle);
    const bool closed = dos_close(handle);
    if (!(ok && closed)) {
        dos_delete(path.c_str());
        return false;
    }
    return true;
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    return write_file(path, bytes.data(), bytes.size());
}

}  // namespace

std::vector<std::uint8_t> scene_image() {
    std::vector<std::uint8_t> bytes;
    store_scene_image(&bytes);
    return bytes;
}

void store_scene_image(std::vector<std::uint8_t>* image) {
    std::size_t records = 0;
    for (std::int32_t i = 0; i < scene.object_count; ++i) {
        for (const Keyframe* k = scene.object_heads[i]; k; k = k->next) ++records;
    }
    std::vector<std::uint8_t>& bytes = *image;
    bytes.resize(kSceneBlockBytes + records * kKeyframeBytes);
    store_scene_block(scene, bytes.data());
    std::uint8_t* out = bytes.data() + kSceneBlockBytes;
    for (std::int32_t i = 0; i < scene.object_count; ++i) {
        for (const Keyframe* k = scene.object_heads[i]; k; k = k->next) {
            store_keyframe(*k, out, k->next ? 1u : 0u);
            out += kKeyframeBytes;
        }
    }
}

namespace {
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
std::string keep_damaged_copy(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::string name = free_name(path + ".damaged");
    return write_file(name, bytes) ? name : std::string();
}

// A script that cannot even be read into memory is moved aside whole instead.
std::string move_damaged_aside(const std::string& path) {
    const std::string name = free_name(path + ".damaged");
    return dos_rename(path.c_str(), name.c_str()) ? name : std::string();
}

void say_where_it_was_kept(const std::string& kept) {
    if (!kept.empty()) {
        con_printf("The script was kept as %s; starting with an empty scene.\n", kept.c_str());
    } else {
        con_printf("No copy of the script could be kept; starting with an empty scene.\n");
    }
}
}  // namespace

bool read_whole_file(const char* path, std::vector<std::uint8_t>* bytes, std::string* problem) {
    const int handle = dos_open(path, DosOpen::Read);
    if (handle < 0) {
        *problem = "it cannot be opened";
        return false;
    }
    const long end = dos_seek(handle, 0, SEEK_END);
    bool ok = end >= 0 && dos_seek(handle, 0, SEEK_SET) == 0;
    if (!ok) *problem = "its length cannot be found";
    if (ok) {
        try {
            bytes->assign(std::size_t(end), 0);
        } catch (const std::exception&) {
            *problem = "there is not enough memory for its " + std::to_string(end) + " bytes";
            ok = false;
        }
    }
    for (std::size_t done = 0; ok && done < bytes->size();) {
        const int piece = int(std::min<std::size_t>(bytes->size() - done, kPieceBytes));
        const int got = dos_read(handle, bytes->data() + done, piece);
        if (got != piece) {
            *problem = "it cannot be read to its end";
            ok = false;
        }
        done += std::size_t(piece);
    }
    dos_close(handle);
    if (!ok) {
        bytes->clear();
        bytes->shrink_to_fit();
    }
    return ok;
}

void load_script() { load_script_from(kScriptPath); }

void load_script_from(const char* path) {
    const Image start_image = scene.sprites[0];

    const int probe = dos_open(path, DosOpen::Read);
    if (probe < 0) {
        // A fresh folder has no script yet: the start-up scene is the new demo, saved at exit.
        con_write("Error while opening file\n");
        con_printf("(no script %s yet: starting with an empty scene)\n", path);
        con_wait_key();
        return;
    }
    dos_close(probe);
    std::vector<std::uint8_t>& bytes = load_buffers().bytes;
    std::string unreadable;
    if (!read_whole_file(path, &bytes, &unreadable)) {
        con_printf("The script %s cannot be loaded: %s.\n", path, unreadable.c_str());
        say_where_it_was_kept(move_damaged_aside(path));
        return;
    }

    std::string problem;
    SceneBlock* block = &load_buffers().block;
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
        con_printf("The script %s is damaged: %s.\n", path, problem.c_str());
        say_where_it_was_kept(keep_damaged_copy(path, bytes));
        let_go_if_big(&bytes);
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
    let_go_if_big(&bytes);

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

bool write_file_atomically(const std::string& target, const std::vector<std::uint8_t>& bytes) {
    const std::string temporary = target + ".tmp";
    if (dos_mkdir("DATA") && dos_mkdir(kScriptDir) && write_file(temporary, bytes) &&
        dos_rename(temporary.c_str(), target.c_str())) {
        return true;
    }
    dos_delete(temporary.c_str());
    return false;
}

bool save_script() {
    const std::vector<std::uint8_t> bytes = scene_image();
    const std::string target = kScriptPath;
    const std::string temporary = target + ".tmp";
    const std::string backup = target + ".bak";

    // A fresh demo folder may not have the scripts folder yet.
    bool ok = dos_mkdir("DATA") && dos_mkdir(kScriptDir) && write_file(temporary, bytes);
    if (ok && dos_exists(target.c_str())) {
        // The previous version is kept as the backup before the new one takes its name.
        std::vector<std::uint8_t> old;
        std::string problem;
        if (read_whole_file(target.c_str(), &old, &problem)) {
            // Written beside it first and then renamed, so that a crash half-way leaves the
            // earlier backup whole.
            const std::string fresh_backup = backup + ".tmp";
            if (!write_file(fresh_backup, old) || !dos_rename(fresh_backup.c_str(), backup.c_str())) {
                dos_delete(fresh_backup.c_str());
                con_printf("Could not keep the previous script as %s\n", backup.c_str());
            }
        } else {
            con_printf("Could not keep the previous script as %s: %s\n", backup.c_str(), problem.c_str());
        }
    }
    // The rename replaces the old file in one step: a crash leaves either the old or the new one.
    if (ok) ok = dos_rename(temporary.c_str(), target.c_str());
    if (ok) return true;

    dos_delete(temporary.c_str());
    con_write("Error while opening file\n");
    con_printf("(the script %s could not be written)\n", dos_resolve(target.c_str()).c_str());
    for (const std::string& path : rescue_candidates()) {
        if (write_file(path, bytes)) {
            con_printf("The scene was saved to %s instead. Copy it to %s to keep it.\n",
                       dos_resolve(path.c_str()).c_str(), kScriptPath);
            con_wait_key();
            return false;
        }
    }
    con_write("The scene could not be saved anywhere.\n");
    con_wait_key();
    return false;
}
