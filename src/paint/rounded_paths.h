#pragma once
// Box outlines as canvas paths: rectangles with elliptical corners (one cubic per corner, or
// four 22.5-degree cubics on request), quarter arcs of an ellipse, and boxes whose four corners
// share one circular radius. The builders append path segments only; the caller records what
// makes the path visible (fill, stroke or clip).

#include <array>
#include <cstdint>
#include <utility>

#include "canvas/canvas.h"
#include "paint/box_geometry.h"

namespace qm::paint {

using canvas::Canvas;
using canvas::Point;

// The length of a corner curve's control arms as a fraction of the radius (f32 of 0.55228477...).
inline constexpr float kCornerKappa = 0.5522848f;

// A quarter of an ellipse, drawn in the direction of increasing angle (clockwise with y down).
enum class ArcQuadrant : std::uint8_t { TopRight = 0, BottomRight = 1, BottomLeft = 2, TopLeft = 3 };

// Control and end points of four cubics tracing the unit circle's quarter from (0, -1) to
// (1, 0), with arms of (2/3)·tan(11.25°). Two entries sit one unit in the last place above the
// exact construction; the table as written is the one to use.
inline constexpr std::array<std::pair<float, float>, 12> kQuarterArcPoints{{
    {0.13260825f, -1.0f},        {0.260169387f, -0.974626482f}, {0.382683426f, -0.923879504f},
    {0.505197525f, -0.873132527f}, {0.61333859f, -0.800874949f}, {0.707106769f, -0.707106769f},
    {0.800874949f, -0.61333859f}, {0.873132527f, -0.505197525f}, {0.923879504f, -0.382683426f},
    {0.974626482f, -0.260169387f}, {1.0f, -0.13260825f},         {1.0f, 0.0f},
}};

// The point of the ellipse (cx, cy, rx, ry) for the unit pair (a, b) of quadrant 0, turned
// into `quadrant`.
[[nodiscard]] Point ellipse_arc_point(ArcQuadrant quadrant, Pt cx, Pt cy, Pt rx, Pt ry, float a, float b);
// Four CurveTo of the quadrant's arc; the current point must already be its start point.
void append_arc_path(Canvas& canvas, Pt cx, Pt cy, Pt rx, Pt ry, ArcQuadrant quadrant);

// One closed subpath clockwise from the end of the top-left corner. Radii below zero count as
// zero and all are scaled by one factor when a side's two radii overlap; a corner with a zero
// radius is sharp; all radii zero give the plain five-command rectangle.
void append_rounded_rect_path(Canvas& canvas, Pt x, Pt y, Pt width, Pt height, const CornerRadii& radii,
                              bool arc_corners);
// The rounded path (single-curve corners), then Fill.
void fill_rounded_rect(Canvas& canvas, Pt x, Pt y, Pt width, Pt height, const CornerRadii& radii);
// ClipRect when no radius is positive, else the rounded path and a non-zero ClipPath.
void clip_rounded_box(Canvas& canvas, Pt x, Pt y, Pt width, Pt height, const CornerRadii& radii);
// The ring between the rounded border box and its inner edge `widths` in, as an even-odd clip:
// square border sides drawn inside it come out rounded.
void clip_border_ring(Canvas& canvas, const Rect& box, const EdgeInsets& widths, const CornerRadii& radii);

// A box whose corners are quarter circles of `radius`, clamped to half the width and height.
// A radius of zero or less fills the rectangle at once instead (DrawRect).
void append_box_outline_path(Canvas& canvas, Pt x, Pt y, Pt width, Pt height, Pt radius);

}  // namespace qm::paint
