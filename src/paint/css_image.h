#pragma once
// One CSS image value painted into a rectangle: a url image as one DrawImage, a linear gradient
// as an axial shading (or solid bands for a repeating gradient with only hard colour changes),
// a radial gradient as a radial shading scaled into its ellipse, a conic gradient as a conic
// shading. Shadings are clipped to the rectangle inside their own saved state.

#include <optional>

#include "canvas/canvas.h"
#include "css/image_types.h"

namespace qm::paint {

using canvas::Canvas;
using canvas::Color;
using canvas::Pt;

// Records a shading given in the canvas's coordinates. A folding canvas has no transform to
// place it with, so the folded matrix goes before it as a ConcatMatrix of its own: the caller
// records it inside a saved state, which ends that matrix.
void record_shading(Canvas& canvas, canvas::Shading shading);

// Records the image into (x, y, width, height); None, and gradients with fewer than two stops,
// record nothing. On a canvas that folds transforms a shading is placed through the folded
// transform, as its clip and band corners are.
void paint_css_image(Canvas& canvas, Pt x, Pt y, Pt width, Pt height, const css::CssImage& image);

// The colour of a gradient that is one opaque colour throughout (every stop of the first
// stop's colour with an alpha of at least 0.999999); none otherwise.
[[nodiscard]] std::optional<Color> solid_gradient_color(const css::CssImage& image);

}  // namespace qm::paint
