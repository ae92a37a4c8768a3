// app_options.h -- the command line of both programs, parsed into the host's configuration.
#pragma once
#include <string>
#include <vector>
#include "host/host.h"

struct AppOptions {
    HostConfig host;
    bool show_help = false;
    bool show_version = false;
    bool recover = false;  // --recover: open the newest autosave in place of the script
};

// Parses argv (without argv[0]). On a usage error returns false with the reason in *error.
bool parse_app_options(const std::vector<std::string>& args, AppOptions* options, std::string* error);
// The usage text (for --help and after a usage error).
std::string app_usage(const std::string& program);
