// png_reader.cpp -- PNG pictures read through libpng as 8-bit RGBA.
#include "scene/png_reader.h"
#include <png.h>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <strings.h>
#include <cstring>
#include "host/host.h"
#include "scene/pcx.h"

namespace {
constexpr int kSignatureBytes = 8;

struct ReadState {
    int handle = -1;
    char message[200] = {};
};

// libpng reports an error by calling this, which must not return: it keeps the message and
// jumps back to the setjmp of the step that was running.
void on_error(png_structp png, png_const_charp message) {
    auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are about chunks we do not use (a bad text chunk, an unknown profile).
void on_warning(png_structp, png_const_charp) {}

void on_read(png_structp png, png_bytep data, std::size_t length) {
    auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
    if (dos_read(state->handle, data, int(length)) != int(length)) png_error(png, "the file ends too early");
}

// The three steps that may end in on_error's long jump. Each holds nothing that needs a
// destructor and changes no local after its setjmp, so the jump back is well defined.
bool read_header(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    return true;
}

bool choose_rgba(png_structp png, png_infop info, std::size_t* row_bytes) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_expand(png);     // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    png_set_scale_16(png);   // 16-bit samples rounded to 8
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);  // only where there is no alpha yet
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    *row_bytes = png_get_rowbytes(png, info);
    return true;
}

bool read_rows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

bool read_open_file(const char* path, ReadState* state, RgbaImage* picture) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state, on_error, on_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        con_printf("Picture %s: not enough memory to read it\n", path);
        return false;
    }
    png_set_read_fn(png, state, on_read);
    png_set_sig_bytes(png, kSignatureBytes);
    // Our own limit is checked below with its own message; libpng's smaller default would call
    // a large picture an error.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    bool ok = read_header(png, info);
    std::size_t row_bytes = 0;
    if (ok) {
        const png_uint_32 width = png_get_image_width(png, info);
        const png_uint_32 height = png_get_image_height(png, info);
        if (width > png_uint_32(kMaxPictureSide) || height > png_uint_32(kMaxPictureSide)) {
            con_printf("Picture %s is too large: %u x %u pixels, more than the %d x %d we accept\n", path,
                       unsigned(width), unsigned(height), kMaxPictureSide, kMaxPictureSide);
            png_destroy_read_struct(&png, &info, nullptr);
            return false;
        }
        picture->width = std::int32_t(width);
        picture->height = std::int32_t(height);
        ok = choose_rgba(png, info, &row_bytes);
    }
    if (ok && row_bytes != std::size_t(picture->width) * 4) {
        std::snprintf(state->message, sizeof state->message, "rows of %zu bytes after the conversion to RGBA",
                      row_bytes);
        ok = false;
    }
    std::vector<png_bytep> rows;
    if (ok) {
        try {
            picture->rgba.assign(row_bytes * std::size_t(picture->height), 0);
            rows.resize(std::size_t(picture->height));
        } catch (const std::bad_alloc&) {
            png_destroy_read_struct(&png, &info, nullptr);
            con_printf("Picture %s: not enough memory for its %d x %d pixels\n", path, picture->width,
                       picture->height);
            return false;
        }
        for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = picture->rgba.data() + y * row_bytes;
        ok = read_rows(png, rows.data());
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) con_printf("Damaged picture %s: %s\n", path, state->message);
    return ok;
}
}  // namespace

bool has_png_extension(const char* name) {
    const std::size_t n = std::strlen(name);
    return n >= 4 && ::strcasecmp(name + n - 4, ".png") == 0;
}

bool read_png(const char* path, RgbaImage* picture) {
    *picture = RgbaImage{};
    ReadState state;
    state.handle = dos_open(path, DosOpen::Read);
    if (state.handle < 0) {
        con_printf("Cannot open the picture %s\n", path);
        return false;
    }
    png_byte signature[kSignatureBytes] = {};
    const int got = dos_read(state.handle, signature, kSignatureBytes);
    bool ok = got == kSignatureBytes && png_sig_cmp(signature, 0, kSignatureBytes) == 0;
    if (!ok) {
        con_printf("Picture %s is not a PNG file\n", path);
    } else {
        ok = read_open_file(path, &state, picture);
    }
    dos_close(state.handle);
    if (!ok) *picture = RgbaImage{};
    return ok;
}
