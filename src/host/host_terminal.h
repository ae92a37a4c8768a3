// host_terminal.h -- standard input's terminal in raw mode (bytes one at a time, no echo), for
// the console's key reads and the sound set-up screen.
#pragma once
#include <termios.h>

// Switches the terminal to raw mode and keeps the mode it had in *saved. False, with nothing
// changed, when standard input is not a terminal.
bool terminal_raw_begin(termios* saved);
// Puts back the mode terminal_raw_begin kept.
void terminal_raw_end(const termios& saved);
