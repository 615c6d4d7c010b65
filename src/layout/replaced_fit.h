#pragma once
// CSS `object-fit` and `object-position` (CSS Images Level 3 §5.5, §5.6): where the content of
// a replaced element lands inside its box.

#include <optional>

#include "canvas/display_list.h"
#include "css/value_types.h"
#include "layout/length_context.h"
#include "style/computed_types.h"

namespace qm::layout {

struct FitResult {
    // The content's top-left corner relative to the box.
    canvas::Pt offset_x;
    canvas::Pt offset_y;
    canvas::Pt content_width;
    canvas::Pt content_height;
    // False when the content simply fills the box (fill, no intrinsic size, or no usable ratio).
    bool fitted = false;
    friend bool operator==(const FitResult&, const FitResult&) = default;
};

// The scale is chosen in single precision from the ratios box / intrinsic per axis; the
// content size is the intrinsic size times the scale on the milli-point grid. Each position
// component is resolved with the box extent minus the content extent as its percentage base.
[[nodiscard]] FitResult fit_replaced_content(style::ObjectFit fit, canvas::Size box,
                                             std::optional<canvas::Size> intrinsic,
                                             const css::CssLength& position_x, const css::CssLength& position_y,
                                             const LengthContext& lengths);

}  // namespace qm::layout
