#include "css/value_box.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/keyword_text.h"
#include "css/value_calc.h"
#include "css/value_length.h"
#include "css/value_split.h"

namespace qm::css {
namespace {

std::optional<float> non_negative_number(std::string_view text) {
    auto n = parse_plain_f32(trim_white_space(text));
    if (!n || !std::isfinite(*n) || *n < 0) return std::nullopt;
    return n;
}

}  // namespace

bool is_non_negative_length(const CssLength& l) {
    using K = CssLength::Kind;
    switch (l.kind()) {
        case K::Absolute: return l.absolute_value() >= Pt{};
        case K::Percent:
        case K::Em:
        case K::Rem: return l.factor() >= 0;
        default: return true;
    }
}

std::optional<LengthOrRaw> parse_box_length(std::string_view text, bool allow_auto, bool allow_negative) {
    using K = CssLength::Kind;
    std::string t = ascii_lowercase(trim_white_space(text));
    if (t.empty() || t == "revert-layer") return std::nullopt;
    if (t == "inherit") return CssLength::keyword(K::Inherit);
    if (t == "initial" || t == "unset" || t == "revert") return CssLength::keyword(K::Initial);
    if (allow_auto && t == "auto") return CssLength::keyword(K::Auto);
    if (t.find("var(") != std::string::npos) return t;
    auto l = parse_css_length(t);
    if (!l) return std::nullopt;
    if (!allow_negative && t.find('(') == std::string::npos && !is_non_negative_length(*l)) return std::nullopt;
    return *l;
}

std::optional<LengthOrRaw> parse_size_value(std::string_view text) {
    using K = CssLength::Kind;
    std::string t = ascii_lowercase(trim_white_space(text));
    if (t == "auto") return CssLength::keyword(K::Auto);
    if (t == "content") return CssLength::keyword(K::Content);
    if (t == "min-content") return CssLength::keyword(K::MinContent);
    if (t == "max-content") return CssLength::keyword(K::MaxContent);
    if (t == "fit-content") return CssLength::keyword(K::FitContent);
    if (t.find("var(") != std::string::npos) return t;
    if (auto n = parse_plain_f32(t); n && *n != 0.0f) return std::nullopt;
    auto l = parse_css_length(t);
    if (!l || !is_non_negative_length(*l)) return std::nullopt;
    return *l;
}

std::optional<CssLength> parse_corner_radius(std::string_view text) {
    using K = CssLength::Kind;
    auto l = parse_css_length_strict(text);
    if (!l) return std::nullopt;
    switch (l->kind()) {
        case K::Absolute:
        case K::Percent:
        case K::Em:
        case K::Rem:
        case K::Calc:
        case K::FontRelative:
        case K::Math: break;
        default: return std::nullopt;
    }
    if (!is_non_negative_length(*l)) return std::nullopt;
    return l;
}

std::optional<std::array<CssLength, 4>> parse_box_shorthand_values(std::string_view text) {
    auto parts = split_top_level_ascii_whitespace(text);
    if (parts.empty() || parts.size() > 4) return std::nullopt;
    std::vector<CssLength> values;
    for (const auto& p : parts) {
        auto l = parse_corner_radius(p);
        if (!l) return std::nullopt;
        values.push_back(*l);
    }
    return expand_four(values);
}

std::optional<ImageSlice> parse_image_slice(std::string_view text) {
    ImageSlice out;
    std::vector<SliceValue> values;
    for (const auto& raw : split_top_level_ascii_whitespace(text)) {
        std::string_view c = trim_white_space(raw);
        if (ascii_lowercase(c) == "fill") {
            if (out.fill) return std::nullopt;
            out.fill = true;
            continue;
        }
        if (c.ends_with("%")) {
            auto n = non_negative_number(c.substr(0, c.size() - 1));
            if (!n) return std::nullopt;
            values.push_back(SliceValue{true, *n / 100.0f});
        } else {
            auto n = non_negative_number(c);
            if (!n) return std::nullopt;
            values.push_back(SliceValue{false, *n});
        }
    }
    if (values.empty() || values.size() > 4) return std::nullopt;
    out.sides = expand_four(values);
    return out;
}

}  // namespace qm::css
