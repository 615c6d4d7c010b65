#include "layout/replaced_fit.h"

#include <algorithm>
#include <cmath>

namespace qm::layout {

namespace {

using canvas::Pt;

bool finite_positive(float value) { return std::isfinite(value) && value > 0.0f; }

}  // namespace

FitResult fit_replaced_content(style::ObjectFit fit, canvas::Size box, std::optional<canvas::Size> intrinsic,
                               const css::CssLength& position_x, const css::CssLength& position_y,
                               const LengthContext& lengths) {
    const FitResult filled{Pt{}, Pt{}, box.width, box.height, false};
    if (fit == style::ObjectFit::Fill || !intrinsic) return filled;
    if (box.width <= Pt{} || box.height <= Pt{} || intrinsic->width <= Pt{} || intrinsic->height <= Pt{}) {
        return filled;
    }
    const float ratio_x = canvas::pt_to_f32(box.width) / canvas::pt_to_f32(intrinsic->width);
    const float ratio_y = canvas::pt_to_f32(box.height) / canvas::pt_to_f32(intrinsic->height);
    if (!finite_positive(ratio_x) || !finite_positive(ratio_y)) return filled;

    // none, and scale-down of content that fits, keep the intrinsic size itself.
    canvas::Size content = *intrinsic;
    const bool exceeds = intrinsic->width > box.width || intrinsic->height > box.height;
    const bool contain = fit == style::ObjectFit::Contain || (fit == style::ObjectFit::ScaleDown && exceeds);
    if (contain || fit == style::ObjectFit::Cover) {
        const float scale = contain ? std::min(ratio_x, ratio_y) : std::max(ratio_x, ratio_y);
        content = canvas::Size{canvas::pt_mul_f32(intrinsic->width, scale),
                               canvas::pt_mul_f32(intrinsic->height, scale)};
    }
    return FitResult{lengths.resolve(position_x, canvas::pt_sub(box.width, content.width)),
                     lengths.resolve(position_y, canvas::pt_sub(box.height, content.height)), content.width,
                     content.height, true};
}

}  // namespace qm::layout
