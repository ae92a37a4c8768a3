// save_fault_test.cpp -- the editor's scene survives the process being killed while it saves,
// a folder it cannot write, and termination signals.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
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
using Clock = std::chrono::steady_clock;

// Scripts measure kBlockBytes plus kRecordBytes per object, so the three-object script below must
// be kBlockBytes + 3 × 69 bytes.
constexpr std::size_t kBlockBytes = 185432;
constexpr std::size_t kRecordBytes = 69;

// Reads the object count as a little-endian 32-bit integer at byte offset 20. Any input shorter
// than a bare block gives -1, which never matches a real count.
std::int32_t object_count_of(const std::string& script) {
    if (script.size() < kBlockBytes) return -1;
    const auto* p = reinterpret_cast<const std::uint8_t*>(script.data()) + 20;
    return std::int32_t(p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24);
}

// A fresh demo folder made by our asset maker.
std::string demo_folder(const std::string& name) {
    // The asset maker's "new" command fills the scratch folder. A failing maker is recorded, but
    // the path is still returned.
    const std::string dir = scratch_dir(name);
    const CommandResult made = run_command(std::string(DEMO_ASSETS_BINARY) + " new " + dir);
    EXPECT_EQ(made.status, 0) << made.err;
    return dir;
}

// Scripted input: a click on the panel's "add object" button.
std::string add_object_input(const std::string& dir) {
    // Rewritten on each call. Every session of a test reads this same input, and each such session
    // adds exactly one object, as the counts 1, 2 and 3 below show.
    const std::string path = dir + "/add-object.in";
    write_file(path, "1 mouse 300 97 1\n2 mouse 300 97 0\n");
    return path;
}

struct Child {
    // Stays -1 in the child. The parent gets the child's pid.
    pid_t pid = -1;
    // Filled by waitpid, either in wait_for or directly by the tests.
    int status = 0;
    bool waited = false;
};

// Starts a program with its output in files of `dir` and standard input from /dev/null.
Child spawn(const std::vector<std::string>& args, const std::string& dir) {
    Child c;
    c.pid = ::fork();
    // Child side. Standard input comes from /dev/null so nothing waits on a terminal. Output
    // replaces child.out and child.err from any earlier child in the same folder, and the signal
    // test polls child.out.
    if (c.pid == 0) {
        std::freopen("/dev/null", "r", stdin);
        std::freopen((dir + "/child.out").c_str(), "w", stdout);
        std::freopen((dir + "/child.err").c_str(), "w", stderr);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        // execv does no PATH search, so args[0] must be the full binary path, and the trailing
        // null ends the list. _exit(127) keeps a failed exec from returning into the test
        // framework inside the forked copy.
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // The parent returns at once. The child must still be reaped with wait_for or waitpid.
    return c;
}

// Polls every 2 ms and returns true once the child is reaped within the limit. On timeout it
// SIGKILLs and reaps the child anyway, so no stray editor remains, and returns false with the kill
// in status.
bool wait_for(Child* c, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (::waitpid(c->pid, &c->status, WNOHANG) == c->pid) return c->waited = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(c->pid, SIGKILL);
    ::waitpid(c->pid, &c->status, 0);
    c->waited = true;
    return false;
}

// A negative frame count leaves out --frames. Every caller of this helper here passes 4.
std::vector<std::string> editor_args(const std::string& dir, const std::string& input, long frames) {
    std::vector<std::string> a = {DEMO_EDITOR_BINARY, "-C", dir, "--headless", "--input", input};
    if (frames >= 0) {
        a.push_back("--frames");
        a.push_back(std::to_string(frames));
    }
    return a;
}

// One complete editing session: returns the script it leaves.
std::string complete_session(const std::string& dir, const std::string& input) {
    // Four frames and then an exit with status 0 within sixty seconds. The script it leaves is the
    // one the next session starts from.
    Child c = spawn(editor_args(dir, input, 4), dir);
    EXPECT_TRUE(wait_for(&c, 60)) << "the editor did not end";
    EXPECT_TRUE(WIFEXITED(c.status) && WEXITSTATUS(c.status) == 0) << read_file(dir + "/child.out");
    return read_file(dir + "/DATA/SCRIPTS/Script.SCR");
}

// True whenever stat succeeds, whatever kind of entry the path names.
bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}
}  // namespace

TEST(SaveFaults, KilledAtAnyMomentTheScriptIsTheOldOrTheNewOneAndTheBackupHoldsTheOneBefore) {
    const std::string dir = demo_folder("kill-while-saving");
    const std::string input = add_object_input(dir);
    const std::string script = dir + "/DATA/SCRIPTS/Script.SCR";
    const std::string backup = script + ".bak";
    const std::string temporary = script + ".tmp";

    // Three sessions, each adding an object: the versions before, old and new.
    const std::string before = complete_session(dir, input);
    // Each session reads the previous script and adds one object, giving the counts 1, 2 and 3
    // checked below.
    const std::string old_version = complete_session(dir, input);
    // Only the third session is timed. Its length bounds the random kill times of the unaimed
    // rounds.
    const auto start = Clock::now();
    const std::string new_version = complete_session(dir, input);
    const double session_seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ASSERT_EQ(object_count_of(before), 1);
    ASSERT_EQ(object_count_of(old_version), 2);
    ASSERT_EQ(object_count_of(new_version), 3);
    ASSERT_EQ(new_version.size(), kBlockBytes + 3 * kRecordBytes);
    // After a complete session, the backup equals the script that session started from.
    ASSERT_EQ(read_file(backup), old_version) << "a complete session keeps the version before as the backup";

    std::mt19937 random(20240517u);
    int killed = 0, killed_while_saving = 0, outcome_old = 0, outcome_new = 0;
    constexpr int kRounds = 30;
    for (int round = 0; round < kRounds; ++round) {
        // Every round starts from the same state: script old, backup before, and no temporaries
        // left by an earlier killed round. A temporary that appears therefore comes from this
        // round's save.
        write_file(script, old_version);
        write_file(backup, before);
        fs::remove(temporary);
        fs::remove(backup + ".tmp");
        Child c = spawn(editor_args(dir, input, 4), dir);
        bool saving = false;
        // Two rounds in three aim at the save itself. The third kills at a random moment.
        if (round % 3 != 2) {
            // Wait for the save to begin (its temporary file appears), then a little more.
            const auto give_up = Clock::now() + std::chrono::seconds(60);
            // A busy spin without sleeping lets the kill land within microseconds of the temporary
            // appearing. It also stops if the child has already exited or after 60 s.
            while (!exists(temporary) && Clock::now() < give_up && ::waitpid(c.pid, &c.status, WNOHANG) == 0) {
            }
            // Only rounds where the temporary was seen count as killed while saving.
            saving = exists(temporary);
            // A random extra 0 to 20 ms, also busy-waited for precision, spreads the kills across
            // the steps of the save.
            const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random));
            const auto until = Clock::now() + delay;
            while (Clock::now() < until) {
            }
        } else {
            // Any moment of the session.
            std::this_thread::sleep_for(std::chrono::duration<double>(
                std::uniform_real_distribution<double>(0.0, session_seconds)(random)));
        }
        ::kill(c.pid, SIGKILL);
        ::waitpid(c.pid, &c.status, 0);
        // The editor may have finished on its own before the kill. Such rounds are not counted as
        // killed, but their files are still checked.
        if (WIFSIGNALED(c.status) && WTERMSIG(c.status) == SIGKILL) {
            ++killed;
            killed_while_saving += saving;
        }

        const std::string now = read_file(script);
        const std::string bak = read_file(backup);
        // Whatever the moment of the kill, the script must be wholly the old or wholly the new
        // version.
        if (now == new_version) {
            ++outcome_new;
            EXPECT_EQ(bak, old_version) << "round " << round << ": the new script is in place but the backup is not the old one";
        } else {
            ++outcome_old;
            EXPECT_EQ(now, old_version) << "round " << round << ": the script is neither the old nor the new one ("
                                        << now.size() << " bytes)";
            // The backup may still be the version before, or may already hold the old version.
            // Anything else, such as a partial copy, fails.
            EXPECT_TRUE(bak == before || bak == old_version)
                << "round " << round << ": the backup was damaged (" << bak.size() << " bytes)";
        }
    }
    std::printf("killed %d of %d sessions, %d while saving; old script left %d times, new %d times\n", killed, kRounds,
                killed_while_saving, outcome_old, outcome_new);
    // Keeps the test from passing without ever interrupting a save.
    EXPECT_GT(killed_while_saving, 0) << "no kill landed inside a save";
}

TEST(SaveFaults, AnUnwritableScriptsFolderLeavesARescueFileAndSaysWhere) {
    struct Case {
        const char* name;
        // The read-only case needs a private mount namespace.
        bool needs_mount_namespace;
    };
    const Case cases[] = {{"scripts-folder-is-a-file", false}, {"scripts-folder-read-only", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = demo_folder(std::string("rescue-") + c.name);
        const std::string input = add_object_input(dir);
        const std::string scripts = dir + "/DATA/SCRIPTS";
        std::string command;
        if (c.needs_mount_namespace) {
            // Root writes through file modes; a read-only bind mount stops it.
            if (run_command("unshare -m true").status != 0) {
                std::printf("skipped %s: no mount namespace here\n", c.name);
                continue;
            }
            // Binds the scripts folder onto itself, remounts it read-only, then execs the editor
            // in the same shell. The read-only mount lives only in this namespace, and the host
            // folder stays writable.
            command = "unshare -m sh -c 'mount --bind " + scripts + " " + scripts + " && mount -o remount,ro,bind " +
                      scripts + " " + scripts + " && exec " + DEMO_EDITOR_BINARY + " -C " + dir +
                      " --headless --frames 4 --input " + input + "'";
        } else {
            // A plain file takes the folder's name, so no script or temporary can be created
            // beneath it.
            fs::remove_all(scripts);
            write_file(scripts, "not a folder");
            command = std::string(DEMO_EDITOR_BINARY) + " -C " + dir + " --headless --frames 4 --input " + input;
        }
        const CommandResult r = run_command(command);
        EXPECT_EQ(r.status, 1) << "a save that went to a rescue file ends the run with status 1\n" << r.out << r.err;
        const std::string said = "The scene was saved to ";
        // The rescue path is the text between the phrase and " instead". If " instead" is missing,
        // find gives npos and substr runs to the end of the output.
        const std::size_t at = r.out.find(said);
        ASSERT_NE(at, std::string::npos) << r.out;
        const std::size_t from = at + said.size();
        const std::string where = r.out.substr(from, r.out.find(" instead", from) - from);
        const std::string rescued = read_file(where);
        // A fresh demo plus one click: a block and one record.
        EXPECT_EQ(rescued.size(), kBlockBytes + kRecordBytes);
        EXPECT_EQ(object_count_of(rescued), 1) << "the rescue file holds the edited scene";
        if (c.needs_mount_namespace) {
            // The read-only mount must have kept the editor from creating the script at all.
            EXPECT_FALSE(exists(scripts + "/Script.SCR"));
        }
        fs::remove(where);
    }
}

TEST(SaveFaults, TerminationSignalsEndTheRunAndTheEditorSavesFirst) {
    struct Case {
        const char* name;
        const char* binary;
        int signal;
        // Whether the run must leave a script holding the edit.
        bool saves;
    };
    const Case cases[] = {
        {"editor SIGTERM", DEMO_EDITOR_BINARY, SIGTERM, true},
        {"editor SIGINT", DEMO_EDITOR_BINARY, SIGINT, true},
        {"editor SIGHUP (a closed terminal)", DEMO_EDITOR_BINARY, SIGHUP, true},
        {"presentation SIGTERM", DEMO_BINARY, SIGTERM, false},
        {"presentation SIGINT", DEMO_BINARY, SIGINT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = demo_folder("signal");
        const std::string input = add_object_input(dir);
        const std::string script = dir + "/DATA/SCRIPTS/Script.SCR";
        // No --frames: without the signal neither program would end for minutes.
        Child child = spawn({c.binary, "-C", dir, "--headless", "--input", input}, dir);
        const auto give_up = Clock::now() + std::chrono::seconds(60);
        // Checks the child's stdout every 5 ms for "OK\n", for up to 60 s. If it never appears,
        // the signal is sent anyway.
        while (read_file(dir + "/child.out").find("OK\n") == std::string::npos && Clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the click is long done
        ::kill(child.pid, c.signal);
        // wait_for SIGKILLs on timeout, and that outcome also fails the exit checks below.
        ASSERT_TRUE(wait_for(&child, 30)) << "the run did not end after the signal";
        // The program must catch the signal and leave its main loop, rather than being terminated
        // by it.
        ASSERT_TRUE(WIFEXITED(child.status)) << "ended by the signal itself, not by the main loop";
        EXPECT_EQ(WEXITSTATUS(child.status), 0);
        const std::string out = read_file(dir + "/child.out");
        EXPECT_NE(out.find("That's all, folks"), std::string::npos) << "the shutdown ran: " << out;
        if (c.saves) {
            // One object: the scene with the click was saved on the way out.
            EXPECT_EQ(object_count_of(read_file(script)), 1) << "the edited scene was saved";
        } else {
            EXPECT_FALSE(exists(script)) << "the presentation never writes the script";
        }
    }
}
