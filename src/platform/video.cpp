// video.cpp -- the VBE 2.0 video mode through the DPMI host, the grey DAC ramp, and the
// pixel-doubled presentation that writes only the pixels that changed.
#include "platform/video.h"
#include <cstring>
#include "core/cpu_features.h"
#include "core/sanitizer_checks.h"
#include "core/screen.h"
#include "host/host.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

VideoState video_state;

namespace {
RealModeRegs& real_regs = video_state.real_regs;
std::uint8_t (&kept_info)[512] = video_state.kept_info;
VideoMode& video_mode = video_state.video_mode;
std::uint32_t& mapped_linear = video_state.mapped_linear;

std::uint16_t get16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
void put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v); p[1] = std::uint8_t(v >> 8); p[2] = std::uint8_t(v >> 16); p[3] = std::uint8_t(v >> 24);
}
std::uint32_t get32(const std::uint8_t* p) { return std::uint32_t(get16(p)) | (std::uint32_t(get16(p + 2)) << 16); }

// The linear address of the far pointer (offset, segment) stored at `p`.
std::uint32_t far_linear(const std::uint8_t* p) { return std::uint32_t(get16(p + 2)) * 16 + get16(p); }

std::uint8_t read_linear(std::uint32_t address) {
    const std::uint8_t* p = host_linear(address);
    return p ? *p : 0;
}

// Calls real-mode interrupt 10h with the record; false when the DPMI host reports an error.
bool real_int10() { return dpmi_simulate_real_mode_interrupt(0x10, &real_regs); }

void clear_regs() { std::memset(&real_regs, 0, sizeof real_regs); }

// Copies `unit`-byte items from `from` into the pool up to and including the terminator; false
// when the pool would fill up (nothing is written past it).
bool copy_to_pool(std::uint32_t from, int unit, std::uint32_t terminator, std::size_t* used) {
    for (;;) {
        if (*used + std::size_t(unit) >= sizeof info_pool) return false;
        std::uint32_t item = 0;
        for (int i = 0; i < unit; ++i) {
            const std::uint8_t b = read_linear(from + std::uint32_t(i));
            info_pool[*used + std::size_t(i)] = b;
            item |= std::uint32_t(b) << (8 * i);
        }
        *used += std::size_t(unit);
        from += std::uint32_t(unit);
        if (item == terminator) return true;
    }
}
}  // namespace

// The 4-byte slots of the kept information hold offsets into info_pool: a 64-bit pointer does
// not fit where the BIOS had a far pointer.
std::uint8_t* vbe_info_pointer(const std::uint8_t* info, int offset) { return info_pool + get32(info + offset); }

std::uint8_t* vbe_controller_info() {
    std::uint16_t segment = 0, selector = 0;
    if (!dpmi_allocate_dos_memory(32, &segment, &selector)) return nullptr;
    std::uint8_t* block = host_linear(std::uint32_t(segment) * 16);
    std::memcpy(block, "VBE2", 4);
    clear_regs();
    real_regs.eax = 0x4F00;
    real_regs.edi = 0;
    real_regs.es = segment;
    bool ok = real_int10() && (real_regs.eax & 0xFF) == 0x4F && std::memcmp(block, "VESA", 4) == 0;
    if (ok) {
        std::memcpy(kept_info, block, sizeof kept_info);
        std::size_t used = 0;
        put32(kept_info + 14, std::uint32_t(used));
        ok = copy_to_pool(far_linear(block + 14), 2, 0xFFFF, &used);
        if (ok) {
            put32(kept_info + 6, std::uint32_t(used));
            ok = copy_to_pool(far_linear(block + 6), 1, 0, &used);
        }
        const std::int16_t version = std::int16_t(get16(kept_info + 4));
        if (ok && version >= 0x0200) {
            for (int slot : {22, 26, 30}) {
                put32(kept_info + slot, std::uint32_t(used));
                if (!(ok = copy_to_pool(far_linear(block + slot), 1, 0, &used))) break;
            }
        } else if (ok) {
            if (used + 1 >= sizeof info_pool) {
                ok = false;
            } else {
                info_pool[used] = 0;
                for (int slot : {22, 26, 30}) put32(kept_info + slot, std::uint32_t(used));
                used += 1;
            }
        }
        // This OEM's BIOS claims more than it delivers: treat it as a 1.2 BIOS.
        if (ok && version > 0x0200 && std::strncmp(reinterpret_cast<const char*>(vbe_info_pointer(kept_info, 6)), "VORTEX", 6) == 0) {
            kept_info[4] = 0x02;
            kept_info[5] = 0x01;
        }
    }
    dpmi_free_dos_memory(selector);
    return ok ? kept_info : nullptr;
}

VideoMode* vbe_set_mode(std::int32_t width, std::int32_t height, std::int32_t bits) {
    if (mode_is_set == 1) return nullptr;
    std::uint8_t* info = vbe_controller_info();
    if (!info) return nullptr;
    std::uint16_t segment = 0, selector = 0;
    if (!dpmi_allocate_dos_memory(32, &segment, &selector)) return nullptr;
    const std::uint8_t* block = host_linear(std::uint32_t(segment) * 16);
    VideoMode* result = nullptr;
    for (const std::uint8_t* entry = vbe_info_pointer(info, 14); entry + 1 < info_pool + sizeof info_pool; entry += 2) {
        const std::uint16_t number = get16(entry);
        if (number == 0xFFFF) break;
        clear_regs();
        real_regs.eax = 0x4F01;
        real_regs.ebx = 0;
        real_regs.ecx = number;
        real_regs.edi = 0;
        real_regs.es = segment;
        if (!real_int10() || (real_regs.eax & 0xFF) != 0x4F) break;
        if (get16(block + 18) != width || get16(block + 20) != height || block[25] != std::uint8_t(bits)) continue;

        clear_regs();
        real_regs.eax = 0x4F02;
        real_regs.ebx = std::uint32_t(number) | 0x4000;
        if (!real_int10() || ((real_regs.eax >> 8) & 0xFF) != 0) break;
        std::uint32_t linear = 0;
        if (!dpmi_map_physical(get32(block + 40), 0x3FFFFF, &linear)) {
            // The original left the card in graphics mode here with no way back to text; we
            // return to text mode so the failure can be reported on a readable screen.
            clear_regs();
            real_regs.eax = 0x0003;
            real_int10();
            break;
        }
        clear_regs();
        real_regs.eax = 0x4F06;
        real_regs.ebx = 0;
        real_regs.ecx = std::uint32_t(width);
        real_int10();
        mode_is_set = 1;
        mapped_linear = linear;
        video_mode.mode_number = number;
        video_mode.width = width;
        video_mode.height = height;
        video_mode.bits_per_pixel = bits;
        video_mode.bytes_per_pixel = bits / 8;
        video_mode.framebuffer = host_linear(linear);
        result = &video_mode;
        break;
    }
    dpmi_free_dos_memory(selector);
    return result;
}

VideoMode* vbe_restore(VideoMode* mode) {
    if (mode_is_set == 1) {
        dpmi_unmap_physical(mapped_linear);
        CpuRegs in, out;
        in.eax = 0x0003;
        int386(0x10, &in, &out);
        mode_is_set = 0;
    }
    return mode;
}

void set_grey_ramp() {
    for (int i = 0; i < 255; ++i) {
        outportb(0x3C8, std::uint8_t(i));
        outportb(0x3C9, std::uint8_t(i >> 2));
        outportb(0x3C9, std::uint8_t(i >> 2));
        outportb(0x3C9, std::uint8_t(i >> 2));
    }
}

namespace {
// The first row from `row` on in which the two buffers differ (kScreenH when none does). A
// plain version and, where the processor has it, a 256-bit one; the choice is made once.
int next_changed_row_plain(const Pixel565* d, const Pixel565* s, int row) {
    for (; row < kScreenH; ++row) {
#if defined(__SSE2__)
        const __m128i* vd = reinterpret_cast<const __m128i*>(d + row * kScreenW);
        const __m128i* vs = reinterpret_cast<const __m128i*>(s + row * kScreenW);
        __m128i acc0 = _mm_setzero_si128(), acc1 = _mm_setzero_si128();
        for (int k = 0; k < kScreenW / 8; k += 2) {
            acc0 = _mm_or_si128(acc0, _mm_xor_si128(_mm_loadu_si128(vd + k), _mm_loadu_si128(vs + k)));
            acc1 = _mm_or_si128(acc1, _mm_xor_si128(_mm_loadu_si128(vd + k + 1), _mm_loadu_si128(vs + k + 1)));
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(acc0, acc1), _mm_setzero_si128())) != 0xFFFF) return row;
#else
        if (std::memcmp(d + row * kScreenW, s + row * kScreenW, kScreenW * 2) != 0) return row;
#endif
    }
    return kScreenH;
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) int next_changed_row_avx2(const Pixel565* d, const Pixel565* s, int row) {
    // Four independent accumulators over a row of twenty 32-byte lanes.
    for (; row < kScreenH; ++row) {
        const __m256i* vd = reinterpret_cast<const __m256i*>(d + row * kScreenW);
        const __m256i* vs = reinterpret_cast<const __m256i*>(s + row * kScreenW);
        __m256i a0 = _mm256_xor_si256(_mm256_loadu_si256(vd + 0), _mm256_loadu_si256(vs + 0));
        __m256i a1 = _mm256_xor_si256(_mm256_loadu_si256(vd + 1), _mm256_loadu_si256(vs + 1));
        __m256i a2 = _mm256_xor_si256(_mm256_loadu_si256(vd + 2), _mm256_loadu_si256(vs + 2));
        __m256i a3 = _mm256_xor_si256(_mm256_loadu_si256(vd + 3), _mm256_loadu_si256(vs + 3));
        for (int k = 4; k < kScreenW / 16; k += 4) {
            a0 = _mm256_or_si256(a0, _mm256_xor_si256(_mm256_loadu_si256(vd + k), _mm256_loadu_si256(vs + k)));
            a1 = _mm256_or_si256(a1, _mm256_xor_si256(_mm256_loadu_si256(vd + k + 1), _mm256_loadu_si256(vs + k + 1)));
            a2 = _mm256_or_si256(a2, _mm256_xor_si256(_mm256_loadu_si256(vd + k + 2), _mm256_loadu_si256(vs + k + 2)));
            a3 = _mm256_or_si256(a3, _mm256_xor_si256(_mm256_loadu_si256(vd + k + 3), _mm256_loadu_si256(vs + k + 3)));
        }
        const __m256i any = _mm256_or_si256(_mm256_or_si256(a0, a1), _mm256_or_si256(a2, a3));
        if (!_mm256_testz_si256(any, any)) return row;
    }
    return kScreenH;
}

using RowScan = int (*)(const Pixel565*, const Pixel565*, int);
RowScan choose_row_scan() { return cpu_has_avx2() ? next_changed_row_avx2 : next_changed_row_plain; }
#else
using RowScan = int (*)(const Pixel565*, const Pixel565*, int);
RowScan choose_row_scan() { return next_changed_row_plain; }
#endif

const RowScan next_changed_row = choose_row_scan();

// One pixel to its 2 x 2 block; `top` points at (2c, 2r).
inline void write_block(Pixel565* top, Pixel565 p) {
    const std::uint32_t pair = std::uint32_t(p) | (std::uint32_t(p) << 16);
    std::memcpy(top, &pair, 4);
    std::memcpy(top + kFrameW, &pair, 4);
}

// Eight neighbouring pixels where only some changed: one block each for those.
inline void write_some(const Pixel565* d, const Pixel565* s, Pixel565* top) {
    for (int i = 0; i < 8; ++i) {
        if (d[i] != s[i]) write_block(top + 2 * i, d[i]);
    }
}

#if defined(__x86_64__) || defined(__i386__)
// 32 pixels at a time with masked stores: a run with some changed pixels writes exactly their
// blocks without a branch per pixel (the showcase's frames are full of such runs).
__attribute__((target("avx512f,avx512bw,bmi2"), CHECKED_BY_RANGE)) void present_avx512(const Pixel565* draw,
                                                                                       const Pixel565* shown,
                                                                                       Pixel565* fb) {
    check_range(draw, kScreenPixels * sizeof(Pixel565), false);
    check_range(shown, kScreenPixels * sizeof(Pixel565), false);
    check_range(fb, std::size_t(2 * kScreenH) * kFrameW * sizeof(Pixel565), true);
    // Lane k of a doubled half takes pixel k / 2 of that half.
    const __m512i low_half = _mm512_set_epi16(15, 15, 14, 14, 13, 13, 12, 12, 11, 11, 10, 10, 9, 9, 8, 8, 7, 7, 6, 6,
                                              5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 0, 0);
    const __m512i high_half = _mm512_add_epi16(low_half, _mm512_set1_epi16(16));
    for (int r = next_changed_row(draw, shown, 0); r < kScreenH; r = next_changed_row(draw, shown, r + 1)) {
        const Pixel565* d = draw + r * kScreenW;
        const Pixel565* s = shown + r * kScreenW;
        Pixel565* row = fb + std::size_t(r) * 2 * kFrameW;
        for (int c = 0; c < kScreenW; c += 32) {
            const __m512i p = _mm512_loadu_si512(d + c);
            const std::uint32_t changed = _mm512_cmpneq_epi16_mask(p, _mm512_loadu_si512(s + c));
            if (changed == 0) continue;
            // Each changed pixel's bit twice, for its two framebuffer pixels.
            const __mmask32 low = _pdep_u32(changed & 0xFFFF, 0x55555555u) * 3u;
            const __mmask32 high = _pdep_u32(changed >> 16, 0x55555555u) * 3u;
            const __m512i wide_low = _mm512_permutexvar_epi16(low_half, p);
            const __m512i wide_high = _mm512_permutexvar_epi16(high_half, p);
            Pixel565* top = row + 2 * c;
            _mm512_mask_storeu_epi16(top, low, wide_low);
            _mm512_mask_storeu_epi16(top + 32, high, wide_high);
            _mm512_mask_storeu_epi16(top + kFrameW, low, wide_low);
            _mm512_mask_storeu_epi16(top + kFrameW + 32, high, wide_high);
        }
    }
}
#endif
}  // namespace

int present_vector = 1;

void present_frame() {
#if defined(__x86_64__) || defined(__i386__)
    if (present_vector >= 1 && cpu_has_avx512() && cpu_has_bmi2()) {
        present_avx512(draw_buffer, shown_buffer, framebuffer);
        host_present();
        return;
    }
#endif
    const Pixel565* draw = draw_buffer;
    const Pixel565* shown = shown_buffer;
    Pixel565* fb = framebuffer;
    // Rows without a change (the common case) are passed over in one scan.
    for (int r = next_changed_row(draw, shown, 0); r < kScreenH; r = next_changed_row(draw, shown, r + 1)) {
        const Pixel565* d = draw + r * kScreenW;
        const Pixel565* s = shown + r * kScreenW;
        Pixel565* row = fb + std::size_t(r) * 2 * kFrameW;
        // 320 pixels = 10 runs of 32; a run with no change costs a few vector compares.
        for (int c = 0; c < kScreenW; c += 32) {
#if defined(__SSE2__)
            const __m128i* vd = reinterpret_cast<const __m128i*>(d + c);
            const __m128i* vs = reinterpret_cast<const __m128i*>(s + c);
            __m128i eq[4];
            for (int k = 0; k < 4; ++k) eq[k] = _mm_cmpeq_epi16(_mm_loadu_si128(vd + k), _mm_loadu_si128(vs + k));
            const __m128i all = _mm_and_si128(_mm_and_si128(eq[0], eq[1]), _mm_and_si128(eq[2], eq[3]));
            if (_mm_movemask_epi8(all) == 0xFFFF) continue;
            for (int k = 0; k < 4; ++k) {
                const int mask = _mm_movemask_epi8(eq[k]);
                if (mask == 0xFFFF) continue;
                const int col = c + 8 * k;
                Pixel565* top = row + 2 * col;
                if (mask == 0) {
                    // Eight changed pixels: widen each to a pair and store both rows whole.
                    const __m128i p = _mm_loadu_si128(vd + k);
                    const __m128i lo = _mm_unpacklo_epi16(p, p);
                    const __m128i hi = _mm_unpackhi_epi16(p, p);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(top), lo);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(top + 8), hi);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(top + kFrameW), lo);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(top + kFrameW + 8), hi);
                } else {
                    write_some(d + col, s + col, top);
                }
            }
#else
            if (std::memcmp(d + c, s + c, 64) == 0) continue;
            for (int k = 0; k < 4; ++k) write_some(d + c + 8 * k, s + c + 8 * k, row + 2 * (c + 8 * k));
#endif
        }
    }
    host_present();
}

void video_reset_state() {
    video_state = {};
}
