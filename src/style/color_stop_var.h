#pragma once
// Gradient colour stops whose value held var(), read again once the element's custom
// properties are known: the colour (which may be currentcolor or come through var()) and the
// stop's positions, each resolved with the element's font sizes.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "css/color_types.h"
#include "css/image_types.h"
#include "style/computed_style.h"

namespace qm::style {

// One stop: its colour with alpha, and its position along the gradient line when one was given.
struct ResolvedColorStop {
    css::CssColor color;
    std::optional<GradientStopPosition> position;
    friend bool operator==(const ResolvedColorStop&, const ResolvedColorStop&) = default;
};

// One stop of `color` per position text, in order. Each text is a length (a bare number only
// when zero) or a length reached through var(); em and rem take the element's font size and
// root font size. Nothing when any text is no such length.
[[nodiscard]] std::optional<std::vector<ResolvedColorStop>> resolve_color_stop_positions(
    std::span<const std::string> position_texts, const ComputedStyle& style, const css::CssColor& color);

// "colour [position [position]]" where any part may hold var(): one stop without a position, or
// one stop per position, all of the same colour. Nothing for an unreadable colour or position,
// an empty text, or more than two positions.
[[nodiscard]] std::optional<std::vector<ResolvedColorStop>> parse_color_stop_var(const ComputedStyle& style,
                                                                                  std::string_view text);

}  // namespace qm::style
