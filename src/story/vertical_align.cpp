#include "story/vertical_align.h"

#include <variant>

#include "css/value_length.h"
#include "text/computed_text_style.h"

namespace qm::story {
namespace {

using canvas::Pt;

// m / d rounded to the nearest whole milli-point, ties toward the larger magnitude.
std::int64_t divide_rounded(std::int64_t m, std::int64_t d) {
    const std::int64_t half = d / 2;
    return m >= 0 ? (m + half) / d : -((half - m) / d);
}

}  // namespace

VerticalAlign resolve_vertical_align(const style::ComputedStyle& style, Pt font_size) {
    if (const auto* length = std::get_if<css::CssLength>(&style.vertical_align)) {
        const Pt line_height = text::text_style_from_computed(style).line_height;
        return {VerticalAlignKind::BaselineShift,
                css::resolve_length_to_pt(*length, line_height, font_size, Pt{style.root_font_size})};
    }
    const std::int64_t m = canvas::pt_to_milli(font_size);
    switch (std::get<css::VerticalAlignKeyword>(style.vertical_align)) {
        case css::VerticalAlignKeyword::Baseline: return {};
        case css::VerticalAlignKeyword::Sub:
            return {VerticalAlignKind::BaselineShift, canvas::pt_from_milli(-divide_rounded(m, 5))};
        case css::VerticalAlignKeyword::Super:
            return {VerticalAlignKind::BaselineShift, canvas::pt_from_milli(divide_rounded(m, 3))};
        case css::VerticalAlignKeyword::TextTop: return {VerticalAlignKind::TextTop, Pt{}};
        case css::VerticalAlignKeyword::Top: return {VerticalAlignKind::Top, Pt{}};
        case css::VerticalAlignKeyword::Middle: return {VerticalAlignKind::Middle, Pt{}};
        case css::VerticalAlignKeyword::TextBottom: return {VerticalAlignKind::TextBottom, Pt{}};
        case css::VerticalAlignKeyword::Bottom: return {VerticalAlignKind::Bottom, Pt{}};
    }
    return {};
}

VerticalAlign own_run_vertical_align(const style::ComputedStyle& style) {
    if (style.display != style::DisplayKind::Inline) return {};
    const VerticalAlign own = resolve_vertical_align(style, Pt{style.font_size});
    return own.kind == VerticalAlignKind::BaselineShift ? VerticalAlign{} : own;
}

}  // namespace qm::story
