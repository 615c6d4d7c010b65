#include "css/value_grid_template.h"

#include <algorithm>
#include <map>

#include "base/keyword_text.h"
#include "css/value_split.h"

namespace qm::css {
namespace {

bool is_ascii_ws(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

std::vector<std::string> ascii_words(std::string_view t) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < t.size()) {
        while (i < t.size() && is_ascii_ws(t[i])) ++i;
        std::size_t start = i;
        while (i < t.size() && !is_ascii_ws(t[i])) ++i;
        if (i > start) out.emplace_back(t.substr(start, i - start));
    }
    return out;
}

struct QuotedRun {
    std::string text;
    std::size_t end;  // just past the closing quote
};

// The quoted strings of a text in order, with the byte offsets where each ends and the next
// begins; nothing for a string left open.
std::optional<std::vector<std::pair<std::size_t, QuotedRun>>> quoted_strings(std::string_view t) {
    std::vector<std::pair<std::size_t, QuotedRun>> out;
    std::size_t i = 0;
    while (i < t.size()) {
        char q = t[i];
        if (q != '"' && q != '\'') {
            ++i;
            continue;
        }
        std::size_t open = i++;
        std::string text;
        bool closed = false;
        while (i < t.size()) {
            char c = t[i];
            if (c == '\\' && i + 1 < t.size()) {
                text.push_back(c);
                text.push_back(t[i + 1]);
                i += 2;
                continue;
            }
            ++i;
            if (c == q) {
                closed = true;
                break;
            }
            text.push_back(c);
        }
        if (!closed) return std::nullopt;
        out.push_back({open, QuotedRun{std::move(text), i}});
    }
    return out;
}

bool areas_are_rectangles(const GridAreaRows& rows) {
    struct Box {
        std::size_t top, left, bottom, right, cells;
    };
    std::map<std::string, Box> boxes;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            if (!rows[r][c]) continue;
            auto [it, fresh] = boxes.try_emplace(*rows[r][c], Box{r, c, r, c, 0});
            Box& b = it->second;
            if (!fresh) {
                b.top = std::min(b.top, r);
                b.bottom = std::max(b.bottom, r);
                b.left = std::min(b.left, c);
                b.right = std::max(b.right, c);
            }
            ++b.cells;
        }
    }
    for (const auto& [name, b] : boxes)
        if (b.cells != (b.bottom - b.top + 1) * (b.right - b.left + 1)) return false;
    return true;
}

}  // namespace

LineNameLists parse_grid_line_names(std::string_view text) {
    std::string lower = ascii_lowercase(text);
    std::vector<GridTrackSize> tracks;
    if (!parse_grid_track_list(lower, 0, tracks)) return {};
    LineNameLists out;
    std::vector<std::string> line;
    for (const auto& raw : split_top_level_spaces(lower)) {
        std::string_view c = trim_white_space(raw);
        if (c.starts_with("[") && c.ends_with("]")) {
            for (auto& name : ascii_words(c.substr(1, c.size() - 2))) line.push_back(std::move(name));
            continue;
        }
        out.push_back(std::move(line));
        line.clear();
    }
    out.push_back(std::move(line));
    return out;
}

std::optional<GridAreaRows> parse_grid_area_strings(std::string_view text) {
    std::string_view t = trim_white_space(text);
    if (ascii_lowercase(t) == "none") return GridAreaRows{};
    auto strings = quoted_strings(t);
    if (!strings || strings->empty()) return std::nullopt;
    // Nothing but white space may stand outside the strings.
    std::size_t pos = 0;
    for (const auto& [open, run] : *strings) {
        if (!trim_white_space(t.substr(pos, open - pos)).empty()) return std::nullopt;
        pos = run.end;
    }
    if (!trim_white_space(t.substr(pos)).empty()) return std::nullopt;
    GridAreaRows rows;
    for (const auto& [open, run] : *strings) {
        std::vector<std::optional<std::string>> row;
        for (auto& cell : ascii_words(run.text)) {
            if (cell.find_first_not_of('.') == std::string::npos) row.emplace_back(std::nullopt);
            else row.emplace_back(std::move(cell));
        }
        if (row.empty() || (!rows.empty() && row.size() != rows[0].size())) return std::nullopt;
        rows.push_back(std::move(row));
    }
    if (!areas_are_rectangles(rows)) return std::nullopt;
    return rows;
}

std::optional<GridTemplate> parse_grid_template_shorthand(std::string_view text) {
    auto pair = split_top_level_slash_pair(text);
    if (!pair) return std::nullopt;
    GridTemplate out;
    auto columns = parse_grid_track_list_or_none(pair->second);
    if (!columns) return std::nullopt;
    out.columns = std::move(*columns);
    out.column_names = parse_grid_line_names(pair->second);
    std::string_view first = pair->first;
    if (first.find_first_of("\"'") == std::string_view::npos) {
        auto rows = parse_grid_track_list_or_none(first);
        if (!rows) return std::nullopt;
        out.rows = std::move(*rows);
        out.row_names = parse_grid_line_names(first);
        out.areas = GridAreaRows{};
        return out;
    }
    auto strings = quoted_strings(first);
    if (!strings) return std::nullopt;
    std::string joined;
    for (const auto& [open, run] : *strings) {
        if (!joined.empty()) joined.push_back(' ');
        joined += "\"" + run.text + "\"";
    }
    auto areas = parse_grid_area_strings(joined);
    if (!areas) return std::nullopt;
    if (!out.columns.empty() && !areas->empty() && (*areas)[0].size() != out.columns.size()) return std::nullopt;
    for (std::size_t i = 0; i < strings->size(); ++i) {
        std::size_t from = (*strings)[i].second.end;
        std::size_t to = i + 1 < strings->size() ? (*strings)[i + 1].first : first.size();
        std::optional<GridTrackSize> track;
        for (const auto& raw : split_top_level_spaces(trim_white_space(first.substr(from, to - from)))) {
            std::string_view c = trim_white_space(raw);
            if (c.starts_with("[") && c.ends_with("]")) continue;
            auto size = parse_grid_track_size(ascii_lowercase(c));
            if (!size) continue;
            if (track) return std::nullopt;
            track = size;
        }
        out.rows.push_back(track.value_or(GridTrackSize{}));
    }
    out.row_names.assign(strings->size() + 1, {});
    out.areas = std::move(*areas);
    return out;
}

}  // namespace qm::css
