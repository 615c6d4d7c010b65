#include "css/value_grid.h"

#include <cmath>
#include <string>

#include "base/keyword_text.h"
#include "base/numeric.h"
#include "css/value_calc.h"
#include "css/value_length.h"
#include "css/value_split.h"

namespace qm::css {
namespace {

using K = TrackBreadth::Kind;

TrackBreadth breadth(K kind) { return TrackBreadth{kind, CssLength::keyword(CssLength::Kind::Auto), 0.0f}; }

std::optional<unsigned> repeat_count(std::string_view t) {
    std::string_view digits = t;
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    unsigned value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > kMaxRepeatCount) return std::nullopt;
    }
    if (value < 1) return std::nullopt;
    return value;
}

}  // namespace

std::optional<TrackBreadth> parse_track_breadth(std::string_view token) {
    std::string_view t = trim_white_space(token);
    if (t == "min-content") return breadth(K::MinContent);
    if (t == "max-content") return breadth(K::MaxContent);
    if (t == "auto") return breadth(K::Auto);
    if (t.size() >= 2 && t.ends_with("fr")) {
        auto n = parse_plain_f32(trim_white_space(t.substr(0, t.size() - 2)));
        if (!n || !std::isfinite(*n) || *n < 0) return std::nullopt;
        TrackBreadth b = breadth(K::Flex);
        b.fr = *n;
        return b;
    }
    auto l = parse_css_length(t);
    if (!l) return std::nullopt;
    TrackBreadth b = breadth(K::Length);
    b.length = *l;
    return b;
}

std::optional<GridTrackSize> parse_grid_track_size(std::string_view token) {
    std::string_view t = trim_white_space(token);
    if (t.size() >= 7 && t.starts_with("minmax(") && t.ends_with(")")) {
        auto pair = split_top_level_comma_pair(t.substr(7, t.size() - 8));
        if (!pair) return std::nullopt;
        auto lo = parse_track_breadth(pair->first);
        auto hi = parse_track_breadth(pair->second);
        if (!lo || !hi) return std::nullopt;
        return GridTrackSize{*lo, *hi};
    }
    if (t.size() >= 12 && t.starts_with("fit-content(") && t.ends_with(")")) {
        auto l = parse_css_length(trim_white_space(t.substr(12, t.size() - 13)));
        if (!l) return std::nullopt;
        TrackBreadth fit = breadth(K::FitContent);
        fit.length = *l;
        return GridTrackSize{breadth(K::Auto), fit};
    }
    auto b = parse_track_breadth(t);
    if (!b) return std::nullopt;
    if (b->kind == K::Auto) return GridTrackSize{*b, *b};
    if (b->kind == K::Flex) return GridTrackSize{breadth(K::Auto), *b};
    return GridTrackSize{*b, *b};
}

bool parse_grid_track_list(std::string_view text, int depth, std::vector<GridTrackSize>& out) {
    if (depth > kMaxRepeatNesting) return false;
    for (const auto& raw : split_top_level_spaces(text)) {
        std::string_view c = trim_white_space(raw);
        if (c.starts_with("[") && c.ends_with("]")) continue;
        if (c.size() >= 7 && c.starts_with("repeat(") && c.ends_with(")")) {
            auto pair = split_top_level_comma_pair(c.substr(7, c.size() - 8));
            if (!pair) return false;
            std::string_view count_text = trim_white_space(pair->first);
            std::string_view inner = trim_white_space(pair->second);
            if (count_text == "auto-fill" || count_text == "auto-fit") {
                if (!parse_grid_track_list(inner, depth + 1, out)) return false;
                if (out.size() > kMaxGridTracks) return false;
                continue;
            }
            auto count = repeat_count(count_text);
            if (!count) return false;
            std::vector<GridTrackSize> fresh;
            if (!parse_grid_track_list(inner, depth + 1, fresh) || fresh.empty()) return false;
            // A list may hold at most kMaxGridTracks tracks after expansion.
            auto added = checked_mul(fresh.size(), *count);
            if (!added || out.size() + *added > kMaxGridTracks) return false;
            out.reserve(out.size() + *added);
            for (unsigned i = 0; i < *count; ++i) out.insert(out.end(), fresh.begin(), fresh.end());
            continue;
        }
        auto size = parse_grid_track_size(c);
        if (!size) return false;
        if (out.size() + 1 > kMaxGridTracks) return false;
        out.push_back(*size);
    }
    return true;
}

std::optional<std::vector<GridTrackSize>> parse_grid_track_list_or_none(std::string_view text) {
    std::string_view t = trim_white_space(text);
    if (t.empty()) return std::nullopt;
    std::string lower = ascii_lowercase(t);
    if (lower == "none") return std::vector<GridTrackSize>{};
    std::vector<GridTrackSize> out;
    if (!parse_grid_track_list(lower, 0, out) || out.empty()) return std::nullopt;
    return out;
}

std::optional<GridAutoFlowSide> parse_grid_auto_flow_side(std::string_view text) {
    GridAutoFlowSide out;
    bool auto_flow = false;
    std::string rest;
    for (const auto& c : split_top_level_spaces(text)) {
        std::string lower = ascii_lowercase(c);
        if (lower == "auto-flow") {
            auto_flow = true;
        } else if (lower == "dense") {
            out.dense = 2;
        } else {
            if (!rest.empty()) rest.push_back(' ');
            rest += c;
        }
    }
    if (!auto_flow) return std::nullopt;
    if (rest.empty()) {
        out.tracks.push_back(GridTrackSize{TrackBreadth{}, TrackBreadth{}});
        return out;
    }
    auto tracks = parse_grid_track_list_or_none(rest);
    if (!tracks) return std::nullopt;
    out.tracks = std::move(*tracks);
    return out;
}

}  // namespace qm::css
