// host_support.h -- test helpers for the host and platform layers: a fresh headless host with
// a chosen BIOS, and the platform and engine globals put back to their start values.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include "host/host.h"

// Resets the host (headless, the given BIOS), the video and input state and the screen globals.
void reset_platform(const VbeBiosConfig& bios = VbeBiosConfig{});

// A scratch folder of its own for one test, emptied first.
std::string scratch_dir(const std::string& name);
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);

// Runs a shell command; returns its exit status, standard output and standard error.
struct CommandResult { int status; std::string out; std::string err; };
CommandResult run_command(const std::string& command);

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override { reset_platform(); }
    void TearDown() override;
};
