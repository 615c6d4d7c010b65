#include "css/value_shape.h"

#include <algorithm>
#include <memory>

#include "base/keyword_text.h"
#include "css/value_angle.h"
#include "css/value_box.h"
#include "css/value_image.h"
#include "css/value_length.h"
#include "css/value_path.h"
#include "css/value_position.h"
#include "css/value_split.h"

namespace qm::css {
namespace {

using Tokens = std::span<const std::string>;

std::optional<GeometryBox> geometry_box_keyword(std::string_view lowered) {
    if (lowered == "margin-box") return GeometryBox::MarginBox;
    if (lowered == "border-box") return GeometryBox::BorderBox;
    if (lowered == "half-border-box") return GeometryBox::HalfBorderBox;
    if (lowered == "padding-box") return GeometryBox::PaddingBox;
    if (lowered == "content-box") return GeometryBox::ContentBox;
    return std::nullopt;
}

// The argument words of the first `name` in the text.
std::optional<std::vector<std::string>> function_tokens(std::string_view text, std::string_view name) {
    auto args = extract_function_args(text, name);
    if (!args) return std::nullopt;
    return split_top_level_whitespace(*args);
}

// Every token read as a length, or nothing.
std::optional<std::vector<CssLength>> lengths_of(Tokens tokens) {
    std::vector<CssLength> out;
    out.reserve(tokens.size());
    for (const std::string& t : tokens) {
        auto l = parse_css_length(t);
        if (!l) return std::nullopt;
        out.push_back(*l);
    }
    return out;
}

// The tokens before and after the first "at": (radius tokens, position tokens).
std::pair<Tokens, Tokens> split_at_keyword(Tokens tokens) {
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (ascii_lowercase(tokens[i]) == "at") return {tokens.first(i), tokens.subspan(i + 1)};
    return {tokens, {}};
}

// A circle or ellipse with its centre after "at"; 50% 50% when nothing is written.
template <typename Round>
std::optional<Round> centred(Round shape, Tokens position_tokens) {
    if (position_tokens.empty()) return shape;
    auto p = parse_css_position(position_tokens);
    if (!p) return std::nullopt;
    shape.center_x = p->x;
    shape.center_y = p->y;
    return shape;
}

std::optional<BasicShape::Inset> parse_inset_shape_function(std::string_view text) {
    auto tokens = function_tokens(text, "inset(");
    if (!tokens) return std::nullopt;
    auto split = split_round_radii(*tokens);
    if (!split || split->before.empty() || split->before.size() > 4) return std::nullopt;
    auto v = lengths_of(split->before);
    if (!v) return std::nullopt;
    const std::array<CssLength, 4> sides = expand_four(*v);
    return BasicShape::Inset{sides[0], sides[1], sides[2], sides[3], split->radii};
}

std::optional<BasicShape::Circle> parse_circle_shape_function(std::string_view text) {
    auto tokens = function_tokens(text, "circle(");
    if (!tokens) return std::nullopt;
    const auto [radius_tokens, position_tokens] = split_at_keyword(*tokens);
    BasicShape::Circle circle;
    if (radius_tokens.size() > 1) return std::nullopt;
    if (radius_tokens.size() == 1) {
        auto r = parse_shape_radius(radius_tokens[0]);
        if (!r) return std::nullopt;
        circle.radius = *r;
    }
    return centred(std::move(circle), position_tokens);
}

std::optional<BasicShape::Ellipse> parse_ellipse_shape_function(std::string_view text) {
    auto tokens = function_tokens(text, "ellipse(");
    if (!tokens) return std::nullopt;
    const auto [radius_tokens, position_tokens] = split_at_keyword(*tokens);
    BasicShape::Ellipse ellipse;
    if (radius_tokens.size() > 2) return std::nullopt;
    if (!radius_tokens.empty()) {
        auto rx = parse_shape_radius(radius_tokens[0]);
        auto ry = parse_shape_radius(radius_tokens.back());
        if (!rx || !ry) return std::nullopt;
        ellipse.radius_x = *rx;
        ellipse.radius_y = *ry;
    }
    return centred(std::move(ellipse), position_tokens);
}

std::optional<BasicShape> parse_shape_text(std::string_view text) {
    if (auto url = parse_css_url_or_none(text)) {
        return BasicShape{BasicShape::Url{std::string(std::get<CssImage::Image>(url->value).source.view())}};
    }
    if (auto s = parse_inset_shape_function(text)) return BasicShape{std::move(*s)};
    if (auto s = parse_circle_shape_function(text)) return BasicShape{std::move(*s)};
    if (auto s = parse_ellipse_shape_function(text)) return BasicShape{std::move(*s)};
    if (auto s = parse_xywh_shape_function(text)) return BasicShape{std::move(*s)};
    if (auto s = parse_rect_shape_function(text)) return BasicShape{std::move(*s)};
    if (auto s = parse_polygon_shape_function(text)) return BasicShape{std::move(*s)};
    if (auto s = parse_path_shape_function(text)) return BasicShape{std::move(*s)};
    if (auto s = parse_shape_function(text)) return BasicShape{std::move(*s)};
    return std::nullopt;
}

}  // namespace

std::optional<ClipPathValue> parse_basic_shape(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    if (t.empty()) return std::nullopt;
    const std::string lowered = ascii_lowercase(t);
    if (lowered == "inherit") return ClipPathValue{ClipPathValue::Kind::Inherit, nullptr, GeometryBox::BorderBox};
    if (lowered == "initial" || lowered == "unset")
        return ClipPathValue{ClipPathValue::Kind::Initial, nullptr, GeometryBox::BorderBox};
    if (lowered == "none") return ClipPathValue{ClipPathValue::Kind::None, nullptr, GeometryBox::BorderBox};

    std::optional<GeometryBox> box;
    std::string shape_text;
    for (const std::string& component : split_top_level_whitespace(t)) {
        if (auto b = geometry_box_keyword(ascii_lowercase(component))) {
            if (box) return std::nullopt;
            box = b;
            continue;
        }
        if (!shape_text.empty()) shape_text.push_back(' ');
        shape_text += component;
    }
    std::optional<BasicShape> shape;
    if (shape_text.empty()) {
        if (!box) return std::nullopt;
        shape = BasicShape{BasicShape::BoxOnly{}};
    } else {
        shape = parse_shape_text(shape_text);
        if (!shape) return std::nullopt;
    }
    return ClipPathValue{ClipPathValue::Kind::Shape, std::make_shared<const BasicShape>(std::move(*shape)),
                         box.value_or(GeometryBox::BorderBox)};
}

std::optional<BasicShape::Xywh> parse_xywh_shape_function(std::string_view text) {
    auto tokens = function_tokens(text, "xywh(");
    if (!tokens) return std::nullopt;
    auto split = split_round_radii(*tokens);
    if (!split || split->before.size() != 4) return std::nullopt;
    auto v = lengths_of(split->before);
    if (!v) return std::nullopt;
    return BasicShape::Xywh{(*v)[0], (*v)[1], (*v)[2], (*v)[3], split->radii};
}

std::optional<BasicShape::Rect> parse_rect_shape_function(std::string_view text) {
    auto args = extract_function_args(text, "rect(");
    if (!args) return std::nullopt;
    std::vector<std::string> tokens = split_top_level_whitespace(*args);
    const bool has_round = std::any_of(tokens.begin(), tokens.end(),
                                       [](const std::string& w) { return ascii_lowercase(w) == "round"; });
    if (!has_round) {
        std::vector<std::string> commas = split_top_level_commas(*args);
        if (commas.size() >= 2) tokens = std::move(commas);
    }
    auto split = split_round_radii(tokens);
    if (!split || split->before.size() != 4) return std::nullopt;
    std::array<CssLength, 4> edges;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string& w = split->before[i];
        if (ascii_lowercase(w) == "auto") continue;  // edges start as the auto length
        auto l = parse_css_length(w);
        if (!l) return std::nullopt;
        edges[i] = *l;
    }
    return BasicShape::Rect{edges[0], edges[1], edges[2], edges[3], split->radii};
}

std::optional<BasicShape::Polygon> parse_polygon_shape_function(std::string_view text) {
    auto args = extract_function_args(text, "polygon(");
    if (!args) return std::nullopt;
    std::vector<std::string> parts;
    for (std::string& p : split_top_level_on(*args, ','))
        if (!p.empty()) parts.push_back(std::move(p));
    if (parts.empty()) return std::nullopt;
    BasicShape::Polygon polygon;
    Tokens points(parts);
    const std::string first = ascii_lowercase(parts[0]);
    if (first == "evenodd" || first == "nonzero") {
        polygon.fill_rule = first == "evenodd" ? FillRule::Evenodd : FillRule::Nonzero;
        polygon.fill_rule_explicit = true;
        points = points.subspan(1);
    }
    if (points.size() < 3) return std::nullopt;
    polygon.points.reserve(points.size());
    for (const std::string& part : points) {
        const std::vector<std::string> xy = split_top_level_whitespace(part);
        if (xy.size() != 2) return std::nullopt;
        auto x = parse_css_length(xy[0]);
        auto y = parse_css_length(xy[1]);
        if (!x || !y) return std::nullopt;
        polygon.points.push_back(ShapePoint{*x, *y});
    }
    return polygon;
}

std::optional<ShapeRadius> parse_shape_radius(std::string_view token) {
    using K = ShapeRadius::Keyword;
    const std::string t = ascii_lowercase(trim_white_space(token));
    if (t == "closest-side") return ShapeRadius{K::ClosestSide};
    if (t == "farthest-side") return ShapeRadius{K::FarthestSide};
    if (t == "closest-corner") return ShapeRadius{K::ClosestCorner};
    if (t == "farthest-corner") return ShapeRadius{K::FarthestCorner};
    auto l = parse_css_length(token);
    if (!l) return std::nullopt;
    return ShapeRadius{*l};
}

std::optional<RoundSplit> split_round_radii(Tokens tokens) {
    RoundSplit out;
    std::size_t round = 0;
    while (round < tokens.size() && ascii_lowercase(tokens[round]) != "round") ++round;
    out.before.assign(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(round));
    if (round == tokens.size()) return out;
    if (round + 1 == tokens.size()) return std::nullopt;
    std::string radii_text;
    for (const std::string& t : tokens.subspan(round + 1)) {
        if (!radii_text.empty()) radii_text.push_back(' ');
        radii_text += t;
    }
    const std::vector<std::string> halves = split_top_level_on(radii_text, '/');
    if (halves.empty() || halves.size() > 2) return std::nullopt;
    auto horizontal = parse_corner_radius_list(halves[0]);
    auto vertical = parse_corner_radius_list(halves.back());
    if (!horizontal || !vertical) return std::nullopt;
    out.radii = RoundRadii{*horizontal, *vertical};
    return out;
}

std::optional<std::array<CssLength, 4>> parse_corner_radius_list(std::string_view text) {
    const std::vector<std::string> tokens = split_top_level_whitespace(text);
    if (tokens.empty() || tokens.size() > 4) return std::nullopt;
    auto v = lengths_of(tokens);
    if (!v) return std::nullopt;
    return expand_four(*v);
}

}  // namespace qm::css
