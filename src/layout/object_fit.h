#pragma once
// Fitting replaced content (images, SVG drawings) into its box by object-fit and
// object-position (CSS Images 3, §5.5 and §5.6).

#include <cstdint>
#include <optional>

#include "canvas/pt.h"
#include "css/value_types.h"

namespace qm::layout {

using canvas::Pt;

// The numeric codes are those of the style's ObjectFit.
enum class ObjectFitMode : std::uint8_t { Fill = 0, Contain = 1, Cover = 2, None = 3, ScaleDown = 4 };

struct IntrinsicSize {
    Pt width;
    Pt height;
    friend bool operator==(const IntrinsicSize&, const IntrinsicSize&) = default;
};

struct ObjectPosition {
    css::CssLength x = css::CssLength::percent(0.5f);
    css::CssLength y = css::CssLength::percent(0.5f);
};

struct FittedContent {
    Pt offset_x, offset_y;  // within the box
    Pt width, height;
    bool fitted = false;  // false: the content fills the box
    friend bool operator==(const FittedContent&, const FittedContent&) = default;
};

// Fill, a missing intrinsic size, a non-positive box or intrinsic extent, or a scale ratio
// that is not a positive finite number give the whole box. Otherwise the content is the
// intrinsic size scaled (single precision, rounded to milli-points), placed by the
// object-position components resolved against the box minus the content per axis.
[[nodiscard]] FittedContent fit_replaced_content(ObjectFitMode mode, Pt box_width, Pt box_height,
                                                 std::optional<IntrinsicSize> intrinsic,
                                                 const ObjectPosition& position, Pt font_size, Pt root_font_size);

}  // namespace qm::layout
