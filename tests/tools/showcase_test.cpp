// showcase_test.cpp -- the showcase folder: complete, its sprites decode to the pictures we drew,
// its scene uses every feature and stays on the soundtrack's rows to the end of the run, it is
// never overwritten without --force, and both programs run it.
#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "lib/showcase_art.h"
#include "scene/interpolate.h"
#include "scene/invariants.h"
#include "scene/objects.h"
#include "scene/pcx.h"
#include "scene/scene.h"
#include "scene/script.h"
#include "support/scene_support.h"

namespace {
using namespace scene_test;
namespace fs = std::filesystem;


// Scene times of the soundtrack's rows, worked out here on their own: 40 positions of 64 rows
// but 32 at positions 14 and 29, 5.9303125 ticks a row, counted from start_time 1000.
std::set<std::int32_t> row_times() {
    std::set<std::int32_t> times;
    int rows = 0;
    for (int p = 0; p < 40; ++p) rows += (p == 14 || p == 29) ? 32 : 64;
    for (int r = 0; r <= rows; ++r) times.insert(1000 + std::int32_t(double(r) * 5.9303125));
    return times;
}

int run(const std::string& command) { return std::system((command + " >out.txt 2>err.txt </dev/null").c_str()); }

std::vector<const Keyframe*> chain(int object) {
    std::vector<const Keyframe*> keys;
    for (const Keyframe* k = scene.object_heads[object]; k; k = k->next) keys.push_back(k);
    return keys;
}

class Showcase : public SceneTest {
protected:
    // Makes the showcase in ./demo and loads its script with ./demo as the working folder.
    void make_and_load() {
        ASSERT_EQ(run(std::string(DEMO_ASSETS_BINARY) + " showcase demo"), 0) << read("err.txt");
        ASSERT_EQ(::chdir("demo"), 0);
        set_default_scene();
        load_script();
        ASSERT_EQ(::chdir(".."), 0);
    }
    static std::string read(const std::string& path) {
        const Bytes b = load_bytes(path);
        return std::string(b.begin(), b.end());
    }
};

TEST_F(Showcase, FolderHoldsEverythingNewMakesAndSpritesThatDecodeToOurPictures) {
    ASSERT_EQ(run(std::string(DEMO_ASSETS_BINARY) + " new plain"), 0);
    make_and_load();
    // Everything `new` makes is there too.
    int plain_files = 0;
    for (const auto& entry : fs::recursive_directory_iterator("plain")) {
        if (!entry.is_regular_file()) continue;
        ++plain_files;
        EXPECT_TRUE(fs::exists("demo" / fs::relative(entry.path(), "plain"))) << entry.path();
    }
    EXPECT_GT(plain_files, 30);
    // The sprite table lists every showcase picture, each decoded from its file at its natural
    // size and pixel for pixel what we drew.
    const std::vector<ShowcaseSprite> drawn = showcase_sprites();
    ASSERT_EQ(scene.sprite_count, int(drawn.size()) + 1);
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const SpriteImage& entry = scene.sprites[i + 1];
        const Canvas& picture = drawn[i].picture;
        SCOPED_TRACE(drawn[i].file);
        EXPECT_EQ(std::string(entry.name), "DATA/PCX/" + drawn[i].file);
        ASSERT_EQ(entry.width, picture.width);
        ASSERT_EQ(entry.height, picture.height);
        ASSERT_NE(entry.pixels, nullptr);
        int wrong = 0;
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                if (entry.pixels[y * picture.width + x] != to_565(picture.at(x, y))) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(Showcase, SpritesAreOpaqueWhereTheyMustBeAndHaveEnclosedHolesWhereTheyShould) {
    // Textures must cover (no pixel the blitter would skip); shapes must have a clear pixel
    // enclosed by ink on all four sides (a hole, not just a clear surround).
    auto clear_pixels = [](const Canvas& c) {
        int n = 0;
        for (const Rgb& p : c.pixels) n += to_565(p) == 0;
        return n;
    };
    auto has_hole = [](const Canvas& c) {
        auto ink = [&](int x, int y) { return to_565(c.at(x, y)) != 0; };
        for (int y = 1; y < c.height - 1; ++y) {
            for (int x = 1; x < c.width - 1; ++x) {
                if (ink(x, y)) continue;
                bool l = false, r = false, u = false, d = false;
                for (int i = x - 1; i >= 0 && !l; --i) l = ink(i, y);
                for (int i = x + 1; i < c.width && !r; ++i) r = ink(i, y);
                for (int j = y - 1; j >= 0 && !u; --j) u = ink(x, j);
                for (int j = y + 1; j < c.height && !d; ++j) d = ink(x, j);
                if (l && r && u && d) return true;
            }
        }
        return false;
    };
    std::map<std::string, Canvas> by_name;
    for (ShowcaseSprite& s : showcase_sprites()) by_name[s.file] = s.picture;
    for (const char* opaque : {"SKY1.PCX", "SKY2.PCX", "PLASMA1.PCX", "PLASMA2.PCX", "PLASMA3.PCX", "FLOOR1A.PCX",
                               "FLOOR2B.PCX", "BAR1.PCX", "FLASH.PCX"}) {
        ASSERT_TRUE(by_name.count(opaque)) << opaque;
        EXPECT_EQ(clear_pixels(by_name[opaque]), 0) << opaque;
    }
    for (const char* holed : {"GEAR0.PCX", "GEAR3.PCX", "LATTICE.PCX"}) {
        ASSERT_TRUE(by_name.count(holed)) << holed;
        EXPECT_TRUE(has_hole(by_name[holed])) << holed;
    }
    for (const char* cut_out : {"STARS.PCX", "ORBBLUE.PCX", "MOON.PCX", "TITLE.PCX", "CRED1.PCX"}) {
        ASSERT_TRUE(by_name.count(cut_out)) << cut_out;
        const int clear = clear_pixels(by_name[cut_out]);
        EXPECT_GT(clear, 0) << cut_out;
        EXPECT_LT(clear, int(by_name[cut_out].pixels.size())) << cut_out;
    }
}

TEST_F(Showcase, KeyframesSitOnRowsKeepTheChainRulesAndReachTheEndOfTheRun) {
    make_and_load();
    ASSERT_GE(scene.object_count, 12);
    EXPECT_EQ(scene.start_time, 1000);
    // Non-empty chains with increasing times and one layer each, the layers a permutation, the
    // sprites in the table.
    ASSERT_EQ(check_scene_invariants(), "");
    const std::set<std::int32_t> rows = row_times();
    long total = 0;
    for (int o = 0; o < scene.object_count; ++o) {
        SCOPED_TRACE(testing::Message() << "object " << o);
        const std::vector<const Keyframe*> keys = chain(o);
        total += long(keys.size());
        EXPECT_EQ(keys.front()->time, scene.start_time);
        EXPECT_GE(keys.back()->time, scene.start_time + 12700);
        for (const Keyframe* key : keys) {
            const Keyframe& k = *key;
            EXPECT_TRUE(rows.count(k.time)) << "keyframe at " << k.time << " is not on a row";
            EXPECT_GE(k.opacity, 0);
            EXPECT_LE(k.opacity, 63);
            EXPECT_GE(k.effect_a, 0);
            EXPECT_LE(k.effect_a, 63);
            EXPECT_GE(k.effect_b, 0);
            EXPECT_LE(k.effect_b, 63);
            EXPECT_GE(k.ripple, 0);
            EXPECT_LE(k.ripple, 50000);
            EXPECT_GT(k.width, 0);
            EXPECT_GT(k.height, 0);
        }
    }
    // The saved file holds exactly the block and the chains.
    EXPECT_EQ(long(fs::file_size("demo/DATA/SCRIPTS/Script.SCR")), 185432 + 69 * total);
}

TEST_F(Showcase, ControlObjectSteersCameraBlurAndLightOverTheRun) {
    make_and_load();
    ASSERT_GT(scene.object_count, 6);
    // Sampled on every row of the run, the control object's five values each take several
    // values, and blur and light are both off for part of the run and on for another part.
    std::set<std::int32_t> pan_x, pan_y, zoom, blur, light;
    int blur_on = 0, light_on = 0, samples = 0;
    for (std::int32_t t : row_times()) {
        if (t > scene.start_time + 12700) break;
        interpolate_objects(t);
        const Keyframe& s = scene.object_states[6];
        pan_x.insert(s.pan_x), pan_y.insert(s.pan_y), zoom.insert(s.zoom), blur.insert(s.effect_a), light.insert(s.effect_b);
        blur_on += s.effect_a > 0;
        light_on += s.effect_b > 0;
        ++samples;
    }
    EXPECT_GE(pan_x.size(), 3u);
    EXPECT_GE(pan_y.size(), 3u);
    EXPECT_GE(zoom.size(), 3u);
    EXPECT_GE(blur.size(), 3u);
    EXPECT_GE(light.size(), 3u);
    EXPECT_GT(blur_on, 0);
    EXPECT_LT(blur_on, samples);
    EXPECT_GT(light_on, 0);
    EXPECT_LT(light_on, samples);
    EXPECT_TRUE(zoom.count(262144)) << "the camera returns to 1:1";
}

TEST_F(Showcase, SceneRipplesBlendsScalesChangesSpritesAndReordersWhatIsDrawn) {
    make_and_load();
    bool ripple = false, blended = false, opaque = false, enlarged = false, reduced = false, sprite_change = false;
    for (int o = 0; o < scene.object_count; ++o) {
        if (o == 6) continue;
        std::set<std::int32_t> sprites;
        for (const Keyframe* k : chain(o)) {
            ripple |= k->ripple > 0;
            blended |= k->opacity >= 1 && k->opacity <= 62;
            opaque |= k->opacity == 63;
            sprites.insert(k->sprite);
            if (k->opacity == 0) continue;
            const SpriteImage& sprite = scene.sprites[k->sprite];
            enlarged |= k->width > sprite.width && k->height > sprite.height;
            reduced |= k->width < sprite.width && k->height < sprite.height;
        }
        sprite_change |= sprites.size() >= 2;
    }
    EXPECT_TRUE(ripple);
    EXPECT_TRUE(blended);
    EXPECT_TRUE(opaque);
    EXPECT_TRUE(enlarged);
    EXPECT_TRUE(reduced);
    EXPECT_TRUE(sprite_change);

    // The drawing order of what is shown changes: some pair of sprites is drawn one over the
    // other at one time and the other way round at another.
    std::set<std::pair<int, int>> seen_before;  // (a, b): a drawn under b, and never over it
    bool reordered = false;
    for (std::int32_t t : row_times()) {
        if (t > scene.start_time + 12700 || reordered) break;
        interpolate_objects(t);
        std::vector<int> order(std::size_t(scene.object_count));
        for (int o = 0; o < scene.object_count; ++o) order[std::size_t(scene.object_states[o].layer)] = o;
        std::vector<int> shown;
        for (int o : order) {
            const Keyframe& s = scene.object_states[o];
            if (s.opacity > 0 && s.x < 320 && s.y < 240 && s.x + s.width > 0 && s.y + s.height > 0) shown.push_back(s.sprite);
        }
        for (std::size_t i = 0; i < shown.size(); ++i) {
            for (std::size_t j = i + 1; j < shown.size(); ++j) {
                const int a = shown[i], b = shown[j];
                if (a == b || std::count(shown.begin(), shown.end(), a) > 1 || std::count(shown.begin(), shown.end(), b) > 1) continue;
                if (seen_before.count({b, a})) reordered = true;
                seen_before.insert({a, b});
            }
        }
    }
    EXPECT_TRUE(reordered);
}

TEST_F(Showcase, ExistingFilesAreKeptUnlessForced) {
    const std::string make = std::string(DEMO_ASSETS_BINARY) + " showcase demo";
    ASSERT_EQ(run(make), 0);
    const std::string sprite = "demo/DATA/PCX/PLASMA1.PCX", script = "demo/DATA/SCRIPTS/Script.SCR";
    const Bytes original_script = load_bytes(script);
    save_bytes(sprite, Bytes{'m', 'i', 'n', 'e'});
    save_bytes(script, Bytes{'m', 'i', 'n', 'e'});
    ASSERT_EQ(run(make), 0);
    EXPECT_EQ(load_bytes(sprite), (Bytes{'m', 'i', 'n', 'e'}));
    EXPECT_EQ(load_bytes(script), (Bytes{'m', 'i', 'n', 'e'}));
    EXPECT_NE(read("out.txt").find("kept"), std::string::npos);
    ASSERT_EQ(run(make + " --force"), 0);
    EXPECT_GT(load_bytes(sprite).size(), 1000u);
    EXPECT_EQ(load_bytes(script), original_script);
}

TEST_F(Showcase, PlaysHeadlessAndOpensInTheEditor) {
    ASSERT_EQ(run(std::string(DEMO_ASSETS_BINARY) + " showcase demo"), 0);
    // The presentation: 120 frames at 7 a second cover 1,200 ticks (the intro into the build);
    // the last frame shows a picture, not a blank screen.
    ASSERT_EQ(run(std::string(DEMO_BINARY) + " -C demo --headless --fps 7 --frames 120 --dump-raw frames"), 0)
        << read("err.txt");
    const Bytes last = load_bytes("frames/000119.rgb565");
    ASSERT_EQ(last.size(), 320u * 240u * 2u);
    std::set<std::uint16_t> colours;
    for (std::size_t i = 0; i < last.size(); i += 2) colours.insert(std::uint16_t(last[i] | last[i + 1] << 8));
    EXPECT_GT(colours.size(), 200u);
    // The editor opens it, and saves on exit a script with the same scene.
    const Bytes before = load_bytes("demo/DATA/SCRIPTS/Script.SCR");
    ASSERT_EQ(run(std::string(DEMO_EDITOR_BINARY) + " -C demo --headless --frames 5"), 0) << read("err.txt");
    const Bytes after = load_bytes("demo/DATA/SCRIPTS/Script.SCR");
    ASSERT_EQ(after.size(), before.size());
    // An edit: Ctrl+Right takes the cursor to object 0's second keyframe (its first sprite change,
    // on the build's first row), Space enters direct mode, Delete removes that keyframe, and the
    // editor saves the scene one keyframe shorter.
    const std::int32_t build_row_time = 1000 + std::int32_t(256 * 5.9303125);
    ASSERT_EQ(::chdir("demo"), 0);
    set_default_scene();
    load_script();
    EXPECT_GE(scene.object_count, 12);
    EXPECT_EQ(has_keyframe_at(0, build_row_time), 1);
    ASSERT_EQ(::chdir(".."), 0);
    {
        const std::string edit = "1 key 0x1D down\n2 key 0x4D press\n3 key 0x1D up\n4 key 0x39 press\n5 key 0x53 press\n";
        save_bytes("edit.txt", Bytes(edit.begin(), edit.end()));
    }
    ASSERT_EQ(run(std::string(DEMO_EDITOR_BINARY) + " -C demo --headless --input edit.txt --frames 8"), 0) << read("err.txt");
    EXPECT_EQ(load_bytes("demo/DATA/SCRIPTS/Script.SCR").size(), after.size() - 69);
    clear_scene();
    ASSERT_EQ(::chdir("demo"), 0);
    set_default_scene();
    load_script();
    EXPECT_EQ(has_keyframe_at(0, build_row_time), 0);
    ASSERT_EQ(::chdir(".."), 0);
}
}  // namespace
