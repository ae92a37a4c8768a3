// overlay.cpp -- what the editor draws over the scene: buttons, counters, time and range bars,
// status numbers, sprite preview and the mouse cross.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include "core/screen.h"
#include "core/builtin_pictures.h"
#include "music/tick.h"
#include "editor/editor.h"
#include "music/playback.h"
#include "music/timeline.h"
#include "platform/input.h"
#include "render/blitter.h"
#include "render/pixels.h"
#include "scene/objects.h"

namespace {

// Where the song place and the loop sign stand: the stage's free strip above the field buttons.
constexpr std::int32_t kSongPlaceX = 140, kSongPlaceY = 143, kLoopSignX = 250;
constexpr Pixel565 kLoopSignColour = 0xFFE0;

// Position p of a time on the 216-pixel slider. A script may carry a loop_length of 0 or less;
// the slider then stays at its left end instead of dividing by zero.
std::int32_t slider_offset(std::int32_t time) {
    if (scene.loop_length <= 0) return 0;
    const std::int64_t span = (static_cast<std::int64_t>(time) - scene.start_time) * 216;
    // Times far off the bar (only a damaged script holds them) stop a little past the screen's
    // edges: the same pixels, no overflow, and the range bar's dots stay a short loop.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(span / scene.loop_length, -4096, 4096));
}

// A time as its counter shows it: 1 at start_time, in 32-bit arithmetic that wraps around.
std::int32_t counter_of(std::int32_t time) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(time) - static_cast<std::uint32_t>(scene.start_time) + 1u);
}

void blit_at(std::int32_t position, const Image& image, const Image& box) {
    const ControlPosition p = control_positions[position];
    if (image.pixels == nullptr || box.width <= 0 || box.height <= 0) return;
    blit_sprite(draw_buffer, p.x, p.y, p.x + box.width - 1, p.y + box.height - 1, image, 63);
}

void draw_time_bar_frame() {
    draw_framed_box(draw_buffer, 41, 210, 279, 230, 0xCE72, 0xA294);
    draw_framed_box(draw_buffer, 50, 215, 270, 218, 0x7BCF, 0xFFFF);
}

void draw_slider() {
    const std::int32_t p = slider_offset(scene.current_time);
    draw_framed_box(draw_buffer, 50 + p, 212, 54 + p, 221, 0x528A, 0xA514);
}

// A mark under the bar at every song-position start the bar spans, a taller one every fourth
// position (a position of 64 rows is some 6 pixels of the bar).
void draw_position_marks() {
    constexpr Pixel565 kMarkColour = 0x4208;
    if (scene.loop_length <= 0) return;
    for (std::int32_t position = 0; position < song_positions(); ++position) {
        const std::int32_t t = song_row_ticks(position, 0);
        if (t < 0 || t >= scene.loop_length) continue;
        const std::int32_t x = 52 + slider_offset(static_cast<std::int32_t>(scene.start_time + std::int64_t(t)));
        if (x < kTimeBarX0 - 2 || x > kTimeBarX1 + 2) continue;
        const std::int32_t bottom = position % 4 == 0 ? 222 : 220;
        for (std::int32_t y = 219; y <= bottom; ++y) draw_buffer[y * kScreenW + x] = kMarkColour;
    }
}

// The song position and row under a cursor that stands still, on the stage above the field
// buttons, where no control lies.
void draw_song_place() {
    if (clock_running == 1) return;
    const std::int64_t ticks = std::int64_t(scene.current_time) - scene.start_time;
    if (ticks < 0 || ticks > INT32_MAX) return;
    const SongPlace place = song_row_at(static_cast<std::int32_t>(ticks));
    char text[40];
    std::snprintf(text, sizeof text, "POS %d ROW %d", int(place.position), int(place.row));
    // On a black strip as wide as the longest place, so no earlier frame's text shows through
    // (a scene without a backdrop keeps the stage's old pixels).
    fill_rect(draw_buffer, kSongPlaceX - 1, kSongPlaceY - 1, kSongPlaceX + text_width("POS 000 ROW 000"),
              kSongPlaceY + kTextHeight, 0);
    draw_text(draw_buffer, kSongPlaceX, kSongPlaceY, text, kWhite);
}

void draw_range_bar() {
    const std::int32_t a = 52 + slider_offset(scene.range_start);
    const std::int32_t b = 52 + slider_offset(scene.range_end);
    if (b < a) return;
    draw_outline(draw_buffer, a, 224, b, 228, kWhite);
    for (std::int32_t x = a + 2; x < b; x += 2) {
        if (x >= 0 && x < kScreenW) draw_buffer[226 * kScreenW + x] = 0xFFFF;
    }
}

void draw_field_numbers() {
    const Keyframe& s = scene.object_states[editor_shown_object()];
    const Keyframe& c = scene.object_states[kControlObject];
    overlay_number(draw_buffer, 53, 194, s.opacity, kWhite);
    overlay_number(draw_buffer, 103, 194, s.ripple / ripple_unit, kWhite);
    overlay_number(draw_buffer, 83, 9, s.layer, kWhite);
    overlay_number(draw_buffer, 153, 194, c.effect_a, kWhite);
    overlay_number(draw_buffer, 153, 174, c.effect_b, kWhite);
    overlay_number(draw_buffer, 203, 194, c.zoom / view_unit, kWhite);
    overlay_number(draw_buffer, 203, 174, c.pan_y / view_unit, kWhite);
    overlay_number(draw_buffer, 203, 154, c.pan_x / view_unit, kWhite);
}

}  // namespace

void draw_editor_overlay() {
    if (overlay_visible != 1) return;
    for (const OverlayImage& entry : overlay_images) {
        if (entry.position == kKeyfPosition) {
            const std::int32_t shown = editor_shown_object();
            if (!editor_object_exists(shown) || !has_keyframe_at(shown, scene.current_time)) continue;
            blit_at(entry.position, button_images[BTN_KEYF], button_images[BTN_KEYF]);
        } else if (entry.image == BTN_PLAY) {
            // `playing` replaces `play` while the clock runs, in the `play` image's box.
            const Image& shown = clock_running == 1 ? button_images[BTN_PLAYING] : button_images[BTN_PLAY];
            blit_at(entry.position, shown, button_images[BTN_PLAY]);
        } else {
            blit_at(entry.position, button_images[entry.image], button_images[entry.image]);
        }
    }
    overlay_number(draw_buffer, 15, 134, counter_of(scene.range_start), kWhite);
    overlay_number(draw_buffer, 15, 174, counter_of(scene.range_end), kWhite);
    overlay_number(draw_buffer, 282, 195, counter_of(scene.current_time), kWhite);
    overlay_number(draw_buffer, 282, 217, scene.loop_length, kWhite);
    draw_time_bar_frame();
    draw_position_marks();
    draw_slider();
    draw_range_bar();
    draw_song_place();
    if (scene.object_count > 0) draw_field_numbers();
}

void draw_clock_numbers() {
    locate_music_position();
    overlay_number(draw_buffer, 0, 0, cursor_position, kWhite);
    overlay_number(draw_buffer, 0, 10, cursor_row, kWhite);
    overlay_number(draw_buffer, 0, 20, cursor_position_time, kWhite);
    overlay_number(draw_buffer, 0, 30, scene.current_time, kWhite);
}

void draw_loop_sign() {
    if (loop_playback != 1) return;
    fill_rect(draw_buffer, kLoopSignX - 1, kSongPlaceY - 1, kLoopSignX + text_width("LOOP"), kSongPlaceY + kTextHeight, 0);
    draw_text(draw_buffer, kLoopSignX, kSongPlaceY, "LOOP", kLoopSignColour);
}

void draw_status_numbers() {
    if (marks_visible == 0 && overlay_visible == 0) return;
    overlay_number(draw_buffer, 280, 0, frames_per_second.load(), kBlue);
    const Keyframe& state = scene.object_states[editor_shown_object()];
    if (scene.object_count > 0) {
        if (overlay_visible == 1) {
            // A state can name a sprite the table does not hold (a damaged script): no preview then.
            if (state.sprite >= 0 && state.sprite < scene.sprite_count && state.sprite < kMaxSprites &&
                scene.sprites[state.sprite].pixels != nullptr) {
                blit_sprite(draw_buffer, 200, 10, 239, 49, scene.sprites[state.sprite], 63);
            }
            draw_outline(draw_buffer, 200, 10, 239, 49, kWhite);
        }
        overlay_number(draw_buffer, 230, 0, selected_object, kBlue);
    }
    overlay_number(draw_buffer, 250, 0, scene.object_count, kBlue);
    overlay_number(draw_buffer, 150, 0, state.x, kPink);
    overlay_number(draw_buffer, 180, 0, state.y, kPink);
    overlay_number(draw_buffer, 50, 0, play_status.position, kWhite);
    overlay_number(draw_buffer, 50, 10, play_status.pattern, kWhite);
    overlay_number(draw_buffer, 50, 20, play_status.row, kWhite);
    overlay_number(draw_buffer, 50, 30, clock_offset, kWhite);
    draw_clock_numbers();
    draw_mouse_cross(draw_buffer);
}
