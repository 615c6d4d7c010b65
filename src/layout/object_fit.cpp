#include "layout/object_fit.h"

#include <algorithm>
#include <cmath>

#include "css/value_length.h"

namespace qm::layout {

FittedContent fit_replaced_content(ObjectFitMode mode, Pt box_width, Pt box_height,
                                   std::optional<IntrinsicSize> intrinsic, const ObjectPosition& position,
                                   Pt font_size, Pt root_font_size) {
    const FittedContent whole{Pt{}, Pt{}, box_width, box_height, false};
    if (mode == ObjectFitMode::Fill || !intrinsic) return whole;
    if (box_width <= Pt{} || box_height <= Pt{} || intrinsic->width <= Pt{} || intrinsic->height <= Pt{}) return whole;
    const float ratio_x = canvas::pt_to_f32(box_width) / canvas::pt_to_f32(intrinsic->width);
    const float ratio_y = canvas::pt_to_f32(box_height) / canvas::pt_to_f32(intrinsic->height);
    if (!(std::isfinite(ratio_x) && ratio_x > 0) || !(std::isfinite(ratio_y) && ratio_y > 0)) return whole;
    FittedContent out;
    out.fitted = true;
    const bool exceeds = intrinsic->width > box_width || intrinsic->height > box_height;
    if (mode == ObjectFitMode::None || (mode == ObjectFitMode::ScaleDown && !exceeds)) {
        out.width = intrinsic->width;
        out.height = intrinsic->height;
    } else {
        const float scale = mode == ObjectFitMode::Cover ? std::max(ratio_x, ratio_y) : std::min(ratio_x, ratio_y);
        out.width = canvas::pt_mul_f32(intrinsic->width, scale);
        out.height = canvas::pt_mul_f32(intrinsic->height, scale);
    }
    out.offset_x = css::resolve_length_to_pt(position.x, canvas::pt_sub(box_width, out.width), font_size, root_font_size);
    out.offset_y = css::resolve_length_to_pt(position.y, canvas::pt_sub(box_height, out.height), font_size, root_font_size);
    return out;
}

}  // namespace qm::layout
