#include "style/color_stop_var.h"

#include "base/keyword_text.h"
#include "css/value_color.h"
#include "css/value_gradient.h"
#include "css/value_length.h"
#include "css/value_split.h"
#include "css/value_var.h"

namespace qm::style {
namespace {

// A colour and at most two positions.
constexpr std::size_t kMaxStopParts = 3;
// Colour functions inside a stop start two levels into the colour resolution.
constexpr unsigned kStopColorDepth = 2;

std::optional<css::CssColor> stop_color(const ComputedStyle& style, std::string_view text) {
    const std::string_view part = trim_white_space(text);
    if (ascii_lowercase(part) == "currentcolor") {
        return css::CssColor{style.color.r, style.color.g, style.color.b, 1.0f};
    }
    if (auto c = css::resolve_color_value(css::custom_property_view(style), part, kStopColorDepth)) return c;
    return css::parse_css_color(part);
}

}  // namespace

std::optional<std::vector<ResolvedColorStop>> resolve_color_stop_positions(std::span<const std::string> position_texts,
                                                                           const ComputedStyle& style,
                                                                           const css::CssColor& color) {
    const css::CustomPropertyView view = css::custom_property_view(style);
    const Pt font_size{style.font_size};
    const Pt root_font_size{style.root_font_size};
    std::vector<ResolvedColorStop> stops;
    stops.reserve(position_texts.size());
    for (const std::string& text : position_texts) {
        std::optional<CssLength> length = css::parse_css_length_strict(text);
        if (!length) {
            css::VarResolution state;
            length = css::resolve_length_var(view, text, 0, state);
        }
        if (!length) return std::nullopt;
        auto position = css::resolve_stop_position(*length, font_size, root_font_size);
        if (!position) return std::nullopt;
        stops.push_back(ResolvedColorStop{color, *position});
    }
    return stops;
}

std::optional<std::vector<ResolvedColorStop>> parse_color_stop_var(const ComputedStyle& style, std::string_view text) {
    const std::vector<std::string> parts = css::split_top_level_ascii_whitespace(text);
    if (parts.empty() || parts.size() > kMaxStopParts) return std::nullopt;
    const auto color = stop_color(style, parts.front());
    if (!color) return std::nullopt;
    if (parts.size() == 1) return std::vector<ResolvedColorStop>{ResolvedColorStop{*color, std::nullopt}};
    return resolve_color_stop_positions(std::span<const std::string>(parts).subspan(1), style, *color);
}

}  // namespace qm::style
