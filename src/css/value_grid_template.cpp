#include "css/value_grid_template.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "base/keyword_text.h"
#include "css/value_grid.h"
#include "css/value_helpers.h"
#include "css/value_split.h"

namespace qm::css {
namespace {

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

// repeat() counts: an optional "+" and digits, 0 counting as 1; any other text (auto-fill,
// auto-fit, a sign alone, an overflow) repeats once. Capped with the result's size below.
std::uint64_t line_name_repeat_count(std::string_view text) {
    std::string_view digits = trim_white_space(text);
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    if (digits.empty()) return 1;
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 1;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFu) return 1;
    }
    return value == 0 ? 1 : value;
}

// Whether more lines or names may be added: a list holds at most kMaxGridTracks + 1 lines and
// kMaxGridTracks names in all, so that nested repeat() counts cannot blow up the result.
bool line_names_full(const LineNameLists& lines, std::size_t names) {
    return lines.size() > kMaxGridTracks || names >= kMaxGridTracks;
}

// Appends the line names of a track list to `out` (whose last entry is the current line): names
// in brackets join the current line, each track size opens a new line, repeat() repeats its
// inner lines. False for a malformed repeat() or a nesting deeper than kMaxRepeatNesting.
bool collect_grid_line_names(std::string_view text, int depth, LineNameLists& out, std::size_t& names) {
    if (depth > kMaxRepeatNesting) return false;
    for (const auto& raw : split_top_level_spaces(text)) {
        std::string_view token = trim_white_space(raw);
        if (token.empty()) continue;
        if (token.starts_with("[") && token.ends_with("]") && token.size() >= 2) {
            for (auto& name : ascii_words(token.substr(1, token.size() - 2))) {
                if (line_names_full(out, names)) break;
                out.back().push_back(std::move(name));
                ++names;
            }
            continue;
        }
        if (token.size() >= 7 && token.starts_with("repeat(") && token.ends_with(")")) {
            auto pair = split_top_level_comma_pair(token.substr(7, token.size() - 8));
            if (!pair) return false;
            LineNameLists inner{{}};
            std::size_t inner_names = 0;
            if (!collect_grid_line_names(pair->second, depth + 1, inner, inner_names)) return false;
            const std::uint64_t count = line_name_repeat_count(pair->first);
            for (std::uint64_t i = 0; i < count && !line_names_full(out, names); ++i) {
                for (const std::string& name : inner.front()) {
                    out.back().push_back(name);
                    ++names;
                }
                for (std::size_t line = 1; line < inner.size(); ++line) {
                    out.push_back(inner[line]);
                    names += inner[line].size();
                }
            }
            continue;
        }
        if (parse_grid_track_size(token) && !line_names_full(out, names)) out.emplace_back();
    }
    return true;
}

}  // namespace

LineNameLists parse_grid_line_names(std::string_view text) {
    LineNameLists out{{}};
    std::size_t names = 0;
    if (!collect_grid_line_names(ascii_lowercase(text), 0, out, names)) return {};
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
