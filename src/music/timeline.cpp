// timeline.cpp -- the scene clock: runs on the tick between rows and is pulled to the row the
// music is playing whenever a new row starts; conversions between scene time and song position.
#include "music/timeline.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>
#include "music/tick.h"
#include "host/host.h"
#include "music/playback.h"
#include "scene/scene.h"

TimelineState timeline_state;

namespace {
// Scene times are 32-bit and wrap around as they did on the original machine; only a damaged
// script's start_time comes near the ends of the range.
std::int32_t wrapping(std::int64_t v) { return std::int32_t(std::uint32_t(std::uint64_t(v))); }

// The rows of a module whose layout is not the table's, as one silent pass heard them.
struct RowVisit {
    std::int32_t position, row, ticks;
};
struct ModuleTiming {
    bool active = false;                      // false: the fixed table
    std::vector<std::int32_t> position_rows;  // rows of each position's pattern
    std::vector<std::int32_t> first_row;      // index of (position, 0) in row_ticks
    std::vector<std::int32_t> row_ticks;      // each (position, row): when first heard
    std::vector<std::uint8_t> heard_again;    // 1 where a row is heard more than once (pattern loops)
    std::vector<RowVisit> visits;             // every row heard, in time order
    std::int32_t end_ticks = 0;
};
ModuleTiming module_timing;

// How far the music has come since playback last started: a row earlier than the one before
// means the song has started again by itself.
struct SongProgress {
    std::int32_t last_music_ticks = INT32_MIN;
    bool looped = false;
};
SongProgress progress;

// How long a row of the module really plays, in ticks, while the fixed table describes it (the
// table's own length until a module has been looked at).
double table_module_row_ticks = kTicksPerRow;

constexpr double kRowLengthTolerance = 0.005;

// Timing every row takes one silent pass over the whole song: about a second for twenty minutes
// of ten channels. A song longer than an hour (an 857-byte module at its slowest speed lasts 44
// hours) keeps the fixed table instead of holding up the start for as long as the pass runs.
constexpr double kLongestTimedSongSeconds = 3600;

std::int32_t table_rows_before(std::int32_t position) {
    std::int32_t rows = 0;
    for (std::int32_t p = 0; p < position; ++p) rows += pattern_rows[p];
    return rows;
}

std::int32_t clamp_position(std::int32_t position, std::int32_t positions) {
    return std::clamp<std::int32_t>(position, 0, std::max<std::int32_t>(positions - 1, 0));
}

// The module's rows: visits in time order, each row's first time, rows never heard taking the
// time of the next row that is (or the song's end).
void build_module_timing(const KitSongLayout& layout, const KitRowStarts& starts) {
    ModuleTiming& m = module_timing;
    m = ModuleTiming{};
    m.active = true;
    m.position_rows = layout.position_rows;
    std::int32_t total = 0;
    for (std::int32_t rows : m.position_rows) {
        m.first_row.push_back(total);
        total += rows;
    }
    const auto ticks_of = [&](std::int64_t frame) { return std::int32_t(frame * 70 / starts.rate); };
    m.row_ticks.assign(std::size_t(total), -1);
    m.heard_again.assign(std::size_t(total), 0);
    for (const KitRowStart& r : starts.rows) {
        const std::int32_t ticks = ticks_of(r.frame);
        m.visits.push_back(RowVisit{r.position, r.row, ticks});
        if (r.position < 0 || r.position >= std::int32_t(m.position_rows.size())) continue;
        if (r.row < 0 || r.row >= m.position_rows[std::size_t(r.position)]) continue;
        const std::size_t index = std::size_t(m.first_row[std::size_t(r.position)] + r.row);
        if (m.row_ticks[index] < 0) m.row_ticks[index] = ticks;
        else m.heard_again[index] = 1;
    }
    m.end_ticks = ticks_of(starts.end_frame);
    std::int32_t next = m.end_ticks;
    for (std::size_t i = m.row_ticks.size(); i-- > 0;) {
        if (m.row_ticks[i] < 0) m.row_ticks[i] = next;
        else next = m.row_ticks[i];
    }
}

// Index in visits of the last row heard at or before `ticks` (0 before the first).
std::size_t visit_at(std::int32_t ticks) {
    const std::vector<RowVisit>& v = module_timing.visits;
    const auto after = std::upper_bound(v.begin(), v.end(), ticks,
                                        [](std::int32_t t, const RowVisit& visit) { return t < visit.ticks; });
    return after == v.begin() ? 0 : std::size_t(after - v.begin() - 1);
}
}  // namespace

std::int32_t song_positions() {
    return module_timing.active ? std::int32_t(module_timing.position_rows.size()) : kSongPositions;
}

std::int32_t song_position_rows(std::int32_t position) {
    if (position < 0 || position >= song_positions()) return 0;
    return module_timing.active ? module_timing.position_rows[std::size_t(position)] : pattern_rows[position];
}

std::int32_t song_row_ticks(std::int32_t position, std::int32_t row) {
    if (!module_timing.active) {
        // A position beyond the table (a longer module) counts as the last one.
        if (position >= kSongPositions) position = kSongPositions - 1;
        return std::int32_t(double(table_rows_before(position) + row) * kTicksPerRow);
    }
    const ModuleTiming& m = module_timing;
    if (m.position_rows.empty()) return 0;
    position = clamp_position(position, std::int32_t(m.position_rows.size()));
    const std::int32_t rows = m.position_rows[std::size_t(position)];
    if (rows <= 0) {
        // A marker in the order list: the time of the next position that has rows.
        for (std::size_t p = std::size_t(position) + 1; p < m.position_rows.size(); ++p) {
            if (m.position_rows[p] > 0) return m.row_ticks[std::size_t(m.first_row[p])];
        }
        return m.end_ticks;
    }
    row = std::clamp<std::int32_t>(row, 0, rows - 1);
    return m.row_ticks[std::size_t(m.first_row[std::size_t(position)] + row)];
}

SongPlace song_place_at(std::int32_t ticks) {
    SongPlace place{};
    if (!module_timing.active) {
        const std::int32_t rows = std::int32_t(double(ticks) * kRowsPerTick);
        std::int32_t before = 0;
        std::int32_t position = 0;
        for (;;) {
            const std::int32_t end = before + pattern_rows[position];
            if (end - 1 >= rows) break;
            // The table describes 2496 rows; a time past its end stays in the last position
            // instead of reading beyond the table.
            if (position == kSongPositions - 1) break;
            before = end;
            ++position;
        }
        place.position = position;
        place.row = rows - before;
        place.position_ticks = std::int32_t(double(before) * kTicksPerRow);
        return place;
    }
    if (module_timing.visits.empty()) return place;
    const RowVisit& visit = module_timing.visits[visit_at(ticks)];
    place.position = visit.position;
    place.row = visit.row;
    place.position_ticks = song_row_ticks(visit.position, 0);
    return place;
}

std::int32_t song_end_ticks() {
    if (module_timing.active) return module_timing.end_ticks;
    return std::int32_t(double(table_rows_before(kSongPositions)) * kTicksPerRow);
}

bool song_uses_fixed_table() { return !module_timing.active; }

namespace {
// The table's rows in turn, kept while pattern_rows stays as it was when they were listed.
struct TableRows {
    std::int32_t listed_for[kSongPositions] = {};
    bool listed = false;
    std::vector<RowVisit> rows;
};
TableRows table_rows;

// Every row start in the order heard: the module's own visits, or the table's rows in turn.
const std::vector<RowVisit>& heard_rows() {
    if (module_timing.active) return module_timing.visits;
    TableRows& t = table_rows;
    if (!t.listed || !std::equal(pattern_rows, pattern_rows + kSongPositions, t.listed_for)) {
        t.rows.clear();
        for (std::int32_t p = 0; p < kSongPositions; ++p) {
            for (std::int32_t r = 0; r < pattern_rows[p]; ++r) t.rows.push_back(RowVisit{p, r, song_row_ticks(p, r)});
        }
        std::copy(pattern_rows, pattern_rows + kSongPositions, t.listed_for);
        t.listed = true;
    }
    return t.rows;
}

bool starts_position(const std::vector<RowVisit>& rows, std::size_t i) {
    return i == 0 || rows[i].position != rows[i - 1].position;
}

std::int32_t next_start(std::int32_t ticks, bool positions_only) {
    const std::vector<RowVisit>& rows = heard_rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].ticks > ticks && (!positions_only || starts_position(rows, i))) return rows[i].ticks;
    }
    return -1;
}

std::int32_t previous_start(std::int32_t ticks, bool positions_only) {
    const std::vector<RowVisit>& rows = heard_rows();
    for (std::size_t i = rows.size(); i-- > 0;) {
        if (rows[i].ticks < ticks && (!positions_only || starts_position(rows, i))) return rows[i].ticks;
    }
    return -1;
}
}  // namespace

std::int32_t song_next_row_ticks(std::int32_t ticks) { return next_start(ticks, false); }
std::int32_t song_previous_row_ticks(std::int32_t ticks) { return previous_start(ticks, false); }
std::int32_t song_next_position_ticks(std::int32_t ticks) { return next_start(ticks, true); }
std::int32_t song_previous_position_ticks(std::int32_t ticks) { return previous_start(ticks, true); }

SongPlace song_row_at(std::int32_t ticks) {
    const std::vector<RowVisit>& rows = heard_rows();
    if (rows.empty()) return SongPlace{};
    std::size_t at = 0;
    while (at + 1 < rows.size() && rows[at + 1].ticks <= ticks) ++at;
    std::size_t first = at;
    while (!starts_position(rows, first)) --first;
    return SongPlace{rows[at].position, rows[at].row, rows[first].ticks};
}

void play_from_row_at(std::int32_t ticks) {
    const std::vector<RowVisit>& rows = heard_rows();
    if (rows.empty()) return;
    std::size_t at = 0;
    while (at + 1 < rows.size() && rows[at].ticks < ticks) ++at;
    const RowVisit& row = rows[at];
    music_start_position = row.position;
    music_start_row = row.row;
    restart_music();
    music_start_row = 0;
    progress = SongProgress{};  // a move, not the song starting again
    // The clock reads the row's time from now on; the music's first status is that row, so the
    // next resynchronisation waits for the row after it.
    tick_origin = wrapping(std::int64_t(tick_clock.load(std::memory_order_relaxed)) - row.ticks);
    clock_offset = 0;
    last_row = row.row;
    scene.current_time = wrapping(std::int64_t(scene.start_time) + row.ticks);
}

std::int32_t song_playing_ticks_until(std::int32_t clock_ticks) {
    if (module_timing.active || clock_ticks <= 0) return clock_ticks;
    // The clock reads the table's time of the row heard plus the ticks since it started.
    const SongPlace place = song_place_at(clock_ticks);
    const std::int32_t row = table_rows_before(place.position) + place.row;
    const std::int32_t into_row = clock_ticks - song_row_ticks(place.position, place.row);
    return std::int32_t(double(row) * table_module_row_ticks) + into_row;
}

bool song_has_ended() {
    if (clock_running != 1) return false;
    return progress.looped ||
           std::int64_t(scene.current_time) - scene.start_time >= std::int64_t(song_end_ticks());
}

void time_song_rows() {
    module_timing = ModuleTiming{};
    table_module_row_ticks = kTicksPerRow;
    if (music_module == nullptr) return;
    KitSongLayout layout;
    if (kit_module_layout(music_module, &layout) == 0) return;
    bool table_layout = std::int32_t(layout.position_rows.size()) == kSongPositions;
    for (std::size_t p = 0; table_layout && p < layout.position_rows.size(); ++p) {
        table_layout = layout.position_rows[p] == pattern_rows[p];
    }
    if (table_layout) {
        const double row_seconds = layout.seconds / double(table_rows_before(kSongPositions));
        const double table_seconds = kTicksPerRow / 70.0;
        if (std::fabs(row_seconds - table_seconds) <= kRowLengthTolerance * table_seconds) {
            table_module_row_ticks = row_seconds * 70.0;
            return;
        }
    }
    if (!(layout.seconds <= kLongestTimedSongSeconds)) {
        con_printf("The music lasts %.0f s, over the hour whose rows the clock can follow: it follows the fixed table\n",
                   layout.seconds);
        return;
    }
    KitRowStarts starts;
    if (kit_module_row_starts(music_module, &starts) == 0 || starts.rows.empty() || starts.rate <= 0) return;
    build_module_timing(layout, starts);
    con_printf("The music has its own layout: the clock follows its rows (%d positions, %.1f s)\n",
               int(layout.position_rows.size()), double(starts.end_frame) / double(starts.rate));
}

void set_pattern_rows() {
    for (std::int32_t& rows : pattern_rows) rows = 64;
    pattern_rows[14] = 32;
    pattern_rows[29] = 32;
}

void locate_music_position() {
    const SongPlace place = song_place_at(wrapping(std::int64_t(scene.current_time) - scene.start_time));
    cursor_position = place.position;
    cursor_row = place.row;
    cursor_position_time = place.position_ticks;
}

std::int32_t music_elapsed_time() {
    const ModuleTiming& m = module_timing;
    const std::int32_t position = play_status.position;
    const std::int32_t row = play_status.row;
    if (m.active && position >= 0 && position < std::int32_t(m.position_rows.size()) && row >= 0 &&
        row < m.position_rows[std::size_t(position)] &&
        m.heard_again[std::size_t(m.first_row[std::size_t(position)] + row)]) {
        // A row a pattern loop plays more than once: the time of the hearing nearest the clock.
        const std::int32_t now = wrapping(std::int64_t(scene.current_time) - scene.start_time);
        std::int32_t best = song_row_ticks(position, row);
        for (const RowVisit& v : m.visits) {
            if (v.position == position && v.row == row && std::abs(std::int64_t(v.ticks) - now) < std::abs(std::int64_t(best) - now)) {
                best = v.ticks;
            }
        }
        return best;
    }
    return song_row_ticks(position, row);
}

void toggle_playback() {
    if (clock_running == 0) {
        clock_running = 1;
        progress = SongProgress{};
        locate_music_position();
        music_start_position = cursor_position;
        restart_music();
        tick_origin = tick_clock.load(std::memory_order_relaxed) - cursor_position_time;
        play_start_time = scene.current_time;
    } else {
        clock_running = 0;
        tick_origin = tick_clock.load(std::memory_order_relaxed);
        scene.current_time = play_start_time;
        music_start_position = -1;
        restart_music();
    }
}

void update_scene_clock() {
    if (clock_running == 1) {
        // Until the listener hears the playback's first sound the clock holds at its start: the
        // picture never runs ahead of music not yet heard (an output may take long to start).
        if (!music_heard()) tick_origin = tick_clock.load(std::memory_order_relaxed) - cursor_position_time;
        const std::int32_t ticks = wrapping(std::int64_t(tick_clock.load(std::memory_order_relaxed)) - tick_origin);
        // loop_length 0 would divide by zero; such a clock does not wrap.
        const std::int32_t wrapped =
            scene.loop_length != 0 ? std::int32_t(std::int64_t(ticks) % scene.loop_length) : ticks;
        scene.current_time = wrapping(std::int64_t(wrapped) + scene.start_time + clock_offset);
    } else {
        clock_offset = 0;
    }
    poll_music();
    const std::int32_t music_ticks = music_elapsed_time();
    const std::int32_t music_time = wrapping(std::int64_t(music_ticks) + scene.start_time);
    if (play_status.row != last_row) {
        last_row = play_status.row;
        if (clock_running == 1) {
            if (music_ticks < progress.last_music_ticks) progress.looped = true;
            progress.last_music_ticks = music_ticks;
        }
        clock_offset = wrapping(std::int64_t(clock_offset) + music_time - scene.current_time);
        scene.current_time = music_time;
    }
}

void timeline_reset_state() {
    module_timing = ModuleTiming{};
    progress = SongProgress{};
    table_module_row_ticks = kTicksPerRow;
    table_rows = TableRows{};
    timeline_state = {};
}
