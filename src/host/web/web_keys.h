// web_keys.h -- the browser's key positions (KeyboardEvent.code) to PC keyboard bytes (scan-code set 1).
#pragma once
#include <cstdint>

// Writes the bytes a PC keyboard sends for the key going down or up (1 or 2 bytes: E0h first
// for the grey keys) and returns their count; 0 for keys a PC keyboard does not have.
int scan_bytes_for_code(const char* code, bool down, std::uint8_t out[2]);
