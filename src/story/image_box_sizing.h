#pragma once
// The box size of an img element, settled while the story is built: no containing block exists
// yet, so percentages resolve against a 225 x 112.5 pt box (300 x 150 CSS pixels), and the
// effective lengths go on to layout, which resolves them again against the real one.

#include <optional>
#include <string_view>
#include <utility>

#include "canvas/pt.h"
#include "css/value_types.h"
#include "style/computed_style.h"

namespace qm::story {

using canvas::Pt;

// The reference box of percentages at story time.
inline const Pt kStoryPercentWidth = canvas::pt_from_milli(225000);
inline const Pt kStoryPercentHeight = canvas::pt_from_milli(112500);

struct ImageBoxSize {
    css::CssLength effective_width;   // the box lengths layout resolves
    css::CssLength effective_height;
    float ratio = 0;                  // width over height
    // effective_width is the natural width standing for an automatic one: an imposed height
    // gives the width through the ratio instead.
    bool width_follows_ratio = false;
    Pt final_width;                   // the image's own size, at least 1 pt each
    Pt final_height;
};

// Auto, inherit and initial.
[[nodiscard]] bool is_auto_like(const css::CssLength& length);

// A presentational length attribute: a trailing "px" removed, then trimmed and read as a
// decimal number of CSS pixels (times 0.75 in single precision); nothing when not a number.
[[nodiscard]] std::optional<Pt> parse_html_length_attr(std::optional<std::string_view> text);

// a * b / c in single precision; 0 when any of them is zero or negative or the result is not
// finite.
[[nodiscard]] Pt proportional_length(Pt a, Pt b, Pt c);
// The length, but at least one point.
[[nodiscard]] Pt at_least_one_point(Pt length);

// Combines the intrinsic size, the width and height attributes and the style's sizes, minimum
// and maximum sizes and aspect-ratio (the min/max rules of CSS 2.1 section 10.4 for replaced
// elements with an intrinsic ratio).
[[nodiscard]] ImageBoxSize size_image_box(const style::ComputedStyle& style, std::optional<std::string_view> width_attr,
                                          std::optional<std::string_view> height_attr,
                                          std::optional<std::pair<Pt, Pt>> intrinsic);

}  // namespace qm::story
