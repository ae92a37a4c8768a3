// pcx_writer.h -- the asset makers' way into the engine's 24-bit PCX writer (scene/pcx_writer.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "canvas.h"

// The file the engine's writer makes of this canvas.
std::vector<std::uint8_t> encode_pcx24(const Canvas& picture);
// Writes the file; false (with the reason in *error when given) on failure.
bool write_pcx24(const std::string& path, const Canvas& picture, std::string* error = nullptr);
