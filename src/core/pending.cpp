// pending.cpp -- TEMPORARY weak placeholders so the engine links while subsystems are being
// written in parallel. A real (strong) definition anywhere overrides each one. This file is
// deleted once every subsystem is in; never add behaviour here.
#include <cstdlib>
#include "core/engine.h"
#include "core/tick.h"
#include "editor/editor.h"
#include "host/host.h"
#include "music/kit.h"
#include "music/playback.h"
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
#include "scene/objects.h"
#include "scene/pcx.h"
#include "scene/prescale.h"
#include "scene/scene.h"
#include "scene/scene_layout.h"
#include "scene/script.h"

#define W __attribute__((weak))

// core
W std::int32_t screen_width, screen_height, screen_bits, pixel_bytes, centre_x, centre_y;
W Pixel565* draw_buffer; W Pixel565* shown_buffer; W Pixel565* work_buffer; W Pixel565* framebuffer;
W void swap_draw_and_work() { std::abort(); }
W void swap_draw_and_shown() { std::abort(); }
W Image digit_glyphs[kDigitCount]; W Image button_images[kButtonCount];
W std::int32_t draw_order[1000];
W void engine_init() { std::abort(); }
W void engine_shutdown() { std::abort(); }
W int engine_run() { std::abort(); }
W void run_frame() { std::abort(); }
W int frame_exit_test() { std::abort(); }
W void engine_reset_state() {}
W std::atomic<std::int32_t> tick_divider, quarter_ticks, tick_clock, second_ticks, ticks_per_second, frames_counted,
    frames_per_second;
W void install_tick() { std::abort(); }
W void tick() { std::abort(); }
W void count_frame() { std::abort(); }
W void tick_reset_state() {}

// platform
W std::uint8_t mode_is_set; W std::uint8_t info_pool[1024];
W std::uint8_t* vbe_controller_info() { std::abort(); }
W VideoMode* vbe_set_mode(std::int32_t, std::int32_t, std::int32_t) { std::abort(); }
W VideoMode* vbe_restore(VideoMode*) { std::abort(); }
W void set_grey_ramp() { std::abort(); }
W void present_frame() { std::abort(); }
W void video_reset_state() {}
W volatile std::uint8_t KeyState[256];
W std::int32_t mouse_x, mouse_y, mouse_buttons, left_latch, right_latch;
W void install_keyboard() { std::abort(); }
W void restore_keyboard() { std::abort(); }
W int key_pressed(std::uint8_t) { std::abort(); }
W int key_held(std::uint8_t) { std::abort(); }
W void set_mouse_range(std::int32_t, std::int32_t) { std::abort(); }
W void poll_mouse() { std::abort(); }
W int left_clicked() { std::abort(); }
W int right_clicked() { std::abort(); }
W void input_reset_state() {}

// scene
W SceneBlock scene;
W Keyframe* new_keyframe() { std::abort(); }
W void free_keyframe(Keyframe*) { std::abort(); }
W void free_chain(Keyframe*) { std::abort(); }
W void set_default_scene() { std::abort(); }
W void clear_scene() {}
W void interpolate_objects(std::int32_t) { std::abort(); }
W Keyframe* add_object() { std::abort(); }
W void duplicate_object(std::int32_t) { std::abort(); }
W void delete_object(std::int32_t) { std::abort(); }
W Keyframe* keyframe_for_edit(std::int32_t, std::int32_t) { std::abort(); }
W void delete_keyframe(std::int32_t, std::int32_t) { std::abort(); }
W std::int32_t has_keyframe_at(std::int32_t, std::int32_t) { std::abort(); }
W void delete_keyframes_between(std::int32_t, std::int32_t, std::int32_t) { std::abort(); }
W void copy_range_to_cursor() { std::abort(); }
W std::int32_t nearest_object(std::int32_t, std::int32_t) { std::abort(); }
W std::int32_t keyframe_count(std::int32_t) { std::abort(); }
W Keyframe* keyframe_at_index(std::int32_t, std::int32_t) { std::abort(); }
W void (*keyframe_freed_hook)(const Keyframe*);
W void load_script() { std::abort(); }
W void save_script() { std::abort(); }
W std::int32_t pcx_width, pcx_height;
W MemoryFile* load_whole_file(const char*) { std::abort(); }
W void read_bytes(MemoryFile*, std::int32_t, void*) { std::abort(); }
W void release_file(MemoryFile*) { std::abort(); }
W bool read_pcx_size(const char*) { std::abort(); }
W bool load_pcx(const char*, Pixel565*, std::int32_t, std::int32_t) { std::abort(); }
W bool load_image_natural(const char*, Image*) { std::abort(); }
W void prescale_sprites() { std::abort(); }

// music
W std::int32_t kit_startup() { std::abort(); }
W std::int32_t kit_config() { std::abort(); }
W std::int32_t kit_display_refresh_rate() { std::abort(); }
W std::int32_t kit_init() { std::abort(); }
W KitModule* kit_load_module(const char*) { std::abort(); }
W std::int32_t kit_module_info(KitModule*, ModuleInfo*) { std::abort(); }
W std::int32_t kit_set_timer_callbacks(std::uint32_t, std::int32_t, KitCallback, KitCallback, KitCallback) { std::abort(); }
W std::int32_t kit_remove_timer_callbacks() { std::abort(); }
W std::int32_t kit_play_module_section(KitModule*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) { std::abort(); }
W std::int32_t kit_stop_module(std::int32_t) { std::abort(); }
W std::int32_t kit_set_music_volume(std::int32_t, std::int32_t) { std::abort(); }
W std::int32_t kit_get_play_status(std::int32_t, PlayStatus*) { std::abort(); }
W std::int32_t kit_free_module(KitModule*) { std::abort(); }
W std::int32_t kit_close() { std::abort(); }
W std::int32_t kit_last_error() { std::abort(); }
W const char* kit_error_message(std::int32_t) { std::abort(); }
W void kit_reset_for_tests() {}
W long kit_call_count() { std::abort(); }
W std::uint8_t music_ready, music_playing; W KitModule* music_module; W std::int32_t play_handle;
W ModuleInfo module_info; W std::int32_t music_start_position; W PlayStatus play_status; W std::int32_t border_level;
W void setup_music() { std::abort(); }
W void restart_music() { std::abort(); }
W void poll_music() { std::abort(); }
W void shutdown_music() { std::abort(); }
W void music_error_exit() { std::abort(); }
W void border_callback() { std::abort(); }
W void playback_reset_state() {}
W std::int32_t pattern_rows[kSongPositions];
W std::uint8_t clock_running;
W std::int32_t tick_origin, clock_offset, last_row, play_start_time, cursor_position, cursor_row, cursor_position_time;
W void set_pattern_rows() { std::abort(); }
W void locate_music_position() { std::abort(); }
W std::int32_t music_elapsed_time() { std::abort(); }
W void toggle_playback() { std::abort(); }
W void update_scene_clock() { std::abort(); }
W void timeline_reset_state() {}

// render
W std::uint16_t* blend_red; W std::uint16_t* blend_green; W std::uint16_t* blend_blue;
W void build_render_tables() { std::abort(); }
W void draw_outline(Pixel565*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) { std::abort(); }
W void fill_rect(Pixel565*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) { std::abort(); }
W void draw_framed_box(Pixel565*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) { std::abort(); }
W void draw_glyph(Pixel565*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const Image&, std::int32_t) { std::abort(); }
W void draw_number(Pixel565*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) { std::abort(); }
W std::int32_t frame_pan_x, frame_pan_y, frame_zoom, frame_blur_level, frame_light_level;
W void blit_sprite(Pixel565*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const Image&, std::int32_t) { std::abort(); }
W void camera_to_neutral() { std::abort(); }
W void soften_image(std::int32_t, std::int32_t, Pixel565*) { std::abort(); }
W void green_to_alpha(std::int32_t, std::int32_t, Pixel565*, std::int32_t) { std::abort(); }
W void prepare_digit_glyphs() { std::abort(); }
W std::uint16_t* ripple_map; W std::int32_t ripple_dx[2048]; W std::int32_t ripple_dy[2048];
W void allocate_ripple_map() { std::abort(); }
W void free_ripple_map() { std::abort(); }
W void build_ripple_map() { std::abort(); }
W void build_ripple_tables(float, float) { std::abort(); }
W void ripple_pass(const Pixel565*, Pixel565*, std::int32_t, std::int32_t) { std::abort(); }
W void fire_pass(std::int32_t) { std::abort(); }
W void fire_seed(std::uint32_t) { std::abort(); }
W std::uint8_t light_map[256 * 256]; W std::uint8_t intensity[65536];
W void light_setup() { std::abort(); }
W void light_pass(const Pixel565*, Pixel565*, std::int32_t) { std::abort(); }
W std::int32_t* radial_order; W std::int32_t* radial_inner; W std::int32_t* radial_outer;
W std::uint16_t* mix_red; W std::uint16_t* mix_green; W std::uint16_t* mix_blue;
W void build_radial_order() { std::abort(); }
W void build_mix_tables() { std::abort(); }
W std::int32_t radial_level(std::int32_t) { std::abort(); }
W void radial_blur_pass(Pixel565*, std::int32_t) { std::abort(); }
W std::uint8_t trail_on, radial_blur_on, ripple_on, fire_on, fire_scroll, echo_mode;
W void trail_pass(const Pixel565*, const Pixel565*, Pixel565*) { std::abort(); }
W void echo_pass(const Pixel565*, Pixel565*, std::int32_t) { std::abort(); }
W void object_ripple(std::int32_t) { std::abort(); }
W void apply_screen_effects() { std::abort(); }
W void effects_reset_state() {}

// editor
W std::int32_t selected_object; W std::uint8_t drag_mode; W std::int32_t drag_object; W Keyframe* drag_key;
W std::int32_t grab_mouse_x, grab_mouse_y, grab_x, grab_y, grab_width, grab_height;
W std::uint8_t overlay_visible, marks_visible;
W char file_names[1000][100]; W std::int32_t file_count, file_page_start;
W void editor_controller() { std::abort(); }
W void draw_editor_overlay() { std::abort(); }
W void draw_status_numbers() { std::abort(); }
W void draw_clock_numbers() { std::abort(); }
W void editor_key_commands() { std::abort(); }
W std::int32_t choose_loaded_sprite() { std::abort(); }
W void draw_sprite_grid(std::int32_t) { std::abort(); }
W void add_sprite_from_directory() { std::abort(); }
W void build_file_page(Pixel565*) { std::abort(); }
W void editor_reset_state() {}
