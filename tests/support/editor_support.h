// editor_support.h -- a small editing world for the editor's tests: screen buffers, synthetic
// button and digit pictures, a headless host with the keyboard handler and mouse driver, and
// helpers that press keys, move the mouse and run the editor's part of a frame.
#pragma once
#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <vector>
#include "core/types.h"
#include "scene/scene.h"

namespace editor_test {

// Sizes of the synthetic button pictures, by ButtonIndex. Every picture is filled with its own
// colour (button_colour) so a test can tell which one was drawn where.
struct ButtonSize { std::int32_t width, height; };
extern const ButtonSize kButtonSizes[20];
Pixel565 button_colour(int button);

// Sprite 0 of the test scene: a 16 x 12 picture of one colour.
constexpr std::int32_t kSprite0W = 16, kSprite0H = 12;
constexpr Pixel565 kSprite0Colour = 0x07E0;

// Puts every part the editor touches back to a fresh editing world (no objects, sprite 0 only).
void reset_world();

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds an object whose first keyframe has the given box; returns its index.
    std::int32_t add(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
    // Inserts (or finds) the object's keyframe at `time` and returns it (interpolates first).
    Keyframe* key_at(std::int32_t object, std::int32_t time);
    // The object's keyframe times in chain order.
    std::vector<std::int32_t> times(std::int32_t object);

    // Input, through the host's mouse driver and keyboard controller.
    void mouse(std::int32_t x, std::int32_t y, std::int32_t buttons);
    void tap(std::uint8_t scan_code);      // make and break: one press latched
    void hold(std::uint8_t scan_code);     // make only
    void release(std::uint8_t scan_code);  // break only

    // The editor's part of one frame: interpolation at current_time, overlay, controller, status.
    void frame();
    // A left click at (x, y): one frame pressed, one released.
    void click(std::int32_t x, std::int32_t y);
    // The middle of control_positions entry `position` with the size of button `image`.
    static std::int32_t centre_x_of(int position, int image);
    static std::int32_t centre_y_of(int position, int image);
    void click_control(int position, int image);

    Pixel565 pixel(std::int32_t x, std::int32_t y) const;
};

// Runs in a scratch directory of its own (made empty), restoring the old one afterwards.
class ScratchDirectory {
public:
    explicit ScratchDirectory(const std::string& name);
    ~ScratchDirectory();
    const std::string& path() const { return path_; }
private:
    std::string path_;
    std::string previous_;
};

// Writes a 24-bit PCX file of width x height in which pixel (x, y) has colour(x, y) as 8-bit RGB.
void write_pcx(const std::string& path, int width, int height, std::uint32_t (*colour)(int x, int y));
void write_solid_pcx(const std::string& path, int width, int height, std::uint32_t rgb);

}  // namespace editor_test
