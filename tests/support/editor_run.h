// editor_run.h -- driving the real programs as an author would: a fresh demo folder, a scripted
// input file, a headless run, and the saved script and dumped frames read back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace editor_run {

// A new demo folder made by `demo-assets new`; when the tool fails, the test fails (with what the
// tool printed) and the result is empty.
std::string make_demo_folder(const std::string& name);

// Width and height from a PCX file's header; {0, 0} when it cannot be read.
struct Size { int width = 0, height = 0; };
Size pcx_size(const std::string& path);

// Scripted input, one event a line (frames are presented frames, picker passes included).
class InputScript {
public:
    void mouse(long frame, int x, int y, int buttons);
    void key(long frame, int scan_code, const char* how = "press");  // press, down or up
    // A left click: pressed at `frame`, released at `frame` + 1.
    void click(long frame, int x, int y);
    void right_click(long frame, int x, int y);
    const std::string& text() const { return text_; }
private:
    std::string text_;
};

// Runs `program` headless in `folder` with the script; Esc arrives from `esc_frame` on.
// Returns the exit status (-1 when it could not run). Output goes to folder/run.log.
int run(const std::string& program, const std::string& folder, const InputScript& script, long esc_frame,
        const std::string& extra_arguments = "");

// The saved script file, read field by field.
struct SavedKey {
    std::int32_t x, y, width, height, sprite, time, opacity, ripple, layer, effect_a, pan_x, pan_y, zoom, effect_b;
};
struct SavedSprite {
    std::string name;
    std::int32_t width, height;
};
struct SavedScene {
    bool present = false;
    std::int32_t start_time, end_time, current_time, loop_length, sprite_count, object_count, range_start, range_end;
    std::vector<SavedSprite> sprites;
    std::vector<std::vector<SavedKey>> chains;
    std::vector<std::int32_t> times(int object) const;
};
SavedScene read_saved_scene(const std::string& folder);

// A dumped 320 x 240 frame (little-endian RGB565); empty when missing.
std::vector<std::uint16_t> read_frame(const std::string& dir, long frame);

}  // namespace editor_run
