// publish_test.cpp -- `demo-assets publish DIR OUT`: the site's files, the packed DATA read back
// file for file, and the refusals that keep an incomplete demo or someone's folder from harm.
// The web engine here is a stand-in folder (DEMO_WEB_ENGINE): what is tested is the command.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include "support/scene_support.h"

namespace {
using namespace scene_test;
namespace fs = std::filesystem;

#ifdef DEMO_ASSETS_BINARY
// The files the command copies from the engine folder into the site.
const char* const kEngineFiles[] = {"index.html", "page.js", "demo-worklet.js", "demo.js", "demo.wasm"};

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, which the refusal test relies on when
    // site/letter.txt does not exist.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_all(const fs::path& path, const std::string& text) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A little-endian 32-bit value from four bytes starting at `at`.
std::uint32_t le32(const std::string& s, std::size_t at) {
    return std::uint32_t(std::uint8_t(s[at])) | std::uint32_t(std::uint8_t(s[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(s[at + 2])) << 16 | std::uint32_t(std::uint8_t(s[at + 3])) << 24;
}

// The pack read back: name -> bytes; empty with a failure when it is malformed.
std::map<std::string, std::string> unpack(const std::string& pack) {
    // Layout: "DEMOPACK", then a 32-bit count, then for each file a 32-bit name length, the name,
    // a 32-bit size and the bytes.
    std::map<std::string, std::string> files;
    EXPECT_EQ(pack.substr(0, 8), "DEMOPACK");
    // Fewer than 12 bytes cannot hold the magic and the count.
    if (pack.size() < 12) return {};
    const std::uint32_t count = le32(pack, 8);
    std::size_t at = 12;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The comma expression records the failure first and then returns an empty map.
        if (at + 4 > pack.size()) return ADD_FAILURE() << "pack ends early", std::map<std::string, std::string>{};
        const std::uint32_t name_length = le32(pack, at);
        const std::string name = pack.substr(at + 4, name_length);
        at += 4 + name_length;
        const std::uint32_t size = le32(pack, at);
        files[name] = pack.substr(at + 4, size);
        at += 4 + size;
    }
    // The walk must end exactly at the pack's last byte.
    EXPECT_EQ(at, pack.size()) << "bytes after the last file";
    return files;
}

class Publish : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        for (const char* f : kEngineFiles) write_all(fs::path("engine") / f, std::string("engine file ") + f);
        // A full showcase folder in ./demo is the starting point of every test.
        ASSERT_EQ(std::system((std::string(DEMO_ASSETS_BINARY) + " showcase demo >/dev/null 2>&1").c_str()), 0);
        write_all("out.txt", "");
        write_all("err.txt", "");
    }
    // Runs the command with the stand-in engine; returns its exit status, the output in out_/err_.
    int publish(const std::string& args, const std::string& engine = "engine") {
        // The engine folder is passed through the DEMO_WEB_ENGINE environment variable set just
        // for this one command.
        const std::string command = "DEMO_WEB_ENGINE=" + engine + " " + DEMO_ASSETS_BINARY + " publish " + args +
                                    " >out.txt 2>err.txt";
        const int status = std::system(command.c_str());
        out_ = read_all("out.txt");
        err_ = read_all("err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string out_, err_;
};

TEST_F(Publish, WritesThePageTheEngineAndEveryDataFilePacked) {
    write_all("demo/DATA/SCRIPTS/notes.txt", "");  // an empty file travels too
    ASSERT_EQ(publish("demo site"), 0) << err_;
    for (const char* f : kEngineFiles) EXPECT_EQ(read_all(fs::path("site") / f), std::string("engine file ") + f) << f;

    std::map<std::string, std::string> expected;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator("demo/DATA")) {
        // Keys are paths relative to demo with forward slashes, such as "DATA/SCRIPTS/notes.txt",
        // the form the names take in the pack.
        if (e.is_regular_file()) expected[fs::relative(e.path(), "demo").generic_string()] = read_all(e.path());
    }
    ASSERT_GT(expected.size(), 40u);  // the showcase: pictures, sprites, music, script
    EXPECT_EQ(unpack(read_all("site/demo-data.bin")), expected);
    // Publishing goes through a "site.publishing" folder, which must be gone after success.
    EXPECT_FALSE(fs::exists("site.publishing"));
    EXPECT_NE(out_.find("published site"), std::string::npos) << out_;
}

TEST_F(Publish, ForceReplacesAnEarlierSiteAndOnlyThat) {
    ASSERT_EQ(publish("demo site"), 0) << err_;
    write_all("site/stale.txt", "from before");
    // Without --force, an existing site is refused with status 1 and left as it was, stale file
    // included.
    EXPECT_EQ(publish("demo site"), 1);
    EXPECT_NE(err_.find("exists; --force replaces it"), std::string::npos) << err_;
    EXPECT_TRUE(fs::exists("site/stale.txt"));

    write_all("demo/DATA/SCRIPTS/Script.SCR", "changed scene");
    // With --force the old site is replaced as a whole, so the stale file goes, and the pack
    // carries the changed script.
    ASSERT_EQ(publish("demo site --force"), 0) << err_;
    EXPECT_FALSE(fs::exists("site/stale.txt"));
    EXPECT_EQ(unpack(read_all("site/demo-data.bin"))["DATA/SCRIPTS/Script.SCR"], "changed scene");
}

// Each case damages the demo folder or picks an OUT that must not be touched, then checks the
// message and that nothing was written (or removed).
struct Refusal {
    const char* name;
    // Damages the demo folder or prepares the OUT folder before the command runs; some cases do
    // nothing.
    void (*prepare)();
    const char* args;
    const char* message;
};

const Refusal kRefusals[] = {
    {"NoSuchFolder", [] {}, "nowhere site", "nowhere: no such folder"},
    {"NoDataFolder", [] { fs::rename("demo/DATA", "demo/OTHER"); }, "demo site", "it has no DATA folder"},
    {"NoMusic", [] { fs::remove("demo/DATA/MUSIC/tralleri.xm"); }, "demo site", "missing:\n  data/music/tralleri.xm"},
    {"DamagedMusic", [] { write_all("demo/DATA/MUSIC/tralleri.xm", "Extended Module: but nothing after it"); },
     "demo site", "tralleri.xm is not a module the player can load"},
    {"NoScript", [] { fs::remove("demo/DATA/SCRIPTS/Script.SCR"); }, "demo site", "DATA/SCRIPTS/Script.SCR"},
    {"NoDigitPicture", [] { fs::remove("demo/DATA/PCX/_7.PCX"); }, "demo site", "not a complete demo folder"},
    {"OutIsSomeonesFolder", [] { write_all("site/letter.txt", "keep me"); }, "demo site --force",
     "is not a published site; not replacing it"},
    {"OutExists", [] { fs::create_directories("site"); }, "demo site", "exists; --force replaces it"},
    {"OutIsTheDemoFolder", [] {}, "demo demo --force", "must not hold the demo folder"},
    {"OutHoldsTheDemoFolder", [] {}, "demo . --force", "must not hold the demo folder"},
    {"OutInsideData", [] {}, "demo demo/DATA/site", "nor lie in its DATA folder"},
    {"NoArguments", [] {}, "demo", "usage: demo-assets"},
};

// Lets googletest print a case by its name instead of its raw bytes.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class PublishRefusal : public Publish, public ::testing::WithParamInterface<Refusal> {};

TEST_P(PublishRefusal, SaysWhyAndLeavesEverythingAsItWas) {
    const Refusal& r = GetParam();
    r.prepare();
    const bool site_before = fs::exists("site");
    const std::string letter_before = read_all("site/letter.txt");
    // Every entry under the working folder is counted, so a file made or removed anywhere changes
    // the count.
    const std::size_t demo_files = std::distance(fs::recursive_directory_iterator("."), fs::recursive_directory_iterator());
    EXPECT_NE(publish(r.args), 0);
    EXPECT_NE(err_.find(r.message), std::string::npos) << err_;
    EXPECT_EQ(fs::exists("site"), site_before);
    EXPECT_EQ(read_all("site/letter.txt"), letter_before);
    EXPECT_FALSE(fs::exists("site/demo-data.bin"));
    EXPECT_EQ(std::size_t(std::distance(fs::recursive_directory_iterator("."), fs::recursive_directory_iterator())),
              demo_files + 0) << "files appeared or went";
}

// Each instance is named after its Refusal, such as NoMusic.
INSTANTIATE_TEST_SUITE_P(Cases, PublishRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Publish, AnEngineFolderWithoutTheEngineIsRefusedBeforeAnythingIsWritten) {
    // Without demo.wasm the engine folder is incomplete, and the command must refuse before it
    // creates either the site or the site.publishing folder.
    fs::remove("engine/demo.wasm");
    EXPECT_EQ(publish("demo site"), 1);
    EXPECT_NE(err_.find("no web engine in engine"), std::string::npos) << err_;
    EXPECT_FALSE(fs::exists("site"));
    EXPECT_FALSE(fs::exists("site.publishing"));
}
#endif
}  // namespace
