#include "layout/filter_outsets.h"

#include <variant>

#include "base/numeric.h"

namespace qm::layout {

namespace {

using canvas::Pt;

// Three standard deviations of a blur, in whole milli-points: the radius in single precision
// times 3, then times 1000 rounded half away from zero.
std::int64_t blur_extent_milli(Pt radius) {
    const float extent = canvas::pt_to_f32(canvas::pt_max(radius, Pt{})) * 3.0f;
    return saturating_cast<std::int64_t>(round_half_away(static_cast<double>(extent) * 1000.0));
}

Pt milli_sum(Pt side, std::int64_t a, std::int64_t b) {
    return canvas::pt_from_milli(static_cast<i128>(canvas::pt_to_milli(side)) + a + b);
}

}  // namespace

void extend_filter_outsets_for_blur(FilterOutsets& outsets, Pt radius) {
    const std::int64_t extent = blur_extent_milli(radius);
    outsets.left = milli_sum(outsets.left, -extent, 0);
    outsets.top = milli_sum(outsets.top, -extent, 0);
    outsets.right = milli_sum(outsets.right, extent, 0);
    outsets.bottom = milli_sum(outsets.bottom, extent, 0);
}

void extend_filter_outsets_for_drop_shadow(FilterOutsets& outsets, const canvas::FilterDropShadowSpec& shadow) {
    const std::int64_t extent = blur_extent_milli(shadow.blur_radius);
    const std::int64_t dx = canvas::pt_to_milli(shadow.offset_x);
    const std::int64_t dy = canvas::pt_to_milli(shadow.offset_y);
    outsets.left = canvas::pt_min(outsets.left, milli_sum(outsets.left, dx, -extent));
    outsets.top = canvas::pt_min(outsets.top, milli_sum(outsets.top, dy, -extent));
    outsets.right = canvas::pt_max(outsets.right, milli_sum(outsets.right, dx, extent));
    outsets.bottom = canvas::pt_max(outsets.bottom, milli_sum(outsets.bottom, dy, extent));
}

std::optional<FilterOutsets> filter_outsets(const canvas::PaintFilterSpec& filter) {
    FilterOutsets outsets;
    if (filter.operations.empty()) {
        extend_filter_outsets_for_blur(outsets, filter.blur_radius);
        for (const canvas::FilterDropShadowSpec& shadow : filter.drop_shadows) {
            extend_filter_outsets_for_drop_shadow(outsets, shadow);
        }
        return outsets;
    }
    using Operation = canvas::FilterOperation;
    for (const Operation& operation : filter.operations) {
        if (const auto* blur = std::get_if<Operation::Blur>(&operation.value)) {
            extend_filter_outsets_for_blur(outsets, blur->radius);
        } else if (const auto* shadow = std::get_if<Operation::DropShadow>(&operation.value)) {
            extend_filter_outsets_for_drop_shadow(outsets, shadow->shadow);
        } else if (std::holds_alternative<Operation::Svg>(operation.value) ||
                   std::holds_alternative<Operation::Url>(operation.value)) {
            return std::nullopt;
        }
    }
    return outsets;
}

}  // namespace qm::layout
