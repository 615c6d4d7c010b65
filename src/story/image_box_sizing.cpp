#include "story/image_box_sizing.h"

#include <cmath>

#include "base/keyword_text.h"
#include "css/value_calc.h"
#include "css/value_length.h"

namespace qm::story {
namespace {

using css::CssLength;
using Kind = css::CssLength::Kind;

constexpr float kDefaultRatio = 4.0f / 3.0f;
// The smallest positive single-precision value, as the double it widens to.
constexpr double kSmallestHeight = 0x1p-150;

bool is_positive(Pt p) { return Pt{} < p; }

std::optional<Pt> positive(Pt p) { return is_positive(p) ? std::optional<Pt>(p) : std::nullopt; }

// Whether the length resolves without a percentage base: absolute, em, rem, or a sum whose
// percentage part is exactly zero.
bool resolves_without_base(const CssLength& length) {
    switch (length.kind()) {
        case Kind::Absolute:
        case Kind::Em:
        case Kind::Rem: return true;
        case Kind::Calc: return length.calc_value().percent == 0.0f;
        case Kind::FontRelative: return length.font_relative_value().base.percent == 0.0f;
        case Kind::Math: return !css::math_has_percentage(length.math_value());
        default: return false;
    }
}

// f32 product or quotient of a point value, or nothing when it is not finite.
std::optional<Pt> scaled(Pt p, float factor, bool divide) {
    const float result = divide ? pt_to_f32(p) / factor : pt_to_f32(p) * factor;
    if (!std::isfinite(result)) return std::nullopt;
    return canvas::pt_from_f32(result);
}

struct Fonts {
    Pt size;
    Pt root;
};

std::optional<Pt> fixed_size(const CssLength& length, const Fonts& fonts) {
    if (!resolves_without_base(length)) return std::nullopt;
    return canvas::pt_max(css::resolve_length_to_pt(length, Pt{}, fonts.size, fonts.root), Pt{});
}

struct Constraints {
    Pt min_width, min_height;
    std::optional<Pt> max_width, max_height;
};

// The four limits, or nothing when one of them needs a percentage base or layout.
std::optional<Constraints> read_constraints(const style::ComputedStyle& style, const Fonts& fonts) {
    auto minimum = [&](const CssLength& length) -> std::optional<Pt> {
        if (is_auto_like(length)) return Pt{};
        return fixed_size(length, fonts);
    };
    auto maximum = [&](const CssLength& length, Pt floor) -> std::optional<std::optional<Pt>> {
        if (is_auto_like(length)) return std::optional<Pt>();
        std::optional<Pt> value = fixed_size(length, fonts);
        if (!value) return std::nullopt;
        return std::optional<Pt>(canvas::pt_max(*value, floor));
    };
    Constraints c;
    auto min_w = minimum(style.min_width);
    auto min_h = minimum(style.min_height);
    if (!min_w || !min_h) return std::nullopt;
    c.min_width = *min_w;
    c.min_height = *min_h;
    auto max_w = maximum(style.max_width, c.min_width);
    auto max_h = maximum(style.max_height, c.min_height);
    if (!max_w || !max_h) return std::nullopt;
    c.max_width = *max_w;
    c.max_height = *max_h;
    return c;
}

Pt min_with_max(Pt value, const std::optional<Pt>& max) { return max ? canvas::pt_min(value, *max) : value; }

// The constraint-violation table of CSS 2.1 section 10.4 for a replaced element with an
// intrinsic ratio; w and h are positive.
std::pair<Pt, Pt> apply_min_max(Pt w, Pt h, const Constraints& c) {
    const bool over_w = c.max_width && *c.max_width < w;
    const bool over_h = c.max_height && *c.max_height < h;
    const bool under_w = w < c.min_width;
    const bool under_h = h < c.min_height;
    if (over_w && over_h) {
        const float wr = pt_to_f32(*c.max_width) / pt_to_f32(w);
        const float hr = pt_to_f32(*c.max_height) / pt_to_f32(h);
        if (wr <= hr) return {*c.max_width, canvas::pt_max(c.min_height, proportional_length(*c.max_width, h, w))};
        return {canvas::pt_max(c.min_width, proportional_length(*c.max_height, w, h)), *c.max_height};
    }
    if (under_w && under_h) {
        const float wr = pt_to_f32(c.min_width) / pt_to_f32(w);
        const float hr = pt_to_f32(c.min_height) / pt_to_f32(h);
        if (wr <= hr) return {min_with_max(proportional_length(c.min_height, w, h), c.max_width), c.min_height};
        return {c.min_width, min_with_max(proportional_length(c.min_width, h, w), c.max_height)};
    }
    if (under_w && over_h) return {c.min_width, *c.max_height};
    if (over_w && under_h) return {*c.max_width, c.min_height};
    if (over_w) return {*c.max_width, canvas::pt_max(proportional_length(*c.max_width, h, w), c.min_height)};
    if (under_w) return {c.min_width, min_with_max(proportional_length(c.min_width, h, w), c.max_height)};
    if (over_h) return {canvas::pt_max(proportional_length(*c.max_height, w, h), c.min_width), *c.max_height};
    if (under_h) return {min_with_max(proportional_length(c.min_height, w, h), c.max_width), c.min_height};
    return {w, h};
}

}  // namespace

Pt at_least_one_point(Pt length) {
    const Pt one_point = canvas::pt_from_milli(1000);
    return length < one_point ? one_point : length;
}

bool is_auto_like(const CssLength& length) {
    return length.is(Kind::Auto) || length.is(Kind::Inherit) || length.is(Kind::Initial);
}

std::optional<Pt> parse_html_length_attr(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    std::string_view t = *text;
    if (t.ends_with("px")) t.remove_suffix(2);
    const std::optional<float> number = css::parse_plain_f32(trim_white_space(t));
    if (!number) return std::nullopt;
    return canvas::pt_from_f32(*number * 0.75f);
}

Pt proportional_length(Pt a, Pt b, Pt c) {
    if (!is_positive(a) || !is_positive(b) || !is_positive(c)) return Pt{};
    return canvas::pt_from_f32(pt_to_f32(a) * pt_to_f32(b) / pt_to_f32(c));
}

ImageBoxSize size_image_box(const style::ComputedStyle& style, std::optional<std::string_view> width_attr,
                            std::optional<std::string_view> height_attr, std::optional<std::pair<Pt, Pt>> intrinsic) {
    const Fonts fonts{Pt{style.font_size}, Pt{style.root_font_size}};
    ImageBoxSize out;

    // Effective lengths: the CSS size, else the attribute.
    auto effective = [](const CssLength& css_length, std::optional<Pt> attribute) {
        if (!is_auto_like(css_length)) return css_length;
        return attribute ? CssLength::absolute(*attribute) : CssLength();
    };
    out.effective_width = effective(style.width, parse_html_length_attr(width_attr));
    out.effective_height = effective(style.height, parse_html_length_attr(height_attr));
    const bool some_auto = is_auto_like(out.effective_width) || is_auto_like(out.effective_height);

    // The ratio.
    std::optional<float> intrinsic_ratio;
    if (intrinsic) {
        const double h = pt_to_f64(intrinsic->second);
        const float r = pt_to_f32(intrinsic->first) / pt_to_f32(intrinsic->second);
        if (std::isfinite(h) && h > kSmallestHeight && std::isfinite(r) && r > 0) intrinsic_ratio = r;
    }
    out.ratio = style.aspect_ratio ? *style.aspect_ratio : intrinsic_ratio.value_or(kDefaultRatio);

    if (is_auto_like(out.effective_width) && is_auto_like(out.effective_height)) {
        out.effective_width = CssLength::absolute(intrinsic ? intrinsic->first : canvas::pt_mul_f32(fonts.size, 4.0f));
        out.width_follows_ratio = intrinsic_ratio.has_value() || style.aspect_ratio.has_value();
    }

    // Definite sizes at story time.
    std::optional<Pt> width;
    std::optional<Pt> height;
    if (!is_auto_like(out.effective_width))
        width = positive(css::resolve_length_to_pt(out.effective_width, kStoryPercentWidth, fonts.size, fonts.root));
    if (!is_auto_like(out.effective_height))
        height = positive(css::resolve_length_to_pt(out.effective_height, kStoryPercentHeight, fonts.size, fonts.root));
    if (width && !height) height = scaled(*width, out.ratio, true);
    if (height && !width) width = scaled(*height, out.ratio, false);

    // Min and max limits on the base-free sizes.
    if (some_auto) {
        std::optional<Pt> fixed_w = fixed_size(out.effective_width, fonts);
        std::optional<Pt> fixed_h = fixed_size(out.effective_height, fonts);
        if (fixed_w && !fixed_h && is_auto_like(out.effective_height)) fixed_h = scaled(*fixed_w, out.ratio, true);
        if (fixed_h && !fixed_w && is_auto_like(out.effective_width)) fixed_w = scaled(*fixed_h, out.ratio, false);
        if (fixed_w && fixed_h && is_positive(*fixed_w) && is_positive(*fixed_h)) {
            if (std::optional<Constraints> limits = read_constraints(style, fonts)) {
                const auto [w, h] = apply_min_max(*fixed_w, *fixed_h, *limits);
                if (w != *fixed_w || h != *fixed_h) {
                    out.effective_width = CssLength::absolute(w);
                    out.effective_height = CssLength::absolute(h);
                    width = w;
                    height = h;
                }
            }
        }
    }

    out.final_width = at_least_one_point(
        width ? *width : intrinsic ? intrinsic->first : canvas::pt_mul_f32(fonts.size, 4.0f));
    out.final_height = at_least_one_point(
        height ? *height : intrinsic ? intrinsic->second : canvas::pt_mul_f32(fonts.size, 3.0f));
    return out;
}

}  // namespace qm::story
