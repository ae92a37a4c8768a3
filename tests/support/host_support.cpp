// host_support.cpp -- test helpers for the host and platform layers.
#include "support/host_support.h"
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "core/screen.h"
#include "engine/engine.h"
#include "platform/input.h"
#include "platform/video.h"

// The host is reset headless with the given BIOS before reset_all_state restores the engine and
// platform globals; no_sound keeps its default here.
void reset_platform(const VbeBiosConfig& bios) {
    HostConfig config;
    config.headless = true;
    config.bios = bios;
    host_reset_for_tests(config);
    reset_all_state();
}

// Only the state is reset; the host keeps the configuration of its last reset until the next
// SetUp.
void PlatformTest::TearDown() {
    reset_all_state();
}

std::string scratch_dir(const std::string& name) {
    const std::filesystem::path p = std::filesystem::path(TEST_SCRATCH_DIR) / name;
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p.string();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

CommandResult run_command(const std::string& command) {
    // The output folder is named after the process id and emptied by scratch_dir on each call, so
    // a command's result is never read from an earlier run.
    const std::string dir = scratch_dir("command-output-" + std::to_string(::getpid()));
    const std::string out = dir + "/out", err = dir + "/err";
    // Standard input comes from /dev/null, so a command that reads input sees end of file instead
    // of waiting.
    const int raw = std::system((command + " >" + out + " 2>" + err + " </dev/null").c_str());
    CommandResult r;
    // A command that did not exit normally, such as one ended by a signal, reports -1 instead of
    // an exit code.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = read_file(out);
    r.err = read_file(err);
    return r;
}
