// script_test.cpp -- saving and loading the scene's script file, and what happens when the file
// is missing, damaged or cannot be written.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "lib/pcx_writer.h"
#include "scene/objects.h"
#include "scene/scene.h"
#include "scene/scene_layout.h"
#include "scene/script.h"
#include "support/scene_support.h"

namespace {
using namespace scene_test;
namespace fs = std::filesystem;

// Fixture that starts every test from the scene start_up builds, so whatever a load leaves behind
// is compared with the scene the program has before it reads the script.
class Script : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        start_up();
    }
    // What the start-up does before the script is read: default values and sprite 0's picture.
    void start_up() {
        scene_reset_state();
        set_default_scene();
        SpriteImage& s = scene.sprites[0];
        s.width = 3;
        s.height = 2;
        // The buffer comes from malloc, and start_pixels_ keeps its address so tests can tell
        // whether a load left sprite 0 with this very buffer or gave it another one.
        s.pixels = static_cast<Pixel565*>(std::malloc(6 * sizeof(Pixel565)));
        // Six distinct values, 0x1000 to 0x1005, so a memcmp against this picture only matches a
        // copy with every pixel in the same place.
        for (int i = 0; i < 6; ++i) s.pixels[i] = Pixel565(0x1000 + i);
        start_pixels_ = s.pixels;
    }
    // Adds one object with one record per entry of times, in order, and returns its index, which
    // is the object count before the add; times must not be empty. Example: object_with({1000,
    // 1100}) on an empty scene returns 0 and builds two records timed 1000 and 1100.
    std::int32_t object_with(const std::vector<std::int32_t>& times) {
        const std::int32_t index = scene.object_count;
        Keyframe* tail = add_object();
        tail->time = times[0];
        for (std::size_t i = 1; i < times.size(); ++i) {
            // Each new record copies every field of the tail and then gets a cleared next and its
            // own time, so within a chain the records differ only in time.
            Keyframe* n = new_keyframe();
            *n = *tail;
            n->next = nullptr;
            n->time = times[i];
            tail->next = n;
            tail = n;
        }
        return index;
    }
    std::string saved_console() {
        // Captures what save_script prints and keeps its result, so a test can tell a save that
        // reached the script path from one that did not.
        return console_of([this] { last_save_landed_ = save_script(); });
    }
    std::string loaded_console() {
        return console_of([] { load_script(); });
    }
    // Address of sprite 0's start-up pixels; each start_up replaces it.
    Pixel565* start_pixels_ = nullptr;
    bool last_save_landed_ = false;
};

// Unsigned little-endian 32-bit read at offset at: the bytes 6F 00 00 00 give 111.
std::uint32_t le32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

// With no objects the script is the block alone, 185432 bytes.
TEST_F(Script, AnEmptySceneIsExactlyTheBlock) {
    scene.range_end = 1234;
    saved_console();
    const Bytes file = load_bytes(kScriptPath);
    EXPECT_EQ(file.size(), 185432u);
    // start_up resets the scene before the load, so range_end can only be 1234 afterwards if it
    // came from the file.
    start_up();
    loaded_console();
    EXPECT_EQ(scene.object_count, 0);
    EXPECT_EQ(scene.range_end, 1234);
}

// Three records plus one give 185432 + 4 * 69 = 185708 bytes: 69-byte records follow the block in
// object order.
TEST_F(Script, ChainsFollowTheBlockInObjectOrder) {
    object_with({1000, 1100, 1200});
    object_with({1000});
    scene.object_heads[0]->next->x = 111;  // second record of the first object
    scene.object_heads[1]->x = 222;        // only record of the second
    saved_console();
    const Bytes file = load_bytes(kScriptPath);
    ASSERT_EQ(file.size(), 185708u);
    const std::size_t records = 185432;
    // Object 0's second record is record 1, at records + 69; object 1's only record comes after
    // object 0's three, as record 3 at records + 3 * 69.
    EXPECT_EQ(le32(file, records + 69 + keyframe_offset::x), 111u);
    EXPECT_EQ(le32(file, records + 3 * 69 + keyframe_offset::x), 222u);
    // The next slots: set inside a chain, clear at each chain's end.
    const bool next_set[] = {true, true, false, false};
    // Only whether each stored next is zero is checked, not its value.
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(le32(file, records + std::size_t(r) * 69 + keyframe_offset::next) != 0, next_set[r]) << r;
    }
    start_up();
    loaded_console();
    ASSERT_EQ(scene.object_count, 2);
    EXPECT_EQ(keyframe_count(0), 3);
    EXPECT_EQ(keyframe_count(1), 1);
    EXPECT_EQ(keyframe_at_index(0, 1)->x, 111);
    EXPECT_EQ(scene.object_heads[1]->x, 222);
}

// An image stored into a buffer already holding other bytes, longer or shorter, equals a fresh
// one: every byte is written.
TEST_F(Script, AnImageStoredOverOldBytesEqualsAFreshOne) {
    object_with({1000, 1100, 1200});
    object_with({900});
    scene.object_heads[1]->x = -5;
    const std::vector<std::uint8_t> fresh = scene_image();
    // The old buffers are empty, one record short, the same size and three records longer, each
    // filled with 0xA5, so any byte store_scene_image skipped would differ from fresh.
    for (const std::size_t old_size : {std::size_t{0}, fresh.size() - 69, fresh.size(), fresh.size() + 3 * 69}) {
        std::vector<std::uint8_t> kept(old_size, 0xA5);
        // store_scene_image has to set the size of kept as well as its bytes for the shorter and
        // longer buffers to end up equal to fresh.
        store_scene_image(&kept);
        EXPECT_TRUE(kept == fresh) << old_size;
    }
}

TEST_F(Script, EveryFieldSurvivesASaveAndALoad) {
    object_with({1000, 1100});
    object_with({1000, 1050, 1060});
    // Distinct values in every field of every record.
    std::int32_t v = 1;
    for (std::int32_t i = 0; i < scene.object_count; ++i) {
        for (Keyframe* k = scene.object_heads[i]; k; k = k->next) {
            // Each field gets the running counter times 7919, so no two fields anywhere share a
            // value and a swapped or shifted field shows after the load. time and layer are not in
            // this list; they keep what they had, and the check after the load still compares
            // them.
            for (std::int32_t Keyframe::*f : {&Keyframe::x, &Keyframe::y, &Keyframe::width, &Keyframe::height,
                                              &Keyframe::sprite, &Keyframe::reserved_word, &Keyframe::opacity,
                                              &Keyframe::ripple, &Keyframe::effect_a, &Keyframe::pan_x,
                                              &Keyframe::pan_y, &Keyframe::zoom, &Keyframe::effect_b}) {
                k->*f = v++ * 7919;
            }
            // reserved_byte gets the counter itself, cut to 8 bits.
            k->reserved_byte = std::uint8_t(v++);
        }
    }
    // Every object state is filled, not only those of the two objects, so the checks of entries 7
    // and 999 cover states with no object behind them.
    for (int i = 0; i < kMaxObjects; ++i) {
        scene.object_states[i].time = i * 3;
        scene.object_states[i].reserved_byte = std::uint8_t(i);
        scene.object_states[i].reserved_word = -i;
    }
    // i * 13 + 1 wraps past 255, and entry 399 is compared through the same uint8_t cast.
    for (int i = 0; i < 400; ++i) scene.reserved[i] = std::uint8_t(i * 13 + 1);
    scene.start_time = 900;
    scene.end_time = 15000;
    scene.current_time = 4321;
    scene.loop_length = 14101;
    scene.range_start = 1500;
    scene.range_end = 1600;
    std::strcpy(scene.sprites[0].name, "DATA/PCX/OTHER.PCX");
    saved_console();
    const Bytes first = load_bytes(kScriptPath);

    // Keep what was saved, read it into a fresh start-up scene and save that again.
    std::vector<std::vector<Keyframe>> chains;
    // The chains are copied before start_up resets the scene, so the expected values outlive it.
    for (std::int32_t i = 0; i < scene.object_count; ++i) {
        chains.emplace_back();
        for (Keyframe* k = scene.object_heads[i]; k; k = k->next) chains.back().push_back(*k);
    }
    start_up();
    loaded_console();
    ASSERT_EQ(scene.object_count, 2);
    for (std::int32_t i = 0; i < 2; ++i) {
        const Keyframe* k = scene.object_heads[i];
        // Walks the loaded chain alongside the copy: ASSERT_NE shows the loaded chain is no
        // shorter, and the null check after the loop shows it is no longer.
        for (const Keyframe& want : chains[std::size_t(i)]) {
            ASSERT_NE(k, nullptr);
            for (std::int32_t Keyframe::*f : {&Keyframe::x, &Keyframe::y, &Keyframe::width, &Keyframe::height,
                                              &Keyframe::sprite, &Keyframe::time, &Keyframe::reserved_word,
                                              &Keyframe::opacity, &Keyframe::ripple, &Keyframe::layer,
                                              &Keyframe::effect_a, &Keyframe::pan_x, &Keyframe::pan_y,
                                              &Keyframe::zoom, &Keyframe::effect_b}) {
                EXPECT_EQ(k->*f, want.*f);
            }
            EXPECT_EQ(k->reserved_byte, want.reserved_byte);
            k = k->next;
        }
        EXPECT_EQ(k, nullptr);
    }
    EXPECT_EQ(scene.object_states[999].time, 999 * 3);
    EXPECT_EQ(scene.object_states[7].reserved_byte, 7);
    EXPECT_EQ(scene.object_states[7].reserved_word, -7);
    EXPECT_EQ(scene.reserved[399], std::uint8_t(399 * 13 + 1));
    EXPECT_EQ(scene.start_time, 900);
    EXPECT_EQ(scene.end_time, 15000);
    EXPECT_EQ(scene.current_time, 4321);
    EXPECT_EQ(scene.loop_length, 14101);
    EXPECT_EQ(scene.range_start, 1500);
    EXPECT_EQ(scene.range_end, 1600);
    EXPECT_STREQ(scene.sprites[0].name, "DATA/PCX/OTHER.PCX");
    saved_console();
    // Saving the loaded scene again has to give the first file byte for byte, which also covers
    // bytes that none of the checks above reads.
    EXPECT_TRUE(load_bytes(kScriptPath) == first) << "saving what was loaded gives the same bytes";
}

TEST_F(Script, SpriteZeroKeepsItsStartUpPictureAndTheOthersTheirFilesSize) {
    // A 7 by 3 red picture whose last pixel, at column 6 of row 2, is blue; in the loaded pixels
    // that is index 2 * 7 + 6 = 20.
    Canvas picture(7, 3, Rgb{255, 0, 0});
    picture.at(6, 2) = Rgb{0, 0, 255};
    fs::create_directories("DATA/PCX");
    ASSERT_TRUE(write_pcx24("DATA/PCX/seven.pcx", picture));
    scene.sprite_count = 2;
    // The name differs in case from the file written above, and the test expects the load to find
    // the file anyway.
    std::strcpy(scene.sprites[1].name, "data/pcx/SEVEN.PCX");
    scene.sprites[1].width = 99;  // stored sizes are not believed
    scene.sprites[1].height = 98;
    // Sprite 0's size is changed before the save, yet after the load it is 3 by 2 again with the
    // same buffer: its entry in the file does not replace the start-up picture.
    scene.sprites[0].width = 50;
    saved_console();
    start_up();
    loaded_console();
    EXPECT_EQ(scene.sprites[0].width, 3);
    EXPECT_EQ(scene.sprites[0].height, 2);
    EXPECT_EQ(scene.sprites[0].pixels, start_pixels_);
    ASSERT_EQ(scene.sprite_count, 2);
    EXPECT_EQ(scene.sprites[1].width, 7);
    EXPECT_EQ(scene.sprites[1].height, 3);
    ASSERT_NE(scene.sprites[1].pixels, nullptr);
    // Pure red and pure blue in RGB565.
    EXPECT_EQ(scene.sprites[1].pixels[0], 0xF800);
    EXPECT_EQ(scene.sprites[1].pixels[20], 0x001F);
}

TEST_F(Script, AMissingSpriteKeepsItsEntryAndShowsTheEmptySpritePicture) {
    scene.sprite_count = 3;
    std::strcpy(scene.sprites[1].name, "DATA/PCX/GONE.PCX");
    std::strcpy(scene.sprites[2].name, "DATA/PCX/ALSO.PCX");
    fs::create_directories("DATA/PCX");
    // A header with no pixel data after it, so loading this file fails just as loading the missing
    // one does.
    save_bytes("DATA/PCX/ALSO.PCX", pcx_header(0, 0, 9, 9, 3, 10));  // damaged: no pixel data
    saved_console();
    start_up();
    const std::string text = loaded_console();
    EXPECT_NE(text.find("Error while opening file"), std::string::npos) << text;
    EXPECT_NE(text.find("DATA/PCX/GONE.PCX"), std::string::npos) << text;
    EXPECT_NE(text.find("ALSO.PCX"), std::string::npos) << text;
    ASSERT_EQ(scene.sprite_count, 3);
    // Both failed entries show the start-up picture, compared byte for byte with sprite 0's six
    // pixels.
    for (int i : {1, 2}) {
        const SpriteImage& s = scene.sprites[i];
        EXPECT_EQ(s.width, 3);
        EXPECT_EQ(s.height, 2);
        ASSERT_NE(s.pixels, nullptr);
        EXPECT_NE(s.pixels, start_pixels_);  // a copy of its own, freed with the entry
        EXPECT_EQ(std::memcmp(s.pixels, start_pixels_, 6 * sizeof(Pixel565)), 0);
    }
    // The names go back into the file, so nothing is lost once the pictures are back.
    saved_console();
    const Bytes file = load_bytes(kScriptPath);
    // Sprite 1's entry starts one kSpriteImageBytes past the start of the table; its name is read
    // as a zero-terminated string.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[block_offset::sprites + kSpriteImageBytes])),
              "DATA/PCX/GONE.PCX");
}

TEST_F(Script, AFirstRunWithoutAScriptStartsEmptyAndTheSaveMakesTheFolder) {
    const std::string text = loaded_console();
    // rfind from position 0 only matches at the very start, so the message has to open the console
    // output.
    EXPECT_EQ(text.rfind("Error while opening file\n", 0), 0u) << text;
    EXPECT_NE(text.find(kScriptPath), std::string::npos) << text;
    EXPECT_EQ(scene.object_count, 0);
    EXPECT_EQ(scene.start_time, 1000);
    EXPECT_EQ(scene.sprites[0].pixels, start_pixels_);
    object_with({1000});
    // The save prints nothing even though it has to create DATA/SCRIPTS; the file is the block
    // plus one 69-byte record.
    EXPECT_EQ(saved_console(), "");
    EXPECT_EQ(load_bytes(kScriptPath).size(), 185432u + 69u);
}

TEST_F(Script, ADamagedScriptIsReportedKeptAsideAndTheStartUpSceneIsUsed) {
    object_with({1000, 1100, 1200});
    object_with({1000});
    saved_console();
    const Bytes good = load_bytes(kScriptPath);
    ASSERT_EQ(good.size(), 185708u);
    // Copies the good file and overwrites four bytes at offset with value, low byte first: -1
    // becomes FF FF FF FF.
    auto with_count = [&](std::size_t offset, std::int32_t value) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i) b[offset + std::size_t(i)] = std::uint8_t(std::uint32_t(value) >> (8 * i));
        return b;
    };
    struct Case { const char* what; Bytes bytes; const char* reason; };
    // The good file holds records 0 to 2 for object 0 and record 3 for object 1. A count of 3 asks
    // for a chain after the last one. Dropping 2 * 69 bytes leaves object 0 ending on record 1,
    // whose next is set. Dropping 10 bytes leaves record 3 incomplete, so object 1 has no record.
    const Case cases[] = {
        {"shorter than the block", Bytes(good.begin(), good.begin() + 100000), "shorter than a scene"},
        {"empty", Bytes(), "shorter than a scene"},
        {"negative object count", with_count(block_offset::object_count, -1), "-1 objects"},
        {"too many objects", with_count(block_offset::object_count, 1001), "1001 objects"},
        {"too many sprites", with_count(block_offset::sprite_count, 1001), "1001 sprites"},
        {"a chain missing", with_count(block_offset::object_count, 3), "object 2 are missing"},
        {"a chain cut short", Bytes(good.begin(), good.end() - 69 - 69), "object 0 are cut short"},
        {"a record cut", Bytes(good.begin(), good.end() - 10), "object 1 are missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // DATA/SCRIPTS is cleared every round, so the damaged file is always kept under the plain
        // .damaged name.
        fs::remove_all("DATA/SCRIPTS");
        save_bytes(kScriptPath, c.bytes);
        start_up();
        const std::string text = loaded_console();
        EXPECT_NE(text.find("damaged"), std::string::npos) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        EXPECT_NE(text.find("Script.SCR.damaged"), std::string::npos) << text;
        // Nothing from the damaged file reaches the scene: it stays as start_up left it.
        EXPECT_EQ(scene.object_count, 0);
        EXPECT_EQ(scene.sprite_count, 1);
        EXPECT_EQ(scene.start_time, 1000);
        EXPECT_EQ(scene.sprites[0].pixels, start_pixels_);
        EXPECT_TRUE(load_bytes(std::string(kScriptPath) + ".damaged") == c.bytes);
        // The save at exit replaces the script; the damaged one stays where it was put.
        saved_console();
        EXPECT_EQ(load_bytes(kScriptPath).size(), 185432u);
        EXPECT_TRUE(load_bytes(std::string(kScriptPath) + ".damaged") == c.bytes);
    }
    // A second damaged file does not replace the first one kept.
    save_bytes(kScriptPath, Bytes(10, 1));
    start_up();
    loaded_console();
    EXPECT_EQ(load_bytes(std::string(kScriptPath) + ".damaged.1"), Bytes(10, 1));
}

// Loads read into buffers kept from load to load: each file, long or short after the others,
// loads to itself alone, so that saving the scene gives its bytes back.
TEST_F(Script, EachLoadReadsItsOwnFileWhateverCameBefore) {
    object_with({1000, 1100, 1200, 1300});
    object_with({1000, 1500});
    scene.range_end = 1200;
    saved_console();
    const Bytes longer = load_bytes(kScriptPath);
    start_up();
    object_with({2000});
    scene.end_time = 9000;
    saved_console();
    const Bytes shorter = load_bytes(kScriptPath);
    Bytes damaged = longer;
    damaged.resize(longer.size() - 5);
    // The loads switch between longer and shorter files and pass through a damaged one, so bytes
    // left over from a bigger earlier load would show up in a later save.
    const Bytes order[] = {longer, shorter, damaged, shorter, longer, shorter};
    for (std::size_t i = 0; i < std::size(order); ++i) {
        SCOPED_TRACE("load " + std::to_string(i));
        fs::remove_all("DATA/SCRIPTS");
        save_bytes(kScriptPath, order[i]);
        start_up();
        const std::string text = loaded_console();
        // The damaged load is recognised by its position, because shorter appears three times and
        // the contents alone could not tell the loads apart.
        const bool whole = &order[i] != &order[2];
        EXPECT_EQ(text.find("damaged") == std::string::npos, whole) << text;
        if (!whole) {
            EXPECT_EQ(scene.object_count, 0);
            EXPECT_TRUE(load_bytes(std::string(kScriptPath) + ".damaged") == damaged);
            continue;
        }
        saved_console();
        // Saving the loaded scene has to give back exactly the bytes of the file that was loaded.
        EXPECT_TRUE(load_bytes(kScriptPath) == order[i]);
    }
}

TEST_F(Script, SavingKeepsThePreviousVersionAndLeavesNoTemporaryFile) {
    object_with({1000});
    saved_console();
    const Bytes first = load_bytes(kScriptPath);
    object_with({1000, 2000});
    saved_console();
    const Bytes second = load_bytes(kScriptPath);
    // The second save holds one record from the first object and two from the new one: 185432 + 3
    // * 69 bytes.
    EXPECT_EQ(second.size(), 185432u + 3 * 69u);
    // The previous file is kept as .bak, and no .tmp file remains after the save.
    EXPECT_TRUE(load_bytes(std::string(kScriptPath) + ".bak") == first);
    EXPECT_FALSE(fs::exists(std::string(kScriptPath) + ".tmp"));
}

TEST_F(Script, AnUnwritableScriptFolderSendsTheSceneToARescueFile) {
    // A plain file named DATA makes the script folder impossible to create.
    save_bytes("DATA", Bytes{1});  // a file where the data folder should be
    object_with({1000});
    std::string text = saved_console();
    EXPECT_NE(text.find("Error while opening file"), std::string::npos) << text;
    // The rescue file is written in the current directory.
    const std::string rescue = (fs::current_path() / "Script-rescue.SCR").string();
    EXPECT_NE(text.find(rescue), std::string::npos) << text;
    EXPECT_FALSE(last_save_landed_) << "a rescue file is not the script";
    EXPECT_EQ(load_bytes(rescue).size(), 185432u + 69u);
    // A later failure does not overwrite the first rescue.
    object_with({1000});
    text = saved_console();
    // The second rescue takes the .1 suffix and holds both objects, 185432 + 2 * 69 bytes, while
    // the first rescue keeps its single record.
    EXPECT_NE(text.find(rescue + ".1"), std::string::npos) << text;
    EXPECT_EQ(load_bytes(rescue).size(), 185432u + 69u);
    EXPECT_EQ(load_bytes(rescue + ".1").size(), 185432u + 2 * 69u);
}

// A long scene: a million keyframes make a script of about 69 MB, more than any picture may be.
TEST_F(Script, AMillionKeyframeScriptLoadsAndSavesWhole) {
    constexpr int kObjects = 16;
    constexpr int kKeyframes = 1000000;
    for (int i = 0; i < kObjects; ++i) {
        Keyframe* tail = add_object();
        // 1000000 / 16 = 62500 records per object make exactly a million in all.
        const int length = kKeyframes / kObjects;
        for (int k = 1; k < length; ++k) {
            Keyframe* n = new_keyframe();
            *n = *tail;
            n->next = nullptr;
            // Times rise by one along each chain, and x and reserved_word vary so that the records
            // differ.
            n->time = tail->time + 1;
            n->x = (i * 7919 + k * 31) % 320;
            n->reserved_word = k;
            tail->next = n;
            tail = n;
        }
    }
    saved_console();
    ASSERT_TRUE(last_save_landed_);
    const Bytes written = load_bytes(kScriptPath);
    ASSERT_EQ(written.size(), 185432u + 69u * kKeyframes);
    // 185432 + 69 * 1000000 = 69185432 bytes, which is above 64 MiB (67108864).
    ASSERT_GT(written.size(), 64u << 20);

    start_up();
    const std::string text = loaded_console();
    EXPECT_EQ(text.find("damaged"), std::string::npos) << text;
    // The load must not refuse the file as too large.
    EXPECT_EQ(text.find("too large"), std::string::npos) << text;
    ASSERT_EQ(scene.object_count, kObjects);
    std::size_t records = 0;
    for (int i = 0; i < kObjects; ++i) {
        for (const Keyframe* k = scene.object_heads[i]; k; k = k->next) ++records;
    }
    EXPECT_EQ(records, std::size_t(kKeyframes));
    EXPECT_FALSE(fs::exists(std::string(kScriptPath) + ".damaged"));

    saved_console();
    EXPECT_TRUE(last_save_landed_);
    EXPECT_TRUE(load_bytes(kScriptPath) == written) << "the loaded scene saves back byte for byte";
    // The second save's backup is the file the first save wrote, so it has to equal written.
    EXPECT_TRUE(load_bytes(std::string(kScriptPath) + ".bak") == written) << "and the backup is whole too";
}

// A sprite name is 100 bytes of data: one that fills its whole field, or holds bytes after its
// terminating zero, comes back from a load and goes out with the next save unchanged.
TEST_F(Script, SpriteNameBytesAreKeptExactlyAsStored) {
    struct Case { const char* what; std::string bytes; };
    // The second case is 14 characters, a zero and 85 bytes of 0x7F, which together fill the 100
    // bytes.
    const Case cases[] = {
        {"a name filling all 100 bytes", std::string(100, 'A')},
        {"bytes after the terminating zero", std::string("DATA/PCX/X.PCX") + '\0' + std::string(85, '\x7f')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.bytes.size(), 100u);
        start_up();
        scene.sprite_count = 2;
        // memcpy rather than strcpy, so the field holds all 100 bytes even when none of them is a
        // terminator.
        std::memcpy(scene.sprites[1].name, c.bytes.data(), 100);
        saved_console();
        start_up();
        loaded_console();
        EXPECT_EQ(std::string(scene.sprites[1].name, 100), c.bytes);
        // name_end follows the 100-byte field; a zero there keeps the name terminated even when
        // all 100 bytes are letters.
        EXPECT_EQ(scene.sprites[1].name_end, 0) << "the name is still a terminated string";
        saved_console();
        const Bytes saved = load_bytes(kScriptPath);
        // Sprite 1's name in the saved file: the start of the table, plus one entry's size, plus
        // the name's offset within an entry.
        const std::size_t at = block_offset::sprites + kSpriteImageBytes + sprite_offset::name;
        ASSERT_GE(saved.size(), at + 100);
        EXPECT_EQ(std::string(saved.begin() + std::ptrdiff_t(at), saved.begin() + std::ptrdiff_t(at + 100)), c.bytes);
    }
}
}  // namespace
