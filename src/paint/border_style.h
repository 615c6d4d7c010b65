#pragma once
// What a border style asks of the stroke state and of its colour: the line cap and dash pattern
// of a stroked border line, and the two shades of a groove, ridge, inset or outset border.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "canvas/canvas.h"
#include "css/value_types.h"

namespace qm::paint {

using canvas::Canvas;
using canvas::Color;
using canvas::Pt;
using css::BorderStyle;

// The four sides of a box, in the order of EdgeInsets and of every per-side border input.
enum class BoxSide : std::uint8_t { Top = 0, Right = 1, Bottom = 2, Left = 3 };
using BorderStyles = std::array<BorderStyle, 4>;  // top, right, bottom, left
using BorderColors = std::array<Color, 4>;        // top, right, bottom, left
// How far apart the four sides' opacities may be and still paint as one.
inline constexpr float kOpacityTolerance = 1e-6f;

// The colour of a side without a border colour: -1 in all three channels.
inline constexpr Color kUnsetBorderColor{-1.0f, -1.0f, -1.0f};
[[nodiscard]] bool is_unset_border_color(const Color& color);
[[nodiscard]] bool is_3d_border_style(BorderStyle style);

// Records SetDash with the pattern, or with an empty pattern (a solid line) when the pattern
// is not one a PDF dash array may hold: a negative entry, or entries that are all zero.
void record_border_dash(Canvas& canvas, std::vector<Pt> pattern);

// Dotted: round caps, dots of 1/100 of the width (at least 0.01 pt) every twice the width.
// Dashed: butt caps, dashes of twice the width with gaps of the width. Every other style: butt
// caps and no dash. The cap is recorded only when it changes, the dash every time (phase 0).
void set_border_dash_style(Canvas& canvas, BorderStyle style, Pt width);

// The (first, second) colours of a 3D style: groove and inset give (dark, light), ridge and
// outset (light, dark), every other style the colour twice. The dark shade takes 0.33 off the
// largest channel; the light one is the colour itself unless it is too close to the dark shade
// (WCAG 2.0 contrast below 1.75 for a colour of low red and green), then it is lightened.
[[nodiscard]] std::pair<Color, Color> shade_border_color(BorderStyle style, const Color& color);

}  // namespace qm::paint
