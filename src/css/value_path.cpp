#include "css/value_path.h"

#include <cmath>
#include <vector>

#include "base/angles.h"
#include "base/keyword_text.h"
#include "css/path_data.h"
#include "css/value_angle.h"
#include "css/value_helpers.h"
#include "css/value_length.h"
#include "css/value_position.h"
#include "css/value_split.h"
#include "css/value_text.h"

namespace qm::css {
namespace {

using Tokens = std::span<const std::string>;

// "evenodd" and "nonzero" are both seven letters.
constexpr std::size_t kFillRuleLength = 7;

bool is_word(const std::string& token, std::string_view lowered) { return ascii_lowercase(token) == lowered; }

// Index of the first token equal to the keyword, or tokens.size().
std::size_t find_word(Tokens tokens, std::string_view lowered) {
    std::size_t i = 0;
    while (i < tokens.size() && !is_word(tokens[i], lowered)) ++i;
    return i;
}

std::string join_tokens(Tokens tokens) {
    std::string out;
    for (const std::string& t : tokens) {
        if (!out.empty()) out.push_back(' ');
        out += t;
    }
    return out;
}

// "evenodd" or "nonzero" at the start of the text, not followed by a name character.
std::optional<FillRule> leading_fill_rule(std::string_view text) {
    auto starts_with_word = [&](std::string_view word) {
        if (text.size() < word.size() || ascii_lowercase(text.substr(0, word.size())) != word) return false;
        if (text.size() == word.size()) return true;
        const char next = text[word.size()];
        const bool name_char = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') ||
                               (next >= '0' && next <= '9') || next == '-' || next == '_';
        return !name_char;
    };
    if (starts_with_word("evenodd")) return FillRule::Evenodd;
    if (starts_with_word("nonzero")) return FillRule::Nonzero;
    return std::nullopt;
}

std::optional<FillRule> fill_rule_keyword(const std::string& token) {
    const std::string t = ascii_lowercase(token);
    if (t == "evenodd") return FillRule::Evenodd;
    if (t == "nonzero") return FillRule::Nonzero;
    return std::nullopt;
}

PathSegment to_points(const PathSeg& s) {
    auto pt = [](float px) { return canvas::pt_from_f32(px * canvas::kPointsPerCssPixel); };
    return PathSegment{static_cast<PathSegment::Kind>(s.kind), pt(s.x1), pt(s.y1), pt(s.x2), pt(s.y2), pt(s.x),
                       pt(s.y)};
}

// "move" and "line": by or to, then the end point.
template <typename Command>
std::optional<ShapeCommand> point_command(Tokens t) {
    if (t.size() < 3) return std::nullopt;
    auto by = parse_by_to_keyword(t[1]);
    if (!by) return std::nullopt;
    auto end = parse_shape_coordinate_pair(t.subspan(2), *by);
    if (!end) return std::nullopt;
    return ShapeCommand{Command{end->x, end->y, *by}};
}

// "hline" and "vline": by a length, or to a coordinate of the axis (keywords allowed).
template <typename Command>
std::optional<ShapeCommand> axis_command(Tokens t, std::optional<CssLength> (*to_coordinate)(std::string_view)) {
    if (t.size() != 3) return std::nullopt;
    auto by = parse_by_to_keyword(t[1]);
    if (!by) return std::nullopt;
    auto v = *by ? parse_css_length(t[2]) : to_coordinate(t[2]);
    if (!v) return std::nullopt;
    return ShapeCommand{Command{*v, *by}};
}

std::optional<ShapeCommand> curve_command(Tokens t) {
    if (t.size() < 6) return std::nullopt;
    auto by = parse_by_to_keyword(t[1]);
    if (!by) return std::nullopt;
    const std::size_t with = find_word(t, "with");
    if (with < 3 || with == t.size()) return std::nullopt;
    auto end = parse_shape_coordinate_pair(t.subspan(2, with - 2), *by);
    if (!end) return std::nullopt;
    auto controls = parse_curve_control_points(t.subspan(with + 1));
    if (!controls) return std::nullopt;
    return ShapeCommand{ShapeCommand::Curve{end->x, end->y, controls->control1, controls->control2, *by}};
}

std::optional<ShapeCommand> smooth_command(Tokens t) {
    if (t.size() < 3) return std::nullopt;
    auto by = parse_by_to_keyword(t[1]);
    if (!by) return std::nullopt;
    const std::size_t with = find_word(t, "with");
    if (with < 3) return std::nullopt;
    auto end = parse_shape_coordinate_pair(t.subspan(2, with - 2), *by);
    if (!end) return std::nullopt;
    std::optional<ControlPoint> control;
    if (with < t.size()) {
        control = parse_shape_control_point(t.subspan(with + 1));
        if (!control) return std::nullopt;
    }
    return ShapeCommand{ShapeCommand::Smooth{end->x, end->y, control, *by}};
}

// The radii and keywords after "of": rx [ry] then cw|ccw, small|large, rotate <angle>, each at
// most once, in any order.
bool read_arc_radii(Tokens t, ShapeCommand::Arc& arc) {
    auto rx = parse_css_length(t[0]);
    if (!rx) return false;
    arc.radius_x = *rx;
    arc.radius_y = *rx;
    std::size_t i = 1;
    if (i < t.size()) {
        const std::string w = ascii_lowercase(t[i]);
        if (w != "cw" && w != "ccw" && w != "small" && w != "large" && w != "rotate") {
            auto ry = parse_css_length(t[i]);
            if (!ry) return false;
            arc.radius_y = *ry;
            ++i;
        }
    }
    bool direction = false, size = false, rotation = false;
    for (; i < t.size(); ++i) {
        const std::string w = ascii_lowercase(t[i]);
        if (w == "cw" || w == "ccw") {
            if (direction) return false;
            direction = true;
            arc.cw = w == "cw";
        } else if (w == "small" || w == "large") {
            if (size) return false;
            size = true;
            arc.large = w == "large";
        } else if (w == "rotate") {
            if (rotation || i + 1 >= t.size()) return false;
            rotation = true;
            auto angle = parse_angle(t[++i]);
            if (!angle) return false;
            arc.rotation = *angle * kRadToDeg;
            // A huge angle would reach the clip geometry as infinity.
            if (!std::isfinite(arc.rotation)) return false;
        } else {
            return false;
        }
    }
    return true;
}

std::optional<ShapeCommand> arc_command(Tokens t) {
    if (t.size() < 6) return std::nullopt;
    auto by = parse_by_to_keyword(t[1]);
    if (!by) return std::nullopt;
    const std::size_t of = find_word(t, "of");
    if (of < 3 || of + 1 >= t.size()) return std::nullopt;
    auto end = parse_shape_coordinate_pair(t.subspan(2, of - 2), *by);
    if (!end) return std::nullopt;
    ShapeCommand::Arc arc;
    arc.x = end->x;
    arc.y = end->y;
    arc.by = *by;
    if (!read_arc_radii(t.subspan(of + 1), arc)) return std::nullopt;
    return ShapeCommand{arc};
}

std::optional<ShapeCommand> parse_shape_command(std::string_view part) {
    const std::vector<std::string> tokens = split_top_level_whitespace(part);
    if (tokens.empty()) return std::nullopt;
    const std::string name = ascii_lowercase(tokens[0]);
    if (name == "move") return point_command<ShapeCommand::Move>(tokens);
    if (name == "line") return point_command<ShapeCommand::Line>(tokens);
    if (name == "hline") return axis_command<ShapeCommand::HLine>(tokens, parse_position_x_token);
    if (name == "vline") return axis_command<ShapeCommand::VLine>(tokens, parse_position_y_token);
    if (name == "curve") return curve_command(tokens);
    if (name == "smooth") return smooth_command(tokens);
    if (name == "arc") return arc_command(tokens);
    if (name == "close" && tokens.size() == 1) return ShapeCommand{ShapeCommand::Close{}};
    return std::nullopt;
}

}  // namespace

std::optional<BasicShape::Path> parse_path_shape_function(std::string_view text) {
    auto args = extract_function_args(text, "path(");
    if (!args) return std::nullopt;
    BasicShape::Path path;
    std::string_view rest = trim_white_space(*args);
    if (auto rule = leading_fill_rule(rest)) {
        path.fill_rule = *rule;
        path.fill_rule_explicit = true;
        rest = trim_white_space(rest.substr(kFillRuleLength));
        if (!rest.empty() && rest.front() == ',') rest = trim_white_space(rest.substr(1));
    }
    if (auto quoted = parse_quoted_string_prefix(rest)) {
        if (!trim_white_space(quoted->rest).empty()) return std::nullopt;
        path.source = std::move(quoted->content);
    } else {
        path.source = std::string(rest);
    }
    if (path.source.empty()) return std::nullopt;
    path.segments = path_data_to_points(path.source);
    if (path.segments.empty()) return std::nullopt;
    return path;
}

std::vector<PathSegment> path_data_to_points(std::string_view data) {
    const std::vector<PathSeg> segments = parse_svg_path_data(data);
    std::vector<PathSegment> out;
    out.reserve(segments.size());
    for (const PathSeg& s : segments) out.push_back(to_points(s));
    return out;
}

std::optional<BasicShape::Shape> parse_shape_function(std::string_view text) {
    auto args = extract_function_args(text, "shape(");
    if (!args) return std::nullopt;
    std::vector<std::string> parts;
    for (std::string& p : split_top_level_on(*args, ','))
        if (!p.empty()) parts.push_back(std::move(p));
    if (parts.size() < 2) return std::nullopt;

    BasicShape::Shape shape;
    const std::vector<std::string> head = split_top_level_whitespace(parts[0]);
    Tokens rest(head);
    if (rest.empty()) return std::nullopt;
    if (auto rule = fill_rule_keyword(rest[0])) {
        shape.fill_rule = *rule;
        shape.fill_rule_explicit = true;
        rest = rest.subspan(1);
        if (rest.empty()) return std::nullopt;
    }
    if (!is_word(rest[0], "from")) return std::nullopt;
    auto start = parse_css_position(rest.subspan(1));
    if (!start) return std::nullopt;
    shape.start_x = start->x;
    shape.start_y = start->y;

    shape.commands.reserve(parts.size() - 1);
    for (std::size_t i = 1; i < parts.size(); ++i) {
        auto command = parse_shape_command(parts[i]);
        if (!command) return std::nullopt;
        shape.commands.push_back(std::move(*command));
    }
    return shape;
}

std::optional<bool> parse_by_to_keyword(std::string_view token) {
    const std::string t = ascii_lowercase(token);
    if (t == "by") return true;
    if (t == "to") return false;
    return std::nullopt;
}

std::optional<ShapePoint> parse_shape_coordinate_pair(Tokens tokens, bool relative) {
    if (!relative) {
        auto p = parse_css_position(tokens);
        if (!p) return std::nullopt;
        return ShapePoint{p->x, p->y};
    }
    if (tokens.size() != 2) return std::nullopt;
    auto x = parse_css_length(tokens[0]);
    auto y = parse_css_length(tokens[1]);
    if (!x || !y) return std::nullopt;
    return ShapePoint{*x, *y};
}

std::optional<ControlPoint> parse_shape_control_point(Tokens tokens) {
    if (tokens.size() == 2) {
        auto x = parse_css_length(tokens[0]);
        auto y = parse_css_length(tokens[1]);
        if (x && y) return ControlPoint{*x, *y, ControlPointAnchor::Start};
    }
    if (tokens.size() == 4 && is_word(tokens[2], "from")) {
        auto x = parse_css_length(tokens[0]);
        auto y = parse_css_length(tokens[1]);
        if (!x || !y) return std::nullopt;
        const std::string anchor = ascii_lowercase(tokens[3]);
        if (anchor == "start") return ControlPoint{*x, *y, ControlPointAnchor::Start};
        if (anchor == "end") return ControlPoint{*x, *y, ControlPointAnchor::End};
        if (anchor == "origin") return ControlPoint{*x, *y, ControlPointAnchor::Origin};
        return std::nullopt;
    }
    auto p = parse_css_position(tokens);
    if (!p) return std::nullopt;
    return ControlPoint{p->x, p->y, ControlPointAnchor::Origin};
}

std::optional<CurveControls> parse_curve_control_points(Tokens tokens) {
    const std::vector<std::string> parts = split_top_level_on(join_tokens(tokens), '/');
    if (parts.empty() || parts.size() > 2) return std::nullopt;
    auto control_at = [&](std::size_t i) { return parse_shape_control_point(split_top_level_whitespace(parts[i])); };
    auto first = control_at(0);
    if (!first) return std::nullopt;
    CurveControls out{*first, std::nullopt};
    if (parts.size() == 2) {
        out.control2 = control_at(1);
        if (!out.control2) return std::nullopt;
    }
    return out;
}

}  // namespace qm::css
