// kit_test.cpp -- the module-player kit: result convention, loading, output, status, timer.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <thread>
#include "music/tick.h"
#include "music/kit.h"
#include "music/kit_internal.h"
#include "music/playback.h"
#include "music_fixture.h"

using namespace music_test;

namespace {

std::vector<char> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

class Kit : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::make_unique<MusicFolder>(::testing::UnitTest::GetInstance()->current_test_info()->name(), true);
        reset_music_world();
    }
    void TearDown() override {
        kit_reset_for_tests();
        host_reset_for_tests(HostConfig{});
        folder_.reset();
    }
    std::unique_ptr<MusicFolder> folder_;
};

// Each failing call returns 0 (or null), sets its own error code and has a message of its own.
TEST_F(Kit, FailuresReturnZeroWithAnErrorCodeAndText) {
    struct Case {
        const char* what;
        std::function<bool()> call;  // true when the call reported failure
        KitError code;
    };
    std::ofstream("DATA/MUSIC/BROKEN.XM") << "Extended Module: this is not a module at all";
    const Case before_init[] = {
        {"load before init", [] { return kit_load_module(kMusicPath) == nullptr; }, KIT_ERR_NOT_INITIALISED},
        {"timer before start-up", [] { return kit_set_timer_callbacks(70000, 0, tick, nullptr, nullptr) == 0; }, KIT_ERR_NOT_INITIALISED},
        {"close before start-up", [] { return kit_close() == 0; }, KIT_ERR_NOT_INITIALISED},
    };
    for (const Case& c : before_init) {
        EXPECT_TRUE(c.call()) << c.what;
        EXPECT_EQ(kit_last_error(), c.code) << c.what;
    }
    ASSERT_NE(kit_startup(), 0);
    ASSERT_NE(kit_config(), 0);
    ASSERT_NE(kit_init(), 0);
    KitModule* module = kit_load_module(kMusicPath);
    ASSERT_NE(module, nullptr);
    const std::int32_t handle = kit_play_module_section(module, 0, 39, 0, 1);
    ASSERT_NE(handle, 0);
    PlayStatus status{};
    const Case after_init[] = {
        {"missing file", [] { return kit_load_module("data/music/nothere.xm") == nullptr; }, KIT_ERR_FILE_OPEN},
        {"not a module", [] { return kit_load_module("data/music/broken.xm") == nullptr; }, KIT_ERR_BAD_MODULE},
        {"play no module", [] { return kit_play_module_section(nullptr, 0, 1, 0, 1) == 0; }, KIT_ERR_BAD_ARGUMENT},
        {"play past the song", [&] { return kit_play_module_section(module, 0, 40, 0, 1) == 0; }, KIT_ERR_BAD_ARGUMENT},
        {"stop another handle", [&] { return kit_stop_module(handle + 1) == 0; }, KIT_ERR_BAD_ARGUMENT},
        {"volume above 64", [&] { return kit_set_music_volume(handle, 65) == 0; }, KIT_ERR_BAD_ARGUMENT},
        {"status of no handle", [&] { return kit_get_play_status(0, &status) == 0; }, KIT_ERR_BAD_ARGUMENT},
        {"timer at rate 0", [] { return kit_set_timer_callbacks(0, 0, tick, nullptr, nullptr) == 0; }, KIT_ERR_BAD_ARGUMENT},
    };
    std::set<std::string> texts;
    for (const Case& c : after_init) {
        EXPECT_TRUE(c.call()) << c.what;
        EXPECT_EQ(kit_last_error(), c.code) << c.what;
        const char* text = kit_error_message(kit_last_error());
        ASSERT_NE(text, nullptr);
        EXPECT_GT(std::strlen(text), 0u) << c.what;
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), 3u) << "file, module and argument errors read differently";
    EXPECT_NE(kit_stop_module(handle), 0);
    EXPECT_NE(kit_free_module(module), 0);
    EXPECT_NE(kit_close(), 0);
}

TEST_F(Kit, LoadsThroughDosNamesAndReportsTheSong) {
    load_soundtrack();
    EXPECT_STREQ(module_info.name, "tralleri");
    EXPECT_EQ(module_info.song_length, 40);
    EXPECT_EQ(module_info.name[31], '\0');
}

// Renders `seconds` of the soundtrack headless from `position` at `volume`, into a WAV file.
std::vector<char> render_headless(const std::string& wav, int position, int volume, double step, double seconds) {
    HostConfig config;
    config.wav_file = wav;
    reset_music_world(config);
    load_soundtrack();
    const std::int32_t handle = kit_play_module_section(music_module, position, 39, 0, 1);
    EXPECT_NE(handle, 0);
    EXPECT_NE(kit_set_music_volume(handle, volume), 0);
    for (double t = 0; t < seconds; t += step) host_advance_virtual_time(step);
    kit_reset_for_tests();
    host_reset_for_tests(HostConfig{});  // closes the WAV file
    return read_file(wav);
}

TEST_F(Kit, HeadlessOutputIsTheSameBytesEveryRunHoweverTimeIsStepped) {
    const std::vector<char> a = render_headless("a.wav", 8, 64, 0.5, 4.0);
    const std::vector<char> b = render_headless("b.wav", 8, 64, 0.125, 4.0);
    ASSERT_GT(a.size(), 4u * 48000 * 4) << "four seconds of 16-bit stereo";
    EXPECT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b);
    long loud = 0;
    for (std::size_t i = 44; i + 1 < a.size(); i += 2) {
        const int v = std::int16_t(std::uint8_t(a[i]) | (std::uint8_t(a[i + 1]) << 8));
        if (std::abs(v) > 2000) ++loud;
    }
    EXPECT_GT(loud, 10000) << "the drop is not silence";
}

TEST_F(Kit, VolumeScalesTheOutput) {
    const std::vector<char> full = render_headless("full.wav", 8, 64, 0.5, 1.0);
    const std::vector<char> half = render_headless("half.wav", 8, 32, 0.5, 1.0);
    ASSERT_EQ(full.size(), half.size());
    int mismatches = 0;
    for (std::size_t i = 44; i + 1 < full.size(); i += 2) {
        const int f = std::int16_t(std::uint8_t(full[i]) | (std::uint8_t(full[i + 1]) << 8));
        const int h = std::int16_t(std::uint8_t(half[i]) | (std::uint8_t(half[i + 1]) << 8));
        if (h != f * 32 / 64) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
}

// The headless status names the row libopenmpt plays at the frame the virtual clock has reached.
TEST_F(Kit, HeadlessStatusIsTheRowAtTheCurrentFrame) {
    load_soundtrack();
    const std::int32_t handle = kit_play_module_section(music_module, 3, 39, 0, 1);
    ASSERT_NE(handle, 0);
    const std::vector<char> data = read_file(soundtrack_file());
    openmpt_module* reference = openmpt_module_create_from_memory2(data.data(), data.size(), nullptr, nullptr, nullptr,
                                                                   nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(reference, nullptr);
    openmpt_module_set_position_order_row(reference, 3, 0);
    std::vector<std::int16_t> scratch(2 * 4096);
    long frames = 0;
    int compared = 0;
    for (int step = 1; step <= 300; ++step) {
        host_advance_virtual_time(1.0 / 64.0);  // 750 frames
        const long now = long(step) * 750;
        PlayStatus status{};
        ASSERT_NE(kit_get_play_status(handle, &status), 0);
        // Where the reference stands 64 frames either side of now (the status' resolution).
        auto render_to = [&](long target) {
            while (frames < target) {
                const long n = std::min<long>(target - frames, 4096);
                frames += long(openmpt_module_read_interleaved_stereo(reference, 48000, std::size_t(n), scratch.data()));
            }
        };
        PlayStatus early{}, late{};
        render_to(now - 64);
        early.position = openmpt_module_get_current_order(reference);
        early.row = openmpt_module_get_current_row(reference);
        render_to(now + 64);
        late.position = openmpt_module_get_current_order(reference);
        late.row = openmpt_module_get_current_row(reference);
        const bool matches = (status.position == early.position && status.row == early.row) ||
                             (status.position == late.position && status.row == late.row);
        EXPECT_TRUE(matches) << "step " << step << ": status " << status.position << "/" << status.row
                             << ", reference " << early.position << "/" << early.row << " .. " << late.position
                             << "/" << late.row;
        ++compared;
    }
    EXPECT_EQ(compared, 300);
    openmpt_module_destroy(reference);
}

TEST_F(Kit, NoSoundChoiceStillRunsTheMusic) {
    HostConfig config;
    config.no_sound = true;
    reset_music_world(config);
    load_soundtrack();
    const std::int32_t handle = kit_play_module_section(music_module, 0, 39, 0, 1);
    host_advance_virtual_time(2.0);
    PlayStatus status{};
    ASSERT_NE(kit_get_play_status(handle, &status), 0);
    EXPECT_GT(status.row, 15) << "two seconds are 23 rows";
}

// ---------------------------------------------------------------------------------------------
// The set-up menu, driven by key bytes.
struct Bytes {
    std::vector<int> list;
    std::size_t next = 0;
    static int read(int, void* user) {
        Bytes* b = static_cast<Bytes*>(user);
        return b->next < b->list.size() ? b->list[b->next++] : -1;
    }
};

// The frame the listener hears, from what the output has been handed and when it last asked.
TEST(KitHeardFrame, FollowsTheOutputsQueueAndWaitsForItToPlay) {
    constexpr std::int64_t ms = 1000000;
    struct Case {
        const char* what;
        std::int64_t delivered;
        int opening_buffers;
        bool playing;
        int latency;
        AudioClockKind clock;
        std::int64_t since_ns;  // since the last callback
        std::int64_t heard;
    };
    constexpr AudioClockKind kVirtual = AudioClockKind::Virtual, kMeasured = AudioClockKind::Measured,
                             kEstimated = AudioClockKind::Estimated;
    const Case cases[] = {
        {"headless: all but the latency", 4096, 0, false, 0, kVirtual, 0, 4096},
        {"opened, first buffer taken, not yet playing", 1024, 1, false, 1024, kEstimated, 0, -1024},
        {"not yet playing, a second later: still nothing more", 1024, 1, false, 1024, kEstimated, 1000 * ms, -1024},
        {"playing, just asked: two buffers queued", 3072, 1, true, 1024, kEstimated, 0, 1024},
        {"playing, half a buffer later", 3072, 1, true, 1024, kEstimated, 10 * ms + 666667, 1536},
        {"playing, long after: at most one buffer on", 3072, 1, true, 1024, kEstimated, 500 * ms, 2048},
        {"two buffers taken on opening: three queued", 8192, 2, true, 1024, kEstimated, 0, 5120},
        {"a latency beyond the buffers wins", 8192, 1, true, 4000, kEstimated, 0, 4192},
        // The page's output says what it has played: no buffers are assumed, no time added.
        {"measured, playing", 8192, 1, true, 5000, kMeasured, 0, 3192},
        {"measured, long after the last request", 8192, 1, true, 5000, kMeasured, 500 * ms, 3192},
        {"measured, not started: nothing heard", 4096, 0, false, 4096, kMeasured, 1000 * ms, 0},
    };
    for (const Case& c : cases) {
        OutputClock out;
        out.delivered = c.delivered;
        out.last_callback_ns = c.clock != kVirtual ? 5000 * ms : -1;
        out.last_callback_frames = c.clock != kVirtual ? 1024 : 0;
        out.opening_buffers = c.opening_buffers;
        out.playing = c.playing;
        out.rate = 48000;
        EXPECT_EQ(heard_frame(out, c.latency, c.clock, out.last_callback_ns + c.since_ns), c.heard) << c.what;
    }
    // Requests during the opening fill come back to back; one a buffer's time later shows play.
    struct Gap { std::int64_t ns; bool playing; };
    const Gap gaps[] = {{0, false}, {1 * ms, false}, {10 * ms, false}, {11 * ms, true}, {21 * ms, true}, {1150 * ms, true}};
    for (const Gap& g : gaps) EXPECT_EQ(output_started_playing(0, g.ns, 1024, 48000), g.playing) << g.ns;
}

// When the playback counts as heard, which holds the scene clock at its start until then. A
// measured output that has not started reports 0 frames played: a playback starting at frame 0
// is not heard yet (a browser's output can take seconds to start, and the picture must wait).
TEST(KitHeardFrame, PlaybackIsHeardOnceItsFirstFrameReachedTheEar) {
    struct Case {
        const char* what;
        AudioClockKind clock;
        std::int64_t delivered;
        int latency;
        std::int64_t play_start;
        bool heard;
    };
    const Case cases[] = {
        {"virtual: at once", AudioClockKind::Virtual, 0, 0, 0, true},
        {"virtual: the latency still queued", AudioClockKind::Virtual, 2048, 1024, 2048, false},
        {"measured: nothing played yet", AudioClockKind::Measured, 5292, 5292, 0, false},
        {"measured: the first frame played", AudioClockKind::Measured, 5292, 5291, 0, true},
        {"measured: silence before the playback played, not the playback", AudioClockKind::Measured, 9000, 5000, 4000, false},
        {"measured: one frame of the playback played", AudioClockKind::Measured, 9000, 4999, 4000, true},
    };
    for (const Case& c : cases) {
        OutputClock out;
        out.delivered = c.delivered;
        out.last_callback_ns = 1000;
        out.last_callback_frames = 512;
        out.playing = true;
        out.rate = 44100;
        EXPECT_EQ(playback_heard(out, c.latency, c.clock, 2000, c.play_start), c.heard) << c.what;
    }
}

// An output that plays steadily but whose requests reach us late by up to 8 ms: the heard frame
// follows the output's own line within two milliseconds, where the last request alone would be up to
// the lateness off (two milliseconds is a seventh of a tick). After a stall the line starts over from the first request after it, and
// during the stall the heard frame stops where the delivered sound ends.
TEST(KitHeardFrame, FollowsTheSteadyOutputThroughLateRequestsAndStalls) {
    constexpr std::int64_t ms = 1000000;
    constexpr int kFrames = 1024, kRate = 48000;
    std::mt19937 rng(5);
    std::uniform_int_distribution<std::int64_t> late(0, 8 * ms);
    OutputClock out;
    out.rate = kRate;
    out.opening_buffers = 1;
    out.playing = true;
    // Request k is due when the output has played (k - 1) buffers: the output hears frame
    // (t - start) x rate - one buffer at time t (two buffers queued, the first request's included).
    std::int64_t start = 1000 * ms;
    auto due = [&](int k) { return start + std::int64_t(k) * kFrames * 1000000000 / kRate; };
    auto truth = [&](std::int64_t t) { return (t - start) * kRate / 1000000000 - kFrames; };
    std::int64_t worst = 0, worst_last_request = 0;
    int k = 0;
    for (; k < 400; ++k) {
        const std::int64_t at = due(k) + late(rng);
        note_output_request(out, at, kFrames);
        for (std::int64_t t = at; t < due(k + 1); t += ms) {
            if (k < 50) continue;  // the first requests settle the line
            worst = std::max(worst, std::abs(heard_frame(out, kFrames, AudioClockKind::Estimated, t) - truth(t)));
            const std::int64_t since = std::clamp<std::int64_t>((t - at) * kRate / 1000000000, 0, kFrames);
            worst_last_request = std::max(worst_last_request, std::abs(out.delivered - 2 * kFrames + since - truth(t)));
        }
    }
    EXPECT_LE(worst, kRate * 2 / 1000) << "frames off the output's line";
    EXPECT_GT(worst_last_request, kRate * 4 / 1000) << "the jitter the line removes";
    // The output stalls 300 ms: nothing asked, nothing more heard than was delivered.
    EXPECT_EQ(heard_frame(out, kFrames, AudioClockKind::Estimated, due(k) + 300 * ms), out.delivered);
    // It plays on from 300 ms later: the line follows within a few requests.
    start += 300 * ms;
    for (int n = 0; n < 20; ++n, ++k) note_output_request(out, due(k) + late(rng) / 4, kFrames);
    EXPECT_LE(std::abs(heard_frame(out, kFrames, AudioClockKind::Estimated, due(k - 1) + 2 * ms) - truth(due(k - 1) + 2 * ms)), kRate * 3 / 1000);
}

TEST(KitMenu, KeysDecodeFromTerminalBytes) {
    struct Case { std::vector<int> bytes; MenuKey key; };
    const Case cases[] = {
        {{27, '[', 'A'}, MENU_KEY_UP}, {{27, '[', 'B'}, MENU_KEY_DOWN}, {{27, 'O', 'B'}, MENU_KEY_DOWN},
        {{27}, MENU_KEY_ESC}, {{'\r'}, MENU_KEY_ENTER}, {{'\n'}, MENU_KEY_ENTER}, {{'x'}, MENU_KEY_NONE},
        {{27, '[', 'C'}, MENU_KEY_NONE}, {{}, MENU_KEY_END}};
    for (const Case& c : cases) {
        Bytes b{c.bytes};
        EXPECT_EQ(decode_menu_key(Bytes::read, &b), c.key) << "bytes starting " << (c.bytes.empty() ? -1 : c.bytes[0]);
        EXPECT_EQ(b.next, c.bytes.size()) << "every byte of the key is used";
    }
}

TEST(KitMenu, ArrowsMoveWithinTheListEnterAndEscEnd) {
    OutputMenu menu = make_output_menu({"Card A", "Card B"});
    ASSERT_EQ(menu.labels.size(), 4u);
    EXPECT_EQ(menu.outputs.front(), kOutputDefault);
    EXPECT_EQ(menu.outputs.back(), kOutputNoSound);
    EXPECT_EQ(menu.labels.back(), "No sound");
    struct Step { MenuKey key; int selected; MenuResult result; };
    const Step steps[] = {{MENU_KEY_UP, 0, MENU_OPEN}, {MENU_KEY_DOWN, 1, MENU_OPEN}, {MENU_KEY_DOWN, 2, MENU_OPEN},
                          {MENU_KEY_DOWN, 3, MENU_OPEN}, {MENU_KEY_DOWN, 3, MENU_OPEN}, {MENU_KEY_NONE, 3, MENU_OPEN},
                          {MENU_KEY_UP, 2, MENU_OPEN}, {MENU_KEY_ENTER, 2, MENU_ACCEPTED}};
    for (const Step& s : steps) {
        EXPECT_EQ(menu_step(menu, s.key), s.result);
        EXPECT_EQ(menu.selected, s.selected);
    }
    EXPECT_EQ(menu.outputs[std::size_t(menu.selected)], 1) << "the second card";
    EXPECT_EQ(menu_step(menu, MENU_KEY_ESC), MENU_CANCELLED);
}

}  // namespace
