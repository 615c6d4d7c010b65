// Resolution of CssLength, LineHeightValue and corner radii to points.

#include <cmath>

#include "base/numeric.h"
#include "css/value_length.h"

namespace qm::css {
namespace {

// The f32 values nearest to 0.5, 0.7 and 1.2.
constexpr float kExFactor = 0.5f;
constexpr float kChFactor = 0.5f;
constexpr float kCapFactor = 0.7f;
constexpr float kLineFactor = 1.2f;

bool has_percent(float percent) { return std::fabs(percent) > kZeroDivisor; }

}  // namespace

Pt eval_calc_length(const CalcLength& l, Pt percentage_base, Pt font_size, Pt root_font_size) {
    Pt sum = l.abs;
    sum = canvas::pt_add(sum, canvas::pt_mul_f32(percentage_base, l.percent));
    sum = canvas::pt_add(sum, canvas::pt_mul_f32(font_size, l.em));
    sum = canvas::pt_add(sum, canvas::pt_mul_f32(root_font_size, l.rem));
    return sum;
}


Pt eval_font_relative_length(const FontRelativeLength& l, Pt percentage_base, Pt font_size, Pt root_font_size) {
    Pt sum = eval_calc_length(l.base, percentage_base, font_size, root_font_size);
    sum = canvas::pt_add(sum, canvas::pt_mul_f32(font_size, l.ex * kExFactor));
    sum = canvas::pt_add(sum, canvas::pt_mul_f32(font_size, l.ch * kChFactor));
    sum = canvas::pt_add(sum, canvas::pt_mul_f32(font_size, l.cap * kCapFactor));
    sum = canvas::pt_add(sum, canvas::pt_mul_f32(font_size, l.lh * kLineFactor));
    sum = canvas::pt_add(sum, canvas::pt_mul_f32(root_font_size, l.rlh * kLineFactor));
    return sum;
}

Pt eval_math_length(const MathLength& m, Pt percentage_base, Pt font_size, Pt root_font_size) {
    Pt sum = eval_font_relative_length(m.linear, percentage_base, font_size, root_font_size);
    for (const LengthComparison& comparison : m.comparisons) {
        std::optional<Pt> chosen;
        for (const MathLength& argument : comparison.arguments) {
            const Pt v = eval_math_length(argument, percentage_base, font_size, root_font_size);
            if (!chosen || (comparison.largest ? *chosen < v : v < *chosen)) chosen = v;
        }
        // A factor of 1 keeps the chosen length exact rather than passing it through a float.
        if (chosen)
            sum = canvas::pt_add(sum, comparison.factor == 1.0f ? *chosen : canvas::pt_mul_f32(*chosen, comparison.factor));
    }
    return sum;
}

Pt resolve_length_to_pt(const CssLength& length, Pt percentage_base, Pt font_size, Pt root_font_size) {
    using K = CssLength::Kind;
    switch (length.kind()) {
        case K::Absolute:
            return length.absolute_value();
        case K::Percent:
            return canvas::pt_mul_f32(percentage_base, length.factor());
        case K::Em:
            return canvas::pt_mul_f32(font_size, length.factor());
        case K::Rem:
            return canvas::pt_mul_f32(root_font_size, length.factor());
        case K::Calc:
            return eval_calc_length(length.calc_value(), percentage_base, font_size, root_font_size);
        case K::FontRelative:
            return eval_font_relative_length(length.font_relative_value(), percentage_base, font_size,
                                             root_font_size);
        case K::Math:
            return eval_math_length(length.math_value(), percentage_base, font_size, root_font_size);
        case K::Auto:
        case K::Content:
        case K::MinContent:
        case K::MaxContent:
        case K::FitContent:
        case K::Inherit:
        case K::Initial:
            return Pt{};
    }
    return Pt{};
}

Pt line_height_to_pt(const LineHeightValue& value, Pt font_size) {
    using L = LineHeightValue;
    if (const auto* n = std::get_if<L::Number>(&value.value)) return canvas::pt_mul_f32(font_size, n->factor);
    if (const auto* l = std::get_if<L::Length>(&value.value)) return l->length;
    if (const auto* s = std::get_if<L::FontScale>(&value.value))
        return Pt{canvas::i32f32_mul_floor(s->factor, font_size.value)};
    if (const auto* lin = std::get_if<LinearLength>(&value.value))
        return canvas::resolve_calc_length(*lin, font_size, font_size, Pt{}, Pt{});
    if (const auto* length = std::get_if<CssLength>(&value.value))
        return resolve_length_to_pt(*length, font_size, font_size, font_size);
    // Normal, Inherit and Initial: 6/5 of the font size on the milli-point grid, where a divisor
    // of 5 never meets a tie.
    return canvas::pt_mul_div(font_size, 6, 5);
}

BoxSideLengths resolve_side_percentages(const BoxSideLengths& sides, Pt percentage_base, Pt font_size,
                                        Pt root_font_size) {
    using K = CssLength::Kind;
    BoxSideLengths out = sides;
    for (auto& side : out) {
        if (!side) continue;
        const bool percent = side->is(K::Percent) ? has_percent(side->factor()) : length_has_percentage(*side);
        if (percent) side = CssLength::absolute(resolve_length_to_pt(*side, percentage_base, font_size, root_font_size));
    }
    return out;
}

std::pair<Pt, Pt> page_size_from_inches(float width_in, float height_in) {
    return {canvas::pt_from_f32(width_in * 72.0f), canvas::pt_from_f32(height_in * 72.0f)};
}

CornerRadii resolve_corner_radii(const std::array<CssLength, 8>& r, I32F32 h_base, I32F32 v_base, Pt font_size,
                                 Pt root_font_size) {
    const Pt h{h_base}, v{v_base};
    auto rh = [&](int i) { return resolve_length_to_pt(r[i], h, font_size, root_font_size); };
    auto rv = [&](int i) { return resolve_length_to_pt(r[i + 4], v, font_size, root_font_size); };
    return CornerRadii{rh(0), rv(0), rh(1), rv(1), rh(2), rv(2), rh(3), rv(3)};
}

}  // namespace qm::css
