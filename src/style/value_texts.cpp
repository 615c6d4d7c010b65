#include "style/value_texts.h"

#include <cmath>

#include "base/decimal_text.h"
#include "base/numeric.h"
#include "css/value_calc.h"
#include "trace/event_log.h"

namespace qm::style {

namespace {

std::string calc_terms(const css::CalcLength& sum) {
    return pt_text(sum.abs, 3) + "pt + " + three_decimals(sum.percent * 100.0f) + "% + " + three_decimals(sum.em) +
           "em + " + three_decimals(sum.rem) + "rem";
}

std::string font_relative_terms(const css::FontRelativeLength& sum) {
    return calc_terms(sum.base) + " + " + three_decimals(sum.ex) + "ex + " + three_decimals(sum.ch) + "ch + " +
           three_decimals(sum.cap) + "cap + " + three_decimals(sum.lh) + "lh + " + three_decimals(sum.rlh) + "rlh";
}

// "calc(<terms> + <factor> * min(<argument>, ...) + ...)", max() for the largest.
std::string math_text(const css::MathLength& math) {
    std::string out = "calc(" + font_relative_terms(math.linear);
    for (const css::LengthComparison& comparison : math.comparisons) {
        out += " + " + three_decimals(comparison.factor) + (comparison.largest ? " * max(" : " * min(");
        for (std::size_t i = 0; i < comparison.arguments.size(); ++i)
            out += (i == 0 ? "" : ", ") + math_text(comparison.arguments[i]);
        out += ")";
    }
    return out + ")";
}

std::uint8_t color_byte(float channel) {
    if (std::isnan(channel)) return 0;
    const double scaled = round_half_away(static_cast<double>(std::fmin(std::fmax(channel, 0.0f), 1.0f)) * 255.0);
    return saturating_cast<std::uint8_t>(scaled);
}

std::string channel_255(float channel) {
    const float clamped = std::isnan(channel) ? 0.0f : std::fmin(std::fmax(channel, 0.0f), 1.0f);
    return format_fixed_f32(clamped * 255.0f, 0);
}

}  // namespace

std::string three_decimals(float value) { return format_fixed_f32(value, 3); }

std::string pt_text(Pt value, int digits) { return format_fixed_f32(canvas::pt_to_f32(value), digits); }

std::string css_length_text(const CssLength& length) {
    using Kind = CssLength::Kind;
    switch (length.kind()) {
        case Kind::Auto: return "auto";
        case Kind::Content: return "content";
        case Kind::MinContent: return "min-content";
        case Kind::MaxContent: return "max-content";
        case Kind::FitContent: return "fit-content";
        case Kind::Absolute: return pt_text(length.absolute_value(), 3) + "pt";
        case Kind::Percent: return three_decimals(length.factor() * 100.0f) + "%";
        case Kind::Em: return three_decimals(length.factor()) + "em";
        case Kind::Rem: return three_decimals(length.factor()) + "rem";
        case Kind::Calc: return "calc(" + calc_terms(length.calc_value()) + ")";
        case Kind::FontRelative: return "calc(" + font_relative_terms(length.font_relative_value()) + ")";
        case Kind::Math: return math_text(length.math_value());
        case Kind::Inherit: return "inherit";
        case Kind::Initial: return "initial";
    }
    return "auto";
}

std::string four_lengths_text(const std::array<CssLength, 4>& lengths) {
    return css_length_text(lengths[0]) + " " + css_length_text(lengths[1]) + " " + css_length_text(lengths[2]) + " " +
           css_length_text(lengths[3]);
}

std::string shortened_four_lengths_text(const std::array<CssLength, 4>& l) {
    if (l[0] == l[1] && l[0] == l[2] && l[0] == l[3]) return css_length_text(l[0]);
    if (l[0] == l[2] && l[1] == l[3]) return css_length_text(l[0]) + " " + css_length_text(l[1]);
    if (l[1] == l[3]) return css_length_text(l[0]) + " " + css_length_text(l[1]) + " " + css_length_text(l[2]);
    return four_lengths_text(l);
}

std::string corner_radii_text(const std::array<CssLength, 4>& horizontal, const std::array<CssLength, 4>& vertical) {
    std::string text = shortened_four_lengths_text(horizontal);
    if (horizontal != vertical) text += " / " + shortened_four_lengths_text(vertical);
    return text;
}

std::string position_component_text(const PositionComponent& component, std::string_view start_keyword,
                                    std::string_view end_keyword) {
    const bool zero = component.offset.is(CssLength::Kind::Absolute) && component.offset.absolute_value().raw() == 0;
    switch (component.kind) {
        case PositionComponent::Kind::Center: return "center";
        case PositionComponent::Kind::Start: return zero ? std::string(start_keyword) : css_length_text(component.offset);
        case PositionComponent::Kind::End:
            return zero ? std::string(end_keyword) : std::string(end_keyword) + " " + css_length_text(component.offset);
    }
    return "center";
}

std::string hex_color_text(const Color& color) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = "#";
    for (const float channel : {color.r, color.g, color.b}) {
        const std::uint8_t byte = color_byte(channel);
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 15]);
    }
    return text;
}

std::string shadow_rgba_text(const Color& color, float alpha) {
    return "rgba(" + channel_255(color.r) + ", " + channel_255(color.g) + ", " + channel_255(color.b) + ", " +
           three_decimals(nan_max(alpha, 0.0f)) + ")";
}

std::string drop_shadow_rgba_text(const Color& color, float alpha) {
    return "rgba(" + channel_255(color.r) + "," + channel_255(color.g) + "," + channel_255(color.b) + "," +
           three_decimals(nan_min(nan_max(alpha, 0.0f), 1.0f)) + ")";
}

std::string json_string(std::string_view text) { return "\"" + trace::escape_json_string(text) + "\""; }

std::string json_string_or_null(const std::optional<std::string_view>& text) {
    return text ? json_string(*text) : std::string("null");
}

}  // namespace qm::style
