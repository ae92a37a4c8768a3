// scene_support.cpp -- test helpers for the scene area.
#include "support/scene_support.h"
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include "host/host.h"
#include "scene/scene.h"

namespace scene_test {

void SceneTest::SetUp() {
    HostConfig config;
    config.headless = true;
    host_reset_for_tests(config);
    scene_reset_state();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised test names contain '/', which would otherwise make nested folders.
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    folder_ = std::string(TEST_SCRATCH_DIR) + "/scene/" + name;
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    previous_ = std::filesystem::current_path().string();
    // An ASSERT in SetUp ends the test; previous_ is already recorded, so TearDown still restores
    // the folder.
    ASSERT_EQ(::chdir(folder_.c_str()), 0);
}

void SceneTest::TearDown() {
    scene_reset_state();
    // Skipped when SetUp stopped before it recorded the old folder.
    if (!previous_.empty()) (void)::chdir(previous_.c_str());
}

void save_bytes(const std::string& path, const Bytes& bytes) {
    std::filesystem::path p(path);
    // Folders are created only when the path has a parent, so a bare file name is written to the
    // current folder.
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes load_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file leaves the stream failed, so the result is empty.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes pcx_header(int xmin, int ymin, int xmax, int ymax, int planes, int bytes_per_line) {
    Bytes h(128, 0);
    // Little-endian, low byte first: 319 is stored as 0x3F, 0x01.
    auto put16 = [&](int at, int v) {
        h[std::size_t(at)] = std::uint8_t(v);
        h[std::size_t(at) + 1] = std::uint8_t(v >> 8);
    };
    h[0] = 10;
    h[1] = 5;
    h[2] = 1;
    h[3] = 8;
    put16(4, xmin);
    put16(6, ymin);
    put16(8, xmax);
    put16(10, ymax);
    // The plane count goes in byte 65 and bytes per line in bytes 66 and 67; everything not set
    // stays 0.
    h[65] = std::uint8_t(planes);
    put16(66, bytes_per_line);
    return h;
}

Pixel565 RgbPicture::expected(int x, int y) const {
    const std::uint8_t* p = &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
    // Each channel keeps its top bits: red 5 to bits 11 to 15, green 6 to bits 5 to 10, blue 5 to
    // bits 0 to 4. (0xFF, 0x80, 0x08) gives 0xF800 | 0x0400 | 0x0001 = 0xFC01.
    return Pixel565((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3));
}

RgbPicture test_picture(int width, int height, unsigned seed) {
    RgbPicture pic;
    pic.width = width;
    pic.height = height;
    pic.rgb.resize(std::size_t(width) * std::size_t(height) * 3);
    // The state depends only on seed, so the same seed and size always give the same picture.
    unsigned state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &pic.rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
            // Red runs from 0xC0 to 0xFF, and blue is fixed for the whole row. Green is y * 9,
            // wrapping modulo 256. Together, each row's left third is one run of equal pixels.
            if (x < width / 3) {  // long runs, including values with the two top bits set
                p[0] = std::uint8_t(0xC0 + y % 64);
                p[1] = std::uint8_t(y * 9);
                p[2] = 0xFF;
            } else {
                // Each remaining pixel advances the state by a multiply-add and takes its three
                // upper bytes as red, green and blue.
                state = state * 1103515245u + 12345u;
                p[0] = std::uint8_t(state >> 24);
                p[1] = std::uint8_t(state >> 16);
                p[2] = std::uint8_t(state >> 8);
            }
        }
    }
    return pic;
}

void save_ppm(const std::string& path, const RgbPicture& picture) {
    std::ofstream out(path, std::ios::binary);
    // A P6 header with maxval 255, so each sample is one raw byte and the RGB bytes follow
    // unchanged.
    out << "P6\n" << picture.width << " " << picture.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(picture.rgb.data()), std::streamsize(picture.rgb.size()));
}

// False for any non-zero status, including a shell that could not run.
bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// command -v succeeds only when the name resolves to something runnable; its output is discarded.
bool have_program(const std::string& name) { return shell("command -v " + name + " >/dev/null 2>&1"); }

}  // namespace scene_test
