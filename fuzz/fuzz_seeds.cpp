// fuzz_seeds.cpp -- writes the starting corpora from our own files: pictures from our asset
// makers, scripts of scenes made here, and short editing sessions.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include "fuzz_main.h"
#include "harness_internal.h"
#include "lib/editor_art.h"
#include "lib/pcx_writer.h"

namespace fs = std::filesystem;

namespace {
void save(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    harness_write_file(path.c_str(), bytes.data(), bytes.size());
}

// An editing session: byte 0 is the flags, then three bytes a frame.
std::vector<std::uint8_t> session(std::uint8_t flags, const std::vector<std::vector<std::uint8_t>>& frames) {
    std::vector<std::uint8_t> out = {flags};
    for (const auto& f : frames) out.insert(out.end(), f.begin(), f.end());
    return out;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    const fs::path root(argv[1]);
    for (const char* d : {"picture", "script", "editor"}) fs::create_directories(root / d);

    int n = 0;
    for (const NamedPicture& p : editor_button_pictures()) save(root / "picture" / (p.name + ".pcx"), encode_pcx24(p.picture));
    for (const NamedPicture& p : digit_pictures()) save(root / "picture" / (p.name + ".pcx"), encode_pcx24(p.picture));
    const NamedPicture empty = empty_sprite_picture();
    save(root / "picture" / "NOOBJ.pcx", encode_pcx24(empty.picture));
    for (const int w : {1, 2, 3, 129}) {
        Canvas c(w, 5 + w % 7);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < w; ++x) c.at(x, y) = Rgb{std::uint8_t(x * 7), std::uint8_t(y * 40), std::uint8_t(x ^ y)};
        save(root / "picture" / ("strip" + std::to_string(w) + ".pcx"), encode_pcx24(c));
    }

    const HarnessScene base = harness_base_scene();
    save(root / "script" / "base.scr", harness_script_bytes(base));
    HarnessScene small;
    small.objects = {base.objects[1], base.objects[3]};
    small.objects[0][0].layer = 0;
    for (Keyframe& k : small.objects[0]) k.layer = 0;
    for (Keyframe& k : small.objects[1]) k.layer = 1;
    save(root / "script" / "two-objects.scr", harness_script_bytes(small));
    save(root / "script" / "empty.scr", harness_script_bytes(HarnessScene{}));
    n = 3;

    // Sessions: panel clicks on every control, a drag and a resize in direct mode, the keys.
    std::vector<std::vector<std::uint8_t>> panel;
    for (std::uint8_t c = 0; c < 29; ++c) {
        panel.push_back({7, c, 1});
        panel.push_back({7, c, 0});
    }
    save(root / "editor" / "panel.in", session(0, panel));
    save(root / "editor" / "panel-empty.in", session(1, panel));
    std::vector<std::vector<std::uint8_t>> direct = {
        {4, 1, 0},  // Space: direct mode
        {0, 40, 40}, {1, 40, 40}, {1, 90, 90}, {2, 90, 90},           // move drag
        {5, 12, 0}, {0, 41, 41}, {1, 41, 41}, {1, 20, 60}, {2, 20, 60}, {6, 12, 0},  // with Ctrl
        {5, 15, 0}, {0, 128, 100}, {6, 15, 0},                       // Alt picks
        {4, 16, 0}, {4, 14, 0}, {4, 8, 0}, {4, 9, 0}, {5, 12, 0}, {4, 9, 0}, {4, 10, 0}, {4, 11, 0}, {6, 12, 0},
        {3, 40, 40}, {2, 40, 40}, {0, 20, 20}, {1, 20, 20}, {2, 20, 20}};
    save(root / "editor" / "direct.in", session(0, direct));
    std::vector<std::vector<std::uint8_t>> keys;
    for (std::uint8_t k = 1; k < 17; ++k) keys.push_back({4, k, 0});
    save(root / "editor" / "keys.in", session(0, keys));
    save(root / "editor" / "presentation.in", session(2, direct));
    n += 5;
    std::printf("seeds written to %s\n", root.c_str());
    (void)n;
    return 0;
}
