// kit_config.cpp -- the kit's set-up screen: a list of audio outputs in the terminal, arrow keys
// to choose, Enter to accept, Esc to cancel.
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <string>
#include "host/host.h"
#include "host/host_terminal.h"
#include "music/kit_internal.h"

OutputMenu make_output_menu(const std::vector<std::string>& device_names) {
    OutputMenu menu;
    menu.labels.push_back("System default output");
    menu.outputs.push_back(kOutputDefault);
    for (std::size_t i = 0; i < device_names.size(); ++i) {
        menu.labels.push_back(device_names[i]);
        menu.outputs.push_back(int(i));
    }
    menu.labels.push_back("No sound");
    menu.outputs.push_back(kOutputNoSound);
    return menu;
}

MenuResult menu_step(OutputMenu& menu, MenuKey key) {
    const int count = int(menu.labels.size());
    switch (key) {
        case MENU_KEY_UP: if (menu.selected > 0) --menu.selected; return MENU_OPEN;
        case MENU_KEY_DOWN: if (menu.selected < count - 1) ++menu.selected; return MENU_OPEN;
        case MENU_KEY_ENTER: return MENU_ACCEPTED;
        case MENU_KEY_ESC: return MENU_CANCELLED;
        // Input that ends (a closed terminal) takes the line shown as chosen.
        case MENU_KEY_END: return MENU_ACCEPTED;
        case MENU_KEY_NONE: return MENU_OPEN;
    }
    return MENU_OPEN;
}

MenuKey decode_menu_key(int (*next_byte)(int wait_ms, void* user), void* user) {
    const int first = next_byte(-1, user);
    if (first < 0) return MENU_KEY_END;
    if (first == '\r' || first == '\n') return MENU_KEY_ENTER;
    if (first != 27) return MENU_KEY_NONE;
    // An arrow key arrives as ESC followed at once by '[' or 'O' and a letter; an Esc press
    // alone is followed by nothing.
    const int second = next_byte(50, user);
    if (second < 0) return MENU_KEY_ESC;
    if (second != '[' && second != 'O') return MENU_KEY_NONE;
    const int third = next_byte(50, user);
    if (third == 'A') return MENU_KEY_UP;
    if (third == 'B') return MENU_KEY_DOWN;
    return MENU_KEY_NONE;
}

namespace {
// Bytes from standard input, which run_output_menu keeps in raw mode while the menu shows.
int terminal_byte(int wait_ms, void*) {
    if (wait_ms >= 0) {
        pollfd fd = {STDIN_FILENO, POLLIN, 0};
        if (::poll(&fd, 1, wait_ms) <= 0) return -1;
    }
    return con_getch();
}

void draw_menu(const OutputMenu& menu) {
    std::string text = "\x1b[2J\x1b[H";
    text += "Sound set-up\r\n\r\n";
    text += "Choose the audio output (Up/Down, Enter accepts, Esc cancels):\r\n\r\n";
    for (std::size_t i = 0; i < menu.labels.size(); ++i) {
        const bool on = int(i) == menu.selected;
        text += on ? "  \x1b[7m> " : "    ";
        text += menu.labels[i];
        text += on ? " \x1b[0m\r\n" : "\r\n";
    }
    con_write(text.c_str());
}
}  // namespace

bool run_output_menu(OutputMenu& menu, int* chosen_output) {
    // Raw mode for the whole screen, so the bytes of an arrow key are readable together.
    termios saved;
    const bool have_terminal = terminal_raw_begin(&saved);
    MenuResult result = MENU_OPEN;
    while (result == MENU_OPEN) {
        draw_menu(menu);
        result = menu_step(menu, decode_menu_key(terminal_byte, nullptr));
    }
    if (have_terminal) terminal_raw_end(saved);
    con_write("\x1b[2J\x1b[H");
    if (result == MENU_CANCELLED) return false;
    *chosen_output = menu.outputs[std::size_t(menu.selected)];
    return true;
}
