// xm_writer.h -- writes FastTracker 2 Extended Modules (XM 1.04): header and order table,
// packed patterns, instruments with envelopes and delta-coded 8- or 16-bit samples.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr std::uint8_t kXmKeyOff = 97;  // note value that releases the playing note

struct XmCell {
    std::uint8_t note = 0;        // 1..96 (C-0 = 1, C-4 = 49), kXmKeyOff, 0 = none
    std::uint8_t instrument = 0;  // 1-based, 0 = none
    std::uint8_t volume = 0;      // volume column: 0x10..0x50 sets 0..64, 0 = none
    std::uint8_t effect = 0;
    std::uint8_t param = 0;
};

struct XmPattern {
    int rows = 64;
    std::vector<XmCell> cells;    // rows x channels, row-major
};

struct XmEnvelopePoint {
    std::uint16_t tick;
    std::uint16_t value;          // 0..64
};

struct XmEnvelope {
    std::vector<XmEnvelopePoint> points;  // up to 12; empty = off
    int sustain = -1;                     // point index, -1 = none
    int loop_start = -1, loop_end = -1;   // point indices, -1 = no loop
};

enum class XmLoop : std::uint8_t { None = 0, Forward = 1, PingPong = 2 };

struct XmSample {
    std::string name;
    std::vector<std::int16_t> data;  // 16-bit values; an 8-bit sample keeps the top byte
    bool sixteen_bit = true;
    std::uint32_t loop_start = 0;    // in sample frames
    std::uint32_t loop_length = 0;
    XmLoop loop = XmLoop::None;
    std::uint8_t volume = 64;
    std::int8_t finetune = 0;        // 1/128 semitone
    std::uint8_t panning = 128;
    std::int8_t relative_note = 0;   // semitones added to the played note
};

struct XmInstrument {
    std::string name;
    std::vector<XmSample> samples;   // this writer maps every note to sample 0
    XmEnvelope volume_envelope;
    XmEnvelope panning_envelope;
    std::uint8_t vibrato_type = 0, vibrato_sweep = 0, vibrato_depth = 0, vibrato_rate = 0;
    std::uint16_t fadeout = 0;
};

struct XmModule {
    std::string name;
    std::string tracker = "demo-assets";
    int channels = 8;                 // even, 2..32
    int speed = 6;                    // ticks per row
    int bpm = 125;
    int restart_position = 0;
    bool linear_frequencies = true;
    std::vector<std::uint8_t> orders; // pattern number at each song position
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;
};

// The file's bytes. Returns an empty vector (and a reason in *error) when the module breaks a
// limit of the format.
std::vector<std::uint8_t> xm_encode(const XmModule& module, std::string* error);
bool xm_write_file(const XmModule& module, const std::string& path, std::string* error);
