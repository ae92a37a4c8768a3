// pending.cpp -- TEMPORARY weak placeholders so the engine links while subsystems are being
// written in parallel. A real (strong) definition anywhere overrides each one. This file is
// deleted once every subsystem is in; never add behaviour here.
#include <cstdlib>
#include "core/engine.h"
#include "editor/editor.h"
#include "host/host.h"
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

// scene (the renderer writes sprite pre-scaling)
W void prescale_sprites() {}

// render
W std::uint16_t* blend_red; W std::uint16_t* blend_green; W std::uint16_t* blend_blue;
W void build_render_tables() {}
W void draw_outline(Pixel565*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
W void fill_rect(Pixel565*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
W void draw_framed_box(Pixel565*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
W void draw_glyph(Pixel565*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const Image&, std::int32_t) {}
W void draw_number(Pixel565*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
W std::int32_t frame_pan_x, frame_pan_y, frame_zoom, frame_blur_level, frame_light_level;
W void blit_sprite(Pixel565*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const Image&, std::int32_t) {}
W void camera_to_neutral() {}
W void soften_image(std::int32_t, std::int32_t, Pixel565*) {}
W void green_to_alpha(std::int32_t, std::int32_t, Pixel565*, std::int32_t) {}
W void prepare_digit_glyphs() {}
W std::uint16_t* ripple_map; W std::int32_t ripple_dx[2048]; W std::int32_t ripple_dy[2048];
W void allocate_ripple_map() {}
W void free_ripple_map() {}
W void build_ripple_map() {}
W void build_ripple_tables(float, float) {}
W void ripple_pass(const Pixel565*, Pixel565*, std::int32_t, std::int32_t) {}
W void fire_pass(std::int32_t) {}
W void fire_seed(std::uint32_t) {}
W std::uint8_t light_map[256 * 256]; W std::uint8_t intensity[65536];
W void light_setup() {}
W void light_pass(const Pixel565*, Pixel565*, std::int32_t) {}
W std::int32_t* radial_order; W std::int32_t* radial_inner; W std::int32_t* radial_outer;
W std::uint16_t* mix_red; W std::uint16_t* mix_green; W std::uint16_t* mix_blue;
W void build_radial_order() {}
W void build_mix_tables() {}
W std::int32_t radial_level(std::int32_t) { return 0; }
W void radial_blur_pass(Pixel565*, std::int32_t) {}
W std::uint8_t trail_on, radial_blur_on, ripple_on, fire_on, fire_scroll, echo_mode;
W void trail_pass(const Pixel565*, const Pixel565*, Pixel565*) {}
W void echo_pass(const Pixel565*, Pixel565*, std::int32_t) {}
W void object_ripple(std::int32_t) {}
W void apply_screen_effects() {}
W void effects_reset_state() {}

// host services the editor calls (the host layer defines them)
W bool dos_findfirst(const char*, int, DosFind*) { return false; }
W bool dos_findnext(DosFind*) { return false; }
W void con_printf(const char*, ...) {}
W void host_reset_for_tests(const HostConfig&) {}
W void host_mouse_set(int, int, int) {}
W void host_keyboard_byte(std::uint8_t) {}
