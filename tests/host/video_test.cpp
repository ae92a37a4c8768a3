// video_test.cpp -- recording a run with --video: the container, codecs, size, frame rate and
// sound of what ffmpeg makes, the progress display, and the failures (no ffmpeg, a folder that
// cannot be written, a bad name, an encoder that fails) that must leave no file behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include "support/host_support.h"

namespace {
namespace fs = std::filesystem;


bool have(const std::string& program) { return run_command("command -v " + program).status == 0; }

// The stream and format facts ffprobe reports, as "index.key" -> value ("format.duration").
std::map<std::string, std::string> probe(const std::string& file) {
    const CommandResult r = run_command("ffprobe -v error -show_entries "
                                        "stream=index,codec_type,codec_name,width,height,duration:format=duration "
                                        "-of default=noprint_wrappers=0 '" + file + "'");
    std::map<std::string, std::string> facts;
    std::istringstream lines(r.out);
    std::string line, section, index;
    int streams = 0;
    while (std::getline(lines, line)) {
        if (line == "[STREAM]") section = "stream", ++streams;
        if (line == "[FORMAT]") section = "format";
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "index") index = value;
        facts[(section == "format" ? std::string("format") : index) + "." + key] = value;
    }
    facts["streams"] = std::to_string(streams);
    return facts;
}

// Files in the folder other than the ones listed (what a recording left behind).
std::vector<std::string> leftovers(const std::string& dir, const std::vector<std::string>& expected) {
    std::vector<std::string> extra;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) extra.push_back(name);
    }
    return extra;
}

class Video : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        demo_ = scratch_dir("video-demo");
        ASSERT_EQ(run_command(std::string(DEMO_ASSETS_BINARY) + " showcase '" + demo_ + "'").status, 0);
    }
    void SetUp() override {
        out_ = scratch_dir("video-out");
    }
    CommandResult record(const std::string& file, const std::string& options, const std::string& env = "") {
        return run_command(env + " '" + std::string(DEMO_BINARY) + "' -C '" + demo_ + "' --video '" + file + "' " + options);
    }
    static std::string demo_;
    std::string out_;
};
std::string Video::demo_;

TEST_F(Video, EachContainerHoldsItsCodecsAtTheAskedSizeRateAndLength) {
    if (!have("ffmpeg") || !have("ffprobe")) GTEST_SKIP() << "ffmpeg or ffprobe is not installed: no video to check";
    struct Case {
        const char* file;
        const char* options;
        const char* video_codec;
        const char* audio_codec;  // "" = no sound stream
        int width, height;
        double seconds;
    };
    const Case cases[] = {
        {"clip.mp4", "--frames 60", "h264", "aac", 640, 480, 1.0},            // 60 a second by default
        {"clip.webm", "--frames 45 --fps 30", "vp9", "opus", 640, 480, 1.5},
        {"clip.gif", "--frames 20 --fps 20", "gif", "", 640, 480, 1.0},
        {"big.mp4", "--frames 30 --fps 30 --scale 2", "h264", "aac", 1280, 960, 1.0},
        {"late.mp4", "--fps 30 --video-start 45 --frames 75", "h264", "aac", 640, 480, 1.0},  // frames 45..74
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        out_ = scratch_dir("video-out");
        const std::string file = out_ + "/" + c.file;
        const CommandResult r = record(file, c.options);
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_TRUE(fs::exists(file));
        std::map<std::string, std::string> f = probe(file);
        const bool sound = std::string(c.audio_codec).size() > 0;
        EXPECT_EQ(f["streams"], sound ? "2" : "1");
        EXPECT_EQ(f["0.codec_type"], "video");
        EXPECT_EQ(f["0.codec_name"], c.video_codec);
        EXPECT_EQ(f["0.width"], std::to_string(c.width));
        EXPECT_EQ(f["0.height"], std::to_string(c.height));
        if (sound) {
            EXPECT_EQ(f["1.codec_type"], "audio");
            EXPECT_EQ(f["1.codec_name"], c.audio_codec);
        }
        EXPECT_NEAR(std::atof(f["format.duration"].c_str()), c.seconds, 0.08);
        // Only the video itself is left in the folder.
        EXPECT_TRUE(leftovers(out_, {c.file}).empty());
        // The progress display counted every frame.
        EXPECT_NE(r.err.find("frames 100%"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("remaining"), std::string::npos);
    }
}

TEST_F(Video, SoundLastsAsLongAsThePictureAndIsWhatTheRunPlayed) {
    if (!have("ffmpeg") || !have("ffprobe")) GTEST_SKIP() << "ffmpeg or ffprobe is not installed: no video to check";
    // 3 s of the showcase at 30 frames a second, recorded with the heard sound also written out.
    const std::string file = out_ + "/sync.mp4", wav = out_ + "/heard.wav";
    const CommandResult r = record(file, "--frames 90 --fps 30 --wav '" + wav + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::string> f = probe(file);
    ASSERT_EQ(f["streams"], "2");
    const double picture = std::atof(f["0.duration"].c_str()), sound = std::atof(f["1.duration"].c_str());
    EXPECT_NEAR(picture, 3.0, 0.01);
    EXPECT_NEAR(sound, picture, 0.05);
    // Recorded from frame 60 on: a second of picture and a second of sound.
    const std::string late = out_ + "/late.mp4";
    ASSERT_EQ(record(late, "--frames 90 --fps 30 --video-start 60").status, 0);
    std::map<std::string, std::string> g = probe(late);
    EXPECT_NEAR(std::atof(g["0.duration"].c_str()), 1.0, 0.01);
    EXPECT_NEAR(std::atof(g["1.duration"].c_str()), 1.0, 0.05);
    // The WAV holds what was heard; the video's sound track has the same loudness to within
    // what AAC changes (the soundtrack is not silent in the intro's first seconds).
    auto mean_volume = [](const std::string& path) {
        const CommandResult v = run_command("ffmpeg -hide_banner -nostdin -i '" + path + "' -af volumedetect -f null -");
        const std::size_t at = v.err.find("mean_volume: ");
        return at == std::string::npos ? 0.0 : std::atof(v.err.c_str() + at + 13);
    };
    const double heard = mean_volume(wav), recorded = mean_volume(file);
    EXPECT_LT(heard, -3.0);
    EXPECT_GT(heard, -60.0);
    EXPECT_NEAR(recorded, heard, 1.5);
}

TEST_F(Video, FailuresSayWhyEndBadlyAndLeaveNoFile) {
    // A stand-in ffmpeg that fails after writing half a file where it was told to.
    const std::string fake = out_ + "/fakebin";
    fs::create_directories(fake);
    const std::string script = fake + "/ffmpeg";
    write_file(script, "#!/bin/sh\nfor a; do out=$a; done\nhead -c 100000 >\"$out\"\nexit 3\n");
    ::chmod(script.c_str(), 0755);
    write_file(out_ + "/a-file", "not a folder");
    struct Case {
        const char* what;
        std::string file;
        std::string env;
        const char* message;
    };
    const std::string bin_dir = fs::path(DEMO_BINARY).parent_path().string();
    const Case cases[] = {
        {"no ffmpeg on PATH", out_ + "/x.mp4", "PATH=/nonexistent", "ffmpeg"},
        {"folder is a file", out_ + "/a-file/x.mp4", "", "cannot write"},
        {"folder missing", out_ + "/no-such-folder/x.mp4", "", "cannot write"},
        {"unknown kind", out_ + "/x.avi", "", ".mp4, .webm or .gif"},
        {"ffmpeg fails", out_ + "/x.mp4", "PATH='" + fake + ":/usr/bin:/bin'", "ffmpeg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CommandResult r = record(c.file, "--frames 30", c.env);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(c.file));
        EXPECT_TRUE(leftovers(out_, {"fakebin", "a-file"}).empty());
    }
}
}  // namespace
