// picture_watch_test.cpp -- pictures changed on disk while the editor runs: reloaded into their
// sprites within a second of the tick clock, PNGs behind imported PCX files converted again,
// damaged files leaving the old picture, and nothing of it in presentation mode.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "core/screen.h"
#include "core/tick_counters.h"
#include "editor/editor.h"
#include "engine/engine.h"
#include "engine/picture_watch.h"
#include "engine/prescale.h"
#include "platform/video.h"
#include "render/blitter.h"
#include "render/effects.h"
#include "scene/pcx.h"
#include "scene/picture_import.h"
#include "scene/scene.h"
#include "support/host_support.h"
#include "support/png_support.h"
#include "support/render_fixtures.h"

namespace {

// This is twice the 20x12 PNG the tests start from; reloaded pictures must come back at this size,
// whatever their own size.
constexpr std::int32_t kBoxW = 40, kBoxH = 24;  // the object's box: the sprite's first use

class PictureWatchTest : public PlatformTest {
protected:
    VideoMode* mode = nullptr;
    std::string previous_;
    void SetUp() override {
        PlatformTest::SetUp();
        ensure_render_tables();
        render_reset_state();
        clear_scene();
        picture_watch_reset();
        // tick_clock starts at 0 and frames_until moves it one tick a frame, so the watch's timing
        // is counted in frames.
        tick_clock.store(0);
        mode = vbe_set_mode(640, 480, 16);
        ASSERT_NE(mode, nullptr);
        framebuffer = reinterpret_cast<Pixel565*>(mode->framebuffer);
        for (Pixel565** b : {&draw_buffer, &shown_buffer, &work_buffer})
            *b = static_cast<Pixel565*>(std::calloc(kScreenPixels, sizeof(Pixel565)));
        overlay_visible = 0;
        marks_visible = 0;
        scene.start_time = scene.current_time = 1000;
        scene.loop_length = 13001;
        // The tests use relative DATA/PCX paths. The working directory therefore moves into a
        // scratch folder, and the old one is saved for TearDown.
        previous_ = std::filesystem::current_path().string();
        const std::string dir = scratch_dir("engine/picture_watch");
        ASSERT_EQ(::chdir(dir.c_str()), 0);
        std::filesystem::create_directories("DATA/PCX");
    }
    void TearDown() override {
        // Clears presentation mode and the watch's state so neither carries into later tests.
        presentation_mode = 0;
        picture_watch_reset();
        clear_scene();
        render_reset_state();
        for (Pixel565** b : {&draw_buffer, &shown_buffer, &work_buffer}) {
            std::free(*b);
            *b = nullptr;
        }
        if (mode) vbe_restore(mode);
        // previous_ stays empty if SetUp stopped before saving it, and then there is nothing to
        // return to.
        if (!previous_.empty()) (void)::chdir(previous_.c_str());
        PlatformTest::TearDown();
    }
    static bool write_solid_png(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        std::vector<std::uint8_t> rgba;
        // Writes w x h opaque pixels of one colour, always to DATA/PCX/pic.png, so each call
        // replaces the same file.
        for (int i = 0; i < w * h; ++i) rgba.insert(rgba.end(), {r, g, b, 255});
        return png_test::write_rgba_png("DATA/PCX/pic.png", w, h, rgba);
    }
    // The scene as the start-up leaves it: sprite 0 from the file, one object showing it at
    // twice its natural size, pre-scaled to that first use.
    void start_scene(const char* file) {
        SpriteImage& s = scene.sprites[0];
        std::snprintf(s.name, sizeof s.name, "%s", file);
        // load_image_natural keeps the file's own size (20x12 at first). prescale_sprites below
        // then resamples sprite 0 to the object's 40x24 box.
        ASSERT_TRUE(load_image_natural(s.name, &s));
        scene.sprite_count = 1;
        Keyframe* k = new_keyframe();
        k->sprite = 0;
        k->x = 10;
        k->y = 20;
        k->width = kBoxW;
        k->height = kBoxH;
        k->opacity = 63;
        k->zoom = kNeutralZoom;
        k->time = 1000;
        scene.object_heads[scene.object_count++] = k;
        camera_to_neutral();
        prescale_sprites();
    }
    // Runs frames, the tick clock moving one tick each (70 frames a second), until the object's
    // box shows `colour` everywhere; the number of frames that took, or -1 after `limit`.
    int frames_until(Pixel565 colour, int limit, std::string* console) {
        ::testing::internal::CaptureStdout();
        // found holds the index of the first frame whose box matched, so 0 means the very first
        // frame; the loop stops there or after limit frames.
        int found = -1;
        for (int frame = 0; frame < limit && found < 0; ++frame) {
            tick_clock.fetch_add(1);
            run_frame();
            if (box_is(colour)) found = frame;
        }
        *console = ::testing::internal::GetCapturedStdout();
        return found;
    }
    bool box_is(Pixel565 colour) const {
        // Rows 20..43 and columns 10..49 are the object's box at (10,20), read from draw_buffer
        // with a row stride of kScreenW.
        for (int y = 20; y < 20 + kBoxH; ++y) {
            for (int x = 10; x < 10 + kBoxW; ++x) {
                if (draw_buffer[y * kScreenW + x] != colour) return false;
            }
        }
        return true;
    }
};

TEST_F(PictureWatchTest, ChangedPicturesShowWithinASecondAndDamageKeepsTheOld) {
    ASSERT_TRUE(write_solid_png(20, 12, 255, 0, 0));
    std::string pcx;
    ASSERT_TRUE(import_png("DATA/PCX/pic.png", "DATA/PCX/", &pcx));
    start_scene(pcx.c_str());
    std::string console;
    // Red 255,0,0 is 0xF800 in 5-6-5, so the first frame must already show the imported picture.
    ASSERT_EQ(frames_until(0xF800, 2, &console), 0) << "the first frame shows the picture as loaded";
    // Colour 0 never fills the box, so this runs all 100 frames and ticks while no file changes.
    EXPECT_EQ(frames_until(0, 100, &console), -1) << "nothing changes while the files do not";
    EXPECT_EQ(console.find("changed"), std::string::npos) << console;

    struct Step {
        const char* what;
        void (*change)();
        Pixel565 shown;          // what the box shows afterwards
        bool reloaded;           // the change shows (else the old picture must stay)
        const char* message;
    };
    // Steps run in order and each starts from the state the last one left. The damaged PNG must
    // keep the green of the step before it, and the cut PCX the white of its predecessor. The
    // expected colours are the written ones in 5-6-5: blue 0x001F, green 0x07E0, white 0xFFFF.
    const Step steps[] = {
        {"the PNG behind the PCX, at another size",
         [] { ASSERT_TRUE(write_solid_png(10, 6, 0, 0, 255)); }, 0x001F, true, "converted again into DATA/PCX/pic.pcx"},
        {"the PNG again, same size, new colour",
         [] { ASSERT_TRUE(write_solid_png(10, 6, 0, 255, 0)); }, 0x07E0, true, "DATA/PCX/pic.pcx changed: sprite 0 reloaded"},
        {"the PNG damaged", [] { write_file("DATA/PCX/pic.png", "\x89PNG\r\n\x1a\n-cut-"); }, 0x07E0, false,
         "does not convert: sprite 0 keeps its picture"},
        {"the PCX itself, by another program",
         [] {
             RgbImage white{8, 8, std::vector<std::uint8_t>(8 * 8 * 3, 255)};
             std::string error;
             ASSERT_TRUE(write_file_bytes("DATA/PCX/pic.pcx", encode_pcx24(white), &error)) << error;
         },
         0xFFFF, true, "sprite 0 reloaded"},
        {"the PCX cut short", [] { std::filesystem::resize_file("DATA/PCX/pic.pcx", 140); }, 0xFFFF, false,
         "does not load: sprite 0 keeps its picture"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        // When no reload is expected, the search is for 0x1234, a colour none of the pictures
        // contain. All 150 frames then run, giving the watch time to act, before box_is checks
        // that the old picture stayed.
        const int frames = frames_until(s.reloaded ? s.shown : Pixel565(0x1234), 150, &console);
        if (s.reloaded) {
            EXPECT_GE(frames, 0) << "the new picture never showed";
            // The clock moves one tick per frame, so the frame count compares directly with
            // kPictureWatchTicks.
            EXPECT_LE(frames, kPictureWatchTicks) << "it showed after more than a second";
            // Every frame after the change shows it, at the size of the first use.
            std::string later;
            // 0x1234 never matches, so this just runs ten more frames; box_is then shows the new
            // picture held.
            EXPECT_EQ(frames_until(0x1234, 10, &later), -1);
            EXPECT_TRUE(box_is(s.shown));
            // Whatever size the new file has (10x6, 8x8), the reloaded sprite is resampled to the
            // 40x24 of its first use.
            EXPECT_EQ(scene.sprites[0].width, kBoxW);
            EXPECT_EQ(scene.sprites[0].height, kBoxH);
        } else {
            EXPECT_TRUE(box_is(s.shown)) << "the old picture stays";
        }
        // Each step's message must appear in what was printed during that step's frames.
        EXPECT_NE(console.find(s.message), std::string::npos) << console;
    }
}

TEST_F(PictureWatchTest, PresentationModeNeverLooksAtTheFiles) {
    ASSERT_TRUE(write_solid_png(20, 12, 255, 0, 0));
    std::string pcx;
    ASSERT_TRUE(import_png("DATA/PCX/pic.png", "DATA/PCX/", &pcx));
    start_scene(pcx.c_str());
    // Set after start_scene, so the picture is loaded and prescaled as usual; only the watching is
    // turned off.
    presentation_mode = 1;
    std::string console;
    ASSERT_EQ(frames_until(0xF800, 2, &console), 0);
    ASSERT_TRUE(write_solid_png(20, 12, 0, 0, 255));
    // For three watch intervals after a blue PNG is written, the box must never turn blue.
    EXPECT_EQ(frames_until(0x001F, 3 * kPictureWatchTicks, &console), -1);
    EXPECT_TRUE(box_is(0xF800));
    EXPECT_EQ(console.find("changed"), std::string::npos) << console;
}

}  // namespace
