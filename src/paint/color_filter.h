#pragma once
// The colour-only CSS filter functions (saturate and grayscale, contrast, hue-rotate, invert,
// sepia, brightness) applied straight to the colours a box paints and to its gradient stops.

#include "canvas/filter_spec.h"
#include "css/image_types.h"

namespace qm::paint {

using canvas::Color;
using canvas::PaintFilterSpec;

// The colour through the filter's colour factors, in the fixed order saturate, contrast,
// hue-rotate, invert, sepia, brightness (Filter Effects 1, section 13.1), each step clamping to
// 0..1. Without a filter, or with identity factors, the colour comes back unchanged.
[[nodiscard]] Color apply_color_filter(const PaintFilterSpec* filter, const Color& color);
// A copy of the image with every gradient stop's colour filtered; offsets, alphas and geometry
// are kept, and a url image is copied as it is.
[[nodiscard]] css::CssImage filter_image_stop_colors(const PaintFilterSpec* filter, const css::CssImage& image);

}  // namespace qm::paint
