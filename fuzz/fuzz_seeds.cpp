// fuzz_seeds.cpp -- writes the starting corpora from our own files: pictures from our asset
// makers, scripts of scenes made here, and short editing sessions.
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>
#include "fuzz_main.h"
#include "harness_internal.h"
#include "lib/editor_art.h"
#include "lib/pcx_writer.h"
#include "support/png_support.h"

namespace fs = std::filesystem;

namespace {
// Writes through harness_write_file, which aborts on any failure to open, write or close, so a
// seed that cannot be saved stops the whole run instead of leaving a gap in the corpus.
void save(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    harness_write_file(path.c_str(), bytes.data(), bytes.size());
}

// An editing session: byte 0 is the flags, then three bytes a frame.
std::vector<std::uint8_t> session(std::uint8_t flags, const std::vector<std::vector<std::uint8_t>>& frames) {
    // The flags byte comes first, then the frames back to back. With three-byte frames, each event
    // starts on a three-byte boundary after byte 0.
    std::vector<std::uint8_t> out = {flags};
    for (const auto& f : frames) out.insert(out.end(), f.begin(), f.end());
    return out;
}
}  // namespace

int main(int argc, char** argv) {
    // Any argument count other than one folder prints the usage and exits with status 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    const fs::path root(argv[1]);
    // create_directories also succeeds when the folders already exist, so a second run into the
    // same DIR overwrites the seeds that have the same names.
    for (const char* d : {"picture", "script", "editor", "roundtrip"}) fs::create_directories(root / d);

    for (const NamedPicture& p : editor_button_pictures()) save(root / "picture" / (p.name + ".pcx"), encode_pcx24(p.picture));
    for (const NamedPicture& p : digit_pictures()) save(root / "picture" / (p.name + ".pcx"), encode_pcx24(p.picture));
    const NamedPicture empty = empty_sprite_picture();
    save(root / "picture" / "NOOBJ.pcx", encode_pcx24(empty.picture));
    // The heights are 5 + w % 7, giving 6, 7, 8 and 8 rows. The uint8_t casts wrap the colours: at
    // x = 128, x * 7 = 896 becomes 128.
    for (const int w : {1, 2, 3, 129}) {
        Canvas c(w, 5 + w % 7);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < w; ++x) c.at(x, y) = Rgb{std::uint8_t(x * 7), std::uint8_t(y * 40), std::uint8_t(x ^ y)};
        save(root / "picture" / ("strip" + std::to_string(w) + ".pcx"), encode_pcx24(c));
    }

    // PNG pictures of every colour type, at low and high depths, plain and interlaced.
    struct PngSeed { const char* name; int colour_type, bit_depth; bool interlaced; };
    const PngSeed pngs[] = {{"grey1", 0, 1, false},    {"grey16", 0, 16, true},  {"rgb8", 2, 8, false},
                            {"rgb16", 2, 16, true},    {"palette2", 3, 2, false}, {"palette8", 3, 8, true},
                            {"greyalpha8", 4, 8, false}, {"rgba8", 6, 8, true},   {"rgba16", 6, 16, false}};
    for (const PngSeed& seed : pngs) {
        png_test::PngSpec spec;
        spec.width = 13;
        spec.height = 6;
        spec.colour_type = seed.colour_type;
        spec.bit_depth = seed.bit_depth;
        spec.interlaced = seed.interlaced;
        // top is the largest sample at this depth, for example 1 at depth 1 and 65535 at depth 16.
        // The samples cycle through 0..top in steps of 37, starting at 11.
        const std::uint32_t top = (1u << seed.bit_depth) - 1;
        for (int i = 0; i < spec.width * spec.height * png_test::channels_of(seed.colour_type); ++i)
            spec.samples.push_back(std::uint32_t(i * 37 + 11) % (top + 1));
        // A palette picture gets top + 1 entries of three bytes each (4 at depth 2, 256 at depth
        // 8), plus alpha values for its first three entries.
        if (seed.colour_type == 3) {
            for (std::uint32_t e = 0; e <= top; ++e)
                spec.palette.insert(spec.palette.end(), {std::uint8_t(e * 50), std::uint8_t(255 - e), std::uint8_t(e * 3)});
            spec.palette_alpha = {0, 255, 90};
        }
        const fs::path path = root / "picture" / (std::string(seed.name) + ".png");
        // A PNG that cannot be written is only reported, and the remaining seeds are still
        // written.
        if (!png_test::write_png(path.string(), spec)) std::fprintf(stderr, "fuzz_seeds: no PNG %s\n", seed.name);
    }

    const HarnessScene big = harness_big_scene();
    std::vector<std::vector<std::uint8_t>> scripts = {harness_script_bytes(big), harness_script_bytes(harness_small_scene()),
                                                      harness_script_bytes(HarnessScene{})};
    // The last byte's bit 0 set: the sprite entries name the harness pictures; bit 1: an editing session.
    for (std::vector<std::uint8_t>& bytes : scripts) bytes.back() |= 3;
    save(root / "script" / "big.scr", scripts[0]);
    save(root / "script" / "small.scr", scripts[1]);
    save(root / "script" / "empty.scr", scripts[2]);

    // Sessions: panel clicks on every control, a drag and a resize in direct mode, the keys.
    std::vector<std::vector<std::uint8_t>> panel;
    // Each control gets a press frame and then a release frame (third byte bit 0), so that no
    // button stays held between clicks.
    for (std::uint8_t c = 0; c < 29; ++c) {
        panel.push_back({7, c, 1});
        panel.push_back({7, c, 0});
    }
    // The key bytes index the fixed head of the editor's scan-code list: 1 is Space, 12 is Ctrl,
    // 15 is Alt. Mouse bytes scale to the screen, so 40 gives x = 40 * 320 / 256 = 50.
    std::vector<std::vector<std::uint8_t>> direct = {
        {4, 1, 0},  // Space: direct mode
        {0, 40, 40}, {1, 40, 40}, {1, 90, 90}, {2, 90, 90},           // move drag
        {5, 12, 0}, {0, 41, 41}, {1, 41, 41}, {1, 20, 60}, {2, 20, 60}, {6, 12, 0},  // with Ctrl
        {5, 15, 0}, {0, 128, 100}, {6, 15, 0},                       // Alt picks
        {4, 16, 0}, {4, 14, 0}, {4, 8, 0}, {4, 9, 0}, {5, 12, 0}, {4, 9, 0}, {4, 10, 0}, {4, 11, 0}, {6, 12, 0},
        {3, 40, 40}, {2, 40, 40}, {0, 20, 20}, {1, 20, 20}, {2, 20, 20}};
    std::vector<std::vector<std::uint8_t>> keys;
    // Keys 1 to 16 press and release every fixed code except Esc, which is index 0.
    for (std::uint8_t k = 1; k < 17; ++k) keys.push_back({4, k, 0});
    // The first byte chooses the start: 0 is the small scene, 1 is no objects, 4 is the big scene,
    // and 2 is presentation mode.
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> sessions = {
        {"panel", session(0, panel)},         {"panel-empty", session(1, panel)}, {"panel-big", session(4, panel)},
        {"direct", session(0, direct)},       {"direct-big", session(4, direct)}, {"keys", session(0, keys)},
        {"presentation", session(2, direct)}};
    for (const auto& [name, bytes] : sessions) {
        save(root / "editor" / (name + ".in"), bytes);
        // Byte 0 bit 0 set: the round trip of the scene the session leaves.
        std::vector<std::uint8_t> edited = {1};
        edited.insert(edited.end(), bytes.begin(), bytes.end());
        save(root / "roundtrip" / (name + ".in"), edited);
    }
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        // Byte 0 clear means the rest is read as a script file, and the flags in its last byte
        // still apply.
        std::vector<std::uint8_t> loaded = {0};
        loaded.insert(loaded.end(), scripts[i].begin(), scripts[i].end());
        save(root / "roundtrip" / ("script" + std::to_string(i) + ".scr"), loaded);
    }
    std::printf("seeds written to %s\n", root.c_str());
    return 0;
}
