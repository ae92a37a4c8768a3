// soundtrack_test.cpp -- our XM writer read back by libopenmpt, and the soundtrack's layout.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>
#include <cmath>
#include <fstream>
#include <iterator>
#include "lib/soundtrack.h"
#include "lib/xm_writer.h"
#include "music/timeline.h"
#include "music_fixture.h"

using namespace music_test;

namespace {

// Creates a module from the bytes with no logging or error callbacks, so a failed load just
// returns null and the caller must check for it. Dither is switched off so that renders carry no
// added noise and can be compared. The caller owns a non-null result and must pass it to
// openmpt_module_destroy.
openmpt_module* open_bytes(const std::vector<std::uint8_t>& bytes) {
    openmpt_module* m = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr, nullptr,
                                                           nullptr, nullptr, nullptr, nullptr);
    if (m) openmpt_module_ctl_set_integer(m, "dither", 0);
    return m;
}

// A small module: 2 channels, one 8-row pattern, one instrument with a looped square wave.
XmModule tiny_module(bool sixteen_bit) {
    XmModule m;
    m.name = "tiny";
    m.channels = 2;
    m.speed = 3;
    m.bpm = 150;
    m.orders = {0};
    XmPattern p;
    p.rows = 8;
    // Two channels by 8 rows gives 16 cells, stored row by row, so a cell's index is row * 2 +
    // channel.
    p.cells.assign(16, XmCell{});
    m.patterns.push_back(p);
    XmInstrument ins;
    ins.name = "square";
    XmSample s;
    s.data.resize(64);
    // The first 32 samples are high and the last 32 are low, so the 64 samples hold one
    // square-wave period.
    for (int i = 0; i < 64; ++i) s.data[std::size_t(i)] = std::int16_t(i < 32 ? 20000 : -20000);
    s.sixteen_bit = sixteen_bit;
    s.loop = XmLoop::Forward;
    // The loop spans all 64 samples from the default start, so the sample is full; the refusal
    // test moves loop_start to 10, which ends the loop at 74, past the data.
    s.loop_length = 64;
    ins.samples.push_back(s);
    m.instruments.push_back(ins);
    return m;
}

// Six hand-set cells cover the field combinations a packed XM cell can take. Each one is encoded,
// loaded by libopenmpt and read back through the pattern queries.
TEST(XmWriter, CellsReadBackAsWritten) {
    struct Case { int row, channel; XmCell cell; };
    const Case cases[] = {
        {0, 0, {49, 1, 0x50, 0, 0}},        // note, instrument, volume 64
        {1, 1, {61, 1, 0x30, 0x0C, 0x20}},  // all five fields: written unpacked
        {2, 0, {kXmKeyOff, 0, 0, 0, 0}},
        {3, 1, {0, 0, 0x20, 0, 0}},         // volume column only
        {4, 0, {0, 0, 0, 0x0F, 0x06}},      // effect only (speed 6)
        {5, 1, {0, 0, 0, 0, 0x33}},         // parameter without an effect
    };
    XmModule m = tiny_module(true);
    // With 2 channels per row, row 3 on channel 1 lands at index 7.
    for (const Case& c : cases) m.patterns[0].cells[std::size_t(c.row * 2 + c.channel)] = c.cell;
    std::string error;
    const std::vector<std::uint8_t> bytes = xm_encode(m, &error);
    // xm_encode signals refusal with an empty result and puts the reason in error.
    ASSERT_FALSE(bytes.empty()) << error;
    openmpt_module* mod = open_bytes(bytes);
    ASSERT_NE(mod, nullptr);
    // libopenmpt counts notes an octave higher than FastTracker (its C-0 is the file's note
    // -11); the offset must be the same for every note.
    const int offset = openmpt_module_get_pattern_row_channel_command(mod, 0, 0, 0, OPENMPT_MODULE_COMMAND_NOTE) - 49;
    EXPECT_TRUE(offset == 0 || offset == 12) << offset;
    for (const Case& c : cases) {
        auto field = [&](int command) {
            return openmpt_module_get_pattern_row_channel_command(mod, 0, c.row, c.channel, command);
        };
        if (c.cell.note == kXmKeyOff) {
            // The key-off is checked only to lie above the 96 playable notes, because libopenmpt
            // reports special notes in that range.
            EXPECT_GT(field(OPENMPT_MODULE_COMMAND_NOTE), 96 + offset) << "row " << c.row;
        } else if (c.cell.note != 0) {
            EXPECT_EQ(field(OPENMPT_MODULE_COMMAND_NOTE), c.cell.note + offset) << "row " << c.row;
        } else {
            EXPECT_EQ(field(OPENMPT_MODULE_COMMAND_NOTE), 0) << "row " << c.row;
        }
        EXPECT_EQ(field(OPENMPT_MODULE_COMMAND_INSTRUMENT), c.cell.instrument) << "row " << c.row;
        EXPECT_EQ(field(OPENMPT_MODULE_COMMAND_PARAMETER), c.cell.param) << "row " << c.row;
        // The XM volume column stores "set volume" as 0x10..0x50 for 0..64, so 0x50 reads back as
        // 64 and 0x30 as 32. Cells with a lower volume byte have no set-volume entry, so they are
        // not checked.
        if (c.cell.volume >= 0x10) {
            EXPECT_EQ(field(OPENMPT_MODULE_COMMAND_VOLUME), c.cell.volume - 0x10) << "row " << c.row;
        }
    }
    // Rows 6 and 7 were never written, so their notes must read back empty.
    for (int row = 6; row < 8; ++row) {
        EXPECT_EQ(openmpt_module_get_pattern_row_channel_command(mod, 0, row, 0, OPENMPT_MODULE_COMMAND_NOTE), 0);
    }
    EXPECT_EQ(openmpt_module_get_pattern_num_rows(mod, 0), 8);
    EXPECT_EQ(openmpt_module_get_num_channels(mod), 2);
    openmpt_module_destroy(mod);
}

// The same square wave stored as 8-bit and as 16-bit deltas must sound the same.
TEST(XmWriter, EightAndSixteenBitSamplesDecodeToTheSameWave) {
    std::vector<float> rendered[2];
    for (int bits = 0; bits < 2; ++bits) {
        XmModule m = tiny_module(bits == 1);
        // Row 0, channel 0 plays note 49 on instrument 1 at full volume; nothing else in the
        // pattern sounds.
        m.patterns[0].cells[0] = {49, 1, 0x50, 0, 0};
        std::string error;
        openmpt_module* mod = open_bytes(xm_encode(m, &error));
        ASSERT_NE(mod, nullptr) << error;
        // 4800 stereo frames at 48 kHz is 0.1 s of audio, interleaved left and right, so the
        // buffer holds 9600 floats.
        rendered[bits].resize(2 * 4800);
        openmpt_module_read_interleaved_float_stereo(mod, 48000, 4800, rendered[bits].data());
        openmpt_module_destroy(mod);
    }
    // Energy is the mean square of the 16-bit render, and difference is the mean absolute gap
    // between the two renders.
    double energy = 0, difference = 0;
    for (std::size_t i = 0; i < rendered[0].size(); ++i) {
        energy += double(rendered[1][i]) * rendered[1][i];
        difference += std::fabs(double(rendered[0][i]) - rendered[1][i]);
    }
    EXPECT_GT(energy / double(rendered[1].size()), 0.01) << "the note sounds";
    EXPECT_LT(difference / double(rendered[0].size()), 0.005) << "only 8-bit rounding apart";
}

// Each case breaks one rule in an otherwise valid module. For example, a restart position of 1
// points past the only order, and 8 rows by 2 channels needs 16 cells but the spoiled pattern has
// 15.
TEST(XmWriter, RefusesModulesTheFormatCannotHold) {
    struct Case { const char* what; void (*spoil)(XmModule&); };
    const Case cases[] = {
        {"odd channel count", [](XmModule& m) { m.channels = 3; }},
        {"order names a missing pattern", [](XmModule& m) { m.orders = {0, 1}; }},
        {"restart outside the song", [](XmModule& m) { m.restart_position = 1; }},
        {"cells do not fill the rows", [](XmModule& m) { m.patterns[0].cells.pop_back(); }},
        {"loop past the sample", [](XmModule& m) { m.instruments[0].samples[0].loop_start = 10; }},
        {"tempo out of range", [](XmModule& m) { m.bpm = 300; }},
    };
    for (const Case& c : cases) {
        // A fresh module for each case makes sure only that case's fault can cause the refusal.
        XmModule m = tiny_module(true);
        c.spoil(m);
        std::string error;
        EXPECT_TRUE(xm_encode(m, &error).empty()) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

// The whole file is read as bytes. A missing file gives an empty vector, which open_bytes cannot
// load, so the callers' ASSERT_NE fails.
std::vector<std::uint8_t> soundtrack_bytes() {
    std::ifstream in(soundtrack_file(), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(Soundtrack, LayoutMatchesTheClocksTable) {
    openmpt_module* mod = open_bytes(soundtrack_bytes());
    ASSERT_NE(mod, nullptr);
    // The pattern_rows table is empty until these two calls reset the timeline and fill it, so
    // they must come before the comparison.
    timeline_reset_state();
    set_pattern_rows();
    ASSERT_EQ(openmpt_module_get_num_orders(mod), kSongPositions);
    for (int p = 0; p < kSongPositions; ++p) {
        const int pattern = openmpt_module_get_order_pattern(mod, p);
        EXPECT_EQ(openmpt_module_get_pattern_num_rows(mod, pattern), pattern_rows[p]) << "position " << p;
    }
    // Speed and tempo are read before any rendering, so they are the values the song starts with.
    EXPECT_EQ(openmpt_module_get_current_speed(mod), 6);
    EXPECT_EQ(openmpt_module_get_current_tempo(mod), 177);
    // 2496 rows of 6 ticks at tempo 177: libopenmpt makes a row 4,062 frames at 48 kHz.
    EXPECT_NEAR(openmpt_module_get_duration_seconds(mod), 2496 * 4062 / 48000.0, 0.05);
    openmpt_module_destroy(mod);
}

TEST(Soundtrack, EverySectionSoundsAndNothingClips) {
    openmpt_module* mod = open_bytes(soundtrack_bytes());
    ASSERT_NE(mod, nullptr);
    // Each read renders 4062 frames, about one row by the figure in the layout test, into
    // interleaved 16-bit stereo.
    std::vector<std::int16_t> buffer(2 * 4062);
    int silent_positions = 0;
    long clipped = 0;
    int position = 0;
    double position_energy = 0;
    long position_samples = 0;
    for (;;) {
        // The return value is the number of frames rendered, and 0 means the song has ended.
        const std::size_t n = openmpt_module_read_interleaved_stereo(mod, 48000, 4062, buffer.data());
        if (n == 0) break;
        const int order = openmpt_module_get_current_order(mod);
        // The order is read after each chunk, so a chunk that crosses a boundary is counted toward
        // the new position.
        if (order != position) {
            // A position is silent when its mean square falls below 100 squared, that is, an RMS
            // level under 100 out of 32767.
            if (position_energy / double(position_samples) < 100.0 * 100.0) ++silent_positions;
            position = order;
            position_energy = 0;
            position_samples = 0;
        }
        for (std::size_t i = 0; i < 2 * n; ++i) {
            position_energy += double(buffer[i]) * buffer[i];
            // A sample at either end of the 16-bit range is counted as clipped.
            if (buffer[i] == 32767 || buffer[i] == -32768) ++clipped;
        }
        position_samples += long(2 * n);
    }
    EXPECT_EQ(silent_positions, 0);
    EXPECT_EQ(clipped, 0);
    openmpt_module_destroy(mod);
}

// The file must be accepted by the command-line players that are installed; tried counts how many
// were found, and the test is skipped when the count is zero.
TEST(Soundtrack, IndependentPlayersAcceptIt) {
    const std::string file = soundtrack_file();
    int tried = 0;
    std::string output;
    if (run_command("command -v openmpt123", &output) == 0) {
        ++tried;
        // The path is single-quoted so the shell passes it to the player as one argument.
        EXPECT_EQ(run_command("openmpt123 --info '" + file + "'", &output), 0) << output;
        EXPECT_NE(output.find("Orders.....: 40"), std::string::npos) << output;
        EXPECT_NE(output.find("Duration...: 03:31"), std::string::npos) << output;
    }
    if (run_command("command -v xmp", &output) == 0) {
        ++tried;
        EXPECT_EQ(run_command("xmp --load-only '" + file + "'", &output), 0) << output;
        EXPECT_NE(output.find("XM 1.04"), std::string::npos) << output;
        EXPECT_NE(output.find("Channels     : 10"), std::string::npos) << output;
    }
    if (tried == 0) GTEST_SKIP() << "neither openmpt123 nor xmp is installed (apt-get install openmpt123 xmp)";
}

}  // namespace
