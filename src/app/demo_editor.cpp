// demo_editor.cpp -- the editing program: the same engine with the editor live; saves on exit.
#include "app/app_main.h"
#include "core/screen.h"

std::uint8_t presentation_mode = 0;

int main(int argc, char** argv) { return app_main(argc, argv); }
