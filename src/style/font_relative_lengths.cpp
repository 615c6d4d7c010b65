#include "style/font_relative_lengths.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "css/value_length.h"
#include "fonts/unit_metrics.h"

namespace qm::style {

namespace {

// The size in whole milli-points, halves rounded upward.
std::int64_t milli_half_up(I32F32 size) {
    const i128 scaled = i128{size.raw} * 1000 + (i128{1} << 31);
    return clamp_i128<std::int64_t>(scaled >> 32);
}

// numerator/denominator of |m| (rounded by `bias`), with the sign of m.
Pt scaled_milli(std::int64_t m, std::int64_t numerator, std::int64_t bias, std::int64_t denominator) {
    const i128 magnitude = m < 0 ? -i128{m} : i128{m};
    const i128 scaled = (magnitude * numerator + bias) / denominator;
    return canvas::pt_from_milli(m < 0 ? -scaled : scaled);
}

bool is_zero_coefficient(float value) { return std::fabs(value) <= css::kZeroCoefficient; }

bool has_font_relative_term(const css::FontRelativeLength& sum) {
    return !is_zero_coefficient(sum.ex) || !is_zero_coefficient(sum.ch) || !is_zero_coefficient(sum.cap) ||
           !is_zero_coefficient(sum.lh) || !is_zero_coefficient(sum.rlh);
}

bool has_font_relative_term(const css::MathLength& math) {
    if (has_font_relative_term(math.linear)) return true;
    return std::any_of(math.comparisons.begin(), math.comparisons.end(), [](const css::LengthComparison& comparison) {
        return std::any_of(comparison.arguments.begin(), comparison.arguments.end(),
                           [](const css::MathLength& argument) { return has_font_relative_term(argument); });
    });
}

// Whether the length holds ex, ch, cap, lh or rlh, in its sum or inside min(), max() or clamp().
bool needs_font_metrics(const CssLength& length) {
    if (length.is(CssLength::Kind::FontRelative)) return true;
    return length.is(CssLength::Kind::Math) && has_font_relative_term(length.math_value());
}

// The sum with its ex, ch, cap, lh and rlh terms added to its absolute part.
css::FontRelativeLength with_metrics_folded(const FontRelativeMetrics& metrics, const css::FontRelativeLength& sum) {
    Pt absolute = sum.base.abs;
    const std::pair<float, Pt> terms[] = {
        {sum.ex, metrics.ex}, {sum.ch, metrics.ch}, {sum.cap, metrics.cap}, {sum.lh, metrics.lh}, {sum.rlh, metrics.rlh}};
    for (const auto& [coefficient, metric] : terms)
        absolute = canvas::pt_add(absolute, canvas::pt_from_f32(coefficient * canvas::pt_to_f32(metric)));
    css::FontRelativeLength out;
    out.base = sum.base;
    out.base.abs = absolute;
    return out;
}

// The same fold in the linear part and in every comparison argument, however deep.
css::MathLength with_metrics_folded(const FontRelativeMetrics& metrics, css::MathLength math) {
    math.linear = with_metrics_folded(metrics, math.linear);
    for (css::LengthComparison& comparison : math.comparisons)
        for (css::MathLength& argument : comparison.arguments) argument = with_metrics_folded(metrics, std::move(argument));
    return math;
}

void absolutize(const FontRelativeMetrics& metrics, CssLength& length) {
    length = absolutize_font_relative_length(metrics, length);
}

// The style's sizes, box sides, insets, text indent, outline, flex basis, gaps, column rule
// width and a tab size given as a length.
template <typename Fn>
void for_each_box_length(ComputedStyle& style, Fn&& fn) {
    for (CssLength* length : {&style.width, &style.height, &style.min_width, &style.max_width, &style.min_height,
                              &style.max_height})
        fn(*length);
    for (LengthSides* sides : {&style.margin, &style.padding, &style.border_width})
        for (CssLength& side : *sides) fn(side);
    for (CssLength* length : {&style.inset_top, &style.inset_right, &style.inset_bottom, &style.inset_left,
                              &style.text_indent, &style.outline_width, &style.outline_offset, &style.flex_basis,
                              &style.row_gap, &style.gap, &style.column_rule_width})
        fn(*length);
    if (auto* tab = std::get_if<CssLength>(&style.tab_size)) fn(*tab);
}

// A spacing length in points, with no font-relative term left; calc() sums take the font size
// as their percentage base too.
I32F32 spacing_points(const CssLength& length, const ComputedStyle& style) {
    const Pt font_size{style.font_size};
    return css::resolve_length_to_pt(length, font_size, font_size, Pt{style.root_font_size}).value;
}

}  // namespace

FontRelativeMetrics font_relative_metrics(const ComputedStyle& style, const fonts::FontRegistry* registry) {
    const std::int64_t m = milli_half_up(style.font_size);
    FontRelativeMetrics out;
    out.ex = scaled_milli(m, 1, 1, 2);
    out.ch = scaled_milli(m, 3, 2, 5);
    out.cap = scaled_milli(m, 7, 5, 10);
    if (registry != nullptr && style.font_name) {
        if (const auto measured = fonts::font_relative_unit_metrics(*registry, *style.font_name, Pt{style.font_size})) {
            out.ex = measured->x_height;
            out.ch = measured->zero_advance;
            out.cap = measured->cap_height;
        }
    }
    out.lh = css::line_height_to_pt(style.line_height, Pt{style.font_size});
    out.rlh = Pt{style.root_line_height};
    return out;
}

CssLength absolutize_font_relative_length(const FontRelativeMetrics& metrics, const CssLength& length) {
    if (!needs_font_metrics(length)) return length;
    if (length.is(CssLength::Kind::Math)) return CssLength::math(with_metrics_folded(metrics, length.math_value()));
    const css::CalcLength sum = with_metrics_folded(metrics, length.font_relative_value()).base;
    const Pt absolute = sum.abs;
    const float percent = sum.percent, em = sum.em, rem = sum.rem;
    const int nonzero = !is_zero_coefficient(percent) + !is_zero_coefficient(em) + !is_zero_coefficient(rem);
    if (nonzero == 0) return CssLength::absolute(absolute);
    if (nonzero == 1 && is_zero_coefficient(canvas::pt_to_f32(absolute))) {
        if (!is_zero_coefficient(percent)) return CssLength::percent(percent);
        if (!is_zero_coefficient(em)) return CssLength::em(em);
        return CssLength::rem(rem);
    }
    return CssLength::calc(sum);
}

void resolve_font_relative_lengths(ComputedStyle& style, const fonts::FontRegistry* registry) {
    bool any_font_relative = false;
    for_each_box_length(style, [&](CssLength& length) { any_font_relative = any_font_relative || needs_font_metrics(length); });
    const bool custom_font_relative =
        style.custom_lengths.has_value() &&
        std::any_of(style.custom_lengths->begin(), style.custom_lengths->end(),
                    [](const auto& entry) { return needs_font_metrics(entry.second); });
    // Measuring the face is the costly part, and most styles use none of these units.
    if (!any_font_relative && !custom_font_relative) return;
    const FontRelativeMetrics metrics = font_relative_metrics(style, registry);
    for_each_box_length(style, [&](CssLength& length) { absolutize(metrics, length); });
    if (custom_font_relative)
        for (auto& entry : style.custom_lengths.mut()) absolutize(metrics, entry.second);
}

CssLength inherited_length(const CssLength& length, const ComputedStyle& parent) {
    const Pt font_size{parent.font_size};
    if (length.is(CssLength::Kind::Em)) return CssLength::absolute(canvas::pt_mul_f32(font_size, length.factor()));
    if (!length.is(CssLength::Kind::Calc) || is_zero_coefficient(length.calc_value().em)) return length;
    css::CalcLength sum = length.calc_value();
    sum.abs = canvas::pt_add(sum.abs, canvas::pt_mul_f32(font_size, sum.em));
    sum.em = 0;
    if (is_zero_coefficient(sum.percent) && is_zero_coefficient(sum.rem)) return CssLength::absolute(sum.abs);
    return CssLength::calc(sum);
}

void resolve_relative_spacing(ComputedStyle& style, const fonts::FontRegistry* registry) {
    std::optional<FontRelativeMetrics> metrics;
    for (auto [relative, field] : {std::pair{&style.letter_spacing_relative, &style.letter_spacing},
                                   std::pair{&style.word_spacing_relative, &style.word_spacing}}) {
        if (!relative->has_value()) continue;
        const CssLength& length = relative->value_or_default();
        if (needs_font_metrics(length) && !metrics) metrics = font_relative_metrics(style, registry);
        *field = spacing_points(metrics ? absolutize_font_relative_length(*metrics, length) : length, style);
        relative->reset();
    }
}

}  // namespace qm::style
