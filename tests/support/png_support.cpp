// png_support.cpp -- PNG files made by the tests, through libpng's writer.
#include "support/png_support.h"
#include <png.h>
#include <csetjmp>
#include <cstdio>

namespace png_test {

namespace {
// Packs row y of the samples into PNG's row layout (big-endian 16-bit, low depths packed from
// the high bits).
std::vector<png_byte> pack_row(const PngSpec& s, int y) {
    const int n = s.width * channels_of(s.colour_type);
    // The row is rounded up to whole bytes: 5 grey samples of depth 2 take 10 bits, so (10 + 7) /
    // 8 = 2 bytes.
    std::vector<png_byte> row(std::size_t((n * s.bit_depth + 7) / 8), 0);
    for (int i = 0; i < n; ++i) {
        const std::uint32_t v = s.samples[std::size_t(y) * std::size_t(n) + std::size_t(i)];
        if (s.bit_depth == 16) {
            // 16-bit samples are written high byte first.
            row[std::size_t(2 * i)] = png_byte(v >> 8);
            row[std::size_t(2 * i + 1)] = png_byte(v);
        } else if (s.bit_depth == 8) {
            row[std::size_t(i)] = png_byte(v);
        } else {
            // For depths below 8, sample i starts at bit i * depth and is shifted to the high end
            // of its byte. At depth 2, i = 1 has a shift of 8 - 2 - 2 = 4, and i = 4 starts byte 1
            // with a shift of 6.
            const int bit = i * s.bit_depth;
            row[std::size_t(bit / 8)] |= png_byte(v << (8 - s.bit_depth - bit % 8));
        }
    }
    return row;
}

bool write_rows(png_structp png, png_infop info, std::FILE* f, const PngSpec& s, png_bytepp rows) {
    // libpng longjmps here on any error, making write_rows return false; the first pass through
    // returns 0 and goes on.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, f);
    png_set_compression_level(png, s.compression);
    // Header values come straight from the spec; with interlacing on, png_write_image writes the
    // Adam7 passes from the same full rows.
    png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), s.bit_depth, s.colour_type,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (s.colour_type == PNG_COLOR_TYPE_PALETTE) {
        // The palette is read as RGB triples; any trailing bytes short of a full triple are
        // ignored.
        std::vector<png_color> colours(s.palette.size() / 3);
        for (std::size_t i = 0; i < colours.size(); ++i) {
            colours[i] = {s.palette[3 * i], s.palette[3 * i + 1], s.palette[3 * i + 2]};
        }
        png_set_PLTE(png, info, colours.data(), int(colours.size()));
        // tRNS is written only when alphas are given; entries past its end read as opaque, as
        // expected_rgba assumes.
        if (!s.palette_alpha.empty()) {
            png_set_tRNS(png, info, s.palette_alpha.data(), int(s.palette_alpha.size()), nullptr);
        }
    } else if (s.colour_key) {
        png_color_16 key = {};
        // gray and red both take key[0], so one key serves grey and RGB pictures; libpng writes
        // the field that fits the colour type.
        key.gray = png_uint_16(s.key[0]);
        key.red = png_uint_16(s.key[0]);
        key.green = png_uint_16(s.key[1]);
        key.blue = png_uint_16(s.key[2]);
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}
}  // namespace

// Palette, grey and any unlisted colour type all count as one channel.
int channels_of(int colour_type) {
    switch (colour_type) {
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        default: return 1;
    }
}

bool write_png(const std::string& path, const PngSpec& spec) {
    std::vector<std::vector<png_byte>> packed;
    std::vector<png_bytep> rows;
    // Every row is packed before the file is opened; rows holds pointers into packed, which must
    // outlive the write.
    for (int y = 0; y < spec.height; ++y) packed.push_back(pack_row(spec, y));
    for (auto& r : packed) rows.push_back(r.data());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // ok is true only when the info struct was made and the whole write ran without a libpng
    // error.
    const bool ok = info && write_rows(png, info, f, spec, rows.data());
    png_destroy_write_struct(&png, &info);
    // The fclose result is folded in, so a write that fails on close is also reported as false.
    return std::fclose(f) == 0 && ok;
}

std::vector<std::uint8_t> expected_rgba(const PngSpec& s) {
    const int channels = channels_of(s.colour_type);
    // max is 2^depth - 1. At depth 4, v = 7 gives 7 * 255 / 15 = 119. At depth 16 the value is
    // rounded: 32768 gives (8355840 + 32767) / 65535 = 128.
    const std::uint32_t max = (1u << s.bit_depth) - 1;
    auto to8 = [&](std::uint32_t v) -> std::uint8_t {
        if (s.bit_depth == 16) return std::uint8_t((v * 255 + 32767) / 65535);
        return std::uint8_t(v * 255 / max);
    };
    std::vector<std::uint8_t> out;
    for (int i = 0; i < s.width * s.height; ++i) {
        const std::uint32_t* p = &s.samples[std::size_t(i) * std::size_t(channels)];
        std::uint8_t r, g, b, a = 255;
        if (s.colour_type == PNG_COLOR_TYPE_PALETTE) {
            r = s.palette[3 * p[0]];
            g = s.palette[3 * p[0] + 1];
            b = s.palette[3 * p[0] + 2];
            if (p[0] < s.palette_alpha.size()) a = s.palette_alpha[p[0]];
        } else if (channels <= 2) {
            r = g = b = to8(p[0]);
            if (channels == 2) a = to8(p[1]);
            // The key is compared with the raw sample, in the samples' own depth, before any
            // scaling.
            if (s.colour_key && p[0] == s.key[0]) a = 0;
        } else {
            r = to8(p[0]);
            g = to8(p[1]);
            b = to8(p[2]);
            if (channels == 4) a = to8(p[3]);
            if (s.colour_key && p[0] == s.key[0] && p[1] == s.key[1] && p[2] == s.key[2]) a = 0;
        }
        out.insert(out.end(), {r, g, b, a});
    }
    return out;
}

bool write_rgba_png(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
                    int compression) {
    PngSpec s;
    s.width = width;
    s.height = height;
    s.colour_type = PNG_COLOR_TYPE_RGB_ALPHA;
    s.compression = compression;
    // Each RGBA byte becomes one 8-bit sample, and compression passes through to
    // png_set_compression_level.
    s.samples.assign(rgba.begin(), rgba.end());
    return write_png(path, s);
}

}  // namespace png_test
