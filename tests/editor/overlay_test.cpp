// overlay_test.cpp -- what the overlay and the status numbers draw, and where.
#include <algorithm>
#include <cstring>
#include "core/screen.h"
#include "core/builtin_pictures.h"
#include "editor/editor.h"
#include "music/timeline.h"
#include "platform/input.h"
#include "render/pixels.h"
#include "scene/interpolate.h"
#include "scene/objects.h"
#include "support/editor_support.h"

using namespace editor_test;

namespace {

class Overlay : public EditorTest {
protected:
    void clear() { std::fill(draw_buffer, draw_buffer + kScreenPixels, Pixel565{0}); }
    // The picture's bottom-right pixel: free of the numbers drawn on the panels.
    Pixel565 corner_of(int position, int image) const {
        const ControlPosition p = control_positions[position];
        return pixel(p.x + kButtonSizes[image].width - 1, p.y + kButtonSizes[image].height - 1);
    }
    // Bounds are inclusive on both axes.
    bool region_blank(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) const {
        for (std::int32_t y = y0; y <= y1; ++y)
            for (std::int32_t x = x0; x <= x1; ++x)
                if (pixel(x, y) != 0) return false;
        return true;
    }
};

// At 1100 no keyframe lies under the cursor, so every picture but the keyframe indicator shows its
// colour at its corner, and the indicator's corner must not.
TEST_F(Overlay, EveryPictureIsDrawnAtItsPosition) {
    add(150, 60, 20, 20);
    scene.current_time = 1100;  // no keyframe here: no indicator
    interpolate_objects(scene.current_time);
    draw_editor_overlay();
    for (const OverlayImage& o : overlay_images) {
        if (o.image == BTN_KEYF) continue;
        SCOPED_TRACE(o.position);
        EXPECT_EQ(corner_of(o.position, o.image), button_colour(o.image));
    }
    EXPECT_NE(corner_of(kKeyfPosition, BTN_KEYF), button_colour(BTN_KEYF));
}

TEST_F(Overlay, IndicatorAndPlayPictureFollowTheState) {
    // keyf says whether the cursor sits on the object's keyframe at 1000; play_image is the
    // picture expected in the play box.
    struct Case { std::int32_t cursor; std::uint8_t running; bool keyf; int play_image; };
    const Case cases[] = {{1000, 0, true, BTN_PLAY}, {1100, 0, false, BTN_PLAY}, {1000, 1, true, BTN_PLAYING}};
    for (const Case& c : cases) {
        reset_world();
        add(150, 60, 20, 20);
        scene.current_time = c.cursor;
        clock_running = c.running;
        interpolate_objects(scene.current_time);
        draw_editor_overlay();
        clock_running = 0;
        EXPECT_EQ(corner_of(kKeyfPosition, BTN_KEYF) == button_colour(BTN_KEYF), c.keyf);
        // `playing` is drawn into the `play` picture's box.
        EXPECT_EQ(corner_of(3, BTN_PLAY), button_colour(c.play_image));
    }
}

TEST_F(Overlay, HiddenOverlayDrawsNothing) {
    overlay_visible = 0;
    draw_editor_overlay();
    EXPECT_TRUE(region_blank(0, 0, kScreenW - 1, kScreenH - 1));
}

TEST_F(Overlay, TheThumbMarksTheCursorOnTheTimeBar) {
    struct Case { std::int32_t offset; };
    for (const Case c : {Case{0}, Case{6500}, Case{13000}}) {
        reset_world();
        scene.current_time = scene.start_time + c.offset;
        draw_editor_overlay();
        // The thumb's column is offset * 216 / loop_length; for example, offset 13000 in a loop
        // 13001 long gives 215, so x = 267.
        const std::int32_t p = c.offset * 216 / scene.loop_length;
        SCOPED_TRACE(p);
        EXPECT_EQ(pixel(52 + p, 212), 0xA514) << "thumb outline";
        EXPECT_EQ(pixel(52 + p, 216), 0x528A) << "thumb inside";
        // The track and panel are sampled at 60 when the thumb is past column 100 and at 160
        // otherwise, so the sample never falls on the thumb.
        const std::int32_t off = p > 100 ? 60 : 160;
        EXPECT_EQ(pixel(off, 216), 0x7BCF) << "track inside";
        EXPECT_EQ(pixel(off, 215), 0xFFFF) << "track outline";
        EXPECT_EQ(pixel(off, 212), 0xCE72) << "panel inside";
        EXPECT_EQ(pixel(off, 210), 0xA294) << "panel outline";
    }
}

TEST_F(Overlay, TheRangeBarIsDottedAndAbsentWhenReversed) {
    struct Case { std::int32_t start, end; bool drawn; };
    for (const Case c : {Case{1000, 2000, true}, Case{2000, 2000, true}, Case{2000, 1999, false}}) {
        reset_world();
        scene.range_start = c.start;
        scene.range_end = c.end;
        draw_editor_overlay();
        // a and b map the markers onto the bar as the thumb is mapped, from x 52.
        const std::int32_t a = 52 + (c.start - 1000) * 216 / 13001, b = 52 + (c.end - 1000) * 216 / 13001;
        std::int32_t dots = 0, white_rows = 0;
        for (std::int32_t x = 41; x <= 279; ++x) {
            if (pixel(x, 226) == 0xFFFF && x != a && x != b) ++dots;
            if (pixel(x, 224) == 0xFFFF) ++white_rows;
        }
        if (c.drawn) {
            // For 1000..2000, a = 52 and b = 52 + 216000 / 13001 = 68, giving 15 white pixels in
            // row 224 and 7 dots. For 2000..2000, a = b, and (b - a - 1) / 2 truncates to 0.
            EXPECT_EQ(white_rows, std::max(0, b - a - 1));
            EXPECT_EQ(dots, (b - a - 1) / 2);
            if (b - a > 3) {
                // The dots start two columns after a and skip every other column, so a + 3 is
                // dark.
                EXPECT_EQ(pixel(a + 2, 226), 0xFFFF);
            }
            if (b - a > 3) {
                EXPECT_NE(pixel(a + 3, 226), 0xFFFF);
            }
        } else {
            EXPECT_EQ(white_rows + dots, 0);
        }
    }
}

TEST_F(Overlay, FieldNumbersOnlyWithObjects) {
    // Inside the opacity field picture, where its number goes.
    draw_editor_overlay();
    // With no objects the field keeps its plain colour where the number would go.
    EXPECT_EQ(pixel(56, 197), button_colour(BTN_FIELD)) << "no objects: no number";
    reset_world();
    add(150, 60, 20, 20);
    interpolate_objects(scene.current_time);
    clear();
    draw_editor_overlay();
    bool changed = false;
    // Scans the box from 53..62 by 194..203 that the field's number covers.
    for (std::int32_t y = 194; y <= 203; ++y)
        for (std::int32_t x = 53; x <= 62; ++x) changed = changed || pixel(x, y) != button_colour(BTN_FIELD);
    EXPECT_TRUE(changed);
}

TEST_F(Overlay, NumbersShowTheMagnitude) {
    // A number is drawn as draw_number draws it, so -4096 / 2048 shows as "2".
    add(150, 60, 20, 20);
    for (int i = 1; i < 7; ++i) add(0, 0, 10, 10);
    // pan_x is -4096 and the test expects the digit 2: draw_number's output for 2 is the
    // reference.
    scene.object_heads[kControlObject]->pan_x = -4096;
    interpolate_objects(scene.current_time);
    draw_editor_overlay();
    std::vector<Pixel565> ref(kScreenPixels, 0);
    // The reference is the FIELD2 picture's colour over 202..233 by 150..169, with draw_number's 2
    // at (203, 154). Only the 10 by 10 digit box is compared.
    for (std::int32_t y = 150; y < 170; ++y)
        for (std::int32_t x = 202; x < 234; ++x) ref[y * kScreenW + x] = button_colour(BTN_FIELD2);
    draw_number(ref.data(), 203, 154, 2, kWhite);
    for (std::int32_t y = 154; y < 164; ++y)
        for (std::int32_t x = 203; x < 213; ++x) EXPECT_EQ(pixel(x, y), ref[y * kScreenW + x]) << x << "," << y;
}

TEST_F(Overlay, StatusNumbersNeedMarksOrOverlay) {
    // The object count and mouse cross appear when either marks or the overlay is shown; the
    // sprite preview and its outline need the overlay.
    struct Case { std::uint8_t overlay, marks; bool numbers, preview; };
    const Case cases[] = {{0, 0, false, false}, {0, 1, true, false}, {1, 0, true, true}, {1, 1, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.overlay) << int(c.marks));
        reset_world();
        add(150, 60, 20, 20);
        interpolate_objects(scene.current_time);
        overlay_visible = c.overlay;
        marks_visible = c.marks;
        mouse(100, 100, 0);
        draw_status_numbers();
        EXPECT_EQ(!region_blank(250, 0, 259, 9), c.numbers) << "object count";
        EXPECT_EQ(pixel(101, 100) == 0xFFFF, c.numbers) << "mouse cross";
        EXPECT_EQ(pixel(100, 100), 0) << "the pixel under the mouse is left alone";
        EXPECT_EQ(pixel(220, 30) == kSprite0Colour, c.preview) << "sprite preview";
        EXPECT_EQ(pixel(201, 10) == 0xFFFF, c.preview) << "preview outline";
    }
}

TEST_F(Overlay, WithoutObjectsTheSelectionIsNotShown) {
    draw_status_numbers();
    EXPECT_TRUE(region_blank(230, 0, 239, 9)) << "selected_object";
    EXPECT_TRUE(region_blank(200, 10, 239, 49)) << "preview";
    EXPECT_FALSE(region_blank(250, 0, 259, 9)) << "the object count 0";
}

// The cross is the four pixels next to the mouse. At an edge, an arm that would fall outside the
// buffer is not drawn, so the count of written pixels equals the count of arms inside.
TEST_F(Overlay, TheMouseCrossStaysInsideTheBuffer) {
    struct Case { std::int32_t x, y; bool left, right, up, down; };
    const Case cases[] = {{0, 120, false, true, true, true}, {319, 120, true, false, true, true},
                          {160, 0, true, true, false, true}, {160, 239, true, true, true, false},
                          {0, 0, false, true, false, true}, {319, 239, true, false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        clear();
        mouse(c.x, c.y, 0);
        draw_mouse_cross(draw_buffer);
        std::int32_t written = 0;
        for (std::int32_t i = 0; i < kScreenPixels; ++i) written += draw_buffer[i] != 0;
        EXPECT_EQ(written, c.left + c.right + c.up + c.down);
        if (c.left) {
            EXPECT_EQ(pixel(c.x - 1, c.y), 0xFFFF);
        }
        if (c.right) {
            EXPECT_EQ(pixel(c.x + 1, c.y), 0xFFFF);
        }
        if (c.up) {
            EXPECT_EQ(pixel(c.x, c.y - 1), 0xFFFF);
        }
        if (c.down) {
            EXPECT_EQ(pixel(c.x, c.y + 1), 0xFFFF);
        }
    }
}

TEST_F(Overlay, ADamagedLoopLengthDoesNotStopTheOverlay) {
    // With loop_length 0 the overlay still draws, and the thumb's outline sits at x 52, the bar's
    // left end.
    scene.loop_length = 0;
    draw_editor_overlay();
    EXPECT_EQ(pixel(52, 212), 0xA514) << "the thumb rests at the left end";
}

}  // namespace
