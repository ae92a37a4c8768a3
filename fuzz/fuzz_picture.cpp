// fuzz_picture.cpp -- libFuzzer entry: arbitrary bytes as a picture file.
#include "fuzz_main.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    harness_prepare_folder(fuzz_folder("picture"));
    run_picture_input(data, size);
    return 0;
}
