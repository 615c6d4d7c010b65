#pragma once
// A calc() length that mixes units, reduced to an absolute part and six coefficients, each a
// fraction of one reference size known only at layout time (font sizes, viewport).

#include "canvas/pt.h"

namespace qm::canvas {

// Coefficients are raw I32F32 fractions of their reference size: raw 2^32 takes it once.
// Percentages of the font size are folded into `em` by the producer.
struct LinearLength {
    Pt abs{};
    I32F32 em{};    // the element's font size
    I32F32 rem{};   // the root font size
    I32F32 vw{};    // the viewport width
    I32F32 vh{};    // the viewport height
    I32F32 vmin{};  // the smaller of viewport width and height
    I32F32 vmax{};  // the larger of viewport width and height

    friend constexpr bool operator==(const LinearLength&, const LinearLength&) = default;
};

// abs + em*em_base + rem*rem_base + vw*width + vh*height + vmin*min + vmax*max. Each product is
// floored to raw I32F32 and saturated, then every term is rounded to whole milli-points before
// the exact sum, which saturates once at the end. Callers pass 0 for sizes they do not have.
Pt resolve_calc_length(const LinearLength& length, Pt em_base, Pt rem_base, Pt viewport_width,
                       Pt viewport_height);

}  // namespace qm::canvas
