// picture_import.h -- PNG pictures turned into our 24-bit PCX files: the colour rules, the choice
// of a free name, and the conversion the sprite picker, `demo-assets import` and the picture
// watcher share. Scripts keep naming PCX files; a PNG is converted once, beside where it goes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "core/types.h"
#include "scene/pcx_writer.h"
#include "scene/png_reader.h"

// A pixel with less alpha than this is transparent.
constexpr std::uint8_t kOpaqueAlpha = 128;
// Opaque colours that 5-6-5 would truncate to 0 (red and blue below 8, green below 4) would turn
// into the transparent key; they are stored as this, the darkest colour that does not: blue 8,
// which the engine shows as the 5-6-5 value 0x0001.
constexpr std::uint8_t kNearBlackRgb[3] = {0, 0, 8};

// The colours we store: alpha below kOpaqueAlpha gives (0, 0, 0), transparent; an opaque colour
// that truncates to 0 gives kNearBlackRgb; every other pixel keeps its colour.
RgbImage stored_colours(const RgbaImage& picture);
// The PCX file of the PNG at `png_path`, with `source` (may be empty) noted in its header.
// False, with the reason printed, when the PNG cannot be read.
bool convert_png(const char* png_path, const std::string& source, std::vector<std::uint8_t>* pcx);
// Imports the PNG into `directory` (a path ending in '/'): as NAME.pcx, or NAME-1.pcx,
// NAME-2.pcx, ... when a different file already has the name. A file of that series holding
// exactly the conversion is taken as it is, so importing the same picture twice writes nothing.
// `*pcx_path` receives the path (directory + name) and *wrote (when given) whether a file was
// written; false, with the reason printed, on failure.
bool import_png(const char* png_path, const std::string& directory, std::string* pcx_path, bool* wrote = nullptr);
// Converts the PNG again into an existing PCX made from it (the picture watcher).
bool reconvert_png(const char* png_path, const char* pcx_path);
// The PNG decoded as its PCX would be, resampled to width x height (picker thumbnails). False,
// with the destination cleared, when it cannot be read.
bool load_png_at(const char* png_path, Pixel565* destination, std::int32_t width, std::int32_t height);
