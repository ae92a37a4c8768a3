// test_modules.cpp -- the tests' own music modules, and libopenmpt's own account of their timing.
#include "support/test_modules.h"
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>
#include <fstream>
#include <iterator>
#include "lib/xm_writer.h"

namespace {
XmInstrument square_instrument() {
    XmInstrument ins;
    ins.name = "square";
    XmSample s;
    s.data.resize(64);
    // One square cycle of 64 samples, half at +12000 and half at -12000, looped forward over its
    // whole length.
    for (int i = 0; i < 64; ++i) s.data[std::size_t(i)] = std::int16_t(i < 32 ? 12000 : -12000);
    s.loop = XmLoop::Forward;
    s.loop_length = 64;
    s.relative_note = 24;
    ins.samples.push_back(s);
    // The volume envelope falls from 64 at its first point to 0 at point 8.
    ins.volume_envelope.points = {{0, 64}, {8, 0}};
    return ins;
}

// A pattern of `rows` rows on two channels, a note every eighth row.
XmPattern pattern_of(int rows, int channels) {
    XmPattern p;
    p.rows = rows;
    p.cells.assign(std::size_t(rows * channels), XmCell{});
    // Cells are row-major, rows x channels. Only channel 0 of every eighth row gets a note, with
    // instrument 1; the note cycles through 49 to 60 (row 0 gives 49, row 8 gives 50).
    for (int r = 0; r < rows; r += 8) p.cells[std::size_t(r * channels)] = XmCell{std::uint8_t(49 + (r / 8) % 12), 1, 0, 0, 0};
    return p;
}
}  // namespace

XmModule foreign_test_module() {
    XmModule m;
    m.name = "foreign layout";
    m.channels = 2;
    m.speed = 5;
    m.bpm = 140;
    m.patterns = {pattern_of(48, 2), pattern_of(96, 2), pattern_of(48, 2), pattern_of(96, 2)};
    // Pattern 2 sets tempo 150 on its first row and speed 4 on row 24.
    m.patterns[2].cells[1] = XmCell{0, 0, 0, 0x0F, 150};
    m.patterns[2].cells[std::size_t(24 * 2 + 1)] = XmCell{0, 0, 0, 0x0F, 4};
    // Twenty orders: patterns 0 and 1 alternate four times, then 2 is followed by 3, 3 four times.
    m.orders = {0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 3, 2, 3, 3, 2, 3, 3, 2, 3, 3};
    m.instruments.push_back(square_instrument());
    return m;
}

XmModule table_layout_test_module(int bpm) {
    XmModule m;
    m.name = "table layout";
    m.channels = 2;
    m.speed = 6;
    m.bpm = bpm;
    m.patterns = {pattern_of(64, 2), pattern_of(32, 2)};
    // Forty orders of the 64-row pattern 0, except orders 14 and 29, which play the 32-row pattern
    // 1.
    for (int p = 0; p < 40; ++p) m.orders.push_back(p == 14 || p == 29 ? 1 : 0);
    m.instruments.push_back(square_instrument());
    return m;
}

void write_test_module(const XmModule& module, const std::string& path) {
    std::string error;
    // A write failure is recorded without stopping the test, so the caller carries on.
    if (!xm_write_file(module, path, &error)) ADD_FAILURE() << "cannot write " << path << ": " << error;
}

std::vector<std::vector<double>> libopenmpt_row_seconds(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    openmpt_module* mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr, nullptr,
                                                             nullptr, nullptr, nullptr, nullptr);
    std::vector<std::vector<double>> seconds;
    // An unreadable file adds a failure and gives an empty result.
    if (!mod) {
        ADD_FAILURE() << "libopenmpt cannot read " << path;
        return seconds;
    }
    const int orders = openmpt_module_get_num_orders(mod);
    for (int order = 0; order < orders; ++order) {
        const int rows = openmpt_module_get_pattern_num_rows(mod, openmpt_module_get_order_pattern(mod, order));
        seconds.emplace_back();
        // Setting the position to each order and row returns that row's start time in seconds;
        // outer entries are orders, inner ones rows.
        for (int row = 0; row < rows; ++row) seconds.back().push_back(openmpt_module_set_position_order_row(mod, order, row));
    }
    openmpt_module_destroy(mod);
    return seconds;
}
