// host_bios.cpp -- the emulated video BIOS (VBE 2.0 and text mode 3) and the mouse driver.
#include <algorithm>
#include <cstring>
#include "host/host_internal.h"

namespace {
// Answers the int 10h and int 33h calls passed here, keeping the card's state (the config, the
// current mode, the scan-line width) and the mouse range and pointer in file-level variables.
// bios_reset has to run before any VBE call: it copies the config and lays the mode list and OEM
// strings into the ROM segment, whose offsets vbe_info then hands out as far pointers. bios_int10
// dispatches the four VBE functions by AX and otherwise only notices a switch to text mode 3.
// visible_framebuffer tells the picture dumper whether a 640 x 480 x 16 picture is showing. The
// mouse side spreads the pointer fraction from host_mouse_set over the range set with functions 7
// and 8.
VbeBiosConfig bios;
// 3 while text mode shows; otherwise the low 9 bits of the mode number 4F02h accepted.
int current_mode = 3;
// The logical line width in pixels: the mode's width after 4F02h, or whatever CX gave 4F06h with
// BL = 0.
std::uint32_t scan_line_pixels = 0;

// Where the BIOS keeps its own data inside its ROM segment.
constexpr std::uint16_t kModeListOffset = 0x0100;

// Offsets inside the ROM segment, filled by build_rom and valid only after bios_reset.
std::uint16_t oem_offsets[4];  // OEM string, vendor, product, revision

void put16(std::uint8_t* p, std::uint16_t v) { p[0] = std::uint8_t(v); p[1] = std::uint8_t(v >> 8); }
void put32(std::uint8_t* p, std::uint32_t v) { put16(p, std::uint16_t(v)); put16(p + 2, std::uint16_t(v >> 16)); }
void put_far(std::uint8_t* p, std::uint16_t segment, std::uint16_t offset) { put16(p, offset); put16(p + 2, segment); }

std::uint8_t* rom() { return host_conventional + std::uint32_t(kBiosRomSegment) * 16; }

// Lays the mode list and the OEM strings out in the ROM segment (64 KiB).
void build_rom() {
    std::memset(rom(), 0, 0x10000);
    std::uint32_t at = kModeListOffset;
    for (const VbeModeDesc& m : bios.modes) {
        // The test leaves two bytes for the FFFFh end mark: the last entry goes at 7FFCh and the
        // end mark at 7FFEh, so the list never runs into the strings.
        if (at + 4 > 0x8000) break;  // keep room for the strings
        put16(rom() + at, m.number);
        at += 2;
    }
    put16(rom() + at, 0xFFFF);
    at += 2;
    const std::string* strings[4] = {&bios.oem_string, &bios.oem_vendor, &bios.oem_product, &bios.oem_revision};
    for (int i = 0; i < 4; ++i) {
        // Strings are cut so their ends stay below FFF0h. Once `at` has been clamped to FFF0h, any
        // later string is stored empty at that offset.
        std::size_t n = std::min<std::size_t>(strings[i]->size(), 0xFFF0 - at);
        oem_offsets[i] = static_cast<std::uint16_t>(at);
        std::memcpy(rom() + at, strings[i]->data(), n);
        rom()[at + n] = 0;
        at += std::uint32_t(n) + 1;
        if (at >= 0xFFF0) at = 0xFFF0;
    }
}

const VbeModeDesc* find_mode(std::uint32_t number) {
    for (const VbeModeDesc& m : bios.modes) {
        if (m.number == number) return &m;
    }
    return nullptr;
}

void set_ax(std::uint32_t* eax, std::uint16_t ax) { *eax = (*eax & 0xFFFF0000u) | ax; }

void vbe_info(std::uint32_t* eax, std::uint16_t es, std::uint32_t edi) {
    if (!bios.present) return;  // no VBE: AX comes back as it went in (AL = 00h)
    // The ES:DI address is masked into conventional memory. A 512-byte block that would run past
    // its end is refused with AX unchanged, so AL stays 00h rather than 4Fh.
    std::uint8_t* block = host_conventional + ((std::uint32_t(es) * 16 + (edi & 0xFFFF)) & (kConventionalBytes - 1));
    if (block + 512 > host_conventional + kConventionalBytes) return;
    std::memset(block, 0, 512);
    std::memcpy(block, "VESA", 4);
    put16(block + 4, bios.version);
    put_far(block + 6, kBiosRomSegment, oem_offsets[0]);
    put32(block + 10, 0);                                 // capabilities: fixed 6-bit DAC
    put_far(block + 14, kBiosRomSegment, kModeListOffset);
    // The total video memory, counted in 64 KiB blocks.
    put16(block + 18, std::uint16_t(kVideoMemoryBytes / 65536));
    if (bios.version >= 0x0200) {
        put16(block + 20, 0x0100);                       // OEM software revision
        put_far(block + 22, kBiosRomSegment, oem_offsets[1]);
        put_far(block + 26, kBiosRomSegment, oem_offsets[2]);
        put_far(block + 30, kBiosRomSegment, oem_offsets[3]);
    }
    set_ax(eax, 0x004F);
}

void vbe_mode_info(std::uint32_t* eax, std::uint32_t ecx, std::uint16_t es, std::uint32_t edi) {
    if (!bios.present) return;
    // Only the low word of ECX names the mode. An unknown mode answers AX = 014Fh (function
    // supported, call failed).
    const VbeModeDesc* m = find_mode(ecx & 0xFFFF);
    if (!m) {
        set_ax(eax, 0x014F);
        return;
    }
    std::uint8_t* block = host_conventional + ((std::uint32_t(es) * 16 + (edi & 0xFFFF)) & (kConventionalBytes - 1));
    if (block + 256 > host_conventional + kConventionalBytes) return;
    std::memset(block, 0, 256);
    // Bytes per pixel, rounded up: 15 bits give 2 and 32 bits give 4.
    const int bytes = (m->bits + 7) / 8;
    put16(block + 0, 0x009B);                          // supported, colour, graphics, linear framebuffer
    put16(block + 16, std::uint16_t(m->width * bytes));  // bytes per scan line
    put16(block + 18, m->width);
    put16(block + 20, m->height);
    block[22] = 8;
    block[23] = 16;
    block[24] = 1;                                    // planes
    block[25] = m->bits;
    block[26] = 1;                                    // banks
    block[27] = m->bits <= 8 ? 4 : 6;                 // packed pixel / direct colour
    block[29] = 0;                                    // image pages
    block[30] = 1;
    // Mask size and field position pairs for red, green and blue. Mode 16 gives 5:6:5 with red at
    // bit 11 and green at bit 5. Modes of 8 bits or fewer leave these zero.
    if (m->bits == 16) {
        block[31] = 5; block[32] = 11; block[33] = 6; block[34] = 5; block[35] = 5; block[36] = 0;
    } else if (m->bits == 15) {
        block[31] = 5; block[32] = 10; block[33] = 5; block[34] = 5; block[35] = 5; block[36] = 0;
    } else if (m->bits >= 24) {
        block[31] = 8; block[32] = 16; block[33] = 8; block[34] = 8; block[35] = 8; block[36] = 0;
    }
    put32(block + 40, kLfbPhysical);
    set_ax(eax, 0x004F);
}

void vbe_set(std::uint32_t* eax, std::uint32_t ebx) {
    if (!bios.present) return;
    // The flag bits 4000h and 8000h are dropped before the lookup. For example, EBX = C111h
    // selects 111h, and because bit 15 is set, video memory is left as it was.
    const std::uint32_t number = ebx & 0x01FF;
    const VbeModeDesc* m = find_mode(number);
    if (!m || bios.refuse_set_mode) {
        set_ax(eax, 0x014F);
        return;
    }
    current_mode = int(number);
    scan_line_pixels = m->width;
    if (!(ebx & 0x8000)) std::memset(host_video_memory, 0, kVideoMemoryBytes);
    set_ax(eax, 0x004F);
}

void vbe_scan_line(std::uint32_t* eax, std::uint32_t* ebx, std::uint32_t* ecx, std::uint32_t* edx) {
    if (!bios.present) return;
    // In text mode this fails unless the config lists a mode numbered 3.
    const VbeModeDesc* m = find_mode(std::uint32_t(current_mode));
    if (!m) {
        set_ax(eax, 0x014F);
        return;
    }
    const std::uint32_t bytes = (m->bits + 7) / 8u;
    // BL = 0 sets the width from CX; any other BL only reports. The answer is BX bytes per line,
    // CX pixels per line and DX the lines that fit. The +1 keeps a zero width from dividing by
    // zero.
    if ((*ebx & 0xFF) == 0) scan_line_pixels = *ecx & 0xFFFF;
    *ebx = (*ebx & 0xFFFF0000u) | ((scan_line_pixels * bytes) & 0xFFFF);
    *ecx = (*ecx & 0xFFFF0000u) | (scan_line_pixels & 0xFFFF);
    *edx = (*edx & 0xFFFF0000u) | ((kVideoMemoryBytes / (scan_line_pixels * bytes + 1)) & 0xFFFF);
    set_ax(eax, 0x004F);
}
}  // namespace

void bios_reset(const VbeBiosConfig& config) {
    bios = config;
    current_mode = 3;
    scan_line_pixels = 0;
    build_rom();
}

int bios_current_mode() { return current_mode; }
int host_video_mode() { return current_mode; }
bool bios_refuses_dos_memory() { return bios.refuse_dos_memory; }
bool bios_refuses_mapping() { return bios.refuse_mapping; }

void bios_int10(std::uint32_t* eax, std::uint32_t* ebx, std::uint32_t* ecx, std::uint32_t* edx,
                std::uint32_t* edi, std::uint16_t es) {
    const std::uint16_t ax = std::uint16_t(*eax);
    switch (ax) {
        case 0x4F00: vbe_info(eax, es, *edi); return;
        case 0x4F01: vbe_mode_info(eax, *ecx, es, *edi); return;
        case 0x4F02: vbe_set(eax, *ebx); return;
        case 0x4F06: vbe_scan_line(eax, ebx, ecx, edx); return;
        default: break;
    }
    // AH = 00h: bit 7 (keep memory) is masked off, so 83h also selects mode 3. Any other mode
    // number leaves the current mode as it is.
    if ((ax >> 8) == 0x00) {  // set video mode: only text mode 3 is known
        if ((ax & 0x7F) == 0x03) current_mode = 3;
        return;
    }
}

const std::uint16_t* visible_framebuffer() {
    const VbeModeDesc* m = find_mode(std::uint32_t(current_mode));
    // Only a listed 640 x 480 mode of 16 bits gives a picture. Anything else, text mode included,
    // reads as black to the dumpers.
    if (current_mode == 3 || !m || m->bits != 16 || m->width != 640 || m->height != 480) return nullptr;
    return reinterpret_cast<const std::uint16_t*>(host_video_memory);
}

// ---------------------------------------------------------------------------------------------
// Mouse driver: the host pointer, as a fraction of the picture, spread over the set range.
namespace {
int range_min_x = 0, range_max_x = 639, range_min_y = 0, range_max_y = 199;
int mickey_x = 8, mickey_y = 16;
int pointer_num_x = 0, pointer_den_x = 1, pointer_num_y = 0, pointer_den_y = 1;
int pointer_buttons = 0;

// Maps num/den onto lo..hi, swapping a reversed range and clamping num into 0..den. The product is
// taken in 64 bits. For example, x320 = 160 on the default range 0..639 gives 160 * 639 / 319 =
// 320.
int spread(int num, int den, int lo, int hi) {
    if (hi < lo) std::swap(lo, hi);
    if (den <= 0) return lo;
    num = std::clamp(num, 0, den);
    return lo + int(std::int64_t(num) * (hi - lo) / den);
}
}  // namespace

void mouse_reset() {
    range_min_x = 0; range_max_x = 639; range_min_y = 0; range_max_y = 199;
    mickey_x = 8; mickey_y = 16;
    pointer_num_x = 0; pointer_den_x = 1; pointer_num_y = 0; pointer_den_y = 1;
    pointer_buttons = 0;
}

void mouse_set_fraction(int num_x, int den_x, int num_y, int den_y, int buttons) {
    pointer_num_x = num_x; pointer_den_x = den_x;
    pointer_num_y = num_y; pointer_den_y = den_y;
    // Only the three low button bits are kept.
    pointer_buttons = buttons & 7;
}

void host_mouse_set(int x320, int y240, int buttons) { mouse_set_fraction(x320, 319, y240, 239, buttons); }

void mouse_int33(CpuRegs* r) {
    const std::uint16_t ax = std::uint16_t(r->eax);
    // Reads a register's low word as signed, so negative range bounds set by 7 and 8 survive.
    auto low = [](std::uint32_t v) { return int(std::int16_t(std::uint16_t(v))); };
    switch (ax) {
        case 0x0003: {
            const int x = spread(pointer_num_x, pointer_den_x, range_min_x, range_max_x);
            const int y = spread(pointer_num_y, pointer_den_y, range_min_y, range_max_y);
            // Only the low words change: BX holds the buttons, CX the x position and DX the y
            // position, while the upper halves are kept.
            r->ebx = (r->ebx & 0xFFFF0000u) | std::uint32_t(pointer_buttons);
            r->ecx = (r->ecx & 0xFFFF0000u) | (std::uint32_t(x) & 0xFFFF);
            r->edx = (r->edx & 0xFFFF0000u) | (std::uint32_t(y) & 0xFFFF);
            break;
        }
        case 0x0007: range_min_x = low(r->ecx); range_max_x = low(r->edx); break;
        case 0x0008: range_min_y = low(r->ecx); range_max_y = low(r->edx); break;
        case 0x000F: mickey_x = low(r->ecx); mickey_y = low(r->edx); break;
        default: break;
    }
}
