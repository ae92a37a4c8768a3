// app_main.cpp -- the entry shared by both programs: options, working folder, host, engine.
#include "app/app_main.h"
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include "app/app_options.h"
#include "core/screen.h"
#include "editor/autosave.h"
#include "engine/engine.h"
#include "host/host.h"

namespace {
std::string program_name(const char* argv0) {
    const char* slash = argv0 ? std::strrchr(argv0, '/') : nullptr;
    return slash ? slash + 1 : (argv0 ? argv0 : "demo");
}

bool is_directory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool prepare_output_dir(const std::string& dir, const char* option) {
    if (dir.empty() || is_directory(dir)) return true;
    if (::mkdir(dir.c_str(), 0755) == 0) return true;
    std::fprintf(stderr, "%s: cannot create the folder '%s'\n", option, dir.c_str());
    return false;
}

// Paths given on the command line are taken from where the program was started, not from -C.
std::string absolute(const std::string& path, const std::string& cwd) {
    if (path.empty() || path[0] == '/') return path;
    return cwd + "/" + path;
}
// SIGTERM, SIGINT and SIGHUP only ask for the end of the run: the main loop sees the request at its next
// exit test and ends normally, so the editor saves its scene as it does on Esc.
extern "C" void request_stop(int) { stop_requested = 1; }

void install_stop_signals() {
    struct sigaction action = {};
    action.sa_handler = request_stop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    // A closed terminal: the editor saves as on SIGTERM rather than dying with unsaved work.
    ::sigaction(SIGHUP, &action, nullptr);
}
}  // namespace

int app_main(int argc, char** argv) {
    const std::string program = program_name(argc > 0 ? argv[0] : nullptr);
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    AppOptions options;
    std::string error;
    if (!parse_app_options(args, &options, &error)) {
        std::fprintf(stderr, "%s: %s\n%s", program.c_str(), error.c_str(), app_usage(program).c_str());
        return 2;
    }
    if (options.show_help) {
        std::fputs(app_usage(program).c_str(), stdout);
        return 0;
    }
    if (options.show_version) {
        std::printf("%s %s\n", program.c_str(), DEMO_VERSION);
        return 0;
    }
    autosave_recover_requested = options.recover;
    HostConfig& host = options.host;
    host.title = program;
    char cwd_buffer[4096];
    const std::string cwd = ::getcwd(cwd_buffer, sizeof cwd_buffer) ? cwd_buffer : ".";
    for (std::string* p : {&host.input_file, &host.dump_raw_dir, &host.dump_png_dir, &host.wav_file, &host.video_file}) {
        *p = absolute(*p, cwd);
    }
    if (!host.input_file.empty() && !host_check_input_script(host.input_file, &error)) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
        return 2;
    }
    if (!prepare_output_dir(host.dump_raw_dir, "--dump-raw") || !prepare_output_dir(host.dump_png_dir, "--dump-png")) {
        return 2;
    }
    if (!host.work_dir.empty()) {
        if (!is_directory(host.work_dir) || ::chdir(host.work_dir.c_str()) != 0) {
            std::fprintf(stderr, "%s: -C %s: no such folder\n", program.c_str(), host.work_dir.c_str());
            return 2;
        }
    }
    if (!host_init(host)) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), host_error().c_str());
        return 1;
    }
    // After the backend has started, so that these handlers replace any it installed.
    install_stop_signals();
    const int status = engine_run();
    host_shutdown();
    // A recording that failed fails the run, whatever the engine said.
    if (status == 0 && !host_video_ok()) return 1;
    return status;
}
