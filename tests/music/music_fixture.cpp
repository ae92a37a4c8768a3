// music_fixture.cpp -- the music tests' scratch folders, soundtrack and world reset.
#include "music_fixture.h"
#include <cstdio>
#include <filesystem>
#include "music/tick.h"
#include "music/kit.h"
#include "music/playback.h"
#include "music/timeline.h"
#include "scene/scene.h"
#include "lib/soundtrack.h"

namespace music_test {
namespace fs = std::filesystem;

// The static local's lambda runs only on the first call, so the soundtrack is written once per
// test program and every later caller gets the same path. A failed write is recorded as a test
// failure, but the path is still returned.
const std::string& soundtrack_file() {
    static const std::string path = [] {
        const std::string dir = std::string(TEST_SCRATCH_DIR) + "/music";
        fs::create_directories(dir);
        const std::string file = dir + "/tralleri.xm";
        if (!write_soundtrack(file)) ADD_FAILURE() << "write_soundtrack failed for " << file;
        return file;
    }();
    return path;
}

// An empty string given to the other constructor means no module file is copied into the folder.
MusicFolder::MusicFolder(const std::string& name, bool with_module)
    : MusicFolder(name, with_module ? soundtrack_file() : std::string()) {}

MusicFolder::MusicFolder(const std::string& name, const std::string& module) {
    const bool with_module = !module.empty();
    // The working directory is recorded before it is changed, so the destructor can put it back.
    // remove_all clears what an earlier run left behind, so each folder starts empty.
    previous_ = fs::current_path().string();
    path_ = std::string(TEST_SCRATCH_DIR) + "/music/" + name;
    fs::remove_all(path_);
    fs::create_directories(path_ + "/DATA/MUSIC");
    if (with_module) fs::copy_file(module, path_ + "/DATA/MUSIC/TRALLERI.XM");
    fs::current_path(path_);
}

MusicFolder::~MusicFolder() { fs::current_path(previous_); }

void reset_music_world(const HostConfig& config) {
    kit_reset_for_tests();
    host_reset_for_tests(config);
    playback_reset_state();
    timeline_reset_state();
    tick_reset_state();
    set_pattern_rows();
    // These values fit together: loop_length is end_time − start_time + 1, that is 14000 − 1000 +
    // 1 = 13001.
    scene.start_time = 1000;
    scene.end_time = 14000;
    scene.loop_length = 13001;
    scene.current_time = 1000;
}

// ASSERT_ inside a void helper returns only from this helper, so the calling test goes on after a
// failed step; the failure is still recorded.
void load_soundtrack() {
    ASSERT_NE(kit_startup(), 0);
    ASSERT_NE(kit_config(), 0);
    ASSERT_NE(kit_init(), 0);
    music_module = kit_load_module(kMusicPath);
    ASSERT_NE(music_module, nullptr) << kit_error_message(kit_last_error());
    ASSERT_NE(kit_module_info(music_module, &module_info), 0);
}

void step_frame() {
    host_advance_virtual_time(1.0 / 70.0);
    update_scene_clock();
}

int run_command(const std::string& command, std::string* output) {
    output->clear();
    // Appending "2>&1" sends stderr into the same pipe, so *output holds both streams in the order
    // they were written.
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output->append(buffer, n);
    const int status = ::pclose(pipe);
    // A child ended by a signal gives −1, the same value as a popen failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace music_test
