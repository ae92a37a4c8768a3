// xm_writer.cpp -- XM 1.04 encoder: every field written one by one, little-endian.
#include "xm_writer.h"
#include <cstdio>
#include <cstring>

namespace {
// Growable byte buffer that the encoder appends to. Multi-byte values go low byte first, so
// u16(0x0104) appends 04 01 and u32 is two such u16 halves.
struct Out {
    std::vector<std::uint8_t> bytes;
    void u8(std::uint32_t v) { bytes.push_back(std::uint8_t(v)); }
    void u16(std::uint32_t v) { u8(v & 0xFF); u8((v >> 8) & 0xFF); }
    void u32(std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); }
    // Always writes exactly `width` bytes. Longer strings are cut and shorter ones are padded, so
    // "abc" at width 5 with the default pad gives 'a','b','c',' ',' '.
    void text(const std::string& s, std::size_t width, char pad = ' ') {
        for (std::size_t i = 0; i < width; ++i) u8(i < s.size() ? std::uint8_t(s[i]) : std::uint8_t(pad));
    }
    void zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
};

// A cell packs into a flag byte (0x80 | which fields follow) and the fields present; a cell
// with all five fields is written plainly, as FastTracker does.
void pack_cell(Out& out, const XmCell& c) {
    // One bit per field, set only when the field is nonzero, so a zero field counts as absent. An
    // empty cell packs to the single byte 0x80.
    std::uint8_t flags = 0;
    if (c.note) flags |= 1;
    if (c.instrument) flags |= 2;
    if (c.volume) flags |= 4;
    if (c.effect) flags |= 8;
    if (c.param) flags |= 16;
    // With all five fields present the plain form takes 5 bytes, against 6 for a flag byte plus
    // five fields.
    if (flags == 31) {
        out.u8(c.note); out.u8(c.instrument); out.u8(c.volume); out.u8(c.effect); out.u8(c.param);
        return;
    }
    out.u8(0x80 | flags);
    if (flags & 1) out.u8(c.note);
    if (flags & 2) out.u8(c.instrument);
    if (flags & 4) out.u8(c.volume);
    if (flags & 8) out.u8(c.effect);
    if (flags & 16) out.u8(c.param);
}

// Always emits 12 slots of 4 bytes, 48 bytes in all, with unused slots zeroed. check() caps points
// at 12, so no point is dropped here.
void write_envelope_points(Out& out, const XmEnvelope& env) {
    for (std::size_t i = 0; i < 12; ++i) {
        if (i < env.points.size()) {
            out.u16(env.points[i].tick);
            out.u16(env.points[i].value);
        } else {
            out.u32(0);
        }
    }
}

// Bit 1 means on, bit 2 sustain, bit 4 loop, and the loop bit needs both ends set. For example,
// points present with sustain 2 and no loop gives 3. With no points the envelope is off, whatever
// the indices say.
std::uint8_t envelope_type(const XmEnvelope& env) {
    if (env.points.empty()) return 0;
    std::uint8_t type = 1;
    if (env.sustain >= 0) type |= 2;
    if (env.loop_start >= 0 && env.loop_end >= 0) type |= 4;
    return type;
}

// Length in bytes, not frames: 1000 frames of a 16-bit sample give 2000.
std::uint32_t sample_bytes(const XmSample& s) { return std::uint32_t(s.data.size()) * (s.sixteen_bit ? 2u : 1u); }

// Always returns false, so callers can write `return fail(...)`. `error` may be null.
bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// Runs before any byte is written, so a rejected module costs no work. The only limit checked
// later is the packed pattern size.
bool check(const XmModule& m, std::string* error) {
    if (m.channels < 2 || m.channels > 32 || m.channels % 2 != 0) return fail(error, "channel count must be even, 2..32");
    if (m.orders.empty() || m.orders.size() > 256) return fail(error, "song length must be 1..256");
    if (m.patterns.empty() || m.patterns.size() > 256) return fail(error, "pattern count must be 1..256");
    if (m.instruments.size() > 128) return fail(error, "at most 128 instruments");
    if (m.restart_position < 0 || std::size_t(m.restart_position) >= m.orders.size()) return fail(error, "restart position outside the song");
    if (m.speed < 1 || m.speed > 31 || m.bpm < 32 || m.bpm > 255) return fail(error, "speed 1..31, tempo 32..255");
    for (std::uint8_t order : m.orders) {
        // Each order is a pattern index, so 3 patterns allow orders 0..2.
        if (order >= m.patterns.size()) return fail(error, "order names a missing pattern");
    }
    for (const XmPattern& p : m.patterns) {
        if (p.rows < 1 || p.rows > 256) return fail(error, "a pattern has 1..256 rows");
        // For example, a 64-row pattern in an 8-channel module needs exactly 512 cells.
        if (p.cells.size() != std::size_t(p.rows) * std::size_t(m.channels)) return fail(error, "pattern cells do not match rows x channels");
    }
    for (const XmInstrument& ins : m.instruments) {
        if (ins.samples.size() > 16) return fail(error, "at most 16 samples an instrument");
        if (ins.volume_envelope.points.size() > 12 || ins.panning_envelope.points.size() > 12) return fail(error, "at most 12 envelope points");
        for (const XmSample& s : ins.samples) {
            // Loop bounds are in frames, compared with the frame count. A loop starting at 100
            // with length 50 needs at least 150 values.
            if (s.loop != XmLoop::None && (s.loop_length == 0 || s.loop_start + s.loop_length > s.data.size())) return fail(error, "sample loop outside the sample");
        }
    }
    return true;
}
}  // namespace

// Emits the header and order table, then every pattern, then each instrument followed by its
// sample headers and then its sample data.
std::vector<std::uint8_t> xm_encode(const XmModule& m, std::string* error) {
    if (!check(m, error)) return {};
    Out out;
    out.text("Extended Module: ", 17);
    out.text(m.name, 20);
    out.u8(0x1A);
    out.text(m.tracker, 20);
    out.u16(0x0104);
    // 20 bytes of fields from here to the order table, plus the 256-byte order table, gives 276.
    out.u32(20 + 256);  // header size, counted from this field
    out.u16(std::uint32_t(m.orders.size()));
    out.u16(std::uint32_t(m.restart_position));
    out.u16(std::uint32_t(m.channels));
    out.u16(std::uint32_t(m.patterns.size()));
    out.u16(std::uint32_t(m.instruments.size()));
    out.u16(m.linear_frequencies ? 1 : 0);
    out.u16(std::uint32_t(m.speed));
    out.u16(std::uint32_t(m.bpm));
    // The order table is always 256 bytes, with positions past the song length zeroed.
    for (std::size_t i = 0; i < 256; ++i) out.u8(i < m.orders.size() ? m.orders[i] : 0);

    for (const XmPattern& p : m.patterns) {
        Out packed;
        for (const XmCell& c : p.cells) pack_cell(packed, c);
        if (packed.bytes.size() > 0xFFFF) {
            fail(error, "a pattern packs to more than 65535 bytes");
            return {};
        }
        // 9 = 4 (this length) + 1 (packing type) + 2 (rows) + 2 (packed size).
        out.u32(9);  // pattern header length
        out.u8(0);   // packing type
        out.u16(std::uint32_t(p.rows));
        out.u16(std::uint32_t(packed.bytes.size()));
        out.bytes.insert(out.bytes.end(), packed.bytes.begin(), packed.bytes.end());
    }

    for (const XmInstrument& ins : m.instruments) {
        const bool has_samples = !ins.samples.empty();
        // 29 = 4 size + 22 name + 1 type + 2 sample count. The sample-bearing block adds 234 more
        // bytes: 4+96+48+48+2+6+2+4+2+22, giving 263.
        out.u32(has_samples ? 263 : 29);  // instrument header size
        out.text(ins.name, 22, '\0');
        out.u8(0);
        out.u16(std::uint32_t(ins.samples.size()));
        if (has_samples) {
            out.u32(40);         // sample header size
            // 96-entry note-to-sample map, all zeros.
            out.zeros(96);       // every note plays sample 0
            write_envelope_points(out, ins.volume_envelope);
            write_envelope_points(out, ins.panning_envelope);
            out.u8(std::uint32_t(ins.volume_envelope.points.size()));
            out.u8(std::uint32_t(ins.panning_envelope.points.size()));
            const XmEnvelope* envs[2] = {&ins.volume_envelope, &ins.panning_envelope};
            for (const XmEnvelope* env : envs) {
                // An unused index of -1 is written as 0. The type byte from envelope_type decides
                // whether a player reads it.
                out.u8(std::uint32_t(env->sustain < 0 ? 0 : env->sustain));
                out.u8(std::uint32_t(env->loop_start < 0 ? 0 : env->loop_start));
                out.u8(std::uint32_t(env->loop_end < 0 ? 0 : env->loop_end));
            }
            out.u8(envelope_type(ins.volume_envelope));
            out.u8(envelope_type(ins.panning_envelope));
            out.u8(ins.vibrato_type);
            out.u8(ins.vibrato_sweep);
            out.u8(ins.vibrato_depth);
            out.u8(ins.vibrato_rate);
            out.u16(ins.fadeout);
            out.zeros(22);       // reserved
        }
        for (const XmSample& s : ins.samples) {
            const std::uint32_t unit = s.sixteen_bit ? 2 : 1;
            out.u32(sample_bytes(s));
            // Frame offsets become byte offsets, so a loop start of 100 frames in a 16-bit sample
            // is written as 200.
            out.u32(s.loop == XmLoop::None ? 0 : s.loop_start * unit);
            out.u32(s.loop == XmLoop::None ? 0 : s.loop_length * unit);
            out.u8(s.volume);
            out.u8(std::uint8_t(s.finetune));
            // The low bits hold the loop kind and 0x10 marks 16-bit data, so a forward-looping
            // 16-bit sample gives 0x11.
            out.u8(std::uint8_t(s.loop) | (s.sixteen_bit ? 0x10 : 0));
            out.u8(s.panning);
            out.u8(std::uint8_t(s.relative_note));
            out.u8(0);
            out.text(s.name, 22, '\0');
        }
        // Sample data: each value stored as its difference from the one before.
        for (const XmSample& s : ins.samples) {
            // The subtraction runs on unsigned values so it wraps instead of overflowing. For
            // example, previous 100 and value -100 give 65436 - 100 = 0xFF38.
            if (s.sixteen_bit) {
                std::int16_t previous = 0;
                for (std::int16_t v : s.data) {
                    out.u16(std::uint16_t(std::uint16_t(v) - std::uint16_t(previous)));
                    previous = v;
                }
            } else {
                std::int8_t previous = 0;
                for (std::int16_t v : s.data) {
                    // An 8-bit sample keeps only the high byte, so 0x1234 becomes 0x12. Deltas are
                    // taken between these reduced values, not the 16-bit originals.
                    const std::int8_t v8 = std::int8_t(v >> 8);
                    out.u8(std::uint8_t(std::uint8_t(v8) - std::uint8_t(previous)));
                    previous = v8;
                }
            }
        }
    }
    return out.bytes;
}

bool xm_write_file(const XmModule& module, const std::string& path, std::string* error) {
    const std::vector<std::uint8_t> bytes = xm_encode(module, error);
    // An empty result only comes from a failed check, and xm_encode has already set *error, since
    // a valid module always has a header.
    if (bytes.empty()) return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return fail(error, "cannot create " + path);
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close result is checked as well, because buffered writes can fail only when flushed. A
    // partly written file is left in place on failure.
    const bool closed = std::fclose(f) == 0;
    if (!ok || !closed) return fail(error, "cannot write " + path);
    return true;
}
