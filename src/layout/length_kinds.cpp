#include "layout/length_kinds.h"

#include <cmath>

#include "css/value_length.h"
#include "layout/flowable_records.h"

namespace qm::layout {

namespace {

using Kind = CssLength::Kind;

// Below this magnitude a percentage is taken as written by accident and not frozen.
constexpr float kPercentageNoise = 1.1920929e-7f;

// The percentage coefficient of the kinds that carry one inside a linear sum.
std::optional<float> percentage_coefficient(const CssLength& length) {
    switch (length.kind()) {
        case Kind::Calc:
            return length.calc_value().percent;
        case Kind::FontRelative:
            return length.font_relative_value().base.percent;
        default:
            return std::nullopt;
    }
}

}  // namespace

bool is_auto_like(const CssLength& length) {
    return length.is(Kind::Auto) || length.is(Kind::Inherit) || length.is(Kind::Initial);
}

bool is_intrinsic_keyword(const CssLength& length) {
    return length.is(Kind::Content) || length.is(Kind::MinContent) ||
           length.is(Kind::MaxContent) || length.is(Kind::FitContent);
}

bool width_gives_aspect_height(const CssLength& width) { return !is_intrinsic_keyword(width); }

bool has_percentage_part(const CssLength& length) {
    if (length.is(Kind::Math)) return css::math_has_percentage(length.math_value());
    const std::optional<float> coefficient = percentage_coefficient(length);
    // `!(c == 0)` keeps NaN on the "not zero" side.
    return coefficient.has_value() && !(*coefficient == 0.0f);
}

bool needs_percentage_base(const CssLength& length) {
    return length.is(Kind::Percent) || has_percentage_part(length);
}

bool is_definite_height(const CssLength& height) {
    return !is_auto_like(height) && !needs_percentage_base(height);
}

bool height_resolves_at(const CssLength& height, canvas::Pt avail_h) {
    if (is_auto_like(height)) return false;
    if (needs_percentage_base(height)) return is_bounded(avail_h);
    return true;
}

bool depends_on_percentage(const CssLength& length) {
    if (length.is(Kind::Percent)) return std::fabs(length.factor()) > kPercentageNoise;
    if (length.is(Kind::Math)) return css::math_has_percentage(length.math_value());
    const std::optional<float> coefficient = percentage_coefficient(length);
    return coefficient.has_value() && !(std::fabs(*coefficient) <= kPercentageNoise);
}

}  // namespace qm::layout
