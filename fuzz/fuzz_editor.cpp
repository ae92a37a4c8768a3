// fuzz_editor.cpp -- libFuzzer entry: arbitrary bytes as the editor's mouse and keys; a broken
// scene invariant ends the run like a crash, with the invariant named.
#include "fuzz_main.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    harness_start_engine(fuzz_folder("editor"));
    const std::string broken = run_editor_input(data, size);
    harness_release_world();
    return fuzz_verdict(broken);
}
