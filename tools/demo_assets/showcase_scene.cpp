// showcase_scene.cpp -- the showcase's choreography. Every value of every object is described as
// a track over the soundtrack's rows (breakpoints joined by straight lines, or held steps for the
// sprite); an object then gets one keyframe on every row where any of its tracks has a
// breakpoint, with every field taken from its tracks, through keyframe_for_edit like an edit.
//
// Sections of the soundtrack, in rows from the start of the song: intro 0, build 256, drop 512,
// fill 896, second drop 928, breakdown 1376, riser 1824, finale 1856; crashes open 512, 768, 928,
// 1184, 1376, 1856 and 2112. Sixteen rows a bar, kick on rows 0 and 10, snare on 4 and 12.
#include "showcase_scene.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include "scene/interpolate.h"
#include "scene/objects.h"
#include "scene/scene.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr int kBar = 16;

// Section starts (rows from the start of the song).
constexpr int kIntro = 0, kBuild = 256, kDrop = 512, kFill = 896, kDrop2 = 928, kBreak = 1376, kRiser = 1824,
              kFinale = 1856, kEnd = kShowcaseLastRow;
constexpr int kCrashes[] = {512, 768, 928, 1184, 1376, 1856, 2112};

// A value over the rows: breakpoints joined by straight lines (or held until the next one).
class Track {
public:
    explicit Track(bool steps = false) : steps_(steps) {}
    void set(int row, int value) { points_[row] = value; }
    // An instant change at `row`: the old value is held until the row before.
    void jump(int row, int value) {
        points_[row - 1] = at(row - 1);
        points_[row] = value;
    }
    int at(int row) const {
        if (points_.empty()) return 0;
        auto after = points_.lower_bound(row);
        if (after != points_.end() && after->first == row) return after->second;
        if (after == points_.begin()) return after->second;
        auto before = std::prev(after);
        if (after == points_.end() || steps_) return before->second;
        const double f = double(row - before->first) / double(after->first - before->first);
        return int(std::lround(before->second + (after->second - before->second) * f));
    }
    void rows(std::set<int>* out) const {
        for (const auto& [row, value] : points_) out->insert(row);
    }

private:
    bool steps_;
    std::map<int, int> points_;
};

struct ObjectTracks {
    Track x, y, width, height;
    Track sprite{true};
    Track opacity, ripple, blur, pan_x, pan_y, zoom, light;

    void box(int row, int bx, int by, int bw, int bh) {
        x.set(row, bx);
        y.set(row, by);
        width.set(row, bw);
        height.set(row, bh);
    }
    void box_jump(int row, int bx, int by, int bw, int bh) {
        x.jump(row, bx);
        y.jump(row, by);
        width.jump(row, bw);
        height.jump(row, bh);
    }
    // The box of `w` x `h` centred on (cx, cy).
    void centred(int row, int cx, int cy, int w, int h) { box(row, cx - w / 2, cy - h / 2, w, h); }
};

struct Sprites {
    std::map<std::string, int> index;
    std::map<std::string, std::pair<int, int>> size;
    std::string missing;
    int operator()(const std::string& file) {
        auto it = index.find(file);
        if (it == index.end()) {
            if (missing.empty()) missing = file;
            return 0;
        }
        return it->second;
    }
    int w(const std::string& file) { return size.count(file) ? size[file].first : 0; }
    int h(const std::string& file) { return size.count(file) ? size[file].second : 0; }
};

// Writes one object's tracks as keyframes, one on every row where a track has a breakpoint.
void write_object(int object, const ObjectTracks& t) {
    std::set<int> rows;
    for (const Track* track : {&t.x, &t.y, &t.width, &t.height, &t.sprite, &t.opacity, &t.ripple, &t.blur, &t.pan_x,
                               &t.pan_y, &t.zoom, &t.light}) {
        track->rows(&rows);
    }
    rows.insert(0);
    rows.insert(kEnd);
    for (int row : rows) {
        const std::int32_t time = showcase_row_time(row);
        // As the editor does: the state at the time first, then the keyframe there.
        interpolate_objects(time);
        Keyframe* k = keyframe_for_edit(object, time);
        k->x = t.x.at(row);
        k->y = t.y.at(row);
        k->width = t.width.at(row);
        k->height = t.height.at(row);
        k->sprite = t.sprite.at(row);
        k->opacity = t.opacity.at(row);
        k->ripple = t.ripple.at(row);
        k->effect_a = t.blur.at(row);
        k->pan_x = t.pan_x.at(row);
        k->pan_y = t.pan_y.at(row);
        k->zoom = t.zoom.at(row);
        k->effect_b = t.light.at(row);
    }
}

// ---------------------------------------------------------------------------------------------
// The objects, bottom layer first. Objects 4 and 8 show the first orb and 5 and 9 the second:
// the lower one of each pair while the orb is on the far side of its orbit (behind the cog,
// object 7), the upper one while it is on the near side, so the orbs pass behind and in front.

enum Object {
    kBackground, kStars, kFloor, kMoon, kOrbABack, kOrbBBack, kControl, kCog, kOrbAFront, kOrbBFront,
    kLattice, kBars, kTitle, kText, kShock, kFlash, kObjectCount
};
static_assert(kControl == 6, "object 6 steers the camera and the two screen effects");

// A box 24 pixels wider on each side than the screen and 18 taller: panning never shows its edge.
constexpr int kWideX = -24, kWideY = -18, kWideW = 368, kWideH = 276;

void background(ObjectTracks& t, Sprites& s) {
    t.box(0, kWideX, kWideY, kWideW, kWideH);
    t.opacity.set(0, 63);
    t.sprite.set(kIntro, s("SKY1.PCX"));
    t.sprite.set(kBuild, s("PLASMA1.PCX"));
    for (int p = 8; p < 14; ++p) t.sprite.set(showcase_rows_before(p), s(p % 2 ? "PLASMA3.PCX" : "PLASMA2.PCX"));
    t.sprite.set(kFill, s("PLASMA1.PCX"));
    t.sprite.set(kDrop2, s("PLASMA3.PCX"));
    // From the crash at 19 the textures change on every bar.
    for (int row = showcase_rows_before(19); row < kBreak; row += kBar) {
        t.sprite.set(row, s((row / kBar) % 2 ? "PLASMA2.PCX" : "PLASMA3.PCX"));
    }
    t.sprite.set(kBreak, s("SKY2.PCX"));
    t.sprite.set(kRiser, s("PLASMA1.PCX"));
    const char* finale[] = {"PLASMA2.PCX", "PLASMA3.PCX", "PLASMA1.PCX"};
    for (int row = kFinale, n = 0; row < kEnd; row += kBar, ++n) t.sprite.set(row, s(finale[n % 3]));
}

// The stars rush toward the viewer: the box grows through one bar and starts again on the next.
void warp(ObjectTracks& t, int from, int to, int period) {
    for (int row = from; row < to; row += period) {
        t.box(row, kWideX, kWideY, kWideW, kWideH);
        t.box(row + period - 1, kWideX - 80, kWideY - 60, kWideW + 160, kWideH + 120);
    }
}

void stars(ObjectTracks& t, Sprites& s) {
    t.sprite.set(0, s("STARS.PCX"));
    t.opacity.set(0, 63);
    warp(t, kIntro, kBuild, kBar);
    t.box(kBuild, kWideX, kWideY, kWideW, kWideH);
    t.opacity.set(kBuild, 63);
    t.opacity.set(kBuild + 64, 0);
    t.opacity.set(kBreak, 0);
    t.opacity.set(kBreak + 16, 50);
    warp(t, kBreak, kRiser, 4 * kBar);
    t.opacity.set(kRiser, 63);
    warp(t, kRiser, kFinale, 4);
    t.opacity.set(kFinale - 1, 63);
    t.opacity.set(kFinale, 0);
    t.box(kFinale, kWideX, kWideY, kWideW, kWideH);
}

void floor(ObjectTracks& t, Sprites& s) {
    t.box(0, kWideX, 240, kWideW, 120);
    t.opacity.set(0, 63);
    t.sprite.set(0, s("FLOOR1A.PCX"));
    t.y.set(kBuild, 240);
    t.y.set(kBuild + 64, 120);
    t.y.set(kBreak, 120);
    t.y.set(kBreak + 64, 240);
    t.y.set(kFinale, 240);
    t.y.set(kFinale + kBar, 120);
    // The squares roll forward on every beat (every half beat in the finale).
    for (int row = kBuild; row < kBreak + 64; row += 4) {
        const bool second = row >= kFill;
        t.sprite.set(row, s(std::string(second ? "FLOOR2" : "FLOOR1") + ((row / 4) % 2 ? "B.PCX" : "A.PCX")));
    }
    for (int row = kFinale; row < kEnd; row += 2) t.sprite.set(row, s((row / 2) % 2 ? "FLOOR2B.PCX" : "FLOOR2A.PCX"));
}

void moon(ObjectTracks& t, Sprites& s) {
    t.sprite.set(0, s("MOON.PCX"));
    t.box(0, 228, 24, 64, 64);
    t.opacity.set(0, 0);
    t.opacity.set(32, 0);
    t.opacity.set(96, 63);
    t.y.set(kBuild, 24);
    t.y.set(kBuild + 32, -80);
    // Back for the breakdown, larger, and rippling everything under it like water.
    t.box_jump(kBreak, 200, -100, 96, 96);
    t.y.set(kBreak + 32, 16);
    t.ripple.set(kBreak + 16, 0);
    t.ripple.set(kBreak + 64, 6000);
    t.ripple.set(kRiser - 64, 6000);
    t.ripple.set(kRiser, 0);
    t.y.set(kRiser, 16);
    t.y.set(kFinale, -100);
}

// One orb on an elliptic orbit from `from` to `to`: `back` shows it on the far half, `front` on
// the near half; at the two ends of the ellipse both show it at half strength.
struct Orbit {
    int from, to, period;  // rows; one turn every `period` rows
    int cx, cy, rx, ry, size, opacity;
};

void orbit(ObjectTracks& back, ObjectTracks& front, const Orbit& o, double phase, bool fade_in, bool fade_out) {
    const int step = std::max(1, o.period / 16);
    auto place = [&](int row, int back_opacity, int front_opacity) {
        const double a = 2.0 * kPi * (row - o.from) / o.period + phase;
        const int x = o.cx + int(std::lround(o.rx * std::cos(a))) - o.size / 2;
        const int y = o.cy + int(std::lround(o.ry * std::sin(a))) - o.size / 2;
        back.box(row, x, y, o.size, o.size);
        front.box(row, x, y, o.size, o.size);
        back.opacity.set(row, back_opacity);
        front.opacity.set(row, front_opacity);
    };
    if (fade_in) place(o.from - 1, 0, 0);
    for (int row = o.from; row < o.to; row += step) {
        const double a = 2.0 * kPi * (row - o.from) / o.period + phase;
        const double near = std::sin(a);
        if (near > 1e-6) {
            place(row, 0, o.opacity);
        } else if (near < -1e-6) {
            place(row, o.opacity, 0);
        } else {
            place(row, o.opacity / 2, o.opacity / 2);
        }
    }
    if (fade_out) place(o.to, 0, 0);
}

void orbs(ObjectTracks& a_back, ObjectTracks& a_front, ObjectTracks& b_back, ObjectTracks& b_front, Sprites& s) {
    for (ObjectTracks* t : {&a_back, &a_front, &b_back, &b_front}) {
        t->box(0, 128, 88, 64, 64);
        t->opacity.set(0, 0);
    }
    for (ObjectTracks* t : {&a_back, &a_front}) {
        t->sprite.set(0, s("ORBBLUE.PCX"));
        t->sprite.set(kDrop2, s("ORBGOLD.PCX"));
        t->sprite.set(kFinale, s("ORBBLUE.PCX"));
    }
    for (ObjectTracks* t : {&b_back, &b_front}) t->sprite.set(0, s("ORBPINK.PCX"));
    const Orbit sections[] = {
        {kBuild + 64, kDrop, 2 * kBar, 160, 110, 120, 30, 64, 44},
        {kDrop, kFill, kBar, 160, 120, 120, 36, 64, 52},
        {kFill, kDrop2, kBar / 2, 160, 120, 60, 20, 40, 52},
        {kDrop2, kBreak, kBar, 160, 120, 130, 44, 80, 56},
        {kFinale, kEnd, kBar / 2, 160, 120, 120, 40, 64, 56},
    };
    for (const Orbit& o : sections) {
        const bool fade_in = o.from == kBuild + 64 || o.from == kFinale;
        const bool fade_out = o.to == kBreak;
        orbit(a_back, a_front, o, 0.0, fade_in, fade_out);
        orbit(b_back, b_front, o, kPi, fade_in, fade_out);
    }
}

// The control object: invisible itself, it steers pan, zoom, radial blur and light.
void control(ObjectTracks& t, Sprites& s) {
    constexpr int z0 = 262144;
    t.box(0, 0, 0, s.w("NOOBJ.PCX"), s.h("NOOBJ.PCX"));
    t.opacity.set(0, 0);
    t.zoom.set(0, z0);
    t.pan_x.set(0, 0);
    t.pan_y.set(0, 0);
    t.blur.set(0, 0);
    t.light.set(0, 0);

    // Zoom: 1:1 through the intro, then never less than 5% enlarged. (A camera within a few
    // hundredths of 1:1, or a fractional pan at 1:1, draws the sprites a pixel smaller than they
    // are, through the blitter's slow averaging path; 5% larger takes its quick enlarging path.)
    // A push in as the build begins, bumps on the drums in the drops.
    constexpr int zb = 249000;
    t.zoom.set(192, z0);
    t.zoom.set(193, zb);
    t.zoom.set(kBuild, 238000);
    t.zoom.set(kDrop - 16, 238000);
    t.zoom.set(kDrop - 1, zb);
    auto bumps = [&](int from, int to, int base, bool busy) {
        for (int bar = from; bar < to; bar += kBar) {
            if (busy) {
                // Kick, snare, kick, snare: a strong push on the kicks, a light one on the snares.
                const int pattern[][2] = {{0, base - 30000}, {2, base}, {3, base}, {4, base - 14000}, {6, base},
                                          {9, base},        {10, base - 30000}, {11, base - 15000},
                                          {12, base - 14000}, {14, base}, {15, base}};
                for (const auto& [row, zoom] : pattern) t.zoom.set(bar + row, zoom);
            } else {
                const int pattern[][2] = {{0, base - 26000}, {3, base}, {9, base}, {10, base - 26000}, {13, base},
                                          {15, base}};
                for (const auto& [row, zoom] : pattern) t.zoom.set(bar + row, zoom);
            }
        }
    };
    bumps(kDrop, kFill, zb, false);
    t.zoom.set(kFill, zb);
    t.zoom.set(kDrop2 - 1, 196608);
    bumps(kDrop2, kBreak, zb, true);
    t.zoom.set(kBreak, zb);
    t.zoom.set(1600, 228000);
    t.zoom.set(1727, 240000);
    bumps(1728, kRiser, 240000, false);
    t.zoom.set(kRiser, zb);
    t.zoom.set(kFinale - 1, 180000);
    bumps(kFinale, kEnd, zb, true);

    // Radial blur: a burst on every crash, a swell under the snare rolls, the fill and the riser.
    auto swell = [&](int from, int to, int level) {
        t.blur.set(from, 0);
        t.blur.set(to - 1, level);
    };
    swell(kDrop - kBar, kDrop, 40);
    swell(kFill, kDrop2, 48);
    swell(kBreak - kBar, kBreak, 40);
    swell(kRiser, kFinale, 63);
    for (int crash : kCrashes) {
        if (t.blur.at(crash - 1) == 0) t.blur.set(crash - 1, 0);
        t.blur.set(crash, 63);
        t.blur.set(crash + kBar, 0);
    }

    // Light: three coloured spots wander over the build and the breakdown.
    t.light.set(kBuild + 128, 0);
    t.light.set(kBuild + 192, 18);
    t.light.set(kDrop - 8, 26);
    t.light.set(kDrop, 0);
    t.light.set(kBreak + 16, 0);
    t.light.set(kBreak + 64, 20);
    t.light.set(1680, 20);
    t.light.set(1712, 0);
    t.light.set(2128, 0);
    t.light.set(kEnd, 20);

    // Pan: a sway in the drops, a figure of eight in the second drop, a drift in the breakdown.
    auto sway = [&](int from, int to, int period, int px, int py) {
        for (int row = from; row <= to; row += 4) {
            const double a = 2.0 * kPi * (row - from) / period;
            t.pan_x.set(row, int(std::lround(px * view_unit * std::sin(a))));
            t.pan_y.set(row, int(std::lround(py * view_unit * std::sin(2.0 * a))));
        }
    };
    t.pan_x.set(kDrop - 1, 0);
    sway(kDrop, kFill, 2 * kBar, 10, 0);
    sway(kDrop2, kBreak, 4 * kBar, 16, 8);
    t.pan_x.set(1600, -16 * view_unit);
    t.pan_x.set(1760, 12 * view_unit);
    t.pan_x.set(kRiser, 0);
    t.pan_y.set(kRiser, 0);
    sway(kFinale, kEnd, 2 * kBar, 12, 6);
}

void cog(ObjectTracks& t, Sprites& s) {
    t.sprite.set(0, s("GEAR0.PCX"));
    t.box(0, 112, 300, 96, 96);
    t.opacity.set(0, 63);
    // Turns one frame a row: one tooth a beat.
    auto turn = [&](int from, int to, int every) {
        for (int row = from; row < to; row += every) t.sprite.set(row, s("GEAR" + std::to_string((row / every) % 4) + ".PCX"));
    };
    t.box_jump(kDrop, 112, 72, 96, 96);
    turn(kDrop, kBreak, 1);
    // Smaller and smaller through the fill, then larger than before in the second drop.
    t.centred(kFill, 160, 120, 96, 96);
    t.centred(kDrop2 - 1, 160, 120, 48, 48);
    t.centred(kDrop2, 160, 120, 128, 128);
    t.centred(kBreak, 160, 120, 128, 128);
    t.centred(kBreak + 32, 160, 340, 128, 128);
    t.box_jump(kFinale, 112, 72, 96, 96);
    turn(kFinale, kEnd, 1);
}

void lattice(ObjectTracks& t, Sprites& s) {
    t.sprite.set(0, s("LATTICE.PCX"));
    t.box(0, 80, 60, 160, 120);
    t.opacity.set(0, 0);
    // A window frame over the second drop, thrown outward on every bar.
    const int from = showcase_rows_before(16), to = showcase_rows_before(19);
    t.opacity.jump(from, 63);
    for (int bar = from; bar < to; bar += kBar) {
        t.centred(bar, 160, 120, 440, 330);
        t.centred(bar + 4, 160, 120, 400, 300);
        t.centred(bar + kBar - 1, 160, 120, 400, 300);
    }
    t.opacity.set(to - 1, 63);
    t.opacity.set(to, 0);
    // Small, see-through and drifting in the breakdown.
    const int drift = showcase_rows_before(26), end = showcase_rows_before(28);
    t.box_jump(drift, 330, 30, 80, 60);
    t.opacity.jump(drift, 36);
    t.box(end, -90, 50, 80, 60);
    t.opacity.set(end, 36);
    t.opacity.set(end + 1, 0);
}

void bars(ObjectTracks& t, Sprites& s) {
    t.sprite.set(0, s("BAR1.PCX"));
    t.box(0, kWideX, -30, kWideW, 24);
    t.opacity.set(0, 0);
    auto bounce = [&](int from, int to, int opacity, bool swap) {
        t.opacity.jump(from, opacity);
        for (int row = from; row <= to; row += 2) {
            t.y.set(row, 108 + int(std::lround(90 * std::sin(2.0 * kPi * (row - from) / (2 * kBar)))));
            const bool first = ((row / 64) % 2 == 0) != swap;
            t.sprite.set(row, s(first ? "BAR1.PCX" : "BAR2.PCX"));
        }
        t.opacity.set(to, opacity);
        t.opacity.set(to + 1, 0);
    };
    bounce(kDrop, kFill - 1, 36, false);
    bounce(kFinale + kBar, kEnd - 1, 40, true);
}

void title(ObjectTracks& t, Sprites& s) {
    const int w = s.w("TITLE.PCX"), h = s.h("TITLE.PCX");
    t.sprite.set(0, s("TITLE.PCX"));
    t.centred(0, 160, 62, w, h);
    t.opacity.set(0, 0);
    t.opacity.set(16, 0);
    t.opacity.set(64, 63);
    // Grows toward the viewer and fades as the build begins.
    t.centred(192, 160, 62, w, h);
    t.opacity.set(192, 63);
    t.centred(kBuild, 160, 62, 2 * w, 2 * h);
    t.opacity.set(kBuild, 0);
    // Back with the finale's crash: from three times its size down to its own.
    t.centred(kFinale - 1, 160, 62, 2 * w, 2 * h);
    t.opacity.set(kFinale - 1, 0);
    t.centred(kFinale, 160, 62, 3 * w, 3 * h);
    t.opacity.set(kFinale, 63);
    t.centred(kFinale + kBar, 160, 50, w, h);
    t.centred(2112, 160, 50, w, h);
    t.centred(2128, 160, 30, w / 2, h / 2);
}

void text(ObjectTracks& t, Sprites& s) {
    const int w = s.w("SUBTITLE.PCX"), h = s.h("SUBTITLE.PCX");
    t.sprite.set(0, s("SUBTITLE.PCX"));
    t.centred(0, 160, 104, w, h);
    t.opacity.set(0, 0);
    t.opacity.set(64, 0);
    t.opacity.set(96, 63);
    t.opacity.set(224, 63);
    t.opacity.set(kBuild, 0);
    // Credit cards slide in from the right, stay, and leave to the left.
    struct Card { const char* file; int row; bool stays; };
    const Card cards[] = {{"CRED1.PCX", showcase_rows_before(9), false},
                          {"CRED2.PCX", showcase_rows_before(11), false},
                          {"CRED3.PCX", showcase_rows_before(17), false},
                          {"CRED4.PCX", showcase_rows_before(20), false},
                          {"CRED5.PCX", showcase_rows_before(32), true}};
    for (const Card& c : cards) {
        const int cw = s.w(c.file), ch = s.h(c.file);
        t.sprite.set(c.row, s(c.file));
        t.box_jump(c.row, 330, 168, cw, ch);
        t.opacity.jump(c.row, 63);
        t.x.set(c.row + 6, (320 - cw) / 2);
        if (!c.stays) {
            t.x.set(c.row + 56, (320 - cw) / 2);
            t.x.set(c.row + 63, -cw - 10);
            t.opacity.set(c.row + 63, 63);
            t.opacity.set(c.row + 64, 0);
        }
    }
}

void shock(ObjectTracks& t, Sprites& s) {
    t.box(0, 0, 0, s.w("NOOBJ.PCX"), s.h("NOOBJ.PCX"));
    t.opacity.set(0, 0);
    t.ripple.set(0, 0);
    t.ripple.set(kFill + kBar, 0);
    t.ripple.set(kDrop2 - 1, 6000);
    t.ripple.set(kRiser, 0);
    t.ripple.set(kFinale - 1, 16000);
    for (int crash : kCrashes) {
        if (crash == kBreak) continue;  // the moon ripples the breakdown
        if (t.ripple.at(crash - 1) == 0) t.ripple.set(crash - 1, 0);
        t.ripple.set(crash, 14000);
        t.ripple.set(crash + 8, 0);
    }
}

void flash(ObjectTracks& t, Sprites& s) {
    t.sprite.set(0, s("FLASH.PCX"));
    t.box(0, kWideX, kWideY, kWideW, kWideH);
    t.opacity.set(0, 0);
    for (int crash : kCrashes) {
        t.opacity.set(crash - 1, 0);
        t.opacity.set(crash, 44);
        t.opacity.set(crash + 4, 0);
    }
}
}  // namespace

int showcase_rows_before(int position) {
    int rows = 0;
    for (int p = 0; p < position; ++p) rows += (p == 14 || p == 29) ? 32 : 64;
    return rows;
}

std::int32_t showcase_row_time(int row) { return 1000 + std::int32_t(row * 5.9303125); }

bool build_showcase_scene(const std::vector<ShowcaseSpriteFile>& files, int empty_width, int empty_height,
                          std::string* error) {
    if (int(files.size()) + 1 > kMaxSprites) {
        *error = "too many sprites";
        return false;
    }
    clear_scene();
    set_default_scene();
    scene.sprites[0].width = empty_width;
    scene.sprites[0].height = empty_height;
    Sprites sprites;
    // The control object and the ripple that shakes the whole screen show nothing; they keep the
    // empty sprite at its own size, so that the editor's new objects keep it too.
    sprites.size["NOOBJ.PCX"] = {empty_width, empty_height};
    for (std::size_t i = 0; i < files.size(); ++i) {
        SpriteImage& entry = scene.sprites[i + 1];
        const std::string name = "DATA/PCX/" + files[i].file;
        if (name.size() >= std::size_t(kNameBytes)) {
            *error = "sprite name too long: " + name;
            return false;
        }
        std::memset(entry.name, 0, kNameBytes);
        std::memcpy(entry.name, name.data(), name.size());
        entry.width = files[i].width;
        entry.height = files[i].height;
        sprites.index[files[i].file] = int(i + 1);
        sprites.size[files[i].file] = {files[i].width, files[i].height};
    }
    scene.sprite_count = int(files.size()) + 1;

    ObjectTracks t[kObjectCount];
    background(t[kBackground], sprites);
    stars(t[kStars], sprites);
    floor(t[kFloor], sprites);
    moon(t[kMoon], sprites);
    orbs(t[kOrbABack], t[kOrbAFront], t[kOrbBBack], t[kOrbBFront], sprites);
    control(t[kControl], sprites);
    cog(t[kCog], sprites);
    lattice(t[kLattice], sprites);
    bars(t[kBars], sprites);
    title(t[kTitle], sprites);
    text(t[kText], sprites);
    shock(t[kShock], sprites);
    flash(t[kFlash], sprites);
    if (!sprites.missing.empty()) {
        *error = "the scene needs the sprite " + sprites.missing;
        return false;
    }
    for (int o = 0; o < kObjectCount; ++o) {
        if (!add_object()) {
            *error = "the scene's objects do not fit";
            return false;
        }
    }
    for (int o = 0; o < kObjectCount; ++o) write_object(o, t[o]);
    scene.current_time = scene.start_time;
    return true;
}
