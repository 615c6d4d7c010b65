#pragma once
// Gradient colour stops (CSS Images Level 3 and 4): stop readers, the fix-up of missing and
// decreasing positions, clipping to the gradient line, interpolation hints and repeat periods.

#include <optional>
#include <string_view>
#include <vector>

#include "canvas/display_list.h"
#include "css/value_types.h"
#include "css/image_types.h"

namespace qm::css {

using canvas::ShadingStop;

// A colour stop with an optional position (a fraction of the gradient line).
struct ColorStopEntry {
    canvas::Color color;
    float alpha = 1.0f;
    bool has_position = false;
    float position = 0.0f;
    friend bool operator==(const ColorStopEntry&, const ColorStopEntry&) = default;
};

// A colour stop at an absolute position along the line.
struct AbsoluteStopEntry {
    canvas::Color color;
    float alpha = 1.0f;
    Pt position{};
    friend bool operator==(const AbsoluteStopEntry&, const AbsoluteStopEntry&) = default;
};

struct GradientStops {
    std::vector<ShadingStop> stops;
    GradientRepeat repeat;
    friend bool operator==(const GradientStops&, const GradientStops&) = default;
};

// "0", or a non-negative px or pt length.
[[nodiscard]] std::optional<Pt> parse_color_stop_position(std::string_view token);
[[nodiscard]] std::optional<GradientStopPosition> resolve_stop_position(const CssLength& length, Pt em_base,
                                                                        Pt rem_base);
// A conic position as a fraction of a turn.
[[nodiscard]] std::optional<float> parse_conic_stop_fraction(std::string_view text);
// The second position of "colour position position".
[[nodiscard]] std::optional<float> parse_conic_second_stop_fraction(std::string_view text);

[[nodiscard]] GradientStops finish_gradient_stops(const std::vector<ColorStopEntry>& entries,
                                                  const std::vector<float>& hints,
                                                  const std::vector<AbsoluteStopEntry>& absolute, bool repeating);
[[nodiscard]] std::vector<ShadingStop> fix_up_stop_positions(const std::vector<ColorStopEntry>& entries);
[[nodiscard]] std::vector<ShadingStop> apply_color_hints(const std::vector<ShadingStop>& stops,
                                                         const std::vector<float>& hints);

}  // namespace qm::css
