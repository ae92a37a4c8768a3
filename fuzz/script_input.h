// script_input.h -- a fuzzing input as a script file, shared by the script and round-trip runs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The input's bytes as the script file: when the last byte's bit 0 is set, sprite entries
// 1..8 name the harness pictures, so the load goes on to the sprite files. The bytes lie in a
// buffer the next call writes over.
const std::vector<std::uint8_t>& script_file_of(const std::uint8_t* data, std::size_t size);
// Writes the bytes as the script, loads it and pre-scales, as the start-up does. True when the
// reader took the file, false when it refused it (and kept it aside).
bool load_script_input(const std::vector<std::uint8_t>& bytes);
