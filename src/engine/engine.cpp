// engine.cpp -- the start-up order, the main loop and the shutdown order.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "engine/engine.h"
#include "core/builtin_pictures.h"
#include "core/screen.h"
#include "engine/picture_watch.h"
#include "engine/prescale.h"
#include "editor/editor.h"
#include "editor/autosave.h"
#include "editor/undo.h"
#include "host/host.h"
#include "music/playback.h"
#include "music/tick.h"
#include "music/timeline.h"
#include "platform/input.h"
#include "platform/video.h"
#include "render/blitter.h"
#include "render/effects.h"
#include "render/filters.h"
#include "render/light.h"
#include "render/pixels.h"
#include "render/radial.h"
#include "render/ripple.h"
#include "scene/interpolate.h"
#include "scene/pcx.h"
#include "scene/scene.h"
#include "scene/script.h"

EngineState engine_state;

namespace {
constexpr const char* kContactAddress = "demo-engine@example.org";
VideoMode*& video_mode_record = engine_state.video_mode_record;

// The music kit and its timer run from the first start-up step; every early exit stops them.
[[noreturn]] void end_early(int status) {
    if (music_ready) shutdown_music();
    host_exit(status);
}

// A built-in picture that does not load means the data folder is incomplete.
[[noreturn]] void missing_picture(const char* path) {
    if (mode_is_set) {
        restore_keyboard();
        vbe_restore(video_mode_record);
    }
    con_printf("Cannot load the picture %s: this data folder is incomplete.\n"
               "Make a complete one with `demo-assets new DIR` and run the program there (-C DIR).\n",
               path);
    end_early(1);
}

void load_builtin(const char* path, Image* image) {
    if (!load_image_natural(path, image)) missing_picture(path);
}

Pixel565* allocate_screen() {
    // The contents are not defined until drawn; zeroed blocks keep runs repeatable (an empty
    // scene shows black, not whatever the heap held).
    auto* p = static_cast<Pixel565*>(std::calloc(std::size_t(kScreenPixels), sizeof(Pixel565)));
    if (!p) {
        con_write("Not enough memory for the screen buffers\n");
        end_early(1);
    }
    return p;
}
}  // namespace

void build_effect_tables() {
    build_radial_order();
    light_setup();
    allocate_ripple_map();
    build_ripple_tables(10.0f, 10.0f);
    build_render_tables();
    build_mix_tables();
}

void engine_init() {
    con_write("Initializing Demo - Engine\n");
    con_write("Checking VESA 2.0 ... ");
    const std::uint8_t* info = vbe_controller_info();
    if (!info) {
        con_write("Can't find VESA bios extentions\n");
        end_early(0);
    }
    const std::int16_t version = std::int16_t(info[4] | (info[5] << 8));
    if (version < 512) {
        con_write("VESA bios extention 2.0 or better needed\n");
        end_early(0);
    }
    con_write("Found\n");
    con_write("Now I'm busy ... \n");

    draw_buffer = allocate_screen();
    shown_buffer = allocate_screen();
    work_buffer = allocate_screen();

    build_effect_tables();

    for (int i = 0; i < kDigitCount; ++i) load_builtin(digit_glyph_files[i], &digit_glyphs[i]);
    for (int i = 0; i < kButtonCount; ++i) load_builtin(button_image_files[i], &button_images[i]);
    con_write("Done");
}

void engine_shutdown() {
    free_ripple_map();
    std::free(draw_buffer);
    draw_buffer = nullptr;
    if (music_ready) shutdown_music();
}

int frame_exit_test() {
    // Both tests run every time, so a waiting Esc is consumed even when time alone ends the run.
    // The presentation also ends with the song, before it would start again (a module shorter
    // than 12,700 ticks).
    const bool time_up = presentation_mode && (scene.current_time >= scene.start_time + 12700 || song_has_ended());
    // Esc that closes the editor's key card does not end the run.
    const bool escape = key_pressed(1) == 1 && !key_card_takes_escape();
    // A termination request ends the run here like Esc, so the shutdown (and the editor's save)
    // runs as usual.
    return (time_up || escape || stop_requested) ? 1 : 0;
}

void run_frame() {
    swap_draw_and_shown();
    poll_mouse();
    update_scene_clock();
    editor_loop_playback();
    watch_pictures();
    interpolate_objects(scene.current_time);

    const std::int32_t count = scene.object_count;
    for (std::int32_t i = 0; i < count && i < kMaxObjects; ++i) {
        const std::int32_t layer = scene.object_states[i].layer;
        // A layer outside the table would write past it; such an object is not drawn.
        if (layer >= 0 && layer < 1000) draw_order[layer] = i;
    }

    if (count > kControlObject) {
        const Keyframe& control = scene.object_states[kControlObject];
        frame_pan_x = control.pan_x;
        frame_pan_y = control.pan_y;
        frame_zoom = control.zoom;
        frame_blur_level = control.effect_a;
        frame_light_level = control.effect_b;
    } else {
        frame_zoom = kNeutralZoom;
    }

    for (std::int32_t k = 0; k < count && k < kMaxObjects; ++k) {
        const std::int32_t index = draw_order[k];
        if (index < 0 || index >= kMaxObjects) continue;
        const Keyframe& s = scene.object_states[index];
        // A sprite number outside the table has no picture to draw, nor has a box whose far
        // corner lies outside 32 bits (only a damaged script holds one).
        const std::int64_t x1 = std::int64_t(s.x) + s.width - 1;
        const std::int64_t y1 = std::int64_t(s.y) + s.height - 1;
        if (s.sprite >= 0 && s.sprite < kMaxSprites && x1 == std::int32_t(x1) && y1 == std::int32_t(y1)) {
            blit_sprite(draw_buffer, s.x, s.y, std::int32_t(x1), std::int32_t(y1), scene.sprites[s.sprite], s.opacity);
        }
        if (s.ripple > 0) object_ripple(s.ripple);
    }

    if (frame_light_level > 0) {
        light_pass(draw_buffer, work_buffer, frame_light_level);
        swap_draw_and_work();
    }
    if (frame_blur_level > 0) {
        radial_blur_pass(draw_buffer, frame_blur_level);
        radial_blur_pass(draw_buffer, frame_blur_level);
    }
    camera_to_neutral();

    draw_editor_overlay();
    editor_controller();
    apply_screen_effects();
    if (overlay_visible == 1 || marks_visible != 0) draw_status_numbers();
    draw_undo_note();
    draw_loop_sign();
    draw_key_card(draw_buffer);
    present_frame();
    editor_key_commands();
    undo_frame();
    autosave_frame();
    count_frame();
}

void engine_startup() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    setup_music();
    engine_init();
    install_tick();
    con_write("OK\n");

    video_mode_record = vbe_set_mode(640, 480, kScreenBits);
    if (!video_mode_record) {
        // No 640 x 480 16-bit mode (or the card refused it): back to a readable screen and out.
        CpuRegs in, out;
        in.eax = 0x0003;
        int386(0x10, &in, &out);
        con_write("No 640 x 480 16-bit video mode with a linear framebuffer found\n");
        end_early(1);
    }
    framebuffer = reinterpret_cast<Pixel565*>(video_mode_record->framebuffer);
    quarter_ticks = 0;
    set_grey_ramp();
    install_keyboard();
    tick_divider = 0;
    set_mouse_range(320, 240);
    drag_mode = 0;
    overlay_visible = 1;
    trail_on = 0;
    set_pattern_rows();
    time_song_rows();
    set_default_scene();
    load_builtin(scene.sprites[0].name, &scene.sprites[0]);
    prepare_digit_glyphs();
    selected_object = 0;
    build_ripple_map();
    // An autosave left by an earlier run is dealt with before anything is written.
    const std::string recovered = autosave_check_at_start();
    if (recovered.empty()) load_script();
    else load_script_from(recovered.c_str());
    set_mouse_range(320, 240);
    camera_to_neutral();
    prescale_sprites();
    undo_start();
    autosave_start();
    clock_offset = 0;
    std::memset(draw_buffer, 0, 153600);
    if (presentation_mode) {
        overlay_visible = 0;
        marks_visible = 0;
        scene.current_time = scene.start_time;
        toggle_playback();
    }
    // A recording's progress shows the frames of the whole presentation at the chosen rate: until
    // the clock reads 12,700 ticks, or the song ends if sooner; the frame that sees it is the
    // last. An editing run has no known end.
    const std::int64_t ticks = song_playing_ticks_until(std::min<std::int32_t>(12700, song_end_ticks()));
    host_video_expect_frames(presentation_mode ? long((ticks * host_config().fps + 69) / 70 + 1) : 0);
}

int engine_finish() {
    restore_keyboard();
    vbe_restore(video_mode_record);
    // A scene that went to a rescue file (or nowhere) is not a successful save: the run still
    // ends normally, but says so in its status.
    autosave_stop();
    const bool saved = presentation_mode || save_script();
    if (!presentation_mode) autosave_after_save(saved);
    engine_shutdown();
    con_printf("\ncontact: %s\n", kContactAddress);
    con_write("\n\nThat's all, folks ...\n");
    return saved ? 0 : 1;
}

int engine_run() {
    engine_startup();
    host_begin_frames();
    while (!frame_exit_test()) run_frame();
    return engine_finish();
}

void engine_reset_state() { engine_state = {}; }
