// autosave_test.cpp -- the editor's autosave: a session killed at any moment loses at most 30
// seconds of changes and --recover brings back what was autosaved; an earlier run's autosave is
// never lost at start-up; a full disk during an autosave leaves the last autosave and the script
// whole; a normal end removes the run's own autosave.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include "support/host_support.h"

namespace {
namespace fs = std::filesystem;

constexpr std::size_t kBlockBytes = 185432;
constexpr std::size_t kRecordBytes = 69;
constexpr long kTicksPer30s = 30 * 70;

std::int32_t object_count_of(const std::string& script) {
    if (script.size() < kBlockBytes) return -1;
    const auto* p = reinterpret_cast<const std::uint8_t*>(script.data()) + 20;
    return std::int32_t(p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24);
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// A fresh demo folder with an empty scene saved as its script.
std::string demo_folder(const std::string& name) {
    const std::string dir = scratch_dir(name);
    fs::remove_all(dir);
    const CommandResult made = run_command(std::string(DEMO_ASSETS_BINARY) + " new " + dir);
    EXPECT_EQ(made.status, 0) << made.err;
    const CommandResult saved = run_command(std::string(DEMO_EDITOR_BINARY) + " -C " + dir + " --headless --frames 1");
    EXPECT_EQ(saved.status, 0) << saved.out;
    return dir;
}

// An author adding one object a second (70 frames at the headless 70 frames a second), from
// frame 10 on: the object count at a frame is known.
constexpr long kFirstAdd = 10, kAddEvery = 70;
int input_adds = 0;
std::string adding_input(const std::string& dir, int adds) {
    input_adds = adds;
    std::string text;
    for (int k = 0; k < adds; ++k) {
        const long f = kFirstAdd + kAddEvery * k;
        text += std::to_string(f) + " mouse 300 97 1\n" + std::to_string(f + 1) + " mouse 300 97 0\n";
    }
    const std::string path = dir + "/adding.in";
    write_file(path, text);
    return path;
}
// Objects the scene holds once frame `f` has run.
std::int32_t objects_by_frame(long f) {
    return f < kFirstAdd ? 0 : std::min(input_adds, std::int32_t((f - kFirstAdd) / kAddEvery + 1));
}

struct Child {
    pid_t pid = -1;
    int status = 0;
};

Child spawn(const std::vector<std::string>& args, const std::string& out) {
    Child c;
    c.pid = ::fork();
    if (c.pid == 0) {
        std::freopen("/dev/null", "r", stdin);
        std::freopen(out.c_str(), "w", stdout);
        std::freopen((out + ".err").c_str(), "w", stderr);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return c;
}

// The ticks named by the "Autosaved ..." lines of a console log, in order.
std::vector<long> autosave_ticks(const std::string& log) {
    std::vector<long> ticks;
    const std::string mark = "(tick ";
    for (std::size_t at = log.find("Autosaved the scene"); at != std::string::npos;
         at = log.find("Autosaved the scene", at + 1)) {
        const std::size_t t = log.find(mark, at);
        if (t == std::string::npos) break;
        ticks.push_back(std::stol(log.substr(t + mark.size())));
    }
    return ticks;
}

std::string editor_run(const std::string& dir, const std::string& extra) {
    const CommandResult r =
        run_command(std::string(DEMO_EDITOR_BINARY) + " -C " + dir + " --headless --frames 3 " + extra);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return r.out;
}
}  // namespace

TEST(Autosave, ASessionKilledAtRandomMomentsLosesAtMostThirtySecondsAndRecoverBringsItBack) {
    const std::string dir = demo_folder("autosave-kill");
    const std::string scripts = dir + "/DATA/SCRIPTS";
    // The author keeps adding for longer than any kill waits: every autosave period has changes.
    const std::string input = adding_input(dir, 990);
    const std::string pristine = read_file(scripts + "/Script.SCR");
    std::mt19937 random(20261212u);
    int rounds_with_autosave = 0;
    constexpr int kRounds = 5;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        for (const auto& e : fs::directory_iterator(scripts)) fs::remove(e.path());
        write_file(scripts + "/Script.SCR", pristine);
        const std::string log_path = dir + "/session.out";
        const std::string wav_path = dir + "/session.wav";
        // The sound written in step with the run's clock tells how far that clock had gone when
        // the kill came.
        Child c = spawn({DEMO_EDITOR_BINARY, "-C", dir, "--headless", "--input", input, "--wav", wav_path}, log_path);
        std::this_thread::sleep_for(
            std::chrono::duration<double>(std::uniform_real_distribution<double>(0.3, 4.0)(random)));
        ::kill(c.pid, SIGKILL);
        ::waitpid(c.pid, &c.status, 0);
        ASSERT_TRUE(WIFSIGNALED(c.status) && WTERMSIG(c.status) == SIGKILL) << "the session ended before the kill";
        const std::string wav = read_file(wav_path);
        fs::remove(wav_path);
        // Only the header (or nothing) yet: killed before the first buffer of sound, at the start.
        long killed_at_tick = 0;
        if (wav.size() > 44) {
            const auto* h = reinterpret_cast<const std::uint8_t*>(wav.data());
            const double rate = double(h[24] | h[25] << 8 | h[26] << 16 | std::uint32_t(h[27]) << 24);
            killed_at_tick = long(double(wav.size() - 44) / (4.0 * rate) * 70.0);
        }

        const std::vector<long> ticks = autosave_ticks(read_file(log_path));
        const std::string autosave = read_file(scripts + "/Script.SCR.autosave");
        EXPECT_EQ(read_file(scripts + "/Script.SCR"), pristine) << "the script itself is never touched";
        if (!autosave.empty()) {
            EXPECT_EQ(autosave.size(), kBlockBytes + kRecordBytes * std::size_t(object_count_of(autosave)))
                << "an autosave is always a whole scene";
        }
        // Autosaves come every 30 seconds of the run's clock while the author keeps changing things.
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            EXPECT_EQ(ticks[i], long(i + 1) * kTicksPer30s) << "autosave " << i;
        }
        // The changes lost are those after the last autosave: at most 30 s of the run's clock, plus
        // the time the write takes. A headless run's clock goes some 40 times faster than a wall
        // clock, so a write a busy machine delays by half a second counts here as up to 30 s more;
        // an autosave that did not come at all shows as 60 s and more.
        const long last = ticks.empty() ? 0 : ticks.back();
        EXPECT_LT(killed_at_tick - last, 2 * kTicksPer30s)
            << "killed at tick " << killed_at_tick << ", last autosave announced at tick " << last;
        if (ticks.empty()) {
            if (!autosave.empty()) {
                EXPECT_EQ(object_count_of(autosave), objects_by_frame(kTicksPer30s));
            }
            continue;
        }
        ++rounds_with_autosave;
        // The file holds the scene of the last autosave announced, or of one written just before
        // the kill and not announced yet.
        const std::int32_t held = object_count_of(autosave);
        EXPECT_TRUE(held == objects_by_frame(last) || held == objects_by_frame(last + kTicksPer30s))
            << "the autosave holds " << held << " objects; the last announced at tick " << last;

        // The next start keeps it aside and says how to get it back; --recover then opens it.
        const std::string told = editor_run(dir, "");
        EXPECT_NE(told.find("--recover"), std::string::npos) << told;
        EXPECT_EQ(read_file(scripts + "/Script.SCR.autosave.1"), autosave);
        EXPECT_EQ(object_count_of(read_file(scripts + "/Script.SCR")), 0);
        const std::string recovered = editor_run(dir, "--recover");
        EXPECT_NE(recovered.find("Script.SCR.autosave.1"), std::string::npos) << recovered;
        EXPECT_EQ(object_count_of(read_file(scripts + "/Script.SCR")), held) << "--recover brought the work back";
    }
    std::printf("%d of %d kills came after at least one autosave\n", rounds_with_autosave, kRounds);
    EXPECT_GT(rounds_with_autosave, 0);
}

TEST(Autosave, AnEarlierRunsAutosaveIsNeverLostAtStartUp) {
    const std::string dir = demo_folder("autosave-start");
    const std::string scripts = dir + "/DATA/SCRIPTS";
    const std::string script = read_file(scripts + "/Script.SCR");
    ASSERT_EQ(object_count_of(script), 0);
    // A script with one more keyframe record and object: what an autosave of a later moment holds.
    std::string later = script;
    later[20] = 1;
    later += std::string(kRecordBytes, '\0');
    std::string latest = later;
    latest[20] = 2;
    latest += std::string(kRecordBytes, '\0');

    struct Case {
        const char* what;
        std::vector<std::pair<const char*, std::string>> files;  // beside Script.SCR
        const char* options;
        const char* console;                                      // a line the run prints
        std::int32_t objects_saved;                               // in the script after the run
        std::vector<std::pair<const char*, std::string>> after;   // files that must hold these bytes
        std::vector<const char*> gone;
    };
    const Case cases[] = {
        {"an autosave equal to the script goes quietly", {{"Script.SCR.autosave", script}}, "", "", 0, {},
         {"Script.SCR.autosave", "Script.SCR.autosave.1"}},
        {"a differing one is kept as .1 and --recover named", {{"Script.SCR.autosave", later}}, "", "--recover", 0,
         {{"Script.SCR.autosave.1", later}}, {"Script.SCR.autosave"}},
        {"the first free number", {{"Script.SCR.autosave", latest}, {"Script.SCR.autosave.1", later}}, "",
         "Script.SCR.autosave.2", 0, {{"Script.SCR.autosave.1", later}, {"Script.SCR.autosave.2", latest}},
         {"Script.SCR.autosave"}},
        {"--recover opens the plain one and the old script becomes the backup", {{"Script.SCR.autosave", later}},
         "--recover", "Recovering", 1, {{"Script.SCR.bak", script}}, {"Script.SCR.autosave"}},
        {"--recover opens the highest number",
         {{"Script.SCR.autosave.1", later}, {"Script.SCR.autosave.2", latest}}, "--recover", "autosave.2", 2,
         {{"Script.SCR.autosave.1", later}, {"Script.SCR.autosave.2", latest}}, {}},
        {"--recover without any autosave opens the script", {}, "--recover", "no autosave", 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(scripts)) fs::remove(e.path());
        write_file(scripts + "/Script.SCR", script);
        for (const auto& [name, bytes] : c.files) write_file(scripts + "/" + name, bytes);
        const std::string out = editor_run(dir, c.options);
        if (*c.console) {
            EXPECT_NE(out.find(c.console), std::string::npos) << out;
        }
        EXPECT_EQ(object_count_of(read_file(scripts + "/Script.SCR")), c.objects_saved);
        for (const auto& [name, bytes] : c.after) EXPECT_EQ(read_file(scripts + "/" + name), bytes) << name;
        for (const char* name : c.gone) EXPECT_FALSE(exists(scripts + "/" + name)) << name;
    }

    // The presentation never touches an autosave.
    for (const auto& e : fs::directory_iterator(scripts)) fs::remove(e.path());
    write_file(scripts + "/Script.SCR", script);
    write_file(scripts + "/Script.SCR.autosave", later);
    const CommandResult shown = run_command(std::string(DEMO_BINARY) + " -C " + dir + " --headless --frames 3");
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(read_file(scripts + "/Script.SCR.autosave"), later);
    EXPECT_FALSE(exists(scripts + "/Script.SCR.autosave.1"));
}

TEST(Autosave, ANormalEndRemovesTheRunsOwnAutosave) {
    const std::string dir = demo_folder("autosave-normal-end");
    const std::string scripts = dir + "/DATA/SCRIPTS";
    const std::string input = adding_input(dir, 40);
    // 40 seconds of the run's clock: one autosave at 30 s, then Esc.
    const CommandResult r = run_command(std::string(DEMO_EDITOR_BINARY) + " -C " + dir +
                                        " --headless --frames 2800 --input " + input);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(autosave_ticks(r.out).size(), 1u) << r.out;
    EXPECT_FALSE(exists(scripts + "/Script.SCR.autosave"));
    EXPECT_EQ(object_count_of(read_file(scripts + "/Script.SCR")), 40);
}

// A small file system of its own for DATA/SCRIPTS, filled up once the first autosave is there.
TEST(Autosave, AFullDiskDuringAnAutosaveLeavesTheLastAutosaveAndTheScriptWhole) {
    if (run_command("unshare -m true").status != 0) GTEST_SKIP() << "no mount namespace here";
    const std::string dir = demo_folder("autosave-full-disk");
    const std::string scripts = dir + "/DATA/SCRIPTS";
    const std::string kept = dir + "/kept";
    fs::create_directories(kept);
    const std::string input = adding_input(dir, 80);
    const std::string script = read_file(scripts + "/Script.SCR");
    const std::string shell =
        "set -e\n"
        "cp " + scripts + "/Script.SCR " + kept + "/original\n"
        "mount -t tmpfs -o size=1m tmpfs " + scripts + "\n"
        "cp " + kept + "/original " + scripts + "/Script.SCR\n"
        + DEMO_EDITOR_BINARY + " -C " + dir + " --headless --frames 6400 --input " + input +
        " > " + kept + "/console 2>&1 &\n"
        "editor=$!\n"
        "while [ ! -e " + scripts + "/Script.SCR.autosave ]; do sleep 0.01; done\n"
        "cp " + scripts + "/Script.SCR.autosave " + kept + "/first-autosave\n"
        "dd if=/dev/zero of=" + scripts + "/filler bs=4k 2>/dev/null || true\n"
        "set +e\n"
        "wait $editor\n"
        "echo $? > " + kept + "/status\n"
        "cp " + scripts + "/Script.SCR " + kept + "/script-after\n"
        "cp " + scripts + "/Script.SCR.autosave " + kept + "/autosave-after\n"
        "ls " + scripts + " > " + kept + "/listing\n";
    write_file(dir + "/full-disk.sh", shell);
    const CommandResult r = run_command("unshare -m sh " + dir + "/full-disk.sh");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string console = read_file(kept + "/console");
    EXPECT_NE(console.find("The autosave to DATA/SCRIPTS/Script.SCR.autosave failed"), std::string::npos) << console;
    const std::string first = read_file(kept + "/first-autosave");
    ASSERT_EQ(object_count_of(first), objects_by_frame(kTicksPer30s));
    EXPECT_EQ(read_file(kept + "/autosave-after"), first) << "the last autosave is whole";
    EXPECT_EQ(read_file(kept + "/script-after"), script) << "the script is whole";
    EXPECT_EQ(read_file(kept + "/listing").find(".tmp"), std::string::npos) << "no temporary file left";
    // The exit save could not land either: the scene went to a rescue file, and the status says so.
    EXPECT_EQ(read_file(kept + "/status"), "1\n") << console;
    EXPECT_NE(console.find("The scene was saved to "), std::string::npos) << console;
    const std::size_t at = console.find("The scene was saved to ");
    if (at != std::string::npos) {
        const std::size_t from = at + 23;
        const std::string where = console.substr(from, console.find(" instead", from) - from);
        EXPECT_EQ(object_count_of(read_file(where)), 80) << "nothing of the session was lost";
        fs::remove(where);
    }
}
