// host_console.cpp -- console output (unbuffered) and key input without echo.
#include <termios.h>
#include <unistd.h>
#include <cstdarg>
#include <cstdio>
#include <string>
#include "host/host.h"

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

bool con_is_terminal() { return ::isatty(STDIN_FILENO) == 1; }

int con_getch() {
    // Waiting on something that is not a keyboard would hang a scripted run for ever.
    if (!con_is_terminal()) return -1;
    termios saved;
    if (::tcgetattr(STDIN_FILENO, &saved) != 0) return -1;
    termios raw = saved;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    unsigned char ch = 0;
    const ssize_t n = ::read(STDIN_FILENO, &ch, 1);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return n == 1 ? int(ch) : -1;
}
