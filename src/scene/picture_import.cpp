// picture_import.cpp -- PNG pictures turned into our 24-bit PCX files.
#include "scene/picture_import.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "host/host.h"
#include "scene/pcx.h"

namespace {
// More numbered names than any folder of pictures holds; past it the import gives up.
constexpr int kMaxNameNumber = 9999;

// Returns everything up to and including the last slash or backslash, or empty when there is none:
// "art/cat.png" gives "art/", and "cat.png" gives "".
std::string directory_of(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Returns everything after the last slash or backslash, or the whole path when there is none:
// "art\cat.png" gives "cat.png".
std::string file_name_of(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True when the file at `path` holds exactly `bytes`.
bool file_holds(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // A file that cannot be opened counts as not holding the bytes.
    const int handle = dos_open(path.c_str(), DosOpen::Read);
    if (handle < 0) return false;
    // Sizes are compared first, so a file of another length is rejected without any reads; the
    // second seek rewinds to the start for the comparison.
    bool same = dos_seek(handle, 0, SEEK_END) == long(bytes.size()) && dos_seek(handle, 0, SEEK_SET) == 0;
    std::vector<std::uint8_t> chunk(1 << 16);
    // Compares the file in chunks of 64 KiB, and stops at the first short read or differing chunk.
    for (std::size_t at = 0; same && at < bytes.size();) {
        const int n = int(std::min(chunk.size(), bytes.size() - at));
        same = dos_read(handle, chunk.data(), n) == n && std::memcmp(chunk.data(), bytes.data() + at, std::size_t(n)) == 0;
        at += std::size_t(n);
    }
    dos_close(handle);
    return same;
}

// Where the PNG lives beside its PCX, the PCX notes the PNG's name, so that the picture watcher
// can convert a changed PNG again; from elsewhere the note would name the wrong file.
std::string source_note(const char* png_path, const std::string& directory) {
    // An empty directory part stands for the current directory, so "." is resolved for it on
    // either side; "cat.png" imported into "" therefore counts as beside.
    const std::string from = directory_of(png_path);
    const bool beside = dos_resolve(from.empty() ? "." : from.c_str()) ==
                        dos_resolve(directory.empty() ? "." : directory.c_str());
    return beside ? file_name_of(png_path) : std::string();
}
}  // namespace

RgbImage stored_colours(const RgbaImage& picture) {
    RgbImage out;
    out.width = picture.width;
    out.height = picture.height;
    // The pixel count is computed in size_t, so width times height cannot overflow int32. Worked
    // values: alpha 100 gives (0,0,0); opaque (5,3,7) gives (0,0,8); opaque (5,4,7) is kept,
    // because green 4 is not below 4.
    const std::size_t pixels = std::size_t(picture.width) * std::size_t(picture.height);
    out.rgb.resize(pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* in = &picture.rgba[i * 4];
        std::uint8_t* p = &out.rgb[i * 3];
        if (in[3] < kOpaqueAlpha) {
            p[0] = p[1] = p[2] = 0;
        } else if (in[0] < 8 && in[1] < 4 && in[2] < 8) {
            std::memcpy(p, kNearBlackRgb, 3);
        } else {
            std::memcpy(p, in, 3);
        }
    }
    return out;
}

bool convert_png(const char* png_path, const std::string& source, std::vector<std::uint8_t>* pcx) {
    RgbaImage picture;
    if (!read_png(png_path, &picture)) return false;
    const RgbImage colours = stored_colours(picture);
    picture = RgbaImage{};  // the RGBA copy goes before the file is made
    *pcx = encode_pcx24(colours, source);
    return true;
}

bool import_png(const char* png_path, const std::string& directory, std::string* pcx_path, bool* wrote) {
    // This is cleared first, so every failure path reports that nothing was written.
    if (wrote) *wrote = false;
    std::vector<std::uint8_t> pcx;
    if (!convert_png(png_path, source_note(png_path, directory), &pcx)) return false;
    std::string base = file_name_of(png_path);
    // Drops a ".png" ending in any case: "cat.PNG" becomes "cat", and a name without that ending
    // stays whole.
    base.resize(base.size() - (has_png_extension(base.c_str()) ? 4 : 0));
    // Number 0 tries NAME.pcx, and the later numbers try NAME-1.pcx and up. An existing file with
    // other contents is passed over, and one with identical bytes is reused without writing.
    for (int number = 0; number <= kMaxNameNumber; ++number) {
        const std::string name =
            directory + base + (number == 0 ? std::string() : "-" + std::to_string(number)) + ".pcx";
        if (dos_exists(name.c_str())) {
            if (!file_holds(name, pcx)) continue;
            *pcx_path = name;
            return true;
        }
        std::string error;
        // The first free name is written through the temporary file, so a failure leaves nothing
        // under that name.
        if (!write_file_bytes(name.c_str(), pcx, &error)) {
            con_printf("Picture %s was not converted: %s\n", png_path, error.c_str());
            return false;
        }
        *pcx_path = name;
        if (wrote) *wrote = true;
        return true;
    }
    // This is reached only when all 10000 names exist and none of them holds this conversion.
    con_printf("Picture %s was not converted: %s.pcx to %s-%d.pcx are all taken\n", png_path, base.c_str(),
               base.c_str(), kMaxNameNumber);
    return false;
}

bool reconvert_png(const char* png_path, const char* pcx_path) {
    std::vector<std::uint8_t> pcx;
    // The note is always the PNG's bare file name, because pcx_path is taken to be the PCX made
    // from this PNG.
    if (!convert_png(png_path, file_name_of(png_path), &pcx)) return false;
    std::string error;
    if (!write_file_bytes(pcx_path, pcx, &error)) {
        con_printf("Picture %s was not converted again: %s\n", png_path, error.c_str());
        return false;
    }
    return true;
}

bool load_png_at(const char* png_path, Pixel565* destination, std::int32_t width, std::int32_t height) {
    std::vector<std::uint8_t> pcx;
    // No source is noted here. On failure the caller's width x height pixels are zeroed; on
    // success decode_pcx_bytes decodes the PCX bytes, so the thumbnail shows what the PCX would
    // show.
    if (!convert_png(png_path, {}, &pcx)) {
        std::memset(destination, 0, std::size_t(width) * std::size_t(height) * sizeof(Pixel565));
        return false;
    }
    return decode_pcx_bytes(pcx.data(), std::int32_t(pcx.size()), png_path, destination, width, height);
}
