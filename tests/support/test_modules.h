// test_modules.h -- music modules the tests write themselves through our XM writer, with layouts
// other than the soundtrack's.
#pragma once
#include <string>
#include <vector>

struct XmModule;

// A module laid out unlike the soundtrack: 20 song positions over patterns of 48 and 96 rows,
// speed 5 at tempo 140, with tempo 150 from position 8 and speed 4 from its row 24 on (about
// 115 s in all).
XmModule foreign_test_module();
// A module with the soundtrack's layout (40 positions of 64 rows, 32 at positions 14 and 29) at
// speed 6 and the given tempo; at 177 its rows last what the fixed table says (within 0.5%).
XmModule table_layout_test_module(int bpm);
// Writes `module` to `path`; fails the running test when it cannot.
void write_test_module(const XmModule& module, const std::string& path);
// The seconds at which libopenmpt says each (position, row) of `path` starts: [position][row].
std::vector<std::vector<double>> libopenmpt_row_seconds(const std::string& path);
