// cli_test.cpp -- the command line of both programs: option parsing, usage errors and their
// exit status, and whole headless runs of the built programs.
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>
#include "app/app_options.h"
#include "lib/xm_writer.h"
#include "support/editor_run.h"
#include "support/host_support.h"
#include "support/test_modules.h"

namespace {
// A single parse with every host option set must put each value into o.host; the parses after it
// check what one option implies and what an empty command line leaves as defaults, and the error
// text is streamed out so a rejected word shows its reason.
TEST(Options, ParseIntoTheHostConfiguration) {
    AppOptions o;
    std::string error;
    ASSERT_TRUE(parse_app_options({"-C", "dir", "--headless", "--fps", "60", "--frames", "12", "--dump-raw", "r",
                                   "--dump-png", "p", "--input", "in.txt", "--wav", "a.wav", "--no-sound", "--scale",
                                   "3", "--fullscreen", "--no-vsync"},
                                  &o, &error))
        << error;
    EXPECT_EQ(o.host.work_dir, "dir");
    EXPECT_TRUE(o.host.headless);
    EXPECT_EQ(o.host.fps, 60);
    EXPECT_EQ(o.host.frames, 12);
    EXPECT_EQ(o.host.dump_raw_dir, "r");
    EXPECT_EQ(o.host.dump_png_dir, "p");
    EXPECT_EQ(o.host.input_file, "in.txt");
    EXPECT_EQ(o.host.wav_file, "a.wav");
    EXPECT_TRUE(o.host.no_sound);
    EXPECT_EQ(o.host.scale, 3);
    EXPECT_TRUE(o.host.fullscreen);
    EXPECT_FALSE(o.host.vsync);

    AppOptions v;
    ASSERT_TRUE(parse_app_options({"--video", "out.mp4"}, &v, &error));
    EXPECT_EQ(v.host.video_file, "out.mp4");
    // The parse is given only --video, yet headless comes out true, so a recording never needs a
    // display.
    EXPECT_TRUE(v.host.headless) << "recording a video implies headless";

    // The frame rate a video gets: 60, a GIF 25; a GIF takes at most 50.
    struct RateCase { std::vector<std::string> args; int fps; };
    // With no --fps the rate follows the video name: .mp4 gives 60 and .GIF gives 25, so the
    // extension is matched without regard to case. An explicit rate wins even when it comes before
    // --video and in its "=" form (12 for a.webm), and without a video the rate stays 70.
    const RateCase rates[] = {
        {{"--video", "a.mp4"}, 60}, {{"--video", "a.GIF"}, 25}, {{"--video", "a.gif", "--fps", "50"}, 50},
        {{"--fps=12", "--video", "a.webm"}, 12}, {{"--headless"}, 70},
    };
    for (const RateCase& c : rates) {
        AppOptions r;
        ASSERT_TRUE(parse_app_options(c.args, &r, &error)) << c.args[0] << ": " << error;
        // A vector cannot be streamed, so a failure names only the first word and the word count.
        EXPECT_EQ(r.host.fps, c.fps) << c.args[0] << " ... (" << c.args.size() << " words)";
    }

    AppOptions s;
    ASSERT_TRUE(parse_app_options({"--sound-setup"}, &s, &error));
    EXPECT_TRUE(s.host.sound_setup);

    AppOptions d;
    // An empty argument list yields the defaults: 70 fps, frames -1, vsync on, no set-up screen
    // and not headless.
    ASSERT_TRUE(parse_app_options({}, &d, &error));
    EXPECT_FALSE(d.host.sound_setup) << "the set-up screen only when asked for";
    EXPECT_FALSE(d.host.headless);
    EXPECT_EQ(d.host.fps, 70);
    EXPECT_EQ(d.host.frames, -1);
    EXPECT_TRUE(d.host.vsync);
}

TEST(Options, UsageErrors) {
    // Each list must fail with a non-empty message: an option without its value (-C, --fps,
    // --input), zero or negative counts, trailing characters ("7x"), a stray word, an unknown or
    // shortened option, a value on a flag that takes none, and a GIF above 50 fps. A frames value
    // of -1 is refused even though it is the default.
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"}, {"-C"}, {"--fps"}, {"--fps", "0"}, {"--fps", "7x"}, {"--frames", "-1"},
        {"--scale", "0"}, {"--input"}, {"extra"}, {"--headless", "-x"},
        {"--head"},                           // no abbreviations
        {"--headless", "extra", "--no-sound"},
        {"--video", "a.gif", "--fps", "51"},  // GIF delays are hundredths of a second
        {"--help=yes"},
    };
    for (const auto& args : bad) {
        AppOptions o;
        std::string error;
        // Only args[0] is named, although in some lists, such as {"--headless", "-x"}, the
        // rejected word is a later one.
        EXPECT_FALSE(parse_app_options(args, &o, &error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

// One command-line case: a label for the failure, the words after the binary, the expected exit
// status and a piece of text that stderr must contain.
struct ExitCase {
    const char* what;
    std::string args;
    int status;
    std::string stderr_has;
};

// Usage mistakes (an unknown option, a missing folder, a bad or missing input file) must exit with
// 2, while run-time failures (no display, a WAV that cannot be created) exit with 1. In every case
// the message names the offending word and no start-up line is printed.
TEST(Programs, UsageErrorsEndWithStatusTwo) {
    const std::string dir = scratch_dir("cli-errors");
    // The fourth line, "4 key 1 sideways", is the bad one; the comment and the blank line are
    // counted, so the error must read "bad.txt:4:".
    write_file(dir + "/bad.txt", "0 key 1 press\n# fine\n\n4 key 1 sideways\n");
    const ExitCase cases[] = {
        {"unknown option", "--bogus", 2, "usage:"},
        {"missing -C folder", "-C " + dir + "/nowhere --headless", 2, "nowhere"},
        {"malformed input line", "--headless --input " + dir + "/bad.txt", 2, "bad.txt:4:"},
        {"missing input file", "--headless --input " + dir + "/none.txt", 2, "none.txt"},
        {"no display without --headless", "", 1, "--headless"},
        {"--wav into a missing folder", "--headless --wav " + dir + "/nowhere/a.wav", 1, "--wav " + dir + "/nowhere/a.wav"},
    };
    for (const char* binary : {DEMO_BINARY, DEMO_EDITOR_BINARY}) {
        for (const ExitCase& c : cases) {
            // Removing the display variables makes sure that a run without --headless finds no
            // display to open.
            const CommandResult r =
                run_command("cd " + dir + " && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + binary + " " + c.args);
            EXPECT_EQ(r.status, c.status) << binary << ": " << c.what << "\n" << r.err;
            EXPECT_NE(r.err.find(c.stderr_has), std::string::npos) << binary << ": " << c.what << "\n" << r.err;
            EXPECT_EQ(r.out.find("Initializing"), std::string::npos) << "nothing ran: " << c.what;
        }
    }
}

// Both flags exit with 0; --help must list --dump-png and --version must print DEMO_VERSION.
TEST(Programs, HelpAndVersion) {
    const CommandResult help = run_command(std::string(DEMO_BINARY) + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--dump-png"), std::string::npos);
    const CommandResult version = run_command(std::string(DEMO_EDITOR_BINARY) + " --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.out.find(DEMO_VERSION), std::string::npos);
}


// Splits on newlines with getline: a last line with no newline is still kept, and an empty text
// yields no lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Each expected line appears, in this order (other lines may come between them).
void expect_lines_in_order(const std::string& output, const std::vector<std::string>& expected, const char* what) {
    const std::vector<std::string> lines = lines_of(output);
    std::size_t at = 0;
    for (const std::string& e : expected) {
        while (at < lines.size() && lines[at] != e) ++at;
        // ASSERT in a void helper returns only from the helper; the calling test goes on, but it
        // is marked failed.
        ASSERT_LT(at, lines.size()) << what << ": line '" << e << "' missing or out of order in:\n" << output;
        ++at;
    }
}

// Both programs run headless for 5 frames; their console lines must appear in this order, and the
// dumped frames show where the run stopped.
TEST(Programs, HeadlessRunsPrintTheirLinesAndEndOnEsc) {
    const std::string data = editor_run::make_demo_folder("e2e");
    ASSERT_FALSE(data.empty());
    const std::vector<std::string> expected = {
        "Initializing MIDAS Digital Audio System", "Loading music", "Initializing Demo - Engine",
        "Checking VESA 2.0 ... Found", "Now I'm busy ... ", "DoneOK", "Deinitializing MIDAS ", "",
        "contact: demo-engine@example.org", "", "", "That's all, folks ...",
    };
    for (const char* binary : {DEMO_BINARY, DEMO_EDITOR_BINARY}) {
        const std::string frames = scratch_dir("e2e-frames");
        const CommandResult r = run_command(std::string(binary) + " -C " + data + " --headless --frames 5 --dump-raw " + frames);
        EXPECT_EQ(r.status, 0) << binary << "\n" << r.out << r.err;
        expect_lines_in_order(r.out, expected, binary);
        // Frames 0 to 4 were shown; the Esc before frame 5 ended the run.
        EXPECT_TRUE(std::filesystem::exists(frames + "/000004.rgb565")) << binary;
        EXPECT_FALSE(std::filesystem::exists(frames + "/000005.rgb565")) << binary;
    }
}

// With no --frames the presentation has to end on its own; the length of the WAV measures how long
// it ran.
TEST(Programs, PresentationEndsByItselfAfter12700Ticks) {
    const std::string data = editor_run::make_demo_folder("presentation-end");
    ASSERT_FALSE(data.empty());
    const std::string wav = scratch_dir("presentation-end-out") + "/a.wav";
    const CommandResult r = run_command(std::string(DEMO_BINARY) + " -C " + data + " --headless --wav " + wav);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("That's all, folks ..."), std::string::npos);
    // The virtual clock ran for as long as was heard: 12,700 ticks of 1/70 s, give or take the
    // pull of the music rows on the scene clock.
    const std::string bytes = read_file(wav);
    ASSERT_GT(bytes.size(), 44u);
    // The sample rate is read little-endian from header bytes 24 to 26, leaving out byte 27, which
    // is enough for any rate below 2^24.
    const std::uint32_t rate = std::uint8_t(bytes[24]) | std::uint8_t(bytes[25]) << 8 | std::uint8_t(bytes[26]) << 16;
    ASSERT_GT(rate, 0u);
    // 16-bit stereo is 4 bytes per sample frame; at 44,100 Hz, 181.43 s (12,700/70) is about
    // 32,004,000 data bytes.
    const double seconds = double(bytes.size() - 44) / 4 / rate;
    EXPECT_NEAR(seconds, 12700.0 / 70, 1.0);
}

// Seconds of sound in a 16-bit stereo WAV file with a 44-byte header.
double wav_seconds(const std::string& bytes) {
    // A file no longer than the header, or one with a zero rate, gives 0 instead of a division.
    if (bytes.size() <= 44) return 0;
    const std::uint32_t rate = std::uint8_t(bytes[24]) | std::uint8_t(bytes[25]) << 8 | std::uint8_t(bytes[26]) << 16;
    return rate ? double(bytes.size() - 44) / 4 / rate : 0;
}

// The lines of the recorder's progress that carry a total: "video [...] N/TOTAL frames".
std::vector<std::pair<long, long>> progress_counts(const std::string& err) {
    // Only lines that begin "video [" and carry "] " followed by two numbers count; "video [##]
    // 12/907 frames" gives (12, 907), and sscanf must fill both numbers.
    std::vector<std::pair<long, long>> counts;
    for (const std::string& line : lines_of(err)) {
        long done = 0, total = 0;
        const std::size_t at = line.find("] ");
        if (line.rfind("video [", 0) == 0 && at != std::string::npos &&
            std::sscanf(line.c_str() + at + 2, "%ld/%ld frames", &done, &total) == 2) {
            counts.emplace_back(done, total);
        }
    }
    return counts;
}

TEST(Programs, APresentationEndsWithAShorterSong) {
    const std::string data = editor_run::make_demo_folder("song-end");
    ASSERT_FALSE(data.empty());
    // A module of another layout, about 115 s long: shorter than the 12,700 ticks (181 s).
    write_test_module(foreign_test_module(), data + "/DATA/MUSIC/tralleri.xm");
    // The song's length is the start time of row 95 at position 19 plus 10/150 s; the ASSERT makes
    // sure it is clearly shorter than the 181 s of the full run.
    const double song = libopenmpt_row_seconds(data + "/DATA/MUSIC/tralleri.xm")[19][95] + 10.0 / 150;
    ASSERT_GT(song, 100.0);
    const std::string out = scratch_dir("song-end-out");
    // At 35 fps a frame is 2 ticks, so the WAV may run past the song by up to a frame; the 3/70 s
    // tolerance allows for that.
    const CommandResult r = run_command(std::string(DEMO_BINARY) + " -C " + data + " --headless --fps 35 --wav " + out + "/a.wav");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("the clock follows its rows (20 positions"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("That's all, folks ..."), std::string::npos) << r.out;
    // The run heard the song once, to its end, and stopped there (a frame is 2 ticks at 35 a second).
    EXPECT_NEAR(wav_seconds(read_file(out + "/a.wav")), song, 3.0 / 70);

    // A recording knows its length from its first progress line on: with this song, and with
    // our soundtrack, whose run ends at 12,700 ticks on the clock.
    if (run_command("command -v ffmpeg").status != 0) return;
    const std::string ours = editor_run::make_demo_folder("song-end-ours");
    for (const std::string& folder : {data, ours}) {
        const CommandResult v = run_command(std::string(DEMO_BINARY) + " -C " + folder + " --video " + out + "/a.gif --fps 5 </dev/null");
        ASSERT_EQ(v.status, 0) << v.out << v.err;
        const std::vector<std::pair<long, long>> counts = progress_counts(v.err);
        ASSERT_GE(counts.size(), 2u) << v.err;
        // Frames are shown until the one whose clock reaches the end: one more than fit before it.
        const long recorded = counts.back().second;
        // A GIF at 5 fps gives 14 ticks a frame, so our soundtrack expects 12,700/14 ≈ 907.1
        // frames plus the one that reaches the end, about 908.
        EXPECT_NEAR(double(recorded), (folder == data ? song * 5 : 12700.0 / 14) + 1, 2.0) << v.err;
        // Every progress line, from the first on, must carry the same total as the last one.
        for (const auto& [done, total] : counts) EXPECT_EQ(total, recorded) << folder << ": a line said " << done << "/" << total;
    }
}

TEST(Programs, HeadlessRunsRepeatByteForByte) {
    const std::string data = editor_run::make_demo_folder("repeat");
    ASSERT_FALSE(data.empty());
    std::vector<std::string> runs;
    // Two runs with the same arguments each join 40 dumped frames and their WAV into one string.
    for (int run = 0; run < 2; ++run) {
        const std::string frames = scratch_dir("repeat-frames-" + std::to_string(run));
        const CommandResult r = run_command(std::string(DEMO_BINARY) + " -C " + data +
                                            " --headless --frames 40 --dump-raw " + frames + " --wav " + frames + "/a.wav");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        std::string all;
        for (int f = 0; f < 40; ++f) {
            char name[32];
            // %06d builds names 000000 to 000039, matching the names of the dumped frames.
            std::snprintf(name, sizeof name, "/%06d.rgb565", f);
            all += read_file(frames + name);
        }
        all += read_file(frames + "/a.wav");
        runs.push_back(all);
    }
    // The sizes are compared first so that a length difference is reported on its own; the plain
    // == check keeps megabytes of data out of the failure message.
    EXPECT_EQ(runs[0].size(), runs[1].size());
    EXPECT_TRUE(runs[0] == runs[1]) << "two runs with the same input differ";
}
}  // namespace
