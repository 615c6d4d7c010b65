#include "story/table_attributes.h"

#include <algorithm>
#include <charconv>

#include "base/keyword_text.h"
#include "story/styled_container.h"

namespace qm::story {
namespace {

using css::CssLength;
using Kind = css::CssLength::Kind;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::uint32_t> parse_html_unsigned(std::string_view text) {
    text = trim_white_space(text);
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    if (text.empty() || !std::all_of(text.begin(), text.end(), is_digit)) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::uint32_t html_span_attribute(const html::NodeRef& node) {
    if (!node->is_element()) return 1;
    const std::optional<std::string_view> value = node->attribute("span");
    const std::optional<std::uint32_t> span = value ? parse_html_unsigned(*value) : std::nullopt;
    if (!span || *span == 0) return 1;
    return std::min(*span, kMaxTableColumns);
}

bool border_width_counts(const CssLength& width) {
    switch (width.kind()) {
        case Kind::Absolute: return canvas::Pt{} < width.absolute_value();
        case Kind::Percent:
        case Kind::Em:
        case Kind::Rem: return width.factor() > 0.0f;
        case Kind::Calc: {
            const css::CalcLength& calc = width.calc_value();
            return canvas::Pt{} < calc.abs || calc.percent > 0.0f || calc.em > 0.0f || calc.rem > 0.0f;
        }
        case Kind::FontRelative:
        case Kind::Math: return true;
        default: return false;
    }
}

std::uint8_t table_cell_text_align(const style::ComputedStyle& style) {
    const bool rtl = style.direction == style::Direction::Rtl;
    switch (style.text_align) {
        case style::TextAlign::End: return rtl ? 0 : 2;
        case style::TextAlign::Left: return 0;
        case style::TextAlign::Center: return 1;
        case style::TextAlign::Right: return 2;
        case style::TextAlign::Justify:
        case style::TextAlign::JustifyAll: return 3;
        default: return rtl ? 2 : 0;
    }
}

SideBorders side_borders(const style::ComputedStyle& style) {
    SideBorders out;
    out.widths = style.border_width;
    out.colours = border_colors(style);
    for (std::size_t side = 0; side < 4; ++side) {
        const auto code = static_cast<std::uint8_t>(style.border_style[side]);
        out.styles[side] = code < 8 ? code : 0;
        out.hidden[side] = style.border_style[side] == css::BorderStyle::Hidden ? 1 : 0;
    }
    return out;
}

std::optional<layout::BoxBorderSpec> table_part_borders(const style::ComputedStyle& style) {
    const SideBorders sides = side_borders(style);
    const bool any_width = std::any_of(sides.widths.begin(), sides.widths.end(), border_width_counts);
    const bool any_hidden = std::any_of(sides.hidden.begin(), sides.hidden.end(), [](std::uint8_t h) { return h != 0; });
    if (!any_width && !any_hidden) return std::nullopt;
    layout::BoxBorderSpec spec;
    spec.widths = sides.widths;
    spec.hidden = sides.hidden;
    spec.styles = sides.styles;
    spec.colours = sides.colours;
    for (std::size_t side = 0; side < 4; ++side) spec.alphas[side] = std::clamp(style.border_side_alpha[side], 0.0f, 1.0f);
    spec.font_size = canvas::Pt{style.font_size};
    spec.root_font_size = canvas::Pt{style.root_font_size};
    return spec;
}

}  // namespace qm::story
