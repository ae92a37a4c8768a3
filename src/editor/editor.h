// editor.h -- the built-in keyframe editor: controller, overlay, keys and sprite pickers.
#pragma once
#include <cstdint>
#include "scene/scene.h"

// Controller state.
extern std::int32_t selected_object;
extern std::uint8_t drag_mode;  // 0 none, 1 move, 2 resize
extern std::int32_t drag_object;
extern Keyframe* drag_key;
extern std::int32_t grab_mouse_x, grab_mouse_y, grab_x, grab_y, grab_width, grab_height;

// Overlay state.
extern std::uint8_t overlay_visible;
extern std::uint8_t marks_visible;
struct ControlPosition { std::int32_t x, y; };
extern const ControlPosition control_positions[39];

// Pickers.
extern char file_names[1000][100];
extern std::int32_t file_count;
extern std::int32_t file_page_start;

void editor_controller();
void draw_editor_overlay();
void draw_status_numbers();
void draw_clock_numbers();
void editor_key_commands();
std::int32_t choose_loaded_sprite();
void draw_sprite_grid(std::int32_t first);
void add_sprite_from_directory();
void build_file_page(Pixel565* target);

void editor_reset_state();  // tests
