// headless_test.cpp -- the virtual clock: timer calls and audio frames follow the presented
// frames exactly, in time order, the same on every run; scripted input arrives frame by frame.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include <png.h>
#include "core/screen.h"
#include "host/host.h"
#include "host/host_internal.h"
#include "platform/input.h"
#include "platform/video.h"
#include "support/host_support.h"

namespace {
struct Trace {
    std::vector<long> tick_audio_frames;  // audio frames rendered when each tick ran
    // Total audio frames rendered so far; it is also the value written into the next frame's
    // samples.
    long audio_frames = 0;
    long audio_calls = 0;
};
// Both callbacks write to this one global; run_clock and the other tests reset it before use.
Trace trace;

void on_tick() { trace.tick_audio_frames.push_back(trace.audio_frames); }
// Writes interleaved stereo: frame n gets n on the left and -n on the right, wrapped to int16, so
// a WAV can be checked by position.
void on_audio(std::int16_t* out, int frames, void*) {
    for (int i = 0; i < frames; ++i) {
        out[2 * i] = std::int16_t(trace.audio_frames + i);
        out[2 * i + 1] = std::int16_t(-(trace.audio_frames + i));
    }
    trace.audio_frames += frames;
    ++trace.audio_calls;
}

// Builds a fresh host at `fps` and starts a timer at timer_mhz thousandths of a hertz (70000 is 70
// Hz) and audio at audio_rate. It then makes `presents` host_present calls, each one frame of
// virtual time, and returns the trace.
Trace run_clock(int fps, std::uint32_t timer_mhz, int audio_rate, int presents) {
    HostConfig c;
    c.fps = fps;
    host_reset_for_tests(c);
    trace = Trace{};
    host_timer_start(timer_mhz, on_tick);
    int rate = 0;
    // Device -1 is passed through, and the granted rate must equal the one asked for.
    EXPECT_TRUE(host_audio_open(-1, audio_rate, on_audio, nullptr, &rate));
    EXPECT_EQ(rate, audio_rate);
    for (int i = 0; i < presents; ++i) host_present();
    host_timer_stop();
    host_audio_close();
    return trace;
}

TEST(VirtualClock, TimerAndAudioFollowPresentedFrames) {
    struct Case { int fps; std::uint32_t mhz; int rate; int presents; };
    const Case cases[] = {{70, 70000, 48000, 140}, {60, 70000, 44100, 100}, {70, 60000, 48000, 211}, {25, 70000, 22050, 33}};
    for (const Case& c : cases) {
        const Trace t = run_clock(c.fps, c.mhz, c.rate, c.presents);
        // n presents = n / fps seconds; the k-th tick falls at k / rate_hz seconds.
        const long expected_ticks = long(std::int64_t(c.presents) * c.mhz / (1000LL * c.fps));
        const long expected_frames = long(std::int64_t(c.presents) * c.rate / c.fps);
        EXPECT_EQ(long(t.tick_audio_frames.size()), expected_ticks) << c.fps << " fps, " << c.mhz << " mHz";
        EXPECT_EQ(t.audio_frames, expected_frames) << c.fps << " fps, " << c.rate << " Hz";
        // Audio is rendered up to each tick's moment before the tick runs.
        for (std::size_t k = 0; k < t.tick_audio_frames.size(); ++k) {
            // Tick k+1 is due at (k+1) * 1000 * rate / mhz audio frames. At 44100 Hz and 70 Hz
            // that is 630 per tick, so the first tick must see exactly 630 frames rendered and the
            // second 1260.
            const long due = long(std::int64_t(k + 1) * 1000 * c.rate / c.mhz);
            ASSERT_EQ(t.tick_audio_frames[k], due) << "tick " << k + 1 << " at " << c.fps << " fps";
        }
    }
}

TEST(VirtualClock, RunsRepeatExactly) {
    // Two identical runs must give the same tick timings and the same number of audio callbacks,
    // so audio is rendered in the same chunks too.
    const Trace a = run_clock(70, 70000, 48000, 300);
    const Trace b = run_clock(70, 70000, 48000, 300);
    EXPECT_EQ(a.tick_audio_frames, b.tick_audio_frames);
    EXPECT_EQ(a.audio_calls, b.audio_calls);
}

TEST(VirtualClock, AdvancingWithoutPresentsRunsTheTimer) {
    HostConfig c;
    host_reset_for_tests(c);
    trace = Trace{};
    host_timer_start(70000, on_tick);
    // One second at 70 Hz gives 70 ticks; no audio is open, so every recorded frame count is 0.
    host_advance_virtual_time(1.0);
    EXPECT_EQ(trace.tick_audio_frames.size(), 70u);
    host_timer_start(35000, on_tick);  // a later start replaces the first
    // At 35 Hz the next second adds 35 ticks, 105 in all.
    host_advance_virtual_time(1.0);
    EXPECT_EQ(trace.tick_audio_frames.size(), 105u);
    host_timer_stop();
    // After host_timer_stop, advancing time runs no more ticks.
    host_advance_virtual_time(1.0);
    EXPECT_EQ(trace.tick_audio_frames.size(), 105u);
}

TEST(Wav, HeadlessAudioIsWrittenWithItsHeader) {
    const std::string path = scratch_dir("wav") + "/out.wav";
    HostConfig c;
    // With wav_file set, the audio output goes to that file; host_shutdown below finishes it
    // before it is read.
    c.wav_file = path;
    host_reset_for_tests(c);
    trace = Trace{};
    int rate = 0;
    ASSERT_TRUE(host_audio_open(-1, 48000, on_audio, nullptr, &rate));
    for (int i = 0; i < 7; ++i) host_present();
    host_shutdown();
    const std::string wav = read_file(path);
    // Seven presents at 70 a second: 7 * 48000 / 70 = 4800 frames of 4 bytes (two 16-bit channels)
    // after the 44-byte header, 19244 bytes in all.
    const long frames = 7L * 48000 / 70;
    ASSERT_EQ(wav.size(), 44u + std::size_t(frames) * 4);
    auto u32 = [&](std::size_t at) {
        return std::uint32_t(std::uint8_t(wav[at])) | std::uint32_t(std::uint8_t(wav[at + 1])) << 8 |
               std::uint32_t(std::uint8_t(wav[at + 2])) << 16 | std::uint32_t(std::uint8_t(wav[at + 3])) << 24;
    };
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // The RIFF size counts the 36 header bytes after it plus the data; offset 24 holds the sample
    // rate and offset 40 the data size in bytes.
    EXPECT_EQ(u32(4), 36 + frames * 4);
    EXPECT_EQ(u32(24), 48000u);
    EXPECT_EQ(u32(40), std::uint32_t(frames * 4));
    // Frame 1000: left = 1000, right = -1000.
    const std::size_t at = 44 + 1000 * 4;
    EXPECT_EQ(std::uint16_t(std::uint8_t(wav[at]) | std::uint8_t(wav[at + 1]) << 8), 1000);
    EXPECT_EQ(std::int16_t(std::uint8_t(wav[at + 2]) | std::uint8_t(wav[at + 3]) << 8), -1000);
}

TEST(Wav, SoundStopsAtTheLargestSizeTheHeaderCanSay) {
    struct Case { std::uint64_t written, wanted, fit; };
    const Case cases[] = {
        {0, 1024, 1024},
        {kWavMaxFrames - 1024, 1024, 1024},
        {kWavMaxFrames - 10, 1024, 10},
        {kWavMaxFrames, 1, 0},
        {kWavMaxFrames + 5, 1, 0},
    };
    // wav_frames_that_fit gives the smaller of wanted and the room left below kWavMaxFrames, and 0
    // at or past it: with 10 frames left and 1024 wanted it gives 10.
    for (const Case& c : cases) EXPECT_EQ(wav_frames_that_fit(c.written, c.wanted), c.fit) << c.written;
    // At the limit the sizes are right, not wrapped: RIFF size 36 + data, data a whole frame count.
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // The header is written for the largest frame count into a temporary file and read back byte
    // by byte.
    write_wav_header(f, 48000, kWavMaxFrames);
    std::uint8_t h[44];
    std::rewind(f);
    ASSERT_EQ(std::fread(h, 1, 44, f), 44u);
    std::fclose(f);
    const auto u32 = [&](int at) {
        return std::uint64_t(h[at]) | std::uint64_t(h[at + 1]) << 8 | std::uint64_t(h[at + 2]) << 16 | std::uint64_t(h[at + 3]) << 24;
    };
    EXPECT_EQ(u32(40), kWavMaxFrames * 4);
    EXPECT_EQ(u32(4), kWavMaxFrames * 4 + 36);
    // u32 reads only four bytes, so equality with 4 * kWavMaxFrames + 36 means that value fits in
    // 32 bits; this check puts it within four of 0xFFFFFFFF.
    EXPECT_GT(u32(4), 0xFFFFFFFFull - 4) << "the largest size, within four bytes";
}

TEST(ScriptedInput, MalformedLinesNameTheirLineNumber) {
    const std::string dir = scratch_dir("script-errors");
    struct Case { const char* text; int line; const char* shows = ""; };
    const Case cases[] = {
        {"0 key 1 press\nbad\n", 2},
        // A byte that is not printable is shown as \xNN; a byte-order mark counts only at the start.
        {"0 key 1 pr\xE9ss\n", 1, "got 'pr\\xE9ss'"},
        {"0 key 1 press\n\xEF\xBB\xBF""1 key 1 press\n", 2, "got '\\xEF\\xBB\\xBF1'"},
        {"# comment\n\n3 key 0x80 down\n", 3},
        {"1 key 57 hold\n", 1},
        {"1 mouse 320 10\n", 1},
        {"1 mouse 10 240\n", 1},
        {"1 mouse 1 2 8\n", 1},
        {"1 mouse 1 2 3 4\n", 1},
        {"-1 key 1 press\n", 1},
        {"0 key 1 press\n1 key 12x down\n", 2},
        {"0 jump\n", 1},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "/s.txt";
        write_file(path, c.text);
        std::string error;
        EXPECT_FALSE(host_check_input_script(path, &error)) << c.text;
        EXPECT_NE(error.find(path + ":" + std::to_string(c.line) + ":"), std::string::npos) << error;
        EXPECT_NE(error.find(c.shows), std::string::npos) << error;
    }
    // A UTF-8 byte-order mark and CR LF line ends are fine.
    for (const char* start : {"", "\xEF\xBB\xBF"}) {
        for (const char* end : {"\n", "\r\n"}) {
            // The good script mixes comments, hex and decimal key codes, a trailing comment, the
            // mouse at 319 239 with buttons 7, and a down and an up for one key in the same frame.
            const std::string text = std::string(start) + "# all fine" + end + "0 key 0x39 press # space" + end +
                                     "5 mouse 319 239 7" + end + "2 key 1 down" + end + "2 key 1 up" + end;
            write_file(dir + "/ok.txt", text);
            std::string error;
            EXPECT_TRUE(host_check_input_script(dir + "/ok.txt", &error)) << error;
        }
    }
}

TEST(ScriptedInput, EventsArriveBeforeTheirFrame) {
    const std::string path = scratch_dir("script-delivery") + "/s.txt";
    // The lines are not in frame order; delivery still goes by each line's frame number.
    write_file(path, "2 key 0x39 down\n0 mouse 100 50 1\n4 key 0x39 up\n3 key 30 press\n");
    HostConfig c;
    c.input_file = path;
    // The run is limited to 6 frames; the expected table shows key 1 pressed from frame 6 on,
    // though the script never names it.
    c.frames = 6;
    host_reset_for_tests(c);
    input_reset_state();
    install_keyboard();
    set_mouse_range(320, 240);
    struct Seen { int space_held, a_pressed, esc_pressed; std::int32_t mx; };
    std::vector<Seen> seen;
    // Events for frame n are in place when frame n polls, before its host_present.
    host_begin_frames();
    for (int frame = 0; frame < 8; ++frame) {
        poll_mouse();
        seen.push_back({key_held(0x39), key_pressed(30), key_pressed(1), mouse_x});
        host_present();
    }
    restore_keyboard();
    // Worked: space goes down at frame 2 and up at 4, so it is held in frames 2 and 3. The press
    // of key 30 shows only in frame 3. The mouse x of 100 set at frame 0 stays.
    const Seen expected[] = {{0, 0, 0, 100}, {0, 0, 0, 100}, {1, 0, 0, 100}, {1, 1, 0, 100},
                             {0, 0, 0, 100}, {0, 0, 0, 100}, {0, 0, 1, 100}, {0, 0, 1, 100}};
    for (int f = 0; f < 8; ++f) {
        EXPECT_EQ(seen[std::size_t(f)].space_held, expected[f].space_held) << "frame " << f;
        EXPECT_EQ(seen[std::size_t(f)].a_pressed, expected[f].a_pressed) << "frame " << f;
        EXPECT_EQ(seen[std::size_t(f)].esc_pressed, expected[f].esc_pressed) << "frame " << f;
        EXPECT_EQ(seen[std::size_t(f)].mx, expected[f].mx) << "frame " << f;
    }
    input_reset_state();
}

TEST(FrameDumps, RawAndPngShowTheFramebuffer) {
    const std::string dir = scratch_dir("dumps");
    HostConfig c;
    c.dump_raw_dir = dir;
    c.dump_png_dir = dir;
    host_reset_for_tests(c);
    video_reset_state();
    VideoMode* mode = vbe_set_mode(640, 480, 16);
    ASSERT_NE(mode, nullptr);
    auto* fb = reinterpret_cast<std::uint16_t*>(mode->framebuffer);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) fb[y * 640 + x] = std::uint16_t((x * 7 + y * 13) ^ (x << 5));
    host_present();
    host_present();
    const std::string raw = read_file(dir + "/000001.rgb565");
    // 153600 bytes is 320 x 240 pixels of 2 bytes: the raw dump is at half size.
    ASSERT_EQ(raw.size(), 153600u);
    for (int r = 0; r < 240; r += 7) {
        for (int c2 = 0; c2 < 320; c2 += 3) {
            const std::size_t at = std::size_t(r * 320 + c2) * 2;
            const std::uint16_t p = std::uint16_t(std::uint8_t(raw[at]) | std::uint8_t(raw[at + 1]) << 8);
            // Raw pixel (c2, r) is the framebuffer pixel at (2*c2, 2*r), stored low byte first.
            ASSERT_EQ(p, fb[2 * r * 640 + 2 * c2]) << c2 << "," << r;
        }
    }
    // The PNG: 640 x 480 8-bit RGB, each channel widened by bit replication.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, (dir + "/000001.png").c_str()), 0) << image.message;
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 480u);
    EXPECT_EQ(image.format & PNG_FORMAT_FLAG_COLOR, unsigned(PNG_FORMAT_FLAG_COLOR));
    image.format = PNG_FORMAT_RGB;
    // The PNG is read as RGB, 3 bytes a pixel, so a 640-pixel row is the 1920 bytes used below.
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr), 0) << image.message;
    for (int y = 0; y < 480; y += 11) {
        for (int x = 0; x < 640; x += 5) {
            const std::uint16_t p = fb[y * 640 + x];
            const std::uint8_t* o = &pixels[std::size_t(y) * 1920 + std::size_t(x) * 3];
            const int r5 = p >> 11, g6 = (p >> 5) & 63, b5 = p & 31;
            // Bit replication maps 5-bit 31 to 248 | 7 = 255 and keeps 0 at 0, so full and empty
            // channels stay exact.
            ASSERT_EQ(o[0], (r5 << 3) | (r5 >> 2));
            ASSERT_EQ(o[1], (g6 << 2) | (g6 >> 4));
            ASSERT_EQ(o[2], (b5 << 3) | (b5 >> 2));
        }
    }
    vbe_restore(mode);
    video_reset_state();
}
}  // namespace
