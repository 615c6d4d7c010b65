#pragma once
// How the block layouts read the kind of a CSS length: which lengths are automatic, which depend
// on a percentage base, and which give a definite box height.

#include "canvas/pt.h"
#include "css/value_types.h"

namespace qm::layout {

using css::CssLength;

// auto, inherit and initial: the kinds that leave a size to the layout.
bool is_auto_like(const CssLength& length);
// content, min-content, max-content and fit-content.
bool is_intrinsic_keyword(const CssLength& length);
// A width from which an aspect ratio derives the box's height: a length, or automatic (a block
// stretches to its containing block); not a content keyword, which sizes from the content.
bool width_gives_aspect_height(const CssLength& width);
// The percentage coefficient of a calc(), clamped or font-relative length is not exactly zero
// (NaN counts as not zero), or a percentage takes part in a min()/max() length. Other kinds
// have no coefficient and answer false.
bool has_percentage_part(const CssLength& length);
// A percentage, or a sum or comparison with a percentage part: its value needs a definite base.
bool needs_percentage_base(const CssLength& length);
// A `height` that fixes the box height whatever the available height: not auto-like, not a
// percentage and not a calc() with a percentage part.
bool is_definite_height(const CssLength& height);
// A height, max-height or min-height that resolves at this available height: not auto-like, and
// not a percentage (or a calc() with one) under an unbounded available height.
bool height_resolves_at(const CssLength& height, canvas::Pt avail_h);
// The length depends on its base beyond rounding noise: a percentage, or a percentage part,
// whose magnitude exceeds 2^-23.
bool depends_on_percentage(const CssLength& length);

}  // namespace qm::layout
