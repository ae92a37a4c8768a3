// editor_support.cpp -- the editing world of the editor's tests (see editor_support.h).
#include "support/editor_support.h"
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include "core/screen.h"
#include "core/builtin_pictures.h"
#include "music/tick.h"
#include "editor/autosave.h"
#include "editor/editor.h"
#include "editor/undo.h"
#include "engine/engine.h"
#include "host/host.h"
#include "music/playback.h"
#include "music/timeline.h"
#include "platform/input.h"
#include "platform/video.h"
#include "render/blitter.h"
#include "render/effects.h"
#include "render/pixels.h"
#include "scene/interpolate.h"
#include "scene/objects.h"
#include "scene/pcx.h"
#include "scene/pcx_writer.h"

namespace editor_test {

// Entry b gives the size reset_world fills button_images[b] with, and centre_x_of and centre_y_of
// use the same entry to aim clicks, so changing a size here also moves where the tests click.
const ButtonSize kButtonSizes[20] = {
    {35, 30},  // addspr
    {60, 20},  // menu
    {38, 60},  // framectr
    {35, 30},  // play
    {35, 30},  // playing
    {35, 30},  // addobj
    {35, 30},  // start
    {35, 30},  // end
    {35, 30},  // copy
    {35, 20},  // keyf
    {35, 30},  // delete
    {35, 30},  // delobj
    {24, 20},  // origsize
    {24, 20},  // onoff
    {12, 10},  // up
    {12, 10},  // down
    {22, 18},  // field
    {24, 20},  // next
    {32, 18},  // field2
    {40, 20},  // dublicat
};

// Each step adds 0x0841 on top of the 0x1000 offset: button 0 gives 0x1841, button 1 gives 0x2082
// and button 19 gives 0xB514, so all twenty stay inside 16 bits.
Pixel565 button_colour(int button) {
    // Distinct, never 0 (transparent) and never white (the numbers' colour).
    return static_cast<Pixel565>(0x0841 * (button + 1) + 0x1000);
}

namespace {

// A static array, so it lives for the whole test program; reset_world points framebuffer at it
// instead of allocating one per reset.
Pixel565 g_frame[kFrameW * kFrameH];

// Frees whatever block the image held before, so image.pixels must be null or come from malloc. It
// then allocates w * h pixels and sets every one to colour, and the image owns the new block.
void fill_image(Image& image, std::int32_t w, std::int32_t h, Pixel565 colour) {
    std::free(image.pixels);
    image.width = w;
    image.height = h;
    image.pixels = static_cast<Pixel565*>(std::malloc(sizeof(Pixel565) * w * h));
    for (std::int32_t i = 0; i < w * h; ++i) image.pixels[i] = colour;
}

// Digit pictures as alpha masks: a full-strength 10 x 10 block with a hollow middle.
void make_digits() {
    for (int d = 0; d < kDigitCount; ++d) {
        // Every glyph starts as 10 x 10 zeros, and the loops below never touch row or column 0 or
        // 9, so a one-pixel ring of 0 stays around each glyph.
        fill_image(digit_glyphs[d], 10, 10, 0);
        // Inside that ring, a band two pixels thick is always set to 254. The middle 4 x 4 is set
        // only where (x + y + d) % 3 is 0, so each digit gets its own pattern. For d = 0, (3, 3)
        // is set because 6 % 3 is 0, while (3, 4) stays 0.
        for (int y = 1; y < 9; ++y)
            for (int x = 1; x < 9; ++x)
                if (x < 3 || x > 6 || y < 3 || y > 6 || (x + y + d) % 3 == 0) digit_glyphs[d].pixels[y * 10 + x] = 254;
    }
}

}  // namespace

// Resets the host first and then the engine state. After that it installs the keyboard and mouse
// on the fresh host and sets the default scene, and only then gives sprite 0 its known picture.
void reset_world() {
    HostConfig config;
    config.headless = true;
    config.no_sound = true;
    host_reset_for_tests(config);
    reset_all_state();
    install_keyboard();
    set_mouse_range(320, 240);
    set_default_scene();
    // Replaces sprite 0's pixels with a kSprite0W x kSprite0H block of kSprite0Colour, so tests
    // can check its size and colour.
    fill_image(scene.sprites[0], kSprite0W, kSprite0H, kSprite0Colour);
    set_pattern_rows();
    // A non-null blend_red marks the render tables as built, so only the first reset in a program
    // builds them and later resets reuse them.
    if (blend_red == nullptr) build_render_tables();
    // The screen buffers are the base's to free at the next reset.
    draw_buffer = static_cast<Pixel565*>(std::calloc(kScreenPixels, sizeof(Pixel565)));
    shown_buffer = static_cast<Pixel565*>(std::calloc(kScreenPixels, sizeof(Pixel565)));
    work_buffer = static_cast<Pixel565*>(std::calloc(kScreenPixels, sizeof(Pixel565)));
    framebuffer = g_frame;
    // Every button picture is filled with its own colour at its kButtonSizes entry.
    for (int b = 0; b < kButtonCount; ++b) fill_image(button_images[b], kButtonSizes[b].width, kButtonSizes[b].height, button_colour(b));
    make_digits();
}

void EditorTest::SetUp() { reset_world(); }

// Puts the keyboard handler back and clears the scene, the counterpart of SetUp's reset.
void EditorTest::TearDown() {
    restore_keyboard();
    clear_scene();
}

// add_object hands back the new object's first keyframe. Its box is written directly, then the
// objects are interpolated at current_time so their shown state includes it. The returned index is
// object_count - 1, the last object.
std::int32_t EditorTest::add(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    Keyframe* first = add_object();
    first->x = x;
    first->y = y;
    first->width = w;
    first->height = h;
    interpolate_objects(scene.current_time);
    return scene.object_count - 1;
}

Keyframe* EditorTest::key_at(std::int32_t object, std::int32_t time) {
    // Interpolates at the requested time so keyframe_for_edit works from the object's state there.
    // Afterwards it interpolates again at current_time so the scene is left as shown.
    interpolate_objects(time);
    Keyframe* key = keyframe_for_edit(object, time);
    interpolate_objects(scene.current_time);
    return key;
}

std::vector<std::int32_t> EditorTest::times(std::int32_t object) {
    std::vector<std::int32_t> out;
    // Walks the object's keyframe list through next, starting at object_heads; an object with no
    // keyframes gives an empty vector.
    for (const Keyframe* k = scene.object_heads[object]; k != nullptr; k = k->next) out.push_back(k->time);
    return out;
}

// host_mouse_set only changes the host's mouse state; poll_mouse is what makes the driver read it.
void EditorTest::mouse(std::int32_t x, std::int32_t y, std::int32_t buttons) {
    host_mouse_set(x, y, buttons);
    poll_mouse();
}

// Sends the make byte and then the same code with bit 7 set as the break byte, so scan code 0x01
// goes in as 0x01 and then 0x81.
void EditorTest::tap(std::uint8_t scan_code) {
    host_keyboard_byte(scan_code);
    host_keyboard_byte(static_cast<std::uint8_t>(scan_code | 0x80));
}
void EditorTest::hold(std::uint8_t scan_code) { host_keyboard_byte(scan_code); }
void EditorTest::release(std::uint8_t scan_code) { host_keyboard_byte(static_cast<std::uint8_t>(scan_code | 0x80)); }

// Interpolation comes first so the overlay and controller see the objects at current_time; the
// status numbers are drawn after the controller has acted.
void EditorTest::frame() {
    interpolate_objects(scene.current_time);
    draw_editor_overlay();
    editor_controller();
    draw_status_numbers();
}

// Runs one frame with button 1 down and one with it up, so the controller sees both the press and
// the release.
void EditorTest::click(std::int32_t x, std::int32_t y) {
    mouse(x, y, 1);
    frame();
    mouse(x, y, 0);
    frame();
}

// Integer halves of the picture size: an entry at x 100 with image 0 (35 wide) gives 100 + 17 =
// 117.
std::int32_t EditorTest::centre_x_of(int position, int image) {
    return control_positions[position].x + kButtonSizes[image].width / 2;
}
std::int32_t EditorTest::centre_y_of(int position, int image) {
    return control_positions[position].y + kButtonSizes[image].height / 2;
}
void EditorTest::click_control(int position, int image) { click(centre_x_of(position, image), centre_y_of(position, image)); }

// Reads draw_buffer, not framebuffer, row-major with a stride of kScreenW and no bounds check.
Pixel565 EditorTest::pixel(std::int32_t x, std::int32_t y) const { return draw_buffer[y * kScreenW + x]; }

ScratchDirectory::ScratchDirectory(const std::string& name) {
    namespace fs = std::filesystem;
    // The old directory is recorded before anything changes, so the destructor can go back to it.
    // The std::filesystem calls below throw on failure.
    previous_ = fs::current_path().string();
    path_ = std::string(TEST_SCRATCH_DIR) + "/" + name;
    fs::remove_all(path_);
    fs::create_directories(path_);
    fs::current_path(path_);
}

ScratchDirectory::~ScratchDirectory() { std::filesystem::current_path(previous_); }

void write_pcx(const std::string& path, int width, int height, std::uint32_t (*colour)(int x, int y)) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    RgbImage picture;
    picture.width = width;
    picture.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colour(x, y);
            // colour returns 0xRRGGBB; the bytes go in as red, green and blue, so 0x123456 becomes
            // 0x12, 0x34, 0x56.
            picture.rgb.push_back(static_cast<std::uint8_t>(c >> 16));
            picture.rgb.push_back(static_cast<std::uint8_t>(c >> 8));
            picture.rgb.push_back(static_cast<std::uint8_t>(c));
        }
    }
    const std::vector<std::uint8_t> bytes = encode_pcx24(picture);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // ASSERT_NE returns from this void function when the file cannot be opened, so no write is
    // tried.
    ASSERT_NE(f, nullptr) << path;
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size()) << path;
    std::fclose(f);
}

namespace {
// write_pcx takes a plain function pointer, which cannot capture, so write_solid_pcx passes its
// colour through this variable, set just before the call.
std::uint32_t g_solid = 0;
std::uint32_t solid_colour(int, int) { return g_solid; }
}  // namespace

void write_solid_pcx(const std::string& path, int width, int height, std::uint32_t rgb) {
    g_solid = rgb;
    write_pcx(path, width, height, solid_colour);
}

}  // namespace editor_test
