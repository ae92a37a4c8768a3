// harness_roundtrip.cpp -- the script writer and reader in turn: what is saved reads back to the
// same scene and saves again to the same bytes.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "engine/prescale.h"
#include "harness.h"
#include "harness_internal.h"
#include "music/timeline.h"
#include "scene/invariants.h"
#include "scene/scene.h"
#include "scene/scene_layout.h"
#include "scene/script.h"
#include "script_input.h"

namespace {
// Saves the scene and returns the file's bytes; the scripts folder is left empty.
std::vector<std::uint8_t> save_and_read() {
    save_script();
    std::vector<std::uint8_t> bytes = harness_read_file(kScriptPath);
    harness_tidy_scripts_folder();
    return bytes;
}

// Every chain's keyframes in their stored form, in order.
std::vector<std::uint8_t> chain_records() {
    std::vector<std::uint8_t> out;
    for (std::int32_t i = 0; i < scene.object_count && i < kMaxObjects; ++i) {
        for (const Keyframe* k = scene.object_heads[i]; k; k = k->next) {
            std::uint8_t record[kKeyframeBytes];
            store_keyframe(*k, record, k->next ? 1u : 0u);
            out.insert(out.end(), record, record + kKeyframeBytes);
        }
        out.push_back(0xEE);  // chain end
    }
    return out;
}
}  // namespace

std::string saved_file_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                                  bool ignore_sprite_sizes) {
    if (a == b) return {};
    const std::size_t n = std::min(a.size(), b.size());
    // The stretches compared, in order: the whole file, or every byte but the sprite entries'
    // sizes. Each goes through memcmp first (a loop over every byte here is traced for coverage
    // byte by byte); only a stretch that differs is searched for its first differing byte.
    std::size_t found = n;
    const auto search = [&](std::size_t from, std::size_t to) {
        to = std::min(to, n);
        if (found < n || from >= to || std::memcmp(a.data() + from, b.data() + from, to - from) == 0) return;
        for (std::size_t i = from; found == n; ++i) {
            if (a[i] != b[i]) found = i;
        }
    };
    if (!ignore_sprite_sizes) {
        search(0, n);
    } else {
        search(0, block_offset::sprites);
        for (std::size_t entry = block_offset::sprites; entry < block_offset::object_heads; entry += kSpriteImageBytes) {
            search(entry, entry + sprite_offset::width);
            search(entry + sprite_offset::pixels, entry + kSpriteImageBytes);
        }
        search(block_offset::object_heads, n);
    }
    if (found < n) {
        return "byte " + std::to_string(found) + ": " + std::to_string(a[found]) + " then " + std::to_string(b[found]);
    }
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " then " + std::to_string(b.size());
    return {};
}

namespace {
// Reads the saved bytes back as the start-up does and saves again.
std::vector<std::uint8_t> reload_and_save(const std::vector<std::uint8_t>& saved, bool* taken) {
    harness_reset_world(HarnessScene{});
    *taken = load_script_input(saved);
    return save_and_read();
}
}  // namespace

std::string run_roundtrip_input(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return {};
    bool taken = false;
    if (data[0] & 1) {
        // A scene the editor built: saved, it reads back to the same chains and keeps its
        // invariants; saved again, the same bytes.
        const std::string editing = run_editor_input(data + 1, std::min(size - 1, kEditorInputBytes));
        if (!editing.empty()) return "editing: " + editing;
        if (clock_running) toggle_playback();
        const std::vector<std::uint8_t> chains = chain_records();
        const std::vector<std::uint8_t> first = save_and_read();
        const std::vector<std::uint8_t> second = reload_and_save(first, &taken);
        if (!taken) return "the reader refused what the writer wrote";
        // reload_and_save left the scene read back from `first` (saving does not change it).
        if (chain_records() != chains) return "the chains read back differ from the ones saved";
        const std::string broken = check_scene_invariants();
        if (!broken.empty()) return "read back: " + broken;
        std::string difference = saved_file_difference(first, second, true);
        if (!difference.empty()) return "saved after editing, then after reading back: " + difference;
        const std::vector<std::uint8_t> third = reload_and_save(second, &taken);
        difference = saved_file_difference(second, third, false);
        return difference.empty() ? std::string() : "saved after one and two readings: " + difference;
    }
    // Any bytes: when the reader takes them, what is saved reads back to a scene that saves to
    // the same bytes.
    harness_reset_world(HarnessScene{});
    if (!load_script_input(script_file_of(data + 1, size - 1))) return {};
    const std::vector<std::uint8_t> first = save_and_read();
    const std::vector<std::uint8_t> second = reload_and_save(first, &taken);
    if (!taken) return "the reader refused what the writer wrote";
    const std::string difference = saved_file_difference(first, second, false);
    return difference.empty() ? std::string() : "saved after one and two readings: " + difference;
}
