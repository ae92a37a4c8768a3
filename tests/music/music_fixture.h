// music_fixture.h -- fixtures for the music tests: a scratch folder holding our soundtrack, the
// headless host, and every music, tick and clock global back at its start value.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include "host/host.h"

namespace music_test {

// The soundtrack written once per test program; the path of that file.
const std::string& soundtrack_file();

// Makes TEST_SCRATCH_DIR/music/NAME empty, with DATA/MUSIC/TRALLERI.XM in it when `with_module`
// (upper case, so that loading "data/music/tralleri.xm" needs the case-insensitive lookup), and
// makes it the working directory until destroyed.
class MusicFolder {
public:
    MusicFolder(const std::string& name, bool with_module);
    // The same with `module_file` as DATA/MUSIC/TRALLERI.XM.
    MusicFolder(const std::string& name, const std::string& module_file);
    ~MusicFolder();
    const std::string& path() const { return path_; }
private:
    std::string path_;
    std::string previous_;
};

// Resets the headless host (with `config`), the kit, playback, clock, tick and the scene's
// clock fields (start_time 1000, loop_length 13001, current_time 1000).
void reset_music_world(const HostConfig& config = HostConfig{});

// Kit start-up, init and the soundtrack loaded into music_module and module_info, as the
// set-up does, without its console lines. Fails the test when a step fails.
void load_soundtrack();

// Advances headless virtual time by one 1/70 s frame and runs the clock update.
void step_frame();

// Runs `command` through the shell; returns its exit status and fills *output with stdout+stderr.
int run_command(const std::string& command, std::string* output);

}  // namespace music_test
