// host_memory.cpp -- the emulated first megabyte, conventional-memory blocks, the mapped linear
// framebuffer and the DPMI services that hand them out.
#include <cstring>
#include <map>
#include "host/host_internal.h"

std::uint8_t host_conventional[kConventionalBytes];
std::uint8_t host_video_memory[kVideoMemoryBytes];

namespace {
// Conventional memory handed out by DPMI 0100h lives between these segments (the rest of the
// first megabyte is "DOS", the video areas and the BIOS ROM).
constexpr std::uint16_t kFirstFreeSegment = 0x1000;
constexpr std::uint16_t kEndFreeSegment = 0xA000;

struct DosBlock { std::uint16_t segment, paragraphs; };
std::map<std::uint16_t, DosBlock> blocks;  // by selector
std::uint16_t next_selector = 0x100;

bool lfb_mapped = false;
std::uint32_t lfb_linear = 0;

}  // namespace

void memory_reset() {
    std::memset(host_conventional, 0, sizeof host_conventional);
    std::memset(host_video_memory, 0, sizeof host_video_memory);
    blocks.clear();
    next_selector = 0x100;
    lfb_mapped = false;
    lfb_linear = 0;
}

std::uint8_t* host_linear(std::uint32_t linear_address) {
    if (linear_address < kConventionalBytes) return host_conventional + linear_address;
    if (lfb_mapped && linear_address >= lfb_linear && linear_address - lfb_linear < kVideoMemoryBytes) {
        return host_video_memory + (linear_address - lfb_linear);
    }
    return nullptr;
}

bool dpmi_allocate_dos_memory(std::uint16_t paragraphs, std::uint16_t* segment, std::uint16_t* selector) {
    if (paragraphs == 0 || bios_refuses_dos_memory()) return false;
    // First fit, lowest address first.
    for (std::uint32_t seg = kFirstFreeSegment; seg + paragraphs <= kEndFreeSegment;) {
        bool moved = false;
        for (const auto& [sel, b] : blocks) {
            (void)sel;
            if (seg < std::uint32_t(b.segment) + b.paragraphs && b.segment < seg + paragraphs) {
                seg = std::uint32_t(b.segment) + b.paragraphs;
                moved = true;
                break;
            }
        }
        if (moved) continue;
        std::uint16_t sel = next_selector;
        next_selector = static_cast<std::uint16_t>(next_selector + 8);
        blocks[sel] = DosBlock{static_cast<std::uint16_t>(seg), paragraphs};
        *segment = static_cast<std::uint16_t>(seg);
        *selector = sel;
        return true;
    }
    return false;
}

bool dpmi_free_dos_memory(std::uint16_t selector) {
    return blocks.erase(selector) == 1;
}

bool dpmi_map_physical(std::uint32_t physical, std::uint32_t size, std::uint32_t* linear) {
    if (bios_refuses_mapping()) return false;
    // Only the card's framebuffer is there to map.
    if (physical != kLfbPhysical || size == 0) return false;
    lfb_mapped = true;
    lfb_linear = physical;  // the extender maps it one to one
    *linear = lfb_linear;
    return true;
}

bool dpmi_unmap_physical(std::uint32_t linear) {
    if (!lfb_mapped || linear != lfb_linear) return false;
    lfb_mapped = false;
    return true;
}

bool dpmi_simulate_real_mode_interrupt(std::uint8_t interrupt, RealModeRegs* regs) {
    if (interrupt != 0x10) return false;  // only the video BIOS answers through this path
    bios_int10(&regs->eax, &regs->ebx, &regs->ecx, &regs->edx, &regs->edi, regs->es);
    regs->flags = 0;
    return true;
}

void int386(std::uint8_t interrupt, const CpuRegs* in, CpuRegs* out) {
    CpuRegs r = *in;
    r.carry = false;
    if (interrupt == 0x10) {
        bios_int10(&r.eax, &r.ebx, &r.ecx, &r.edx, &r.edi, 0);
    } else if (interrupt == 0x33) {
        mouse_int33(&r);
    } else {
        r.carry = true;
    }
    *out = r;
}
