#pragma once
// Colour stops of gradients along the gradient line (offset 0 at its start, 1 at its end):
// stop positions resolved from the style, and repeating gradients expanded over the line.

#include <cstddef>
#include <vector>

#include "canvas/display_list.h"
#include "css/image_types.h"

namespace qm::paint {

using canvas::ShadingStop;

// Most stops a repeating gradient expands to; a finer repetition is cut off there.
inline constexpr std::size_t kMaxExpandedGradientStops = 4096;

// The stops of a repeating gradient over the whole line, non-decreasing, with stops added at
// exactly 0 and 1 where none falls there. Without repetition, with fewer than two stops or with
// an unusable period the input comes back unchanged; so it does when the expansion would leave
// fewer than two stops. For a Length period the input offsets are fractions of the period.
[[nodiscard]] std::vector<ShadingStop> expand_repeating_gradient_stops(const std::vector<ShadingStop>& stops,
                                                                       float line_length,
                                                                       const css::GradientRepeat& repeat);

// Offsets from the written stop positions (length / line_length + fraction), auto stops spaced
// evenly, made non-decreasing and cut to 0..1 with interpolated stops at the ends. Without
// positions (or with a mismatched list, fewer than two stops or no line length) the stops are
// returned as they are.
[[nodiscard]] std::vector<ShadingStop> normalize_gradient_stops(
    const std::vector<ShadingStop>& stops, const std::optional<css::StopPositions>& stop_positions,
    float line_length);

}  // namespace qm::paint
