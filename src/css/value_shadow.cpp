#include "css/value_shadow.h"

#include <cmath>
#include <string>

#include "base/keyword_text.h"
#include "css/value_color.h"
#include "css/value_length.h"
#include "css/value_split.h"

namespace qm::css {
namespace {

bool small(float v) { return std::fabs(v) <= kZeroCoefficient; }

bool accepted_length(const CssLength& l) {
    using K = CssLength::Kind;
    switch (l.kind()) {
        case K::Absolute:
        case K::Em:
        case K::Rem: return true;
        case K::Calc: return small(l.calc_value().percent);
        default: return false;
    }
}

bool negative_blur(const CssLength& l) {
    using K = CssLength::Kind;
    switch (l.kind()) {
        case K::Absolute: return l.absolute_value() < Pt{};
        case K::Em:
        case K::Rem: return l.factor() < 0;
        case K::Calc: {
            const CalcLength& c = l.calc_value();
            return small(c.percent) && small(c.em) && small(c.rem) && c.abs < Pt{};
        }
        default: return false;
    }
}

// One shadow of a list: two offsets, then the blur (and for a box shadow the spread), at most
// one colour, and for a box shadow one inset or outset keyword, in any order.
std::optional<CssShadow> parse_shadow_layer(std::string_view layer, bool box) {
    std::vector<CssLength> lengths;
    std::optional<CssColor> color;
    std::optional<std::string> color_text;
    std::optional<bool> inset;
    for (const auto& raw : split_top_level_whitespace(layer)) {
        std::string_view c = trim_white_space(raw);
        if (c.empty()) continue;
        std::string lower = ascii_lowercase(c);
        if (box && (lower == "inset" || lower == "outset")) {
            if (inset) return std::nullopt;
            inset = lower == "inset";
            continue;
        }
        if (auto l = parse_css_length_strict(c)) {
            if (!accepted_length(*l)) return std::nullopt;
            lengths.push_back(*l);
            continue;
        }
        if (auto parsed = parse_css_color(c)) {
            if (color || color_text) return std::nullopt;
            color = parsed;
        } else if (lower == "currentcolor" || lower.find("var(") != std::string::npos) {
            if (color || color_text) return std::nullopt;
            color_text = lower;
        } else {
            return std::nullopt;
        }
    }
    if (lengths.size() < 2 || lengths.size() > (box ? 4u : 3u)) return std::nullopt;
    CssShadow s;
    s.offset_x = lengths[0];
    s.offset_y = lengths[1];
    if (lengths.size() >= 3) {
        if (negative_blur(lengths[2])) return std::nullopt;
        s.blur = lengths[2];
    }
    if (lengths.size() == 4) s.spread = lengths[3];
    if (color) {
        s.color = canvas::Color{color->r, color->g, color->b};
        s.alpha = color->a;
    } else {
        s.color_raw = color_text.value_or("currentcolor");
        s.color = canvas::Color{0, 0, 0};
        s.alpha = 1.0f;
    }
    s.inset = inset.value_or(false);
    return s;
}

std::optional<std::vector<CssShadow>> parse_shadow_list(std::string_view text, bool box) {
    std::string_view t = trim_white_space(text);
    if (ascii_lowercase(t) == "none") return std::vector<CssShadow>{};
    // A box shadow list takes no empty item; a text shadow list skips them.
    if (t.empty() || (box && t.back() == ',')) return std::nullopt;
    auto layers = box ? split_top_level_on(t, U',') : split_top_level_commas(t);
    std::vector<CssShadow> out;
    out.reserve(layers.size());
    for (const auto& layer : layers) {
        auto shadow = parse_shadow_layer(layer, box);
        if (!shadow) return std::nullopt;
        out.push_back(std::move(*shadow));
    }
    return out;
}

}  // namespace

std::optional<std::vector<CssShadow>> parse_text_shadow_list(std::string_view text) {
    return parse_shadow_list(text, false);
}

std::optional<std::vector<CssShadow>> parse_box_shadow_list(std::string_view text) {
    return parse_shadow_list(text, true);
}

}  // namespace qm::css
