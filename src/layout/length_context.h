#pragma once
// The font sizes against which a flowable resolves its stored CSS lengths (em and rem).

#include "canvas/pt.h"
#include "css/value_types.h"

namespace qm::layout {

struct LengthContext {
    canvas::Pt font_size;
    canvas::Pt root_font_size;

    // The length against `base` (percentages) and these font sizes; not floored.
    canvas::Pt resolve(const css::CssLength& length, canvas::Pt base) const;

    friend bool operator==(const LengthContext&, const LengthContext&) = default;
};

}  // namespace qm::layout
