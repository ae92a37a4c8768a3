// render_state.h -- what the renderer changes from frame to frame: the frame's camera, the
// switchable screen effects and the fire's generator. render_reset_state puts a fresh record in
// place. (The blend, light, radial and ripple tables are built once from constants and are not
// state: see their builders.)
#pragma once
#include <cstdint>

struct RenderState {
    // The frame's camera, taken from the control object's state every frame.
    std::int32_t frame_pan_x = 0;
    std::int32_t frame_pan_y = 0;
    std::int32_t frame_zoom = 2048 * 128;  // neutral: one stage pixel a screen pixel
    std::int32_t frame_blur_level = 0;
    std::int32_t frame_light_level = 0;
    // The screen effects the editor's keys switch.
    std::uint8_t trail_on = 0;
    std::uint8_t radial_blur_on = 0;
    std::uint8_t ripple_on = 0;
    std::uint8_t fire_on = 0;
    std::uint8_t fire_scroll = 1;
    std::uint8_t echo_mode = 0;
    // The fire's seed-row generator (ours, so that every run repeats exactly).
    std::uint32_t fire_state = 1;
};
extern RenderState render_state;

inline std::int32_t& frame_pan_x = render_state.frame_pan_x;
inline std::int32_t& frame_pan_y = render_state.frame_pan_y;
inline std::int32_t& frame_zoom = render_state.frame_zoom;
inline std::int32_t& frame_blur_level = render_state.frame_blur_level;
inline std::int32_t& frame_light_level = render_state.frame_light_level;
inline std::uint8_t& trail_on = render_state.trail_on;
inline std::uint8_t& radial_blur_on = render_state.radial_blur_on;
inline std::uint8_t& ripple_on = render_state.ripple_on;
inline std::uint8_t& fire_on = render_state.fire_on;
inline std::uint8_t& fire_scroll = render_state.fire_scroll;
inline std::uint8_t& echo_mode = render_state.echo_mode;

void render_reset_state();  // a fresh RenderState (tests)
