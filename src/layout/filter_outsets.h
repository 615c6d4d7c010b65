#pragma once
// How far a CSS filter's output reaches past the box it filters: a blur spreads three times its
// radius, a drop shadow moves a copy by its offset and spreads it by its blur.

#include <optional>

#include "canvas/filter_spec.h"
#include "canvas/pt.h"

namespace qm::layout {

// Displacements of the box's edges: left and top zero or negative outwards, right and bottom
// zero or positive outwards; always whole milli-points after an update.
struct FilterOutsets {
    canvas::Pt left, top, right, bottom;
    friend constexpr bool operator==(const FilterOutsets&, const FilterOutsets&) = default;
};

// Every side moved outwards by three times the radius (a negative radius counts as 0).
void extend_filter_outsets_for_blur(FilterOutsets& outsets, canvas::Pt radius);
// Each side moved outwards as far as the shifted, blurred shadow reaches past it.
void extend_filter_outsets_for_drop_shadow(FilterOutsets& outsets, const canvas::FilterDropShadowSpec& shadow);

// The reach of a whole filter, its functions taken in order (or, without a function list, its
// blur and then its drop shadows); none when an SVG or url() filter makes it unknown.
std::optional<FilterOutsets> filter_outsets(const canvas::PaintFilterSpec& filter);

}  // namespace qm::layout
