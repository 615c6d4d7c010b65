#pragma once
// The clip of a box from its `clip` rectangle and its `clip-path` value (CSS Masking 1,
// sections 5 and 6): the reference box of the geometry box keyword, the basic shapes laid out
// in it, and the rectangle and rounded-rectangle clips they end in.

#include <array>
#include <optional>

#include "canvas/canvas.h"
#include "css/shape_types.h"
#include "paint/box_geometry.h"

namespace qm::paint {

using canvas::Canvas;
using canvas::Point;

// A reference box and its corner radii.
struct ReferenceBox {
    Rect rect;
    CornerRadii radii;
    friend bool operator==(const ReferenceBox&, const ReferenceBox&) = default;
};

// The edge geometry the reference boxes are built from. `in_use` borders and paddings are the
// box's own, or those of the unsplit box for a slice fragment; the content-box width always
// takes the current layout's left and right borders and paddings.
struct ClipEdges {
    EdgeInsets margins;
    EdgeInsets borders;           // in use
    EdgeInsets paddings;          // in use
    EdgeInsets layout_borders;    // of the current layout
    EdgeInsets layout_paddings;   // of the current layout
    Pt content_height;            // in use, not negative
};

// The margin, border, half-border, padding or content box of a border box, with its radii.
[[nodiscard]] ReferenceBox clip_reference_box(css::GeometryBox geometry_box, const Rect& border_box,
                                              const ClipEdges& edges, const CornerRadii& box_radii);

// A rect() rectangle: top and bottom measured down from the box's top edge, left and right
// from its left edge (auto: the box's own edge); a right edge left of the left edge, or a
// bottom above the top, gives a zero size. Not limited to the box.
[[nodiscard]] Rect resolve_clip_rect(Pt font_size, Pt root_font_size, const std::array<css::CssLength, 4>& edges,
                                     const Rect& box);

// ClipRect without radii; with them the rounded rectangle (radii resolved against the
// rectangle's own width and height) and a non-zero ClipPath.
void clip_rounded_rect(Canvas& canvas, const Rect& rect, const std::optional<css::RoundRadii>& radii, Pt font_size,
                       Pt root_font_size);

// One radius of an ellipse along one axis: a length (percentages of the axis extent), or the
// distance from the centre c to the nearer (closest-*) or farther (farthest-*) edge of the
// axis [start, start + extent].
[[nodiscard]] Pt resolve_clip_radius(const css::ShapeRadius& radius, Pt c, Pt start, Pt extent, Pt font_size,
                                     Pt root_font_size);
// The distance from (cx, cy) to the nearest or the farthest corner of the box, the square root
// taken in single precision.
[[nodiscard]] Pt clip_corner_distance(Pt cx, Pt cy, const Rect& box, bool farthest);

// The unsplit box that a fragment is a slice of.
struct WholeBoxGeometry {
    std::array<css::CssLength, 8> border_radii;
    Pt border_box_height;
    EdgeInsets borders;
    EdgeInsets paddings;
};

// The laid-out box to clip, as the container's draw knows it.
struct ClipBox {
    Pt x, y;  // the margin edge's draw position
    EdgeInsets margins, borders, paddings;
    Pt border_box_width, border_box_height, content_height;
    // Horizontal radii of the corners top-left, top-right, bottom-right, bottom-left, then the
    // vertical ones.
    std::array<css::CssLength, 8> border_radii;
    std::optional<WholeBoxGeometry> whole_box;
    bool decoration_break_clone = false;
    bool snap_x = false, snap_y = false;
    Pt font_size, root_font_size;
};

// What clips the box: the `clip` rectangle (top, right, bottom, left) and the clip-path value.
struct ClipValues {
    const std::optional<std::array<css::CssLength, 4>>& clip_rect;
    const css::ClipPathValue& clip_path;
};

// Records SaveState and the clips of the box and reports true, or records nothing and reports
// false when the box has neither. The caller restores the state after the box's content when
// the answer is true.
[[nodiscard]] bool build_clip_path(Canvas& canvas, const ClipBox& box, const ClipValues& values);

}  // namespace qm::paint
