// app_main.h -- the command line shared by both programs.
#pragma once

// Parses the options, starts the host backend and runs the engine. Returns the exit status.
int app_main(int argc, char** argv);
