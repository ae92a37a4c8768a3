// soundtrack.cpp -- "tralleri", the demo's own soundtrack: a drum-and-bass tune at 177 beats a
// minute, every instrument synthesised here, written as an XM module.
//
// Layout: 40 song positions, one pattern each, 64 rows (four bars of four beats, four rows a
// beat) except positions 14 and 29 with 32 rows; speed 6 at tempo 177, so a row lasts 84.6 ms
// and the song 2496 rows, about 211 s. Sections a scene can follow (song positions):
//
//    0 -  3  intro      pad chords alone, then bass, soft hats and the theme
//    4 -  7  build      half-time kick, pulsing bass, snare from 6, snare roll in the last bar
//    8 - 13  drop       full beat, rolling bass, theme A and its answer B, crash at 8 and 12
//   14       fill       (32 rows) two bars, the second a snare roll
//   15 - 21  drop 2    ghost snares and sixteenth hats, theme B leads, crash at 15 and 19
//   22 - 28  breakdown  no drums at first, slow melody over F C G Am, the kick returns at 27
//   29       riser      (32 rows) snare roll getting louder, the lead climbing E F G A
//   30 - 37  finale     full beat, theme with a harmony a third below, crash at 30 and 34
//   38 - 39  outro      drums thin out, the last A minor chord rings and fades
//
// Every song position starts a four-chord cycle (one chord a bar): Am F C G, and F C G Am in
// the breakdown. docs/SOUNDTRACK.md has the same map with times.
#include "soundtrack.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>
#include "xm_writer.h"

namespace {
// ---------------------------------------------------------------------------------------------
// Instruments. Each sample is made at 33,452 Hz and played at that rate on C-4 (relative note
// +24 over the format's 8,363 Hz); a pitched wave has a 128-frame period there, 261.3 Hz, and
// a fine tune of +2 brings it to 261.6 Hz.
constexpr double kRate = 33452.0;
constexpr double kPi = 3.14159265358979323846;
constexpr int kPeriod = 128;

std::uint32_t noise_state = 0x1234567u;
double noise() {
    noise_state = noise_state * 1664525u + 1013904223u;
    return double(noise_state >> 8) / double(1u << 23) - 1.0;
}

std::int16_t to_pcm(double v) {
    v = std::max(-1.0, std::min(1.0, v));
    return std::int16_t(std::lround(v * 32767.0));
}

XmSample one_shot(const char* name, std::vector<std::int16_t> data, bool sixteen_bit, std::uint8_t volume,
                  std::uint8_t panning) {
    XmSample s;
    s.name = name;
    s.data = std::move(data);
    s.sixteen_bit = sixteen_bit;
    s.volume = volume;
    s.panning = panning;
    s.relative_note = 24;
    return s;
}

XmSample looped(const char* name, std::vector<std::int16_t> data, std::uint8_t volume, std::uint8_t panning) {
    XmSample s = one_shot(name, std::move(data), true, volume, panning);
    s.loop = XmLoop::Forward;
    s.loop_start = 0;
    s.loop_length = std::uint32_t(s.data.size());
    s.finetune = 2;
    return s;
}

// Kick: a sine falling from 155 Hz to 45 Hz, a click on top, softly clipped.
std::vector<std::int16_t> make_kick() {
    const int n = int(0.40 * kRate);
    std::vector<std::int16_t> out(std::size_t(n), 0);
    double phase = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = i / kRate;
        const double freq = 45.0 + 110.0 * std::exp(-t / 0.035);
        phase += 2.0 * kPi * freq / kRate;
        const double body = std::sin(phase) * std::exp(-t / 0.13);
        const double click = noise() * std::exp(-t / 0.0015) * 0.4;
        out[std::size_t(i)] = to_pcm(std::tanh(1.8 * (body + click)) * 0.95);
    }
    return out;
}

// Snare: a 190 Hz body under brightened noise with a longer tail.
std::vector<std::int16_t> make_snare() {
    const int n = int(0.30 * kRate);
    std::vector<std::int16_t> out(std::size_t(n), 0);
    double previous = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = i / kRate;
        const double tone = std::sin(2.0 * kPi * 190.0 * t) * std::exp(-t / 0.045) * 0.55;
        const double white = noise();
        const double bright = white - 0.6 * previous;
        previous = white;
        const double rattle = bright * std::exp(-t / 0.075) * 0.6;
        out[std::size_t(i)] = to_pcm(std::tanh(1.5 * (tone + rattle)) * 0.9);
    }
    return out;
}

// Closed hat: differentiated noise, gone in 90 ms. Stored as 8-bit.
std::vector<std::int16_t> make_hat() {
    const int n = int(0.09 * kRate);
    std::vector<std::int16_t> out(std::size_t(n), 0);
    double previous = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = i / kRate;
        const double white = noise();
        const double high = (white - previous) * 0.5;
        previous = white;
        out[std::size_t(i)] = to_pcm(high * std::exp(-t / 0.02) * 0.8);
    }
    return out;
}

// Crash: noise and a few inharmonic square partials, a long ring. Stored as 8-bit.
std::vector<std::int16_t> make_crash() {
    const int n = int(1.6 * kRate);
    std::vector<std::int16_t> out(std::size_t(n), 0);
    const double partials[] = {3127.0, 4513.0, 5821.0, 7349.0};
    double previous = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = i / kRate;
        double metal = 0.0;
        for (double f : partials) metal += std::sin(2.0 * kPi * f * t) > 0.0 ? 0.12 : -0.12;
        const double white = noise();
        const double high = white - previous;
        previous = white;
        const double env = std::exp(-t / 0.45) * (1.0 - std::exp(-t / 0.002));
        out[std::size_t(i)] = to_pcm((high * 0.45 + metal) * env * 0.8);
    }
    return out;
}

// One band-limited period: harmonic k has amplitude weight(k).
template <typename Weight>
std::vector<std::int16_t> make_period(int harmonics, double gain, Weight weight) {
    std::vector<double> wave(kPeriod, 0.0);
    for (int k = 1; k <= harmonics; ++k) {
        const double a = weight(k);
        for (int i = 0; i < kPeriod; ++i) wave[std::size_t(i)] += a * std::sin(2.0 * kPi * k * i / kPeriod);
    }
    double peak = 0.0;
    for (double v : wave) peak = std::max(peak, std::fabs(v));
    std::vector<std::int16_t> out(kPeriod, 0);
    for (int i = 0; i < kPeriod; ++i) out[std::size_t(i)] = to_pcm(wave[std::size_t(i)] / peak * gain);
    return out;
}

// Pad: three saws 1/64 apart, beating slowly, in one seamless loop of 64 periods.
std::vector<std::int16_t> make_pad() {
    const int n = kPeriod * 64;
    const int cycles[] = {63, 64, 65};
    std::vector<double> wave(std::size_t(n), 0.0);
    for (int c : cycles) {
        for (int k = 1; k * c < n / 2 && k <= 24; ++k) {
            const double a = (1.0 / k) * std::exp(-k / 7.0);
            const double offset = 0.37 * c;  // the voices start out of phase
            for (int i = 0; i < n; ++i) {
                wave[std::size_t(i)] += a * std::sin(2.0 * kPi * k * (double(c) * i / n + offset));
            }
        }
    }
    double peak = 0.0;
    for (double v : wave) peak = std::max(peak, std::fabs(v));
    std::vector<std::int16_t> out(std::size_t(n), 0);
    for (int i = 0; i < n; ++i) out[std::size_t(i)] = to_pcm(wave[std::size_t(i)] / peak * 0.9);
    return out;
}

std::vector<XmInstrument> make_instruments() {
    noise_state = 0x1234567u;  // the same noise on every run
    std::vector<XmInstrument> list;
    XmInstrument kick;
    kick.name = "kick";
    kick.samples.push_back(one_shot("sine sweep", make_kick(), true, 64, 128));
    list.push_back(kick);

    XmInstrument snare;
    snare.name = "snare";
    snare.samples.push_back(one_shot("noise and body", make_snare(), true, 52, 128));
    list.push_back(snare);

    XmInstrument hat;
    hat.name = "hat";
    hat.samples.push_back(one_shot("closed hat", make_hat(), false, 40, 160));
    list.push_back(hat);

    XmInstrument bass;
    bass.name = "bass";
    bass.samples.push_back(looped("warm saw", make_period(28, 0.9, [](int k) {
                                      return (1.0 / k) / (1.0 + (k / 7.0) * (k / 7.0)) + (k == 1 ? 0.6 : 0.0);
                                  }), 60, 128));
    bass.volume_envelope.points = {{0, 64}, {6, 52}, {40, 36}};
    bass.volume_envelope.sustain = 2;
    bass.fadeout = 3000;
    list.push_back(bass);

    XmInstrument pad;
    pad.name = "chord pad";
    pad.samples.push_back(looped("three saws", make_pad(), 30, 128));
    pad.volume_envelope.points = {{0, 0}, {24, 64}, {60, 52}};
    pad.volume_envelope.sustain = 2;
    pad.fadeout = 500;
    list.push_back(pad);

    XmInstrument lead;
    lead.name = "lead";
    lead.samples.push_back(looped("hollow square", make_period(31, 0.85, [](int k) {
                                      return (k % 2 ? 1.0 : 0.35) / k * std::exp(-k / 18.0);
                                  }), 44, 112));
    lead.volume_envelope.points = {{0, 64}, {8, 50}, {48, 40}};
    lead.volume_envelope.sustain = 2;
    lead.fadeout = 1400;
    lead.vibrato_type = 0;
    lead.vibrato_sweep = 48;
    lead.vibrato_depth = 3;
    lead.vibrato_rate = 22;
    list.push_back(lead);

    XmInstrument crash;
    crash.name = "crash";
    crash.samples.push_back(one_shot("crash", make_crash(), false, 44, 150));
    list.push_back(crash);
    return list;
}

enum Instrument : std::uint8_t { KICK = 1, SNARE, HAT, BASS, PAD, LEAD, CRASH };
enum Channel { CH_KICK, CH_SNARE, CH_HAT, CH_BASS, CH_PAD1, CH_PAD2, CH_PAD3, CH_LEAD, CH_ECHO, CH_CRASH, kChannels };

// ---------------------------------------------------------------------------------------------
// Notes and chords.
std::uint8_t note(int octave, int semitone) { return std::uint8_t(octave * 12 + semitone + 1); }

// "E5", "C#4", "Bb3" -> note number.
std::uint8_t parse_note(const std::string& token) {
    static const int base[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    int semitone = base[token[0] - 'A'];
    std::size_t i = 1;
    if (token[i] == '#') { ++semitone; ++i; }
    else if (token[i] == 'b') { --semitone; ++i; }
    return note(token[i] - '0', semitone);
}

struct Chord {
    int root;                  // semitone of the bass note
    const char* voicing[3];    // pad voices
};
const Chord kAm = {9, {"A3", "C4", "E4"}};
const Chord kF = {5, {"A3", "C4", "F4"}};
const Chord kC = {0, {"G3", "C4", "E4"}};
const Chord kG = {7, {"G3", "B3", "D4"}};
const Chord* const kVerse[4] = {&kAm, &kF, &kC, &kG};
const Chord* const kBreakdown[4] = {&kF, &kC, &kG, &kAm};

// Low bass note of a chord: octave 1 for A, G, F; C sits an octave higher.
std::uint8_t bass_note(const Chord& chord, int up) { return note(chord.root >= 5 ? 1 : 2, chord.root) + std::uint8_t(12 * up); }

// A melody: one token a row ("." nothing, "^" release, else a note), bars separated freely.
std::vector<std::string> tokens(const std::string& text) {
    std::vector<std::string> list;
    std::istringstream in(text);
    std::string token;
    while (in >> token) list.push_back(token);
    return list;
}

const char* const kThemeA =
    "E5 . . . D5 . C5 . D5 . E5 . . . A4 . "
    "C5 . . . . . A4 . C5 . D5 . C5 . A4 . "
    "G4 . . . C5 . . . E5 . . . G5 . E5 . "
    "D5 . . . . . B4 . D5 . . . G5 . ^ . ";
const char* const kThemeA2 =
    "E5 . . . D5 . C5 . D5 . E5 . . . A4 . "
    "C5 . . . . . A4 . C5 . D5 . C5 . A4 . "
    "G4 . . . C5 . . . E5 . . . G5 . E5 . "
    "D5 . . . . . B4 . G4 . A4 . B4 . D5 . ";
const char* const kThemeB =
    "A5 . . . G5 . E5 . . . G5 . A5 . . . "
    "C6 . . . A5 . . . G5 . F5 . E5 . . . "
    "E5 . . . G5 . . . C6 . . . B5 . G5 . "
    "B5 . . . . . A5 . G5 . D5 . . . ^ . ";
const char* const kSlow =
    "A4 . . . . . . . C5 . . . . . . . "
    "E5 . . . . . . . D5 . . . C5 . . . "
    "D5 . . . . . . . B4 . . . G4 . . . "
    "A4 . . . . . . . . . . . ^ . . . ";
const char* const kSlow2 =
    "C5 . . . . . . . F5 . . . . . . . "
    "G5 . . . . . . . E5 . . . C5 . . . "
    "D5 . . . . . . . G5 . . . B4 . . . "
    "A4 . . . . . . . E5 . . . A5 . . . ";
const char* const kClimb =
    "E5 . . . . . . . D5 . . . C5 . . . "
    "E5 . . . F5 . . . G5 . . . A5 . . . ";
const char* const kLast =
    "A4 . . . . . . . . . . . . . . . "
    ". . . . . . . . . . . . . . . . "
    "E4 . . . . . . . . . . . . . . . "
    "A4 . . . . . . . . . . . ^ . . . ";

// The A minor scale, to harmonise a third below.
std::uint8_t third_below(std::uint8_t n) {
    static const int scale[] = {0, 2, 4, 5, 7, 9, 11};  // C D E F G A B
    const int octave = (n - 1) / 12;
    const int semitone = (n - 1) % 12;
    int degree = 0;
    while (degree < 6 && scale[degree + 1] <= semitone) ++degree;
    int d = degree - 2;
    int o = octave;
    if (d < 0) { d += 7; --o; }
    return note(o, scale[d]);
}

// ---------------------------------------------------------------------------------------------
// Pattern building.
struct Grid {
    XmPattern pattern;
    explicit Grid(int rows) {
        pattern.rows = rows;
        pattern.cells.assign(std::size_t(rows) * kChannels, XmCell{});
    }
    XmCell& at(int row, int channel) { return pattern.cells[std::size_t(row) * kChannels + std::size_t(channel)]; }
    void put(int row, int channel, std::uint8_t n, std::uint8_t instrument, int volume) {
        if (row < 0 || row >= pattern.rows) return;
        XmCell& c = at(row, channel);
        c.note = n;
        c.instrument = n == kXmKeyOff ? 0 : instrument;
        c.volume = volume >= 0 ? std::uint8_t(0x10 + std::min(volume, 64)) : 0;
    }
};

enum class Drums { None, SoftHats, HalfTime, Build, Full, Busy };
enum class Bass { None, Held, Pulse, Rolling };

void drum_bar(Grid& g, int bar, Drums style, bool roll) {
    const int r0 = bar * 16;
    if (roll) {
        // A snare roll: eighths, then sixteenths, getting louder.
        for (int r = 0; r < 16; ++r) {
            if (r < 8 && r % 2) continue;
            g.put(r0 + r, CH_SNARE, note(4, 0), SNARE, 18 + r * 3);
        }
        g.put(r0, CH_KICK, note(4, 0), KICK, 64);
        return;
    }
    switch (style) {
        case Drums::None:
            return;
        case Drums::SoftHats:
            for (int r = 0; r < 16; r += 2) g.put(r0 + r, CH_HAT, note(4, 0), HAT, r % 4 ? 30 : 18);
            return;
        case Drums::HalfTime:
            g.put(r0, CH_KICK, note(4, 0), KICK, 60);
            g.put(r0 + 8, CH_KICK, note(4, 0), KICK, 52);
            for (int r = 0; r < 16; r += 2) g.put(r0 + r, CH_HAT, note(4, 0), HAT, r % 4 ? 40 : 24);
            return;
        case Drums::Build:
        case Drums::Full:
        case Drums::Busy: {
            const int snare = style == Drums::Build ? 44 : 64;
            g.put(r0, CH_KICK, note(4, 0), KICK, 64);
            g.put(r0 + 10, CH_KICK, note(4, 0), KICK, 60);
            g.put(r0 + 4, CH_SNARE, note(4, 0), SNARE, snare);
            g.put(r0 + 12, CH_SNARE, note(4, 0), SNARE, snare);
            for (int r = 0; r < 16; r += 2) g.put(r0 + r, CH_HAT, note(4, 0), HAT, r % 4 ? 44 : 28);
            if (style == Drums::Busy) {
                g.put(r0 + 7, CH_SNARE, note(4, 0), SNARE, 14);
                g.put(r0 + 15, CH_SNARE, note(4, 0), SNARE, 18);
                g.put(r0 + 13, CH_HAT, note(4, 0), HAT, 22);
                g.put(r0 + 15, CH_HAT, note(4, 0), HAT, 26);
                if (bar % 2) g.put(r0 + 7, CH_KICK, note(4, 0), KICK, 40);
            }
            return;
        }
    }
}

void bass_bar(Grid& g, int bar, const Chord& chord, Bass style) {
    const int r0 = bar * 16;
    switch (style) {
        case Bass::None:
            return;
        case Bass::Held:
            g.put(r0, CH_BASS, bass_note(chord, 0), BASS, 44);
            return;
        case Bass::Pulse:
            for (int r = 0; r < 16; r += 4) g.put(r0 + r, CH_BASS, bass_note(chord, 0), BASS, r ? 40 : 52);
            return;
        case Bass::Rolling: {
            const int rows[] = {0, 3, 6, 8, 10, 12, 14};
            const int up[] = {0, 0, 1, 0, 0, 1, 0};
            const int vol[] = {64, 44, 40, 52, 60, 40, 46};
            for (int i = 0; i < 7; ++i) g.put(r0 + rows[i], CH_BASS, bass_note(chord, up[i]), BASS, vol[i]);
            return;
        }
    }
}

void pad_bar(Grid& g, int bar, const Chord& chord, int volume) {
    if (volume <= 0) return;
    for (int v = 0; v < 3; ++v) g.put(bar * 16, CH_PAD1 + v, parse_note(chord.voicing[v]), PAD, volume);
}

enum class Answer { None, Echo, Harmony };

void melody(Grid& g, const char* text, int volume, Answer answer) {
    const std::vector<std::string> list = tokens(text);
    for (int r = 0; r < int(list.size()) && r < g.pattern.rows; ++r) {
        const std::string& t = list[std::size_t(r)];
        if (t == ".") continue;
        const std::uint8_t n = t == "^" ? kXmKeyOff : parse_note(t);
        g.put(r, CH_LEAD, n, LEAD, n == kXmKeyOff ? -1 : volume);
        if (answer == Answer::Echo) {
            g.put(r + 3, CH_ECHO, n, LEAD, n == kXmKeyOff ? -1 : volume * 2 / 5);
        } else if (answer == Answer::Harmony) {
            g.put(r, CH_ECHO, n == kXmKeyOff ? n : third_below(n), LEAD, n == kXmKeyOff ? -1 : volume * 3 / 5);
        }
    }
}

void crash(Grid& g, int volume) { g.put(0, CH_CRASH, note(4, 0), CRASH, volume); }

struct Section {
    int rows;
    const Chord* const* chords;
    int pad;
    Bass bass;
    Drums drums;
    bool roll_last_bar;
    const char* theme;  // null = no lead
    int lead_volume;
    Answer answer;
    int crash;          // crash volume at row 0, 0 = none
};

Section section_at(int position) {
    const Chord* const* verse = kVerse;
    switch (position) {
        case 0: return {64, verse, 30, Bass::None, Drums::None, false, nullptr, 0, Answer::None, 0};
        case 1: return {64, verse, 36, Bass::Held, Drums::None, false, nullptr, 0, Answer::None, 0};
        case 2: return {64, verse, 36, Bass::Held, Drums::SoftHats, false, kThemeA, 30, Answer::Echo, 0};
        case 3: return {64, verse, 36, Bass::Held, Drums::SoftHats, false, kThemeA2, 34, Answer::Echo, 0};
        case 4: case 5: return {64, verse, 34, Bass::Pulse, Drums::HalfTime, false, kThemeA, 40, Answer::Echo, position == 4 ? 30 : 0};
        case 6: return {64, verse, 34, Bass::Pulse, Drums::Build, false, kThemeA, 44, Answer::Echo, 0};
        case 7: return {64, verse, 34, Bass::Pulse, Drums::Build, true, kThemeA2, 44, Answer::Echo, 0};
        case 8: case 9: case 12: return {64, verse, 26, Bass::Rolling, Drums::Full, false, position == 9 ? kThemeA2 : kThemeA, 50, Answer::Echo, position == 9 ? 0 : 56};
        case 10: case 11: case 13: return {64, verse, 26, Bass::Rolling, Drums::Full, false, kThemeB, 48, Answer::Echo, 0};
        case 14: return {32, verse, 28, Bass::Rolling, Drums::Full, true, kThemeA, 46, Answer::Echo, 0};
        case 15: case 16: case 19: case 20: return {64, verse, 26, Bass::Rolling, Drums::Busy, false, kThemeB, 50, Answer::Echo, (position == 15 || position == 19) ? 60 : 0};
        case 17: case 18: return {64, verse, 26, Bass::Rolling, Drums::Busy, false, position == 17 ? kThemeA : kThemeA2, 50, Answer::Echo, 0};
        case 21: return {64, verse, 26, Bass::Rolling, Drums::Busy, true, kThemeB, 50, Answer::Echo, 0};
        case 22: case 23: return {64, kBreakdown, 40, Bass::Held, Drums::None, false, position == 22 ? kSlow : kSlow2, 44, Answer::Echo, position == 22 ? 40 : 0};
        case 24: return {64, kBreakdown, 40, Bass::Held, Drums::None, false, kSlow, 44, Answer::Echo, 0};
        case 25: case 26: return {64, kBreakdown, 40, Bass::Held, Drums::SoftHats, false, position == 25 ? kSlow2 : kSlow, 44, Answer::Echo, 0};
        case 27: return {64, kBreakdown, 38, Bass::Pulse, Drums::HalfTime, false, kSlow2, 46, Answer::Echo, 0};
        case 28: return {64, kBreakdown, 38, Bass::Pulse, Drums::HalfTime, true, kSlow, 46, Answer::Echo, 0};
        case 29: return {32, verse + 1, 36, Bass::Pulse, Drums::Build, true, kClimb, 48, Answer::Echo, 0};
        case 30: case 31: case 34: case 35: return {64, verse, 28, Bass::Rolling, Drums::Busy, false, (position % 2) ? kThemeA2 : kThemeA, 52, Answer::Harmony, (position == 30 || position == 34) ? 64 : 0};
        case 32: case 33: case 36: return {64, verse, 28, Bass::Rolling, Drums::Busy, false, kThemeB, 52, Answer::Harmony, 0};
        case 37: return {64, verse, 28, Bass::Rolling, Drums::Full, true, kThemeB, 52, Answer::Harmony, 0};
        case 38: return {64, verse, 34, Bass::Held, Drums::HalfTime, false, kThemeA2, 40, Answer::Echo, 50};
        default: return {64, verse, 34, Bass::Held, Drums::None, false, kLast, 36, Answer::Echo, 0};
    }
}

XmPattern compose(int position) {
    const Section s = section_at(position);
    Grid g(s.rows);
    const int bars = s.rows / 16;
    for (int bar = 0; bar < bars; ++bar) {
        // The outro's last pattern holds its A minor chord: one chord, released near the end.
        const Chord& chord = position == 39 ? kAm : *s.chords[bar];
        if (position != 39 || bar == 0) pad_bar(g, bar, chord, s.pad);
        if (position != 39 || bar == 0) bass_bar(g, bar, chord, s.bass);
        drum_bar(g, bar, s.drums, s.roll_last_bar && bar == bars - 1);
    }
    if (s.theme) melody(g, s.theme, s.lead_volume, s.answer);
    if (s.crash) crash(g, s.crash);
    if (position == 39) {
        for (int ch = CH_BASS; ch <= CH_PAD3; ++ch) g.put(56, ch, kXmKeyOff, 0, -1);
    }
    return g.pattern;
}
}  // namespace

XmModule make_soundtrack_module() {
    XmModule m;
    m.name = "tralleri";
    m.tracker = "demo-assets synth";
    m.channels = kChannels;
    m.speed = 6;
    m.bpm = 177;
    m.restart_position = 0;
    m.linear_frequencies = true;
    for (int position = 0; position < 40; ++position) {
        m.orders.push_back(std::uint8_t(position));
        m.patterns.push_back(compose(position));
    }
    m.instruments = make_instruments();
    return m;
}

bool write_soundtrack(const std::string& path) {
    std::string error;
    if (!xm_write_file(make_soundtrack_module(), path, &error)) {
        std::fprintf(stderr, "soundtrack: %s\n", error.c_str());
        return false;
    }
    return true;
}
