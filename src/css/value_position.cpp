#include "css/value_position.h"

#include <cmath>

#include "base/keyword_text.h"
#include "css/value_length.h"
#include "css/value_split.h"

namespace qm::css {
namespace {

using Kind = PositionComponent::Kind;

bool about_zero(float v) { return std::fabs(v) <= kZeroCoefficient; }
bool about_zero(Pt p) { return about_zero(canvas::pt_to_f32(p)); }

PositionComponent center() { return PositionComponent{Kind::Center, CssLength::percent(0)}; }
PositionComponent at(Kind kind, const CssLength& offset) { return PositionComponent{kind, offset}; }

std::optional<CssLength> edge_offset(std::string_view keyword, const CssLength& offset,
                                     std::initializer_list<std::string_view> start,
                                     std::initializer_list<std::string_view> end) {
    std::string k = ascii_lowercase(keyword);
    for (auto s : start)
        if (k == s) return offset;
    for (auto e : end)
        if (k == e) return complement_length(offset);
    return std::nullopt;
}

// The transform-origin keyword walk.
std::optional<TransformOrigin> origin_keyword_walk(const std::vector<std::string>& tokens) {
    std::optional<CssLength> x, y;
    auto set = [](std::optional<CssLength>& axis, const CssLength& v) {
        if (axis) return false;
        axis = v;
        return true;
    };
    for (const auto& raw : tokens) {
        std::string t = ascii_lowercase(raw);
        bool ok;
        if (t == "left") ok = set(x, CssLength::percent(0));
        else if (t == "right") ok = set(x, CssLength::percent(1));
        else if (t == "top") ok = set(y, CssLength::percent(0));
        else if (t == "bottom") ok = set(y, CssLength::percent(1));
        else if (t == "center") ok = !x ? set(x, CssLength::percent(0.5f)) : set(y, CssLength::percent(0.5f));
        else {
            auto l = parse_css_length_strict(t);
            if (!l) return std::nullopt;
            ok = !x ? set(x, *l) : set(y, *l);
        }
        if (!ok) return std::nullopt;
    }
    return TransformOrigin{x.value_or(CssLength::percent(0.5f)), y.value_or(CssLength::percent(0.5f)),
                           CssLength::absolute(Pt{})};
}

}  // namespace

std::optional<EdgeKeyword> classify_position_edge_keyword(std::string_view t) {
    using A = PositionAxis;
    using S = PositionSide;
    if (t == "left" || t == "x-start" || t == "inline-start") return EdgeKeyword{A::Horizontal, S::Start};
    if (t == "right" || t == "x-end" || t == "inline-end") return EdgeKeyword{A::Horizontal, S::End};
    if (t == "top" || t == "y-start" || t == "block-start") return EdgeKeyword{A::Vertical, S::Start};
    if (t == "bottom" || t == "y-end" || t == "block-end") return EdgeKeyword{A::Vertical, S::End};
    return std::nullopt;
}

std::optional<BackgroundPosition> parse_background_position(std::string_view text) {
    std::vector<std::string> tokens;
    for (auto& w : split_top_level_whitespace(text)) tokens.push_back(ascii_lowercase(w));
    if (tokens.empty()) return std::nullopt;
    if (tokens.size() == 1) {
        const std::string& t = tokens[0];
        if (t == "center") return BackgroundPosition{center(), center()};
        if (auto edge = classify_position_edge_keyword(t)) {
            PositionComponent c = at(edge->side == PositionSide::Start ? Kind::Start : Kind::End, CssLength::absolute(Pt{}));
            if (edge->axis == PositionAxis::Horizontal) return BackgroundPosition{c, center()};
            return BackgroundPosition{center(), c};
        }
        auto l = parse_css_length(t);
        if (!l) return std::nullopt;
        return BackgroundPosition{at(Kind::Start, *l), center()};
    }
    std::optional<PositionComponent> x, y;
    const std::size_t n = tokens.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& t = tokens[i];
        if (auto edge = classify_position_edge_keyword(t)) {
            CssLength offset = CssLength::absolute(Pt{});
            if (n >= 3 && i + 1 < n) {
                if (auto l = parse_css_length(tokens[i + 1])) {
                    offset = *l;
                    ++i;
                }
            }
            PositionComponent c = at(edge->side == PositionSide::Start ? Kind::Start : Kind::End, offset);
            (edge->axis == PositionAxis::Horizontal ? x : y) = c;
        } else if (t == "center") {
            if (!x) x = center();
            else if (!y) y = center();
        } else {
            auto l = parse_css_length(t);
            if (!l) return std::nullopt;
            if (!x) x = at(Kind::Start, *l);
            else if (!y) y = at(Kind::Start, *l);
        }
    }
    PositionComponent zero = at(Kind::Start, CssLength::absolute(Pt{}));
    return BackgroundPosition{x.value_or(zero), y.value_or(zero)};
}

std::optional<CssLength> horizontal_position_keyword(std::string_view t) {
    if (t == "left" || t == "x-start" || t == "inline-start" || t == "start") return CssLength::percent(0);
    if (t == "right" || t == "x-end" || t == "inline-end" || t == "end") return CssLength::percent(1);
    if (t == "center") return CssLength::percent(0.5f);
    return std::nullopt;
}

std::optional<CssLength> vertical_position_keyword(std::string_view t) {
    if (t == "top" || t == "y-start" || t == "block-start" || t == "start") return CssLength::percent(0);
    if (t == "bottom" || t == "y-end" || t == "block-end" || t == "end") return CssLength::percent(1);
    if (t == "center") return CssLength::percent(0.5f);
    return std::nullopt;
}

std::optional<CssLength> parse_position_x_token(std::string_view token) {
    if (auto l = parse_css_length(token)) return l;
    return horizontal_position_keyword(ascii_lowercase(token));
}

std::optional<CssLength> parse_position_y_token(std::string_view token) {
    if (auto l = parse_css_length(token)) return l;
    return vertical_position_keyword(ascii_lowercase(token));
}

std::optional<CssLength> horizontal_edge_offset(std::string_view keyword, const CssLength& offset) {
    return edge_offset(keyword, offset, {"left", "start", "x-start", "inline-start"},
                       {"right", "end", "x-end", "inline-end"});
}

std::optional<CssLength> vertical_edge_offset(std::string_view keyword, const CssLength& offset) {
    return edge_offset(keyword, offset, {"top", "start", "y-start", "block-start"},
                       {"bottom", "end", "y-end", "block-end"});
}

namespace {

// 100% less the sum.
FontRelativeLength complement_font_relative(FontRelativeLength f) {
    f.base.abs = canvas::pt_neg(f.base.abs);
    f.base.percent = 1.0f - f.base.percent;
    for (float* part : {&f.base.em, &f.base.rem, &f.ex, &f.ch, &f.cap, &f.lh, &f.rlh}) *part = -*part;
    return f;
}

// 100% less the length.
MathLength complement_math(MathLength m) {
    m.linear = complement_font_relative(m.linear);
    for (LengthComparison& comparison : m.comparisons) comparison.factor = -comparison.factor;
    return m;
}

}  // namespace

CssLength complement_length(const CssLength& l) {
    using K = CssLength::Kind;
    switch (l.kind()) {
        case K::Absolute: {
            Pt a = l.absolute_value();
            if (about_zero(a)) return CssLength::percent(1);
            return CssLength::calc(CalcLength{canvas::pt_neg(a), 1, 0, 0});
        }
        case K::Percent: return CssLength::percent(1.0f - l.factor());
        case K::Em:
            if (about_zero(l.factor())) return CssLength::percent(1);
            return CssLength::calc(CalcLength{Pt{}, 1, -l.factor(), 0});
        case K::Rem:
            if (about_zero(l.factor())) return CssLength::percent(1);
            return CssLength::calc(CalcLength{Pt{}, 1, 0, -l.factor()});
        case K::Calc: {
            const CalcLength& c = l.calc_value();
            Pt a = canvas::pt_neg(c.abs);
            float q = 1.0f - c.percent, e = -c.em, r = -c.rem;
            CssLength whole = CssLength::calc(CalcLength{a, q, e, r});
            if (about_zero(q) && about_zero(e) && about_zero(r)) return CssLength::absolute(a);
            if (!about_zero(a)) return whole;
            if (about_zero(e) && about_zero(r)) return CssLength::percent(q);
            if (!about_zero(q)) return whole;
            if (!about_zero(e) && about_zero(r)) return CssLength::em(e);
            if (about_zero(e) && !about_zero(r)) return CssLength::rem(r);
            return whole;
        }
        case K::FontRelative: return CssLength::font_relative(complement_font_relative(l.font_relative_value()));
        case K::Math: return CssLength::math(complement_math(l.math_value()));
        default: return l;
    }
}

std::optional<CssPosition> parse_css_position(std::span<const std::string> tokens) {
    if (tokens.size() == 1) {
        if (auto l = parse_css_length(tokens[0])) return CssPosition{*l, CssLength::percent(0.5f)};
        std::string t = ascii_lowercase(tokens[0]);
        if (t == "center") return CssPosition{CssLength::percent(0.5f), CssLength::percent(0.5f)};
        if (auto h = horizontal_position_keyword(t)) return CssPosition{*h, CssLength::percent(0.5f)};
        if (auto v = vertical_position_keyword(t)) return CssPosition{CssLength::percent(0.5f), *v};
        return std::nullopt;
    }
    if (tokens.size() == 2) {
        auto a = parse_css_length(tokens[0]);
        auto b = parse_css_length(tokens[1]);
        if (a && b) return CssPosition{*a, *b};
        auto x = parse_position_x_token(tokens[0]);
        auto y = parse_position_y_token(tokens[1]);
        if (x && y) return CssPosition{*x, *y};
        x = parse_position_x_token(tokens[1]);
        y = parse_position_y_token(tokens[0]);
        if (x && y) return CssPosition{*x, *y};
        return std::nullopt;
    }
    if (tokens.size() == 4) {
        auto o1 = parse_css_length(tokens[1]);
        auto o3 = parse_css_length(tokens[3]);
        if (!o1 || !o3) return std::nullopt;
        auto x = horizontal_edge_offset(tokens[0], *o1);
        auto y = vertical_edge_offset(tokens[2], *o3);
        if (x && y) return CssPosition{*x, *y};
        x = horizontal_edge_offset(tokens[2], *o3);
        y = vertical_edge_offset(tokens[0], *o1);
        if (x && y) return CssPosition{*x, *y};
    }
    return std::nullopt;
}

std::optional<TransformOrigin> parse_transform_origin(std::string_view text) {
    std::string_view t = trim_white_space(text);
    if (t.empty()) return std::nullopt;
    auto tokens = split_top_level_ascii_whitespace(t);
    if (tokens.empty() || tokens.size() > 5) return std::nullopt;
    if (auto p = parse_css_position(tokens)) return TransformOrigin{p->x, p->y, CssLength::absolute(Pt{})};
    if (tokens.size() >= 2) {
        auto z = parse_css_length_strict(tokens.back());
        if (z && !length_has_percentage(*z)) {
            if (auto p = parse_css_position(std::span<const std::string>(tokens).first(tokens.size() - 1))) return TransformOrigin{p->x, p->y, *z};
        }
    }
    return origin_keyword_walk(tokens);
}

}  // namespace qm::css
