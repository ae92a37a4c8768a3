// panel_mode_test.cpp -- the overlay's buttons and counters as the author clicks them.
#include <cctype>
#include "core/screen.h"
#include "core/builtin_pictures.h"
#include "editor/editor.h"
#include "music/timeline.h"
#include "platform/input.h"
#include "scene/interpolate.h"
#include "scene/objects.h"
#include "support/editor_support.h"

using namespace editor_test;

namespace {

using Field = std::int32_t Keyframe::*;

// Exposes EditorTest::add as public so that add_objects, a free function outside the fixture, can
// call it through a PanelMode pointer.
class PanelMode : public EditorTest {
public:
    using EditorTest::add;
};

// Adds n objects, 20 x 20 boxes in a row across the stage.
void add_objects(PanelMode* t, int n) {
    // Object i sits at x = 20 * i, y = 100, so seven objects span x 0..139 without overlapping;
    // each starts with a single keyframe, at 1000 in the tests below.
    for (int i = 0; i < n; ++i) t->add(20 * i, 100, 20, 20);
}

// One row of the counter table: which panel button to click, which keyframe field to preset and
// read back, and its value before and after one click.
struct CounterCase {
    const char* name;
    int position;     // control_positions entry
    int image;        // BTN_UP or BTN_DOWN
    bool control;     // acts on object 6 instead of the selection
    // Pointer to the Keyframe member the case presets and checks, applied with ->* to the head
    // keyframe of the target object.
    Field field;
    // Equal before and after values are the cases where the counter already sits at a bound and
    // the click must change nothing.
    std::int32_t before, after;
};

// Steps and bounds the table pins: opacity moves by 1 within 0..63; ripple moves by 1000 but is
// clamped to 0..50000 (49500 up gives 50000, 500 down gives 0); effect_a and effect_b move by 1
// within 0..63; pan_x, pan_y and zoom move by 2048 with no floor at 0 (0 down gives -2048).
const CounterCase kCounterCases[] = {
    {"opacity up", 13, BTN_UP, false, &Keyframe::opacity, 62, 63},
    {"opacity up at 63", 13, BTN_UP, false, &Keyframe::opacity, 63, 63},
    {"opacity down", 14, BTN_DOWN, false, &Keyframe::opacity, 1, 0},
    {"opacity down at 0", 14, BTN_DOWN, false, &Keyframe::opacity, 0, 0},
    {"ripple up", 17, BTN_UP, false, &Keyframe::ripple, 48000, 49000},
    {"ripple up, capped", 17, BTN_UP, false, &Keyframe::ripple, 49500, 50000},
    {"ripple up at 50000", 17, BTN_UP, false, &Keyframe::ripple, 50000, 50000},
    {"ripple down, floored", 18, BTN_DOWN, false, &Keyframe::ripple, 500, 0},
    {"ripple down at 0", 18, BTN_DOWN, false, &Keyframe::ripple, 0, 0},
    {"effect_a up", 23, BTN_UP, true, &Keyframe::effect_a, 62, 63},
    {"effect_a up at 63", 23, BTN_UP, true, &Keyframe::effect_a, 63, 63},
    {"effect_a down at 0", 24, BTN_DOWN, true, &Keyframe::effect_a, 0, 0},
    {"effect_b up at 63", 36, BTN_UP, true, &Keyframe::effect_b, 63, 63},
    {"effect_b down", 37, BTN_DOWN, true, &Keyframe::effect_b, 5, 4},
    {"effect_b down at 0", 37, BTN_DOWN, true, &Keyframe::effect_b, 0, 0},
    {"pan_y up", 29, BTN_UP, true, &Keyframe::pan_y, 0, 2048},
    {"pan_y down below 0", 30, BTN_DOWN, true, &Keyframe::pan_y, -2048, -4096},
    {"pan_x up", 32, BTN_UP, true, &Keyframe::pan_x, 4096, 6144},
    {"pan_x down", 33, BTN_DOWN, true, &Keyframe::pan_x, 0, -2048},
    {"zoom up", 26, BTN_UP, true, &Keyframe::zoom, 262144, 264192},
    {"zoom down below 0", 27, BTN_DOWN, true, &Keyframe::zoom, 0, -2048},
};

// Parameterised fixture: each kCounterCases row runs as its own test on a fresh PanelMode.
class Counters : public PanelMode, public testing::WithParamInterface<CounterCase> {};

TEST_P(Counters, StepTheKeyframeAtTheCursorAndStopAtTheirBounds) {
    const CounterCase& c = GetParam();
    // Seven objects so that index 6 exists; control cases act on it, while the others act on
    // object 0, which these cases expect to be selected.
    add_objects(this, 7);
    const std::int32_t target = c.control ? kControlObject : 0;
    // The head keyframe is edited in place, and the cursor stays on its time, so the click changes
    // this keyframe rather than adding one; the keyframe_count check below relies on that.
    scene.object_heads[target]->*c.field = c.before;
    click_control(c.position, c.image);
    EXPECT_EQ(scene.object_heads[target]->*c.field, c.after);
    EXPECT_EQ(keyframe_count(target), 1) << "the cursor is on the first keyframe";
}

// Names each instance after its case, turning every character that is not a letter or digit into
// '_', so "ripple up, capped" becomes "ripple_up__capped".
INSTANTIATE_TEST_SUITE_P(Table, Counters, testing::ValuesIn(kCounterCases),
                         [](const testing::TestParamInfo<CounterCase>& param) {
                             std::string name = param.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// With the cursor between keyframes, a counter click that acts inserts a keyframe at the cursor
// time instead of editing the one at 1000; a blocked click inserts nothing.
TEST_F(PanelMode, ACounterAtANewTimeWritesANewKeyframe) {
    add_objects(this, 1);
    scene.current_time = 1100;
    click_control(13, BTN_UP);  // opacity up, from 63: blocked
    EXPECT_EQ(keyframe_count(0), 1);
    // The down step does act, so a keyframe appears at 1100 holding 62, while the original at 1000
    // keeps 63.
    click_control(14, BTN_DOWN);
    EXPECT_EQ(times(0), (std::vector<std::int32_t>{1000, 1100}));
    EXPECT_EQ(scene.object_heads[0]->opacity, 63);
    EXPECT_EQ(scene.object_heads[0]->next->opacity, 62);
}

// With only six objects, none of the ten buttons that target the control object may create it or
// touch objects 0..5.
TEST_F(PanelMode, ControlObjectCountersDoNothingWithoutObjectSix) {
    const int positions[][2] = {{29, BTN_UP}, {30, BTN_DOWN}, {32, BTN_UP}, {33, BTN_DOWN}, {26, BTN_UP},
                                {27, BTN_DOWN}, {23, BTN_UP}, {24, BTN_DOWN}, {36, BTN_UP}, {37, BTN_DOWN}};
    add_objects(this, 6);
    scene.object_states[kControlObject].effect_a = 10;  // a stale entry must not unlock anything
    scene.object_states[kControlObject].effect_b = 10;
    for (const auto& p : positions) {
        // Tags any failure with the position number of the button that caused it.
        SCOPED_TRACE(p[0]);
        click_control(p[0], p[1]);
        EXPECT_EQ(scene.object_count, 6);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(keyframe_count(i), 1);
            EXPECT_EQ(scene.object_heads[i]->pan_x, 0);
            EXPECT_EQ(scene.object_heads[i]->zoom, 262144);
        }
    }
}

// Layer up and down swap the selected object's layer with its neighbour's on every keyframe of
// both objects, and refuse at either end of the stack.
TEST_F(PanelMode, LayerSwapMovesTheSelectionOnePlaceAndThePassedObjectBack) {
    // layers holds the expected layer of objects 0, 1 and 2 after the click; before it they are 0,
    // 1, 2.
    struct Case { std::int32_t selected; int position; int image; std::int32_t layers[3]; };
    const Case cases[] = {
        {0, 20, BTN_UP, {1, 0, 2}},    // up from the bottom
        {1, 20, BTN_UP, {0, 2, 1}},    // up from the middle
        {2, 20, BTN_UP, {0, 1, 2}},    // already on top: blocked
        {2, 21, BTN_DOWN, {0, 2, 1}},  // down from the top
        {0, 21, BTN_DOWN, {0, 1, 2}},  // already at the bottom: blocked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "selected " << c.selected << " position " << c.position);
        // Each case starts from an empty world so that earlier swaps do not carry over.
        reset_world();
        add_objects(this, 3);
        // A second keyframe per object, at 1200, checks that the swap rewrites every keyframe and
        // not only the one at the cursor.
        for (int i = 0; i < 3; ++i) key_at(i, 1200);
        selected_object = c.selected;
        click_control(c.position, c.image);
        for (int i = 0; i < 3; ++i) {
            for (const Keyframe* k = scene.object_heads[i]; k != nullptr; k = k->next) {
                EXPECT_EQ(k->layer, c.layers[i]) << "object " << i << " at " << k->time;
            }
        }
    }
}

// A marker takes the cursor time only when the cursor is exactly on a keyframe; at 1150, between
// 1000 and 1100, neither marker moves and both stay at 1000.
TEST_F(PanelMode, RangeMarkersAreSetOnlyOnAKeyframe) {
    struct Case { std::int32_t cursor; int position; int image; std::int32_t start, end; };
    const Case cases[] = {
        {1100, 5, BTN_START, 1100, 1000},
        {1100, 6, BTN_END, 1000, 1100},
        {1150, 5, BTN_START, 1000, 1000},
        {1150, 6, BTN_END, 1000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cursor << " " << c.position);
        reset_world();
        add_objects(this, 1);
        key_at(0, 1100);
        scene.current_time = c.cursor;
        click_control(c.position, c.image);
        EXPECT_EQ(scene.range_start, c.start);
        EXPECT_EQ(scene.range_end, c.end);
        EXPECT_EQ(keyframe_count(0), 2) << "a marker click adds no keyframe";
    }
}

// Delete removes keyframes from range_start to range_end inclusive, so 1100..1200 removes 1100 and
// 1200 and keeps 1000 and 1300; it then sets range_end back to 1000.
TEST_F(PanelMode, DeleteRemovesTheRangesKeyframesAndResetsTheMarkers) {
    // marker_end is range_end after the click: 1000 once the markers reset, or the untouched 1100
    // when the click did nothing.
    struct Case { std::int32_t start, end; std::vector<std::int32_t> left; std::int32_t marker_end; };
    const Case cases[] = {
        {1100, 1200, {1000, 1300}, 1000},
        {1200, 1100, {1000, 1100, 1200, 1300}, 1100},  // end before start: nothing, markers stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        reset_world();
        add_objects(this, 1);
        for (std::int32_t t : {1100, 1200, 1300}) key_at(0, t);
        scene.range_start = c.start;
        scene.range_end = c.end;
        click_control(9, BTN_DELETE);
        EXPECT_EQ(times(0), c.left);
        EXPECT_EQ(scene.range_end, c.marker_end);
    }
}

// Copy repeats the range's keyframes at the cursor, keeping their offsets and values: 1100 and
// 1150 in 1100..1200 reappear at 2000 and 2050 with x 11 and 15.
TEST_F(PanelMode, CopyRepeatsTheRangeAtTheCursor) {
    add_objects(this, 1);
    key_at(0, 1100)->x = 11;
    key_at(0, 1150)->x = 15;
    scene.range_start = 1100;
    scene.range_end = 1200;
    scene.current_time = 2000;
    click_control(7, BTN_COPY);
    EXPECT_EQ(times(0), (std::vector<std::int32_t>{1000, 1100, 1150, 2000, 2050}));
    EXPECT_EQ(keyframe_at_index(0, 3)->x, 11);
    EXPECT_EQ(keyframe_at_index(0, 4)->x, 15);
}

// Original size gives the selected object's head keyframe the width and height of sprite 0 and
// leaves the other objects as they were.
TEST_F(PanelMode, OrigSizeGivesTheKeyframeItsSpritesSize) {
    add_objects(this, 2);
    selected_object = 7;  // past the last object: brought back to object 1 first
    click_control(11, BTN_ORIGSIZE);
    EXPECT_EQ(selected_object, 1);
    EXPECT_EQ(scene.object_heads[1]->width, kSprite0W);
    EXPECT_EQ(scene.object_heads[1]->height, kSprite0H);
    // Object 0 keeps the 20 set by add_objects, so only the selected object changed.
    EXPECT_EQ(scene.object_heads[0]->width, 20);
}

// With no objects, the original-size, delete-object and BTN_DUBLICAT buttons must leave the object
// count at zero.
TEST_F(PanelMode, ObjectButtonsWithoutObjectsDoNothing) {
    const int controls[][2] = {{11, BTN_ORIGSIZE}, {10, BTN_DELOBJ}, {35, BTN_DUBLICAT}};
    for (const auto& p : controls) {
        click_control(p[0], p[1]);
        EXPECT_EQ(scene.object_count, 0);
    }
}

// BTN_DUBLICAT appends a copy of the selected object with all of its keyframes, add appends a new
// object, and delete removes the selected one, treating a selection past the end as the last
// object.
TEST_F(PanelMode, ObjectButtonsAddDuplicateAndDelete) {
    add_objects(this, 2);
    key_at(1, 1100);
    selected_object = 1;
    click_control(35, BTN_DUBLICAT);
    ASSERT_EQ(scene.object_count, 3);
    // The copy of object 1 carries both of its keyframe times, 1000 and 1100.
    EXPECT_EQ(times(2), (std::vector<std::int32_t>{1000, 1100}));
    // The copy's later keyframe is on layer 2, its own index, and not on object 1's layer.
    EXPECT_EQ(scene.object_heads[2]->next->layer, 2);
    click_control(4, BTN_ADDOBJ);
    EXPECT_EQ(scene.object_count, 4);
    selected_object = 0;
    click_control(10, BTN_DELOBJ);
    EXPECT_EQ(scene.object_count, 3);
    selected_object = 9;  // past the end: the last object goes
    click_control(10, BTN_DELOBJ);
    EXPECT_EQ(scene.object_count, 2);
}

// With three objects, each click moves the selection one place on, from 0 through 1 and 2, then
// back to 0.
TEST_F(PanelMode, NextWrapsToTheFirstObject) {
    add_objects(this, 3);
    const std::int32_t expected[] = {1, 2, 0, 1};
    for (std::int32_t e : expected) {
        click_control(16, BTN_NEXT);
        EXPECT_EQ(selected_object, e);
    }
}

// (The play button needs the music running; it is driven through the real program.)
TEST_F(PanelMode, OnOffTogglesTheMarks) {
    // The first click clears marks_visible and the second sets it back to 1.
    click_control(12, BTN_ONOFF);
    EXPECT_EQ(marks_visible, 0);
    click_control(12, BTN_ONOFF);
    EXPECT_EQ(marks_visible, 1);
}

// The bar reacts at x 52..268 and y 212..221 when the left button alone is down, setting the
// cursor to s + (x - 52) * (l - 1) / 216, so x 160 gives 1000 + 108 * 13000 / 216 = 7500.
TEST_F(PanelMode, TheTimeBarScrubsWhileTheLeftButtonIsHeld) {
    struct Case { std::int32_t x, y, buttons, time; };
    // s is the time at the bar's left end; l - 1 is added at its right end, giving 14000.
    const std::int32_t s = 1000, l = 13001;
    const Case cases[] = {
        {52, 216, 1, s},
        {268, 216, 1, s + l - 1},
        {160, 212, 1, s + 108 * (l - 1) / 216},
        {160, 221, 1, s + 108 * (l - 1) / 216},
        {51, 216, 1, 1234},     // left of the bar
        {269, 216, 1, 1234},    // right of it
        {160, 211, 1, 1234},    // above
        {160, 222, 1, 1234},    // below
        {160, 216, 3, 1234},    // both buttons
        {160, 216, 0, 1234},    // hovering only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " buttons " << c.buttons);
        // Every case resets the world and puts the cursor at 1234, so a press outside the bar, one
        // with both buttons, or mere hovering must leave it at 1234.
        reset_world();
        scene.current_time = 1234;
        mouse(c.x, c.y, c.buttons);
        frame();
        EXPECT_EQ(scene.current_time, c.time);
    }
}

// A press acts on the frame where the left button goes down and not again while it stays held; the
// right button alone never acts.
TEST_F(PanelMode, AHeldPressActsOnceAndTheRightButtonNever) {
    const std::int32_t x = centre_x_of(4, BTN_ADDOBJ), y = centre_y_of(4, BTN_ADDOBJ);
    mouse(x, y, 2);
    frame();
    EXPECT_EQ(scene.object_count, 0) << "right button";
    // The button is released first so that the following left press starts fresh rather than
    // continuing a held one.
    mouse(x, y, 0);
    frame();
    // Three frames with the left button held must add one object, not three.
    for (int i = 0; i < 3; ++i) {
        mouse(x, y, 1);
        frame();
    }
    EXPECT_EQ(scene.object_count, 1);
}

// A button gets the pink hover outline whenever its control exists in the current state, even if a
// click could not act.
TEST_F(PanelMode, HoverOutlinesFollowTheControlsThatExist) {
    // Clears the buffer, hovers over the button's centre, runs one editor frame, then checks one
    // pink pixel on each edge of the button's rectangle taken from control_positions and
    // kButtonSizes, each one pixel in from a corner.
    auto hover_outline = [this](int position, int image) {
        std::fill(draw_buffer, draw_buffer + kScreenPixels, Pixel565{0});
        mouse(centre_x_of(position, image), centre_y_of(position, image), 0);
        // Places the objects at the cursor time before the controller runs.
        interpolate_objects(scene.current_time);
        editor_controller();
        const ControlPosition p = control_positions[position];
        return pixel(p.x + 1, p.y) == kPink && pixel(p.x, p.y + 1) == kPink &&
               pixel(p.x + kButtonSizes[image].width - 1, p.y + 1) == kPink &&
               pixel(p.x + 1, p.y + kButtonSizes[image].height - 1) == kPink;
    };
    EXPECT_TRUE(hover_outline(4, BTN_ADDOBJ));
    EXPECT_FALSE(hover_outline(16, BTN_NEXT)) << "no objects: `next` does not exist";
    add_objects(this, 1);
    EXPECT_TRUE(hover_outline(16, BTN_NEXT));
    EXPECT_TRUE(hover_outline(13, BTN_UP)) << "opacity is 63: outlined though it cannot act";
    // Hovering inside the time bar draws a white outline around it, checked just above it at y 211
    // and just left of it at x 47.
    mouse(160, 216, 0);
    std::fill(draw_buffer, draw_buffer + kScreenPixels, Pixel565{0});
    editor_controller();
    EXPECT_EQ(pixel(100, 211), kWhite) << "time bar outline";
    EXPECT_EQ(pixel(47, 215), kWhite);
}

TEST_F(PanelMode, TheControlTableMatchesTheDrawnPictures) {
    // Every control is hit-tested where the overlay draws its picture, with the same image.
    for (const PanelControl& c : panel_controls) {
        // The time bar control is left out of the match.
        if (c.action == ControlAction::TimeBar) continue;
        bool drawn = false;
        // A control counts as drawn when some overlay image has both its position and its image.
        for (const OverlayImage& o : overlay_images) drawn = drawn || (o.position == c.position && o.image == c.image);
        EXPECT_TRUE(drawn) << c.label;
    }
}

}  // namespace
