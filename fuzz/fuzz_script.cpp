// fuzz_script.cpp -- libFuzzer entry: arbitrary bytes as the script file.
#include "fuzz_main.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    harness_start_engine(fuzz_folder("script"));
    run_script_input(data, size);
    return 0;
}
