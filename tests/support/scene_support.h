// scene_support.h -- test helpers for the scene area: a headless host in a scratch folder of the
// test's own, a clean scene, and hand-made PCX and script bytes.
#pragma once
#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <vector>
#include "core/types.h"

namespace scene_test {

using Bytes = std::vector<std::uint8_t>;

// Every test starts in an empty folder named after it, with a fresh headless host and an
// empty scene; the old working folder comes back afterwards.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string folder_;
    std::string previous_;
};

void save_bytes(const std::string& path, const Bytes& bytes);
Bytes load_bytes(const std::string& path);  // empty when missing

// A 128-byte PCX header with the given fields (the fields the decoder reads, plus a plausible
// manufacturer, version and encoding).
Bytes pcx_header(int xmin, int ymin, int xmax, int ymax, int planes, int bytes_per_line);

// An 8-bit RGB picture and the 5-6-5 value each of its pixels must decode to.
struct RgbPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, row-major
    Pixel565 expected(int x, int y) const;
};
// Colours chosen to exercise every bit of every channel, with long runs at the left.
RgbPicture test_picture(int width, int height, unsigned seed);
// The picture as a binary PPM (P6) for the outside encoders.
void save_ppm(const std::string& path, const RgbPicture& picture);

// Runs a shell command; true when it exits with status 0.
bool shell(const std::string& command);
bool have_program(const std::string& name);

// Console output captured while `action` runs.
template <class F>
std::string console_of(F action) {
    ::testing::internal::CaptureStdout();
    action();
    return ::testing::internal::GetCapturedStdout();
}

}  // namespace scene_test
