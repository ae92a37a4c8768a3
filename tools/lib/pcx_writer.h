// pcx_writer.h -- our 24-bit PCX writer: three colour planes, run-length encoded.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "canvas.h"

// The whole file: a 128-byte header, then every scan line as red, green and blue planes of
// bytes-per-line bytes each (the width rounded up to even, padding 0), each plane run-length
// encoded on its own with runs of at most 63.
std::vector<std::uint8_t> encode_pcx24(const Canvas& picture);
// Writes the file; false (with the reason in *error when given) on failure.
bool write_pcx24(const std::string& path, const Canvas& picture, std::string* error = nullptr);
