// fuzz_script.cpp -- libFuzzer entry: arbitrary bytes as the script file; a whole scene broken by
// editing ends the run like a crash, with the invariant named.
#include <cstdio>
#include "fuzz_main.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    harness_start_engine(fuzz_folder("script"));
    const std::string broken = run_script_input(data, size);
    harness_release_world();
    return fuzz_verdict(broken);
}
