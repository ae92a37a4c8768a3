// demo.cpp -- the presentation program: plays the scene with the music, Esc ends it.
#include "app/app_main.h"
#include "core/screen.h"

std::uint8_t presentation_mode = 1;

int main(int argc, char** argv) { return app_main(argc, argv); }
