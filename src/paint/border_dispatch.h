#pragma once
// Borders painted side by side: the dispatcher that paints a box's four sides (with uniform
// shortcuts for one solid colour, double, dotted and dashed borders), the per-side painter that
// cuts a side at its corner split lines, and the box-border painter that applies border opacity.

#include <array>
#include <optional>

#include "canvas/canvas.h"
#include "paint/border_style.h"
#include "paint/box_geometry.h"

namespace qm::paint {

using canvas::Rect;

// What the per-side painter is handed for one side.
struct BorderSideStyle {
    Color color;
    float opacity = 1.0f;
    BoxSide side = BoxSide::Top;
    BorderStyle style = BorderStyle::Solid;
    friend bool operator==(const BorderSideStyle&, const BorderSideStyle&) = default;
};

// One side, inside its own saved state; nothing for a width of zero or less or an unset
// colour. `horizontal_rects` paints a solid or 3D top or bottom side as a whole band; every
// other side is cut at the corner split points (a filled quadrilateral when solid, a clip for
// the style's painter otherwise). With radii, dotted, dashed and double sides follow the
// rounded ring; the caller has clipped the canvas to that ring.
void paint_border_side(Canvas& canvas, BoxSide side, const Rect& box, const EdgeInsets& widths,
                       const BorderSideStyle& side_style, BorderStyle style, bool horizontal_rects,
                       const std::optional<CornerRadii>& radii);

// The whole border. One set colour: all solid fills each side's band; equal widths and all
// double, all dotted or all dashed take their uniform painters. Every other border goes side by
// side, square borders top, bottom, left, right, rounded ones by style priority (dotted,
// dashed and double first, solid last) so that the stronger style lies on top.
void paint_border_sides(Canvas& canvas, const Rect& box, const EdgeInsets& widths, const BorderColors& colors,
                        const BorderStyles& styles, const std::optional<CornerRadii>& radii);

// paint_border_sides under the border's opacity when the four opacities agree (within 1e-6);
// otherwise each side by itself with its own opacity, top, bottom, left, right.
void paint_box_borders(Canvas& canvas, const Rect& box, const EdgeInsets& widths, const BorderColors& colors,
                       const std::array<float, 4>& opacities, const BorderStyles& styles,
                       const std::optional<CornerRadii>& radii);

}  // namespace qm::paint
