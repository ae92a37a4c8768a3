// setup_test.cpp -- the music set-up as the programs run it: its console lines, the error exit,
// the set-up screen in a terminal, and the real-time output on SDL's stand-in drivers.
#include <gtest/gtest.h>
#include <pty.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "music/tick.h"
#include "music/kit.h"
#include "music/playback.h"
#include "music_fixture.h"

using namespace music_test;

namespace {

// Each case runs the demo binary on a folder with no module ("missing") or with a text file in its
// place ("damaged"). It checks exit status 255, the error line built from kit_error_message for
// the expected KitError, and the hints naming -C and "demo-assets new DIR".
TEST(MusicSetup, ModuleErrorsNameTheFileAndFolderAndEndWithStatus255) {
    struct Case {
        const char* what;
        const char* bytes;  // the module file's contents; null: no file
        KitError error;
        const char* names;  // how the line after the kit's names the file
    };
    const Case cases[] = {
        {"missing", nullptr, KIT_ERR_FILE_OPEN, "(the music module data/music/tralleri.xm was looked for in the folder "},
        {"damaged", "not a module at all", KIT_ERR_BAD_MODULE, "(the music module "},
    };
    for (const Case& c : cases) {
        // false copies no module. The damaged case then writes its own file under the mixed-case
        // name "Tralleri.XM", and the output must name that exact spelling back.
        MusicFolder folder(std::string("module-") + c.what, false);
        if (c.bytes) {
            std::FILE* f = std::fopen((folder.path() + "/DATA/MUSIC/Tralleri.XM").c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fputs(c.bytes, f);
            std::fclose(f);
        }
        std::string output;
        // stdin is /dev/null, so the run has no input to wait on.
        const int status = run_command(std::string(DEMO_BINARY) + " --headless -C " + folder.path() + " </dev/null", &output);
        EXPECT_EQ(status, 255) << c.what << "\n" << output;
        const std::string expected = std::string("Initializing MIDAS Digital Audio System\nLoading music\nMIDAS error: ") +
                                     kit_error_message(c.error) + "\n" + c.names;
        EXPECT_NE(output.find(expected), std::string::npos) << c.what << "\n" << output;
        EXPECT_NE(output.find(folder.path()), std::string::npos) << c.what << ": the folder is named\n" << output;
        if (c.bytes) {
            EXPECT_NE(output.find("DATA/MUSIC/Tralleri.XM"), std::string::npos) << "the file found is named\n" << output;
        }
        EXPECT_NE(output.find("(-C DIR)"), std::string::npos) << c.what << "\n" << output;
        EXPECT_NE(output.find("demo-assets new DIR"), std::string::npos) << c.what << "\n" << output;
        // The shutdown line never appears, which shows the error path leaves without the normal
        // deinitialization.
        EXPECT_EQ(output.find("Deinitializing"), std::string::npos) << "the error exit is not a shutdown";
    }
}

TEST(MusicSetup, SetUpLeavesTheKitReadyAndShutdownUndoesIt) {
    MusicFolder folder("setup", true);
    reset_music_world();
    ::testing::internal::CaptureStdout();
    // stdout is captured around set-up and shutdown, so the exact console lines can be compared
    // afterwards.
    setup_music();
    EXPECT_EQ(music_ready, 1);
    EXPECT_EQ(module_info.song_length, 40);
    EXPECT_EQ(host_video_mode(), 3);
    // The start-up timer runs on the display's refresh (headless: one per frame at 70 Hz).
    host_advance_virtual_time(1.0);
    EXPECT_EQ(second_ticks, 70);
    shutdown_music();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Initializing MIDAS Digital Audio System\nLoading music\nDeinitializing MIDAS \n");
    EXPECT_EQ(music_ready, 0);
    EXPECT_EQ(music_module, nullptr);
    host_advance_virtual_time(1.0);
    EXPECT_EQ(second_ticks, 70) << "the timer callbacks are gone";
    // Shutdown has already run; this reset also leaves the kit's test state clean for the tests
    // that follow in this program.
    kit_reset_for_tests();
}

// Runs the demo with `options` on a pseudo-terminal, types `keys` once `prompt` shows, and
// returns everything it printed and its exit status.
int run_on_terminal(const std::string& folder, const std::vector<const char*>& options, const std::string& keys,
                    std::string* output, const char* prompt = "Esc cancels") {
    int master = -1;
    // forkpty gives the child a pseudo-terminal as its terminal and standard streams, so the demo
    // runs as in a terminal. master is the parent's end: it is read for output and written for
    // keys.
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) return -1;
    if (pid == 0) {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // argv is the binary path, then "-C folder", then the caller's options. It ends in nullptr
        // as execv requires.
        std::vector<const char*> argv = {DEMO_BINARY, "-C", folder.c_str()};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(nullptr);
        ::execv(DEMO_BINARY, const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    output->clear();
    bool sent = false;
    bool answered = false;
    // The 20-second deadline bounds the loop. The loop also ends when read returns 0 or fails, as
    // happens once the child's side of the terminal is gone.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd fd = {master, POLLIN, 0};
        // poll waits at most 100 ms, so the deadline and prompt checks still run while the child
        // prints nothing.
        if (::poll(&fd, 1, 100) > 0) {
            char buffer[4096];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            output->append(buffer, std::size_t(n));
        }
        // The keys are written only once, and only after the prompt text has shown up in the
        // output gathered so far.
        if (!sent && output->find(prompt) != std::string::npos) {
            ::write(master, keys.data(), keys.size());
            sent = true;
        }
        // Later key waits (the pictures missing from a music-only folder) get a key too.
        if (sent && !answered && output->find("(press a key to go on)") != std::string::npos &&
            std::string(prompt) != "(press a key to go on)") {
            ::write(master, "\r", 1);
            answered = true;
        }
    }
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal gives −1. An execv failure shows as 127 from the child's _exit.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Esc alone on the set-up screen must exit with status 0 and print "User exit!". The initializing
// line must never appear, so the kit is never started.
TEST(MusicSetup, EscOnTheSetUpScreenIsAUserExit) {
    MusicFolder folder("terminal-esc", true);
    std::string output;
    const int status = run_on_terminal(folder.path(), {"--sound-setup"}, "\x1b", &output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("No sound"), std::string::npos) << "the list ends with the silent choice";
    EXPECT_NE(output.find("User exit!"), std::string::npos) << output;
    EXPECT_EQ(output.find("Initializing MIDAS"), std::string::npos) << output;
}

// The exit status is not checked here, only that initializing and loading ran without an error or
// a user exit.
TEST(MusicSetup, EnterOnTheSetUpScreenGoesOn) {
    MusicFolder folder("terminal-enter", true);
    std::string output;
    // Down to the last line ("No sound"), then Enter.
    run_on_terminal(folder.path(), {"--sound-setup"}, "\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B\r", &output);
    EXPECT_EQ(output.find("User exit!"), std::string::npos) << output;
    EXPECT_NE(output.find("Initializing MIDAS Digital Audio System"), std::string::npos) << output;
    EXPECT_NE(output.find("Loading music"), std::string::npos) << output;
    EXPECT_EQ(output.find("MIDAS error"), std::string::npos) << output;
}

TEST(MusicSetup, WithoutTheOptionATerminalRunAsksNothing) {
    MusicFolder folder("terminal-quiet", true);
    std::string output;
    // The first wait is the key wait after the missing pictures of this music-only folder.
    const int status = run_on_terminal(folder.path(), {"--frames", "3"}, "x", &output, "(press a key to go on)");
    EXPECT_EQ(output.find("Esc cancels"), std::string::npos) << output;
    const std::size_t loading = output.find("Loading music");
    const std::size_t missing = output.find("Error while opening file");
    ASSERT_NE(loading, std::string::npos) << output;
    ASSERT_NE(missing, std::string::npos) << output;
    // Music loading is printed before the picture error, so the module loads before any picture is
    // opened.
    EXPECT_LT(loading, missing);
    // The key typed on the terminal ended the wait: the run went on to its end.
    EXPECT_NE(output.find("this data folder is incomplete"), std::string::npos) << output;
    // Status 1 for the incomplete folder, unlike 255 for a module error and 0 for a user exit.
    EXPECT_EQ(status, 1) << output;
}

// ---------------------------------------------------------------------------------------------
// Real time, on SDL's stand-in drivers (there is no sound card on CI).
class RealTime : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is made first, so the relative kMusicPath resolves inside it. The host is
        // then shut down so each test calls host_init itself with headless off.
        folder_ = std::make_unique<MusicFolder>("realtime", true);
        reset_music_world();
        kit_reset_for_tests();
        host_shutdown();
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    }
    // Every SDL variable these tests may set is removed, and the default headless host is
    // restored, so later tests do not inherit the real-time backend. The folder goes last, putting
    // the working directory back.
    void TearDown() override {
        kit_reset_for_tests();
        host_shutdown();
        ::unsetenv("SDL_VIDEODRIVER");
        ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("SDL_DISKAUDIOFILE");
        host_reset_for_tests(HostConfig{});
        folder_.reset();
    }
    std::unique_ptr<MusicFolder> folder_;
};

// The disk audio driver writes the mixed output to out.raw in the scratch folder instead of a
// device. The test plays positions 0 to 39 and samples the play status every 5 ms for two seconds.
TEST_F(RealTime, TimerRunsNearSeventyHertzAndTheStatusMoves) {
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    const std::string raw = folder_->path() + "/out.raw";
    ::setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    HostConfig config;
    config.headless = false;
    if (!host_init(config)) GTEST_SKIP() << "SDL backend unavailable: " << host_error();
    load_soundtrack();
    const std::int32_t handle = kit_play_module_section(music_module, 0, 39, 0, 1);
    ASSERT_NE(handle, 0);
    install_tick();
    const auto start = std::chrono::steady_clock::now();
    std::set<std::pair<int, int>> heard;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
        PlayStatus status{};
        ASSERT_NE(kit_get_play_status(handle, &status), 0);
        heard.insert({status.position, status.row});
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The time is measured after the loop, so it is a little over 2 s. The bounds of 0.7 to 1.1
    // times 70 ticks a second then give, for 2.0 s, more than 98 and fewer than 156 ticks.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int ticks = tick_clock;
    // Loose bounds: a loaded machine delays threads; this checks the rate, not its accuracy.
    EXPECT_GT(ticks, int(seconds * 70 * 0.7));
    EXPECT_LT(ticks, int(seconds * 70 * 1.1) + 2);
    // heard holds distinct (position, row) pairs, so each row counts once however often it was
    // sampled.
    EXPECT_GT(heard.size(), 10u) << "two seconds are about 23 rows";
    EXPECT_LT(heard.size(), 40u);
}

// An unknown audio driver name means no output device opens. kit_init must still succeed, printing
// exactly one line that mentions "silent".
TEST_F(RealTime, NoUsableOutputFallsBackToSilentPlayWithOneLine) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    HostConfig config;
    config.headless = false;
    if (!host_init(config)) GTEST_SKIP() << "SDL backend unavailable: " << host_error();
    ASSERT_NE(kit_startup(), 0);
    ASSERT_NE(kit_config(), 0);
    ::testing::internal::CaptureStdout();
    const std::int32_t ok = kit_init();
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_NE(ok, 0) << "no device is not a kit error";
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find("silent"), std::string::npos) << out;
    KitModule* module = kit_load_module(kMusicPath);
    ASSERT_NE(module, nullptr);
    const std::int32_t handle = kit_play_module_section(module, 0, 39, 0, 1);
    // After one second, a row past 3 shows the module still advances in real time with no device.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    PlayStatus status{};
    ASSERT_NE(kit_get_play_status(handle, &status), 0);
    EXPECT_GT(status.row, 3) << "silent output still plays in real time";
    // This test loaded its own module rather than music_module, so it frees that module itself.
    kit_free_module(module);
}

}  // namespace
