// fuzz_roundtrip.cpp -- libFuzzer entry: the script writer and reader in turn; a scene that does
// not come back as it was saved ends the run like a crash, with the difference named.
#include "fuzz_main.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    harness_start_engine(fuzz_folder("roundtrip"));
    const std::string broken = run_roundtrip_input(data, size);
    harness_release_world();
    return fuzz_verdict(broken);
}
