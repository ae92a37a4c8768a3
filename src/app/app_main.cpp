// app_main.cpp -- placeholder until the command line lands.
#include "app/app_main.h"
#include "core/engine.h"

int app_main(int, char**) { return engine_run(); }
