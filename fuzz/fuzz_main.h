// fuzz_main.h -- what every fuzzing program shares: its build setting, its scratch folder and
// how a broken property ends the run.
#pragma once
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// The fuzzing programs run the editing configuration (the editor harness switches it per input).
std::uint8_t presentation_mode = 0;

// A folder of this process's own, on a memory file system when there is one (FUZZ_WORK_DIR: under
// that folder instead).
inline std::string fuzz_folder(const char* what) {
    const char* base = std::getenv("FUZZ_WORK_DIR");
    std::string dir = base && *base ? base : (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    return dir + "/demo-fuzz-" + what + "-" + std::to_string(::getpid());
}

// A run that reports a broken property ends like a crash, so libFuzzer keeps the input.
inline int fuzz_verdict(const std::string& broken) {
    if (broken.empty()) return 0;
    std::fprintf(stderr, "broken: %s\n", broken.c_str());
    std::abort();
}
