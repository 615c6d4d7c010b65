#pragma once
// Box edges and corners on the milli-point grid: edge insets, the radii of one box edge derived
// from another's, the CSS boxes of a background (border, padding, content box) and alignment
// to the CSS pixel grid. Pure values: nothing here records on a canvas.

#include <cstdint>
#include <utility>

#include "canvas/pt.h"
#include "css/value_length.h"

namespace qm::paint {

using canvas::Pt;
using canvas::Rect;
using css::CornerRadii;

// Widths of a box's four edges (borders, paddings, outsets); negative moves an edge outwards.
// v, or 0 where v is negative.
constexpr Pt clamp_zero(Pt v) { return canvas::pt_max(v, Pt{}); }

struct EdgeInsets {
    Pt top, right, bottom, left;
    friend constexpr bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// The box of a background layer as the keyword parser yields it; other codes are the content box.
enum class VisualBox : std::uint8_t { BorderBox = 0, PaddingBox = 1, ContentBox = 2 };

// Each radius reduced by the inset of the edge it runs along (horizontal radii by the left or
// right inset, vertical ones by the top or bottom inset), never below zero.
[[nodiscard]] CornerRadii inner_corner_radii(const CornerRadii& radii, const EdgeInsets& insets);
// Each radius enlarged by the outset of its edge, never below zero; a zero radius grows too.
[[nodiscard]] CornerRadii outer_corner_radii(const CornerRadii& radii, const EdgeInsets& outsets);
// The radii of the named box: unchanged for the border box, the border widths taken off for the
// padding box, borders and paddings taken off for the content box.
[[nodiscard]] CornerRadii background_clip_radii(VisualBox box, const CornerRadii& radii,
                                                const EdgeInsets& borders, const EdgeInsets& paddings);
// Every radius plus (grow) or minus (shrink) one signed distance, never below zero.
[[nodiscard]] CornerRadii grow_corner_radii(const CornerRadii& radii, Pt distance);
[[nodiscard]] CornerRadii shrink_corner_radii(const CornerRadii& radii, Pt distance);
// True when any of the eight radii is greater than zero.
[[nodiscard]] bool has_positive_radius(const CornerRadii& radii);
// All eight radii set to r.
[[nodiscard]] CornerRadii uniform_corner_radii(Pt r);

// One axis of a rectangle (start, length) with both edges moved to the nearest CSS pixel
// (0.75 pt) when `snap` is on; the length follows from the snapped edges, never below zero.
[[nodiscard]] std::pair<Pt, Pt> snap_to_css_pixel(bool snap, Pt start, Pt length);

// The rectangle of the border, padding or content box. The paddings enter only as the top and
// left ones and the content size as laid out; negative sizes become zero.
[[nodiscard]] Rect background_area_geometry(VisualBox box, const Rect& border_box, const EdgeInsets& borders,
                                            Pt padding_top, Pt padding_left, Pt content_width,
                                            Pt content_height);

}  // namespace qm::paint
