// key_card.cpp -- the key card: every row of the key table over the stage in two columns, opened
// and closed with F1 (Esc closes it too without ending the run). The scene runs on beneath it.
#include <algorithm>
#include "core/screen.h"
#include "editor/editor.h"

namespace {

constexpr std::int32_t kMargin = 6;
constexpr std::int32_t kColumnGap = 8;
constexpr std::int32_t kLineHeight = kTextHeight + 2;
constexpr std::int32_t kTitleY = 5;
constexpr std::int32_t kFirstLineY = kTitleY + kLineHeight + 5;
constexpr Pixel565 kTitleColour = 0xFFE0;  // yellow
constexpr Pixel565 kNameColour = 0x07FF;   // cyan
constexpr Pixel565 kTextColour = 0xFFFF;
constexpr const char* kTitle = "KEYS   (F1 OR ESC CLOSES THIS CARD)";

constexpr std::int32_t kColumnWidth = (kScreenW - 2 * kMargin - kColumnGap) / 2;

// Splits `text` into lines of at most `width` characters at spaces.
std::vector<std::string> wrap(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        at = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// An eighth of the stage's brightness, so the card reads over any scene.
void darken(Pixel565* buffer) {
    for (std::int32_t i = 0; i < kScreenPixels; ++i) buffer[i] = Pixel565((buffer[i] >> 3) & 0x18E3);
}

}  // namespace

void flip_key_card() { key_card_visible = std::uint8_t(1 - key_card_visible); }

bool key_card_takes_escape() {
    if (key_card_visible == 0) return false;
    key_card_visible = 0;
    return true;
}

std::vector<KeyCardLine> key_card_lines() {
    std::vector<KeyCardLine> lines;
    for (const EditorKey& key : editor_keys) {
        std::string name = key.name;
        if (key.test == KeyTest::PressWithCtrl) name = "Ctrl+" + name;
        // Two keys of one meaning (the Shift keys) share a line.
        if (!lines.empty() && lines.back().name == name && lines.back().action == key.action) continue;
        lines.push_back({name, key.action});
    }
    return lines;
}

void draw_key_card(Pixel565* buffer) {
    if (key_card_visible == 0 || buffer == nullptr) return;
    darken(buffer);
    draw_text(buffer, (kScreenW - text_width(kTitle)) / 2, kTitleY, kTitle, kTitleColour);

    const std::vector<KeyCardLine> lines = key_card_lines();
    std::size_t name_chars = 0;
    for (const KeyCardLine& line : lines) name_chars = std::max(name_chars, line.name.size());
    const std::int32_t name_width = std::int32_t(name_chars) * kTextAdvance + kTextAdvance;
    const std::size_t text_chars = std::size_t(std::max(1, (kColumnWidth - name_width + 1) / kTextAdvance));

    // Each key's text wrapped to its column; the keys split where half the lines are filled.
    std::vector<std::vector<std::string>> wrapped;
    std::size_t total = 0;
    for (const KeyCardLine& line : lines) {
        wrapped.push_back(wrap(line.action, text_chars));
        total += wrapped.back().size();
    }
    std::size_t filled = 0;
    std::int32_t column = 0, y = kFirstLineY;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (column == 0 && filled >= (total + 1) / 2) {
            column = 1;
            y = kFirstLineY;
        }
        const std::int32_t x = kMargin + column * (kColumnWidth + kColumnGap);
        draw_text(buffer, x, y, lines[i].name.c_str(), kNameColour);
        for (const std::string& text : wrapped[i]) {
            draw_text(buffer, x + name_width, y, text.c_str(), kTextColour);
            y += kLineHeight;
        }
        filled += wrapped[i].size();
    }
}
