// host_ports.cpp -- the hardware ports (VGA DAC, attribute controller, keyboard controller, PIC),
// interrupt vector 9 and the "interrupts masked" lock.
#include <cstring>
#include "host/host_internal.h"

namespace {
DacEntry dac[256];
std::uint8_t dac_write_index = 0;
int dac_component = 0;
bool attribute_flip_flop = false;  // false: the next 3C0h write is an index
std::uint8_t attribute_index = 0;
int overscan = -1;
long eoi_count = 0;
std::uint8_t keyboard_data = 0;
std::uint8_t retrace_toggle = 0;

// The host's own "BIOS" keyboard handler: reads the byte and acknowledges it, keeps nothing.
void bios_keyboard_handler() {
    (void)inportb(0x60);
    outportb(0x20, 0x20);
}
InterruptHandler vector9 = bios_keyboard_handler;
}  // namespace

std::recursive_mutex& interrupt_mutex() {
    static std::recursive_mutex m;
    return m;
}

void ports_reset() {
    std::memset(dac, 0, sizeof dac);
    dac_write_index = 0;
    dac_component = 0;
    attribute_flip_flop = false;
    attribute_index = 0;
    overscan = -1;
    eoi_count = 0;
    keyboard_data = 0;
    vector9 = bios_keyboard_handler;
}

std::uint8_t inportb(std::uint16_t port) {
    switch (port) {
        case 0x60: return keyboard_data;
        case 0x3DA:
            attribute_flip_flop = false;
            retrace_toggle ^= 0x09;  // vertical retrace and display-disable bits come and go
            return retrace_toggle;
        case 0x3C8: return dac_write_index;
        default: return 0xFF;
    }
}

void outportb(std::uint16_t port, std::uint8_t value) {
    switch (port) {
        case 0x3C8:
            dac_write_index = value;
            dac_component = 0;
            break;
        case 0x3C9: {
            DacEntry& e = dac[dac_write_index];
            const std::uint8_t v = value & 0x3F;
            if (dac_component == 0) e.r = v; else if (dac_component == 1) e.g = v; else e.b = v;
            e.written = true;
            if (++dac_component == 3) {
                dac_component = 0;
                ++dac_write_index;
            }
            break;
        }
        case 0x3C0:
            if (!attribute_flip_flop) {
                attribute_index = value;
            } else if ((attribute_index & 0x1F) == 0x11) {
                overscan = value;
            }
            attribute_flip_flop = !attribute_flip_flop;
            break;
        case 0x20:
            if (value == 0x20) ++eoi_count;
            break;
        default: break;
    }
}

const DacEntry* host_dac() { return dac; }
int host_overscan_colour() { return overscan; }
long host_eoi_count() { return eoi_count; }

InterruptHandler dos_get_vector(std::uint8_t interrupt) { return interrupt == 9 ? vector9 : nullptr; }

void dos_set_vector(std::uint8_t interrupt, InterruptHandler handler) {
    if (interrupt == 9) {
        std::lock_guard<std::recursive_mutex> masked(interrupt_mutex());
        vector9 = handler ? handler : bios_keyboard_handler;
    }
}

void host_keyboard_byte(std::uint8_t scan_byte) {
    // IRQ 1: the handler runs with interrupts masked, so the tick never cuts into it.
    std::lock_guard<std::recursive_mutex> masked(interrupt_mutex());
    keyboard_data = scan_byte;
    vector9();
}

void host_disable_interrupts() { interrupt_mutex().lock(); }
void host_enable_interrupts() { interrupt_mutex().unlock(); }
