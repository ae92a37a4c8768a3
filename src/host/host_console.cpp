// host_console.cpp -- console output (unbuffered) and key input without echo.
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <cstdarg>
#include <cstdio>
#include <string>
#include "host/host.h"
#include "host/host_terminal.h"

bool terminal_raw_begin(termios* saved) {
    if (::tcgetattr(STDIN_FILENO, saved) != 0) return false;
    termios raw = *saved;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    return true;
}

void terminal_raw_end(const termios& saved) { ::tcsetattr(STDIN_FILENO, TCSANOW, &saved); }

void con_write(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void con_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fflush(stdout);
}

bool con_is_terminal() {
#ifdef __EMSCRIPTEN__
    return false;  // a web page's standard input is the browser's prompt box, not a keyboard
#else
    return ::isatty(STDIN_FILENO) == 1;
#endif
}

int con_getch() {
    // Waiting on something that is not a keyboard would hang a scripted run for ever.
    if (!con_is_terminal()) return -1;
    termios saved;
    if (!terminal_raw_begin(&saved)) return -1;
    unsigned char ch = 0;
    const ssize_t n = ::read(STDIN_FILENO, &ch, 1);
    terminal_raw_end(saved);
    return n == 1 ? int(ch) : -1;
}

void con_wait_key() {
    const bool terminal = con_is_terminal();
    const bool window = host_window_key(0) >= 0;
    if (!terminal && !window) return;
    con_write("(press a key to go on)\n");
    termios saved;
    const bool raw_mode = terminal && terminal_raw_begin(&saved);
    bool reading = terminal;
    for (;;) {
        if (reading) {
            pollfd fd = {STDIN_FILENO, POLLIN, 0};
            if (::poll(&fd, 1, window ? 10 : -1) > 0) {
                unsigned char ch = 0;
                if (::read(STDIN_FILENO, &ch, 1) == 1) break;
                reading = false;  // the terminal has closed: only the window is left
                if (!window) break;
            }
        }
        if (window && host_window_key(reading ? 10 : 50) != 0) break;
    }
    if (raw_mode) terminal_raw_end(saved);
}
