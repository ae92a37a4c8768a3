// e2e_test.cpp -- the editor driven through the real `demo-editor` (and `demo`) as an author
// would: scripted mouse and keys in a fresh demo folder, then the saved script and the frames.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include "editor/editor.h"
#include "support/editor_run.h"
#include "support/editor_support.h"

using namespace editor_run;

namespace {

// Scan codes as the keyboard sends them.
constexpr int kEsc = 0x01, kSpace = 0x39, kN = 0x31, kCtrl = 0x1D, kLeft = 0x4B, kRight = 0x4D, kPlus = 0x4E,
              kMinus = 0x4A, kEnter = 0x1C;

class EditorRun : public testing::Test {
protected:
    void SetUp() override {
        folder_ = make_demo_folder(std::string("e2e_") + testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_FALSE(folder_.empty()) << "demo-assets new failed";
        sprite0_ = pcx_size(folder_ + "/DATA/PCX/NOOBJ.PCX");
        ASSERT_GT(sprite0_.width, 12);
        ASSERT_GT(sprite0_.height, 12);
    }

    // The middle of control_positions entry `position`, sized by the folder's own picture.
    int cx(int position, const char* picture) const {
        return control_positions[position].x + pcx_size(folder_ + "/DATA/PCX/" + picture + ".PCX").width / 2;
    }
    int cy(int position, const char* picture) const {
        return control_positions[position].y + pcx_size(folder_ + "/DATA/PCX/" + picture + ".PCX").height / 2;
    }
    void click(InputScript& s, long frame, int position, const char* picture) const {
        s.click(frame, cx(position, picture), cy(position, picture));
    }
    // The time a left press on time-bar column `column` sets; scrub = press there and release.
    static std::int32_t time_at(int column) { return 1000 + (column - 52) * 13000 / 216; }
    void scrub(InputScript& s, long frame, int column) const { s.click(frame, column, 216); }

    int run_editor(const InputScript& s, long esc, const std::string& extra = "") {
        return run(DEMO_EDITOR_BINARY, folder_, s, esc, extra);
    }

    std::string folder_;
    Size sprite0_;
};

TEST_F(EditorRun, AddMoveAndResizeAnObject) {
    struct Case {
        const char* what;
        int to_x, to_y;               // where the handle is dragged to (grabbed at 51, 41)
        int x, y, right, bottom;      // expected box; right/bottom are x + width, y + height
        int width, height;            // 0: keep right and bottom fixed
    };
    const int w = sprite0_.width, h = sprite0_.height;
    const Case cases[] = {
        {"grow", 41, 31, 40, 30, 50 + w, 40 + h, 0, 0},
        {"past the opposite corner", 51 + w + 40, 41 + h + 40, 40 + w, 30 + h, 50 + w, 40 + h, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder_ = make_demo_folder("e2e_add_move_resize");
        InputScript s;
        click(s, 0, 4, "addobj");
        s.key(2, kSpace);             // direct mode
        s.mouse(3, 6, 6, 1);          // grab outside the handle: a move
        s.mouse(4, 56, 46, 1);
        s.mouse(5, 56, 46, 0);        // object now at (50, 40)
        s.mouse(6, 51, 41, 1);        // the handle
        s.mouse(7, c.to_x, c.to_y, 1);
        s.mouse(8, c.to_x, c.to_y, 0);
        ASSERT_EQ(run_editor(s, 10), 0);
        const SavedScene scene = read_saved_scene(folder_);
        ASSERT_TRUE(scene.present);
        ASSERT_EQ(scene.object_count, 1);
        ASSERT_EQ(scene.chains[0].size(), 1u);
        const SavedKey& k = scene.chains[0][0];
        EXPECT_EQ(k.time, 1000);
        EXPECT_EQ(k.x + k.width, c.right);
        EXPECT_EQ(k.y + k.height, c.bottom);
        if (c.width == 0) {
            EXPECT_EQ(k.x, c.x);
            EXPECT_EQ(k.y, c.y);
        } else {
            EXPECT_EQ(k.width, c.width);
            EXPECT_EQ(k.height, c.height);
        }
    }
}

// Keyframes at two later times, a range over them, and a move released with Ctrl held.
TEST_F(EditorRun, RangeMarkersAndACtrlReleaseMoveTheRange) {
    const int c1 = 62, c2 = 72;
    const std::int32_t t1 = time_at(c1), t2 = time_at(c2);
    InputScript s;
    click(s, 0, 4, "addobj");
    scrub(s, 2, c1);
    click(s, 4, 5, "start");      // no keyframe at t1 yet: nothing
    s.key(6, kSpace);
    s.click(7, 6, 6);             // a plain click inserts a keyframe at t1
    s.key(9, kSpace);
    scrub(s, 10, c2);
    s.key(12, kSpace);
    s.click(13, 6, 6);            // and one at t2
    s.key(15, kSpace);
    click(s, 16, 6, "end");       // range end = t2
    scrub(s, 18, c1);
    click(s, 20, 5, "start");     // range start = t1
    s.key(22, kSpace);
    s.mouse(23, 6, 6, 1);         // grab the keyframe at t1
    s.mouse(24, 26, 16, 1);
    s.key(25, kCtrl, "down");
    s.mouse(25, 26, 16, 0);       // released with Ctrl: t2 follows
    s.key(26, kCtrl, "up");
    ASSERT_EQ(run_editor(s, 28), 0);
    const SavedScene scene = read_saved_scene(folder_);
    ASSERT_EQ(scene.object_count, 1);
    EXPECT_EQ(scene.times(0), (std::vector<std::int32_t>{1000, t1, t2}));
    EXPECT_EQ(scene.range_start, t1);
    EXPECT_EQ(scene.range_end, t2);
    EXPECT_EQ(scene.current_time, t1);
    const std::int32_t xs[] = {0, 20, 20}, ys[] = {0, 10, 10};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(scene.chains[0][i].x, xs[i]) << i;
        EXPECT_EQ(scene.chains[0][i].y, ys[i]) << i;
    }
}

TEST_F(EditorRun, TheTimeBarSpansTheLoop) {
    struct Case { int column; std::int32_t time; };
    for (const Case c : {Case{52, 1000}, Case{268, 1000 + 13001 - 1}, Case{160, 1000 + 108 * 13000 / 216}}) {
        SCOPED_TRACE(c.column);
        folder_ = make_demo_folder("e2e_time_bar");
        InputScript s;
        s.mouse(0, 100, 100, 0);
        s.mouse(1, c.column, 216, 1);
        s.mouse(2, c.column, 216, 0);
        ASSERT_EQ(run_editor(s, 4), 0);
        EXPECT_EQ(read_saved_scene(folder_).current_time, c.time);
    }
}

TEST_F(EditorRun, CountersStopAtTheirBounds) {
    InputScript s;
    long f = 0;
    for (int i = 0; i < 7; ++i, f += 2) click(s, f, 4, "addobj");
    auto press = [&](int position, const char* picture, int times) {
        for (int i = 0; i < times; ++i, f += 2) click(s, f, position, picture);
    };
    press(13, "up", 1);      // opacity at 63: stays
    press(14, "down", 2);    // 61
    press(18, "down", 1);    // ripple at 0: stays
    press(17, "up", 51);     // ripple 50000, then stays
    press(24, "down", 1);    // effect_a at 0: stays
    press(23, "up", 2);      // 2
    press(36, "up", 65);     // effect_b 63, then stays
    press(33, "down", 2);    // pan_x -4096
    press(29, "up", 1);      // pan_y +2048
    press(26, "up", 1);      // zoom 264192
    ASSERT_EQ(run_editor(s, f + 2), 0);
    const SavedScene scene = read_saved_scene(folder_);
    ASSERT_EQ(scene.object_count, 7);
    const SavedKey& selected = scene.chains[0][0];
    const SavedKey& control = scene.chains[kControlObject][0];
    EXPECT_EQ(selected.opacity, 61);
    EXPECT_EQ(selected.ripple, 50000);
    EXPECT_EQ(control.effect_a, 2);
    EXPECT_EQ(control.effect_b, 63);
    EXPECT_EQ(control.pan_x, -4096);
    EXPECT_EQ(control.pan_y, 2048);
    EXPECT_EQ(control.zoom, 264192);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(scene.chains[i].size(), 1u) << i;
}

TEST_F(EditorRun, LayersNextAndTheRangeCopyAndDelete) {
    const int c1 = 62, c2 = 72, c3 = 150;
    const std::int32_t t1 = time_at(c1), t2 = time_at(c2), t3 = time_at(c3);
    InputScript s;
    for (long f = 0; f < 6; f += 2) click(s, f, 4, "addobj");   // objects 0, 1, 2
    click(s, 6, 16, "next");       // selection 1
    click(s, 8, 20, "up");         // object 1 to layer 2, object 2 to layer 1
    s.key(10, kN);                 // selection 2
    click(s, 11, 16, "next");      // wraps to 0
    // Keyframes of object 0 at t1 and t2, range t1..t2, copy to t3, then delete the range.
    scrub(s, 13, c1);
    click(s, 15, 14, "down");      // opacity 62 at t1
    click(s, 17, 5, "start");
    scrub(s, 19, c2);
    click(s, 21, 14, "down");      // opacity at t2
    click(s, 23, 6, "end");
    scrub(s, 25, c3);
    click(s, 27, 7, "copy");
    click(s, 29, 9, "delete");
    ASSERT_EQ(run_editor(s, 32), 0);
    const SavedScene scene = read_saved_scene(folder_);
    ASSERT_EQ(scene.object_count, 3);
    EXPECT_EQ(scene.chains[0][0].layer, 0);
    EXPECT_EQ(scene.chains[1][0].layer, 2);
    EXPECT_EQ(scene.chains[2][0].layer, 1);
    EXPECT_EQ(scene.times(0), (std::vector<std::int32_t>{1000, t3, t3 + t2 - t1}));
    EXPECT_EQ(scene.chains[0][1].opacity, 62);
    EXPECT_EQ(scene.times(1), std::vector<std::int32_t>{1000}) << "the selection had wrapped to 0";
    EXPECT_EQ(scene.range_start, 1000);
    EXPECT_EQ(scene.range_end, 1000);
}

TEST_F(EditorRun, ArrowsAndTheKeypadShift) {
    InputScript s;
    click(s, 0, 4, "addobj");
    s.key(2, kSpace);
    for (long f = 3; f < 6; ++f) s.key(f, kRight);   // 1003
    s.click(6, 6, 6);                                // keyframe at 1003
    for (long f = 8; f < 13; ++f) s.key(f, kRight);  // 1008
    s.key(13, kCtrl, "down");
    s.key(14, kRight);                               // past the last: back to 1003
    s.key(15, kLeft);                                // 1000
    s.key(16, kCtrl, "up");
    s.key(17, kLeft);                                // stays at start_time
    s.key(18, kSpace);
    click(s, 19, 5, "start");                        // 1000
    s.key(21, kCtrl, "down");
    s.key(22, kRight);                               // 1003
    s.key(23, kCtrl, "up");
    click(s, 24, 6, "end");                          // range 1000..1003
    s.key(26, kCtrl, "down");
    s.key(27, kPlus);
    s.key(28, kPlus);                                // 1002..1005
    s.key(29, kMinus);                               // 1001..1004
    s.key(30, kCtrl, "up");
    ASSERT_EQ(run_editor(s, 32), 0);
    const SavedScene scene = read_saved_scene(folder_);
    ASSERT_EQ(scene.object_count, 1);
    EXPECT_EQ(scene.times(0), (std::vector<std::int32_t>{1001, 1004}));
    EXPECT_EQ(scene.range_start, 1001);
    EXPECT_EQ(scene.range_end, 1004);
    EXPECT_EQ(scene.current_time, 1003);
}

// Thumbnails present in each 40 x 40 cell of a dumped picker page, the cell under the mouse
// left out (the cursor cross is drawn there).
std::vector<bool> filled_cells(const std::vector<std::uint16_t>& frame, int mouse_cell) {
    std::vector<bool> filled(48, false);
    for (int cell = 0; cell < 48; ++cell) {
        if (cell == mouse_cell) continue;
        for (int y = 0; y < 40 && !filled[cell]; ++y)
            for (int x = 0; x < 40; ++x)
                if (frame[(40 * (cell / 8) + y) * 320 + 40 * (cell % 8) + x] != 0) filled[cell] = true;
    }
    return filled;
}

TEST_F(EditorRun, TheDirectoryPickerPagesWrapsAndAddsASprite) {
    namespace fs = std::filesystem;
    int files = 0;
    for (const auto& e : fs::directory_iterator(folder_ + "/DATA/PCX")) files += e.path().extension() == ".PCX";
    // Enough files for a second page of two.
    for (int i = files; i < 50; ++i) {
        editor_test::write_solid_pcx(folder_ + "/DATA/PCX/extra" + std::to_string(i) + ".pcx", 9 + i, 5 + i % 7,
                                     0x204080u + 0x010203u * static_cast<std::uint32_t>(i));
    }
    const std::string dumps = folder_ + "/frames";
    fs::create_directories(dumps);
    InputScript s;
    click(s, 0, 0, "addspr");      // the picker opens inside frame 0
    s.right_click(2, 300, 220);    // page 2 (the mouse on cell 47)
    s.right_click(5, 300, 220);    // past the end: page 1 again
    s.right_click(8, 300, 220);    // page 2
    s.click(11, 220, 20);          // cell 5: empty, nothing
    s.click(13, 60, 20);           // cell 1: file 49
    click(s, 16, 0, "addspr");     // again, and leave with Esc
    s.key(19, kEsc);
    click(s, 21, 4, "addobj");     // the run goes on
    ASSERT_EQ(run_editor(s, 24, "--dump-raw '" + dumps + "'"), 0);

    const std::vector<std::uint16_t> page2 = read_frame(dumps, 4), page1 = read_frame(dumps, 7);
    ASSERT_FALSE(page2.empty());
    ASSERT_FALSE(page1.empty());
    const std::vector<bool> on2 = filled_cells(page2, 47), on1 = filled_cells(page1, 47);
    for (int cell = 0; cell < 47; ++cell) {
        EXPECT_EQ(on2[cell], cell < 2) << "page 2, cell " << cell;
        EXPECT_TRUE(on1[cell]) << "page 1, cell " << cell;
    }
    const SavedScene scene = read_saved_scene(folder_);
    ASSERT_EQ(scene.sprite_count, 2) << "one sprite added, none by the empty cell or Esc";
    EXPECT_EQ(scene.object_count, 1);
    const SavedSprite& added = scene.sprites[1];
    ASSERT_EQ(added.name.rfind("DATA/PCX/", 0), 0u) << added.name;
    const Size header = pcx_size(folder_ + "/" + added.name);
    EXPECT_GT(header.width, 0) << added.name;
    EXPECT_EQ(added.width, header.width);
    EXPECT_EQ(added.height, header.height);

    // Reopen: the sprite is loaded again; give it to the object with the right button.
    InputScript again;
    again.key(0, kSpace);
    again.right_click(1, 6, 6);    // the loaded-sprite picker opens inside frame 1
    again.click(3, 60, 20);        // sprite 1
    ASSERT_EQ(run_editor(again, 6), 0);
    const SavedScene reopened = read_saved_scene(folder_);
    ASSERT_EQ(reopened.sprite_count, 2);
    EXPECT_EQ(reopened.sprites[1].name, added.name);
    ASSERT_EQ(reopened.object_count, 1);
    EXPECT_EQ(reopened.chains[0][0].sprite, 1);
}

TEST_F(EditorRun, PlayStartsTheClockWithTheMusicAndHidesTheOverlay) {
    InputScript s;
    click(s, 0, 4, "addobj");
    click(s, 2, 3, "play");
    ASSERT_EQ(run_editor(s, 140), 0);
    const SavedScene scene = read_saved_scene(folder_);
    // About two seconds of playback at 70 frames a virtual second.
    EXPECT_GT(scene.current_time, 1000 + 100);
    EXPECT_LT(scene.current_time, 1000 + 200);

    // Enter stops it and puts the cursor back where playback started.
    folder_ = make_demo_folder("e2e_play_enter");
    InputScript e;
    scrub(e, 0, 100);
    e.key(2, kEnter);
    e.key(60, kEnter);
    ASSERT_EQ(run_editor(e, 64), 0);
    EXPECT_EQ(read_saved_scene(folder_).current_time, time_at(100));
}

TEST_F(EditorRun, PresentationIgnoresKeysButObjectZeroCanBeDragged) {
    // Two objects: object 0 at (40, 30), object 1 at (0, 0).
    InputScript make;
    click(make, 0, 4, "addobj");
    click(make, 2, 4, "addobj");
    make.key(4, kSpace);
    make.mouse(5, 6, 6, 1);
    make.mouse(6, 46, 36, 1);
    make.mouse(7, 46, 36, 0);
    ASSERT_EQ(run_editor(make, 9), 0);
    ASSERT_EQ(read_saved_scene(folder_).chains[0][0].x, 40);

    const std::string dumps = folder_ + "/frames";
    std::filesystem::create_directories(dumps);
    InputScript s;
    s.key(0, kN);                  // ignored: the selection stays object 0
    s.key(0, kSpace);              // ignored: the overlay stays hidden
    s.mouse(1, 45, 35, 1);         // inside object 0 only
    s.mouse(2, 145, 35, 1);
    s.mouse(3, 145, 35, 0);
    ASSERT_EQ(run(DEMO_BINARY, folder_, s, 6, "--dump-raw '" + dumps + "'"), 0);
    const std::vector<std::uint16_t> before = read_frame(dumps, 0), after = read_frame(dumps, 5);
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    int differing = 0, drawn = 0;
    // Rows below object 1, which covers object 0's top rows in the first frame.
    for (int y = sprite0_.height; y < 30 + sprite0_.height; ++y)
        for (int x = 40; x < 40 + sprite0_.width; ++x) {
            drawn += before[y * 320 + x] != 0;
            differing += before[y * 320 + x] != after[y * 320 + x + 100];
        }
    EXPECT_GT(drawn, 0) << "object 0 shows in the first frame";
    EXPECT_EQ(differing, 0) << "object 0 shows 100 pixels further right at the end";
    EXPECT_EQ(read_saved_scene(folder_).chains[0][0].x, 40) << "presentation mode saves nothing";
}

}  // namespace

namespace {
// Undo and redo through the real program: three objects added, two undone, one redone; the
// presentation knows no undo.
class UndoRun : public EditorRun {};

TEST_F(UndoRun, CtrlZAndCtrlYInDemoEditorAndNotInDemo) {
    constexpr int kZ = 0x2C, kY = 0x15;
    InputScript s;
    for (int i = 0; i < 3; ++i) click(s, 2 * i, 4, "addobj");
    s.key(10, kCtrl, "down");
    s.key(11, kZ);
    s.key(12, kZ);
    s.key(13, kY);
    s.key(14, kCtrl, "up");
    ASSERT_EQ(run_editor(s, 20), 0);
    EXPECT_EQ(read_saved_scene(folder_).object_count, 2);
    std::ifstream log(folder_ + "/run.log");
    const std::string console((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(console.find("UNDO add an object\nUNDO add an object\nREDO add an object\n"), std::string::npos)
        << console;

    // demo ignores the keys (and saves nothing); its run still ends normally.
    InputScript keys;
    keys.key(1, kCtrl, "down");
    keys.key(2, kZ);
    EXPECT_EQ(run(DEMO_BINARY, folder_, keys, 5), 0);
    std::ifstream shown(folder_ + "/run.log");
    const std::string demo_console((std::istreambuf_iterator<char>(shown)), std::istreambuf_iterator<char>());
    EXPECT_EQ(demo_console.find("UNDO"), std::string::npos) << demo_console;
}
}  // namespace
