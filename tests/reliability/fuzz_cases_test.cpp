// fuzz_cases_test.cpp -- every input that once broke the program, replayed through the fuzzing
// harnesses; and the harness's own scene checks, shown to catch a broken scene.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <zlib.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "harness.h"
#include "harness_internal.h"
#include "editor/editor.h"
#include "scene/objects.h"
#include "engine/prescale.h"
#include "scene/scene.h"
#include "scene/scene_layout.h"

namespace {
namespace fs = std::filesystem;

// A case as kept; the big ones (scripts are mostly zero bytes) are kept gzipped.
std::vector<std::uint8_t> bytes_of(const fs::path& path) {
    if (path.extension() != ".gz") {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::vector<std::uint8_t> out;
    gzFile in = gzopen(path.c_str(), "rb");
    if (!in) return out;
    std::uint8_t chunk[65536];
    for (int n; (n = gzread(in, chunk, sizeof chunk)) > 0;) out.insert(out.end(), chunk, chunk + n);
    gzclose(in);
    return out;
}

// The inputs of a folder, in name order. A replay that finds nothing to replay would pass on
// nothing: a missing or empty folder is a failure.
std::vector<fs::path> inputs_in(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        if (entry.is_regular_file()) out.push_back(entry.path());
    }
    if (error) ADD_FAILURE() << "cannot read the folder " << dir << ": " << error.message();
    else if (out.empty()) ADD_FAILURE() << "no inputs in " << dir;
    std::sort(out.begin(), out.end());
    return out;
}

// Every kept input of a class: the corpus, and the inputs that once broke something (kept
// where the class has them).
std::vector<fs::path> kept_inputs(const std::string& input_class) {
    const fs::path source(TEST_SOURCE_DIR);
    std::vector<fs::path> out = inputs_in(source / ".." / "fuzz" / "corpus" / input_class);
    const fs::path cases = source / "reliability" / "cases" / input_class;
    if (fs::exists(cases)) {
        const std::vector<fs::path> found = inputs_in(cases);
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

std::string harness_folder() { return std::string(TEST_SCRATCH_DIR) + "/fuzz-harness"; }

// Replays every kept input of a class through `run`; each must come out with nothing broken.
void replay(const std::string& input_class, std::string (*run)(const std::uint8_t*, std::size_t)) {
    for (const fs::path& p : kept_inputs(input_class)) {
        SCOPED_TRACE(p.filename().string());
        const std::vector<std::uint8_t> data = bytes_of(p);
        EXPECT_EQ(run(data.data(), data.size()), "");
    }
}
}  // namespace

TEST(FuzzCases, AReplayOverAMissingOrEmptyFolderFails) {
    const fs::path empty = fs::path(TEST_SCRATCH_DIR) / "fuzz-empty-folder";
    fs::create_directories(empty);
    EXPECT_NONFATAL_FAILURE(inputs_in(empty), "no inputs in");
    EXPECT_NONFATAL_FAILURE(inputs_in(empty / "missing"), "cannot read the folder");
    // Each class's corpus is there, and what the replays run on.
    for (const char* input_class : {"picture", "script", "editor", "roundtrip"}) {
        SCOPED_TRACE(input_class);
        EXPECT_GE(kept_inputs(input_class).size(), 3u);
    }
}

// A crash or a sanitizer report ends the test program; the other classes also report a broken
// property.
TEST(FuzzCases, KeptPicturesDecodeSafely) {
    harness_prepare_folder(harness_folder());
    for (const fs::path& p : kept_inputs("picture")) {
        SCOPED_TRACE(p.filename().string());
        const std::vector<std::uint8_t> data = bytes_of(p);
        run_picture_input(data.data(), data.size());
    }
}

TEST(FuzzCases, KeptScriptsLoadSafelyAndWholeOnesStayWholeUnderEditing) {
    harness_start_engine(harness_folder());
    replay("script", run_script_input);
}

TEST(FuzzCases, KeptEditingSessionsKeepTheSceneWhole) {
    harness_start_engine(harness_folder());
    replay("editor", run_editor_input);
}

TEST(FuzzCases, KeptRoundTripsReadBackWhatWasSaved) {
    harness_start_engine(harness_folder());
    replay("roundtrip", run_roundtrip_input);
}

// The editor cases are only as good as the checks: each broken scene below must be named.
TEST(FuzzCases, TheSceneCheckNamesEachKindOfDamage) {
    harness_start_engine(harness_folder());
    struct Damage {
        const char* name;
        void (*apply)();
        void (*undo)();
    };
    static Keyframe* saved = nullptr;
    static std::int32_t saved_value = 0;
    const Damage damages[] = {
        {"times not increasing",
         [] {
             saved = scene.object_heads[1]->next;
             saved_value = saved->time;
             saved->time = scene.object_heads[1]->time;
         },
         [] { saved->time = saved_value; }},
        {"a layer used twice",
         [] {
             saved_value = scene.object_heads[0]->layer;
             for (Keyframe* k = scene.object_heads[0]; k; k = k->next) k->layer = scene.object_heads[2]->layer;
         },
         [] {
             for (Keyframe* k = scene.object_heads[0]; k; k = k->next) k->layer = saved_value;
         }},
        {"a chain without keyframes",
         [] {
             saved = scene.object_heads[3];
             scene.object_heads[3] = nullptr;
         },
         [] { scene.object_heads[3] = saved; }},
        {"a sprite past the table",
         [] {
             saved_value = scene.object_heads[2]->sprite;
             scene.object_heads[2]->sprite = scene.sprite_count;
         },
         [] { scene.object_heads[2]->sprite = saved_value; }},
        {"too many objects",
         [] {
             saved_value = scene.object_count;
             scene.object_count = 1001;
         },
         [] { scene.object_count = saved_value; }},
        {"a chain past the count",
         [] {
             saved = new_keyframe();
             scene.object_heads[scene.object_count] = saved;
         },
         [] {
             scene.object_heads[scene.object_count] = nullptr;
             free_keyframe(saved);
         }},
        {"the selection two past the last object",
         [] { selected_object = scene.object_count + 1; },
         [] { selected_object = 0; }},
        {"a drag of a keyframe of another chain",
         [] {
             drag_mode = 1;
             drag_object = 0;
             drag_key = scene.object_heads[1];
         },
         [] { drag_mode = 0; }},
    };
    // The bigger starting scene of the editor runs: eight objects, whole.
    const std::uint8_t nothing[] = {4};
    ASSERT_EQ(run_editor_input(nothing, sizeof nothing), "");
    ASSERT_GE(scene.object_count, 4);
    ASSERT_NE(scene.object_heads[1]->next, nullptr);
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        d.apply();
        EXPECT_NE(check_harness_invariants(), "");
        d.undo();
        EXPECT_EQ(check_harness_invariants(), "");
    }
}

// Found by the script fuzzer: a first use of gigabytes of pixels was pre-scaled (seconds, or the
// end of memory). Such a sprite now keeps its own size; ordinary sizes are still pre-scaled.
TEST(FuzzCases, PreScalingLeavesSpritesFirstUsedFarBeyondTheScreenAtTheirOwnSize) {
    harness_start_engine(harness_folder());
    struct Case {
        std::int32_t width, height;
        bool prescaled;
    };
    const Case cases[] = {{100, 50, true}, {2048, 2048, true}, {8192, 8704, false}, {50000, 50000, false},
                          {9000, 10, false}, {2147483647, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::uint8_t nothing[] = {0};
        ASSERT_EQ(run_editor_input(nothing, sizeof nothing), "");
        Keyframe* first = scene.object_heads[0];
        // Sprite 1 first used by object 0 at the case's size.
        for (std::int32_t o = 0; o < scene.object_count; ++o) {
            for (Keyframe* k = scene.object_heads[o]; k; k = k->next) {
                if (k->sprite == 1) k->sprite = 2;
            }
        }
        first->sprite = 1;
        first->width = c.width;
        first->height = c.height;
        const std::int32_t own_width = scene.sprites[1].width, own_height = scene.sprites[1].height;
        prescale_sprites();
        if (c.prescaled) {
            EXPECT_EQ(scene.sprites[1].width, c.width);
            EXPECT_EQ(scene.sprites[1].height, c.height);
        } else {
            EXPECT_EQ(scene.sprites[1].width, own_width);
            EXPECT_EQ(scene.sprites[1].height, own_height);
        }
    }
}

// The round trip's comparison passes over the sprite entries' sizes when asked, and only them.
TEST(FuzzCases, TheRoundTripComparisonFindsEveryDifferenceButASpriteSize) {
    std::vector<std::uint8_t> saved(kSceneBlockBytes + 2 * kKeyframeBytes);
    for (std::size_t i = 0; i < saved.size(); ++i) saved[i] = std::uint8_t(i * 7 + 3);
    const std::size_t sprites = block_offset::sprites;
    struct Case {
        std::size_t at;
        bool is_a_size;
    };
    const Case cases[] = {
        {5, false},                                                         // the scene's times
        {sprites + sprite_offset::name, false},                             // sprite 0's name
        {sprites + 3 * kSpriteImageBytes + sprite_offset::width, true},     // sprite 3's width
        {sprites + 999 * kSpriteImageBytes + sprite_offset::pixels - 1, true},  // the last sprite's height
        {sprites + 999 * kSpriteImageBytes + sprite_offset::width - 1, false},  // the end of its name
        {sprites + 5 * kSpriteImageBytes + sprite_offset::pixels, false},  // the field after a size
        {sprites + 8 * kSpriteImageBytes - 1, false},                      // the last byte of sprite 7
        {block_offset::object_heads, false},
        {saved.size() - 1, false},  // the last keyframe
    };
    EXPECT_EQ(saved_file_difference(saved, saved, false), "");
    for (const Case& c : cases) {
        SCOPED_TRACE("byte " + std::to_string(c.at));
        std::vector<std::uint8_t> read_back = saved;
        read_back[c.at] ^= 0x40;
        const std::string found = "byte " + std::to_string(c.at) + ": " + std::to_string(saved[c.at]) + " then " +
                                  std::to_string(read_back[c.at]);
        EXPECT_EQ(saved_file_difference(saved, read_back, false), found);
        EXPECT_EQ(saved_file_difference(saved, read_back, true), c.is_a_size ? "" : found);
        // A size changed too, further on, does not hide it.
        read_back[sprites + 998 * kSpriteImageBytes + sprite_offset::height] ^= 1;
        EXPECT_EQ(saved_file_difference(saved, read_back, true), c.is_a_size ? "" : found);
    }
    std::vector<std::uint8_t> shorter(saved.begin(), saved.end() - kKeyframeBytes);
    for (const bool ignore : {false, true}) {
        EXPECT_EQ(saved_file_difference(saved, shorter, ignore),
                  "sizes " + std::to_string(saved.size()) + " then " + std::to_string(shorter.size()));
    }
}
