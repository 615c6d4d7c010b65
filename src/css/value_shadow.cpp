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

}  // namespace

std::optional<std::vector<CssShadow>> parse_text_shadow_list(std::string_view text) {
    std::string_view t = trim_white_space(text);
    if (ascii_lowercase(t) == "none") return std::vector<CssShadow>{};
    auto layers = split_top_level_commas(t);
    if (layers.empty()) return std::nullopt;
    std::vector<CssShadow> out;
    out.reserve(layers.size());
    for (const auto& layer : layers) {
        std::vector<CssLength> lengths;
        std::optional<CssColor> color;
        std::optional<std::string> color_text;
        for (const auto& raw : split_top_level_whitespace(layer)) {
            std::string_view c = trim_white_space(raw);
            if (c.empty()) continue;
            if (auto l = parse_css_length_strict(c)) {
                if (!accepted_length(*l)) return std::nullopt;
                lengths.push_back(*l);
                continue;
            }
            std::string lower = ascii_lowercase(c);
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
        if (lengths.size() != 2 && lengths.size() != 3) return std::nullopt;
        CssShadow s;
        s.offset_x = lengths[0];
        s.offset_y = lengths[1];
        if (lengths.size() == 3) {
            if (negative_blur(lengths[2])) return std::nullopt;
            s.blur = lengths[2];
        }
        if (color) {
            s.color = canvas::Color{color->r, color->g, color->b};
            s.alpha = color->a;
        } else {
            s.color_raw = color_text.value_or("currentcolor");
            s.color = canvas::Color{0, 0, 0};
            s.alpha = 1.0f;
        }
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace qm::css
