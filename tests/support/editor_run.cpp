// editor_run.cpp -- running the real programs for the editor's end-to-end tests.
#include "support/editor_run.h"
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace editor_run {

namespace {

// Signed little-endian 32-bit read: FF FF FF FF gives -1.
std::int32_t le32(const std::vector<unsigned char>& b, std::size_t at) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
                                     static_cast<std::uint32_t>(b[at + 2]) << 16 |
                                     static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Returns the whole file as bytes, or an empty vector if it cannot be opened, which callers treat
// like a file that is too short.
std::vector<unsigned char> read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Turns a std::system result into the child's exit code, or -1 if system failed or the child did
// not exit normally.
int status_of(int raw) {
    if (raw == -1) return -1;
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    return -1;
}

}  // namespace

// Builds a fresh demo folder under TEST_SCRATCH_DIR by running the demo-assets program with new,
// after removing any old folder of that name. On a nonzero status the program's log is added to a
// test failure and an empty string is returned.
std::string make_demo_folder(const std::string& name) {
    namespace fs = std::filesystem;
    const std::string folder = std::string(TEST_SCRATCH_DIR) + "/" + name;
    fs::remove_all(folder);
    fs::create_directories(TEST_SCRATCH_DIR);
    const std::string log = folder + ".assets.log";
    const std::string command = std::string(DEMO_ASSETS_BINARY) + " new '" + folder + "' > '" + log + "' 2>&1";
    const int status = status_of(std::system(command.c_str()));
    if (status != 0) {
        std::ifstream in(log);
        const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ADD_FAILURE() << "demo-assets new " << folder << " failed with status " << status << ":\n" << said;
        return "";
    }
    return folder;
}

// Reads the size from a PCX header: 16-bit little-endian minimum x and y at offsets 4 and 6,
// maximum x and y at 8 and 10, with each size being max - min + 1, so 0 to 6 gives 7. A file under
// 128 bytes gives a default Size.
Size pcx_size(const std::string& path) {
    const std::vector<unsigned char> b = read_all(path);
    if (b.size() < 128) return {};
    auto u16 = [&](std::size_t at) { return static_cast<int>(b[at] | b[at + 1] << 8); };
    return {u16(8) - u16(4) + 1, u16(10) - u16(6) + 1};
}

void InputScript::mouse(long frame, int x, int y, int buttons) {
    text_ += std::to_string(frame) + " mouse " + std::to_string(x) + " " + std::to_string(y) + " " +
             std::to_string(buttons) + "\n";
}

void InputScript::key(long frame, int scan_code, const char* how) {
    text_ += std::to_string(frame) + " key " + std::to_string(scan_code) + " " + how + "\n";
}

// Presses button value 1 at frame and releases it (0) one frame later; right_click does the same
// with 2.
void InputScript::click(long frame, int x, int y) {
    mouse(frame, x, y, 1);
    mouse(frame + 1, x, y, 0);
}

void InputScript::right_click(long frame, int x, int y) {
    mouse(frame, x, y, 2);
    mouse(frame + 1, x, y, 0);
}

int run(const std::string& program, const std::string& folder, const InputScript& script, long esc_frame,
        const std::string& extra_arguments) {
    const std::string input = folder + "/input.txt";
    {
        std::ofstream out(input);
        out << script.text();
    }
    // Runs with the dummy SDL audio driver and passes esc_frame as --frames; stdin is /dev/null
    // and all output goes to run.log in the folder.
    const std::string command = "SDL_AUDIODRIVER=dummy '" + program + "' -C '" + folder +
                                "' --headless --no-sound --input '" + input + "' --frames " +
                                std::to_string(esc_frame) + " " + extra_arguments + " < /dev/null > '" + folder +
                                "/run.log' 2>&1";
    return status_of(std::system(command.c_str()));
}

std::vector<std::int32_t> SavedScene::times(int object) const {
    std::vector<std::int32_t> out;
    // An object index out of range gives an empty list.
    if (object < 0 || object >= static_cast<int>(chains.size())) return out;
    for (const SavedKey& k : chains[object]) out.push_back(k.time);
    return out;
}

SavedScene read_saved_scene(const std::string& folder) {
    // Reads the script in the block's layout: eight header ints at 0 to 28, 112-byte sprite
    // entries from 32, then 69-byte records from 185432. A file shorter than the block leaves
    // present false.
    constexpr std::size_t kBlock = 185432, kRecord = 69, kSprites = 32, kSpriteBytes = 112;
    SavedScene s;
    const std::vector<unsigned char> b = read_all(folder + "/DATA/SCRIPTS/Script.SCR");
    if (b.size() < kBlock) return s;
    s.present = true;
    s.start_time = le32(b, 0);
    s.end_time = le32(b, 4);
    s.current_time = le32(b, 8);
    s.loop_length = le32(b, 12);
    s.sprite_count = le32(b, 16);
    s.object_count = le32(b, 20);
    s.range_start = le32(b, 24);
    s.range_end = le32(b, 28);
    // At most 1000 entries are read, and 32 + 1000 * 112 = 112032 bytes stays inside the block
    // already checked.
    for (std::int32_t i = 0; i < s.sprite_count && i < 1000; ++i) {
        const std::size_t at = kSprites + kSpriteBytes * static_cast<std::size_t>(i);
        std::string name(reinterpret_cast<const char*>(&b[at]), 100);
        // The name ends at its first zero, or fills all 100 bytes if it has none.
        name.resize(name.find('\0') == std::string::npos ? 100 : name.find('\0'));
        s.sprites.push_back({name, le32(b, at + 100), le32(b, at + 104)});
    }
    std::size_t at = kBlock;
    for (std::int32_t o = 0; o < s.object_count && o < 1000; ++o) {
        std::vector<SavedKey> chain;
        for (;;) {
            // A file cut short leaves later objects out of chains, while present stays true.
            if (at + kRecord > b.size()) return s;  // short file: the chains read so far
            // The fields come from offsets 0 to 20 and 37 to 65; byte 24 and bytes 29 to 36 are
            // not read.
            SavedKey k{le32(b, at + 0),  le32(b, at + 4),  le32(b, at + 8),  le32(b, at + 12), le32(b, at + 16),
                       le32(b, at + 20), le32(b, at + 37), le32(b, at + 41), le32(b, at + 45), le32(b, at + 49),
                       le32(b, at + 53), le32(b, at + 57), le32(b, at + 61), le32(b, at + 65)};
            // A nonzero value at offset 25 means the chain continues with the next record.
            const bool more = le32(b, at + 25) != 0;
            chain.push_back(k);
            at += kRecord;
            if (!more) break;
        }
        s.chains.push_back(chain);
    }
    return s;
}

std::vector<std::uint16_t> read_frame(const std::string& dir, long frame) {
    char name[32];
    // Frame 42 reads /000042.rgb565, and a file of any size other than 320 * 240 * 2 = 153600
    // bytes gives an empty vector.
    std::snprintf(name, sizeof name, "/%06ld.rgb565", frame);
    const std::vector<unsigned char> b = read_all(dir + name);
    if (b.size() != 320 * 240 * 2) return {};
    std::vector<std::uint16_t> out(320 * 240);
    // Each pixel is two bytes, low byte first.
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint16_t>(b[2 * i] | b[2 * i + 1] << 8);
    return out;
}

}  // namespace editor_run
