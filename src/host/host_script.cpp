// host_script.cpp -- scripted input: reading the event file and handing each frame's events to
// the keyboard controller and the mouse driver.
#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include "host/host_internal.h"

namespace {
// Frame numbers up to 2^40 where long holds them (a 32-bit long, as in the page's build, stops
// at its own end).
constexpr long kLastFrame = long(std::min<long long>(1LL << 40, std::numeric_limits<long>::max()));
}  // namespace

namespace {
std::vector<ScriptEvent> pending;
std::size_t next_event = 0;
long esc_from = -1;

bool parse_int(const std::string& token, long lo, long hi, long* out) {
    if (token.empty()) return false;
    const bool hex = token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X');
    const char* begin = token.c_str() + (hex ? 2 : 0);
    if (*begin == 0 || *begin == '-' || *begin == '+') return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(begin, &end, hex ? 16 : 10);
    if (errno != 0 || *end != 0 || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// A token as an error message shows it: bytes that are not printable ASCII as \xNN, so that a
// stray byte (a wrong encoding, a binary file) is visible and the message stays one clean line.
std::string shown(const std::string& token) {
    std::string out;
    for (const char c : token) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F) {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    return out;
}

void press_key(int code) {
    host_keyboard_byte(std::uint8_t(code));
    host_keyboard_byte(std::uint8_t(code | 0x80));
}
}  // namespace

bool parse_input_script(const std::string& path, std::vector<ScriptEvent>* events, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = path + ": cannot open the input script";
        return false;
    }
    std::string line;
    long number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Editors on some systems start a UTF-8 file with a byte-order mark.
        if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        if (!line.empty() && line.back() == '\r') line.pop_back();  // a file with CR LF line ends
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> t;
        for (std::string w; words >> w;) t.push_back(w);
        if (t.empty()) continue;
        auto fail = [&](const std::string& why) {
            *error = path + ":" + std::to_string(number) + ": " + why;
            return false;
        };
        ScriptEvent e{};
        long v = 0;
        if (!parse_int(t[0], 0, kLastFrame, &v)) return fail("expected a frame number, got '" + shown(t[0]) + "'");
        e.frame = v;
        if (t.size() < 2) return fail("expected 'key' or 'mouse' after the frame number");
        if (t[1] == "key") {
            if (t.size() != 4) return fail("expected: FRAME key CODE down|up|press");
            if (!parse_int(t[2], 0, 127, &v)) return fail("scan code must be 0..127 (decimal or 0x hex), got '" + shown(t[2]) + "'");
            e.code = int(v);
            if (t[3] == "down") e.kind = ScriptEvent::KeyDown;
            else if (t[3] == "up") e.kind = ScriptEvent::KeyUp;
            else if (t[3] == "press") e.kind = ScriptEvent::KeyPress;
            else return fail("expected down, up or press, got '" + shown(t[3]) + "'");
        } else if (t[1] == "mouse") {
            if (t.size() != 4 && t.size() != 5) return fail("expected: FRAME mouse X Y [BUTTONS]");
            e.kind = ScriptEvent::Mouse;
            if (!parse_int(t[2], 0, 319, &v)) return fail("mouse X must be 0..319, got '" + shown(t[2]) + "'");
            e.x = int(v);
            if (!parse_int(t[3], 0, 239, &v)) return fail("mouse Y must be 0..239, got '" + shown(t[3]) + "'");
            e.y = int(v);
            if (t.size() == 5) {
                if (!parse_int(t[4], 0, 7, &v)) return fail("mouse buttons must be 0..7, got '" + shown(t[4]) + "'");
                e.buttons = int(v);
            }
        } else {
            return fail("expected 'key' or 'mouse', got '" + shown(t[1]) + "'");
        }
        events->push_back(e);
    }
    std::stable_sort(events->begin(), events->end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return true;
}

void script_load(std::vector<ScriptEvent> events, long esc_from_frame) {
    pending = std::move(events);
    next_event = 0;
    esc_from = esc_from_frame;
}

void script_deliver(long frame) {
    while (next_event < pending.size() && pending[next_event].frame <= frame) {
        const ScriptEvent& e = pending[next_event++];
        switch (e.kind) {
            case ScriptEvent::KeyDown: host_keyboard_byte(std::uint8_t(e.code)); break;
            case ScriptEvent::KeyUp: host_keyboard_byte(std::uint8_t(e.code | 0x80)); break;
            case ScriptEvent::KeyPress: press_key(e.code); break;
            case ScriptEvent::Mouse: host_mouse_set(e.x, e.y, e.buttons); break;
        }
    }
    if (esc_from >= 0 && frame >= esc_from) press_key(0x01);
}
