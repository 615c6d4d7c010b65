#include "css/value_border.h"

#include <cmath>

#include "base/keyword_text.h"
#include "css/value_color.h"
#include "css/value_helpers.h"
#include "css/value_keywords.h"
#include "css/value_length.h"
#include "css/value_split.h"

namespace qm::css {
namespace {

using V = CssColorValue;

CssLength width_pt(float v) { return CssLength::absolute(canvas::pt_from_f32(v)); }

bool negative(const CssLength& l) {
    using K = CssLength::Kind;
    switch (l.kind()) {
        case K::Absolute: return l.absolute_value() < Pt{};
        case K::Percent:
        case K::Em:
        case K::Rem: return !(l.factor() >= 0);
        default: return false;
    }
}

struct SideName {
    std::string_view name;
    std::uint8_t code;
};
constexpr SideName kSides[] = {{"border-top", 1},          {"border-right", 2},       {"border-bottom", 3},
                               {"border-left", 4},         {"border-inline-start", 5}, {"border-inline-end", 6},
                               {"border-block-start", 7},  {"border-block-end", 8}};

}  // namespace

std::optional<LengthOrRaw> parse_border_width_value(std::string_view text) {
    std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    std::string t = ascii_lowercase(trimmed);
    if (t == "thin") return width_pt(kThinBorderPt);
    if (t == "medium" || t == "initial" || t == "unset" || t == "revert") return width_pt(kMediumBorderPt);
    if (t == "thick") return width_pt(kThickBorderPt);
    if (t == "inherit") return CssLength::keyword(CssLength::Kind::Inherit);
    if (t == "revert-layer") return std::nullopt;
    if (holds_var(t)) return t;
    auto l = parse_css_length(t);
    if (!l || negative(*l)) return std::nullopt;
    return *l;
}

std::optional<BorderSideValue> parse_border_side_shorthand(std::string_view text) {
    std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    std::string t = ascii_lowercase(trimmed);
    if (t == "inherit") return BorderSideValue{CssLength::keyword(CssLength::Kind::Inherit), 8, V{V::Inherit{}}};
    if (t == "initial" || t == "unset" || t == "revert")
        return BorderSideValue{width_pt(kMediumBorderPt), 8, V{V::Initial{}}};
    std::optional<CssLength> width;
    std::optional<std::uint8_t> style;
    std::optional<V> color;
    for (const auto& c : split_top_level_ascii_whitespace(t)) {
        // Which part a var() stands for, or how many, shows only once it is substituted.
        if (holds_var(c)) return std::nullopt;
        if (!style && border_style_keyword(c) != kNoKeyword) {
            style = border_style_keyword(c);
            continue;
        }
        if (!width) {
            if (auto w = parse_border_width_value(c)) {
                width = std::get<CssLength>(*w);  // raw only for a var() text
                continue;
            }
        }
        if (color) return std::nullopt;
        auto parsed = parse_border_color_value(c);
        if (!parsed) return std::nullopt;
        color = *parsed;
    }
    return BorderSideValue{width.value_or(width_pt(kMediumBorderPt)), style.value_or(8),
                           color.value_or(V{V::CurrentColor{}})};
}

std::optional<std::vector<std::uint8_t>> border_side_of_property(std::string_view name, std::string_view suffix) {
    // name == prefix + suffix, without building the concatenation.
    auto is = [&](std::string_view prefix) {
        return name.size() == prefix.size() + suffix.size() && name.starts_with(prefix) && name.ends_with(suffix);
    };
    if (is("border-")) return std::vector<std::uint8_t>{1, 2, 3, 4};
    if (is("border-inline-")) return std::vector<std::uint8_t>{5, 6};
    if (is("border-block-")) return std::vector<std::uint8_t>{7, 8};
    if (name.size() > suffix.size() + 1 && name.ends_with(suffix) && name[name.size() - suffix.size() - 1] == '-') {
        std::string_view front = name.substr(0, name.size() - suffix.size() - 1);
        for (const auto& side : kSides)
            if (front == side.name) return std::vector<std::uint8_t>{border_side_code(name)};
    }
    return std::nullopt;
}

std::uint8_t border_side_code(std::string_view name) {
    for (const auto& s : kSides) {
        if (!name.starts_with(s.name)) continue;
        std::string_view rest = name.substr(s.name.size());
        if (rest.empty() || rest == "-color" || rest == "-width" || rest == "-style") return s.code;
    }
    return 0;
}

}  // namespace qm::css
