#pragma once
// The used box of a block container for one available width: margins, border widths, paddings
// (scrollbar gutters included), the content width and the border-box width. Pure functions of
// the container and the available width, which is the percentage base of every length here.

#include <optional>

#include "canvas/pt.h"
#include "css/value_types.h"
#include "layout/container_margin_collapse.h"
#include "layout/flowable_records.h"
#include "layout/intrinsic_width_cache.h"
#include "paint/box_geometry.h"

namespace qm::layout {

using canvas::Pt;
using paint::EdgeInsets;

class ContainerFlowable;
class Flowable;

struct ContainerBoxMetrics {
    // Top and bottom collapsed with the first and last in-flow child margins that collapse
    // through; left and right resolved, or an `auto` margin's share of the free space.
    EdgeInsets margin;
    // The sets the collapsed top and bottom margins come from, to be joined with the margins
    // around the container.
    AdjoiningMargins top_margins;
    AdjoiningMargins bottom_margins;
    EdgeInsets border;
    // Paddings plus scrollbar gutters.
    EdgeInsets padding;
    // Never negative: the available width offered to every child.
    Pt content_width;
    // Content width plus horizontal borders and paddings; under border-box sizing the width
    // limits may leave it below them.
    Pt border_box_width;
    // The child margins that collapse through the top and bottom edges, kept for the layouts and
    // splits at this width, which would otherwise ask every child for its margins again.
    CollapsedChildMargins collapsed_children;
};

ContainerBoxMetrics resolve_container_box_model(const ContainerFlowable& container, Pt avail_w);

// min-width or max-width (which may be an intrinsic keyword) at avail_w; never negative, none
// for no limit.
std::optional<Pt> resolve_width_constraint(const ContainerFlowable& container,
                                           const css::CssLength& limit, Pt avail_w);

// A padding resolved against `base`; a negative one (which only calc() can give) counts as 0.
Pt resolve_padding(const ContainerFlowable& container, const css::CssLength& padding, Pt base);

// A length whose base may be unbounded: none for auto-like lengths and for percentage lengths
// against an unbounded base; otherwise resolved and never negative.
std::optional<Pt> resolve_optional_length_nonneg(const css::CssLength& length, Pt base, Pt font_size,
                                                 Pt root_font_size);

// The widest width of the content (at least 0), each child asked at avail_w; none as soon as one
// answers none. Floats count as a shrink-to-fit box lays them out (CSS 2.1 §10.3.5): at
// min-content each alone, otherwise side by side and beside the in-flow boxes that follow them
// until a box clears them; a float without an answer counts nothing. Absolutely positioned children
// count nothing. Kept in the container's layout cache.
std::optional<Pt> widest_content_width(const ContainerFlowable& container, IntrinsicWidth which, Pt avail_w);

}  // namespace qm::layout
