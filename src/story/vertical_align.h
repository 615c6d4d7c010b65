#pragma once
// The vertical alignment an inline item carries into line layout: a keyword, or a shift of the
// baseline in points (positive raises it, as CSS lengths of vertical-align do).

#include <cstdint>

#include "canvas/pt.h"
#include "style/computed_style.h"

namespace qm::story {

enum class VerticalAlignKind : std::uint8_t {
    Baseline = 0,
    BaselineShift = 1,
    Top = 2,
    TextTop = 3,
    Middle = 4,
    TextBottom = 5,
    Bottom = 6,
};

struct VerticalAlign {
    VerticalAlignKind kind = VerticalAlignKind::Baseline;
    canvas::Pt shift;  // BaselineShift only
    friend bool operator==(const VerticalAlign&, const VerticalAlign&) = default;
};

// The style's vertical-align at `font_size`: sub lowers by a fifth and super raises by a third
// of the font size (whole milli-points, rounded to nearest); a length or percentage (of the
// line height) shifts by its resolved value.
[[nodiscard]] VerticalAlign resolve_vertical_align(const style::ComputedStyle& style, canvas::Pt font_size);

// What the text and spaces of an element align by: an inline element's keyword alignment. Its
// shift is not theirs but the element's, which moves all of its content by it.
[[nodiscard]] VerticalAlign own_run_vertical_align(const style::ComputedStyle& style);

}  // namespace qm::story
