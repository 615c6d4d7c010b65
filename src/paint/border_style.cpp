#include "paint/border_style.h"

#include <cmath>

#include "base/numeric.h"

namespace qm::paint {

namespace {

constexpr float kShadeStep = 0.33f;
constexpr float kByteScale = 255.99998f;
constexpr float kDarkOfWhite = 171.0f / 255.0f;
constexpr float kLightOfBlack = 84.0f / 255.0f;
constexpr float kRedLimit = 150.0f / 255.0f;
constexpr float kGreenLimit = 92.0f / 255.0f;
constexpr float kMinContrast = 1.75f;

// floor(clamp(v) * k * 255.99998), limited to 0..255, divided by 255.
float quantise(float v, float k) {
    float q = std::floor(clamp_unit(v) * k * kByteScale);
    q = q < 0.0f ? 0.0f : (q > 255.0f ? 255.0f : q);
    return q / 255.0f;
}

Color quantise(const Color& c, float k) { return Color{quantise(c.r, k), quantise(c.g, k), quantise(c.b, k)}; }

// WCAG 2.0 relative luminance, channels not clamped.
float linear(float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); }
float luminance(const Color& c) { return (0.2126f * linear(c.r) + 0.7152f * linear(c.g)) + 0.0722f * linear(c.b); }

float contrast_ratio(const Color& a, const Color& b) {
    const float la = luminance(a), lb = luminance(b);
    const float hi = la > lb ? la : lb, lo = la > lb ? lb : la;
    return (hi + 0.05f) / (lo + 0.05f);
}

}  // namespace

bool is_unset_border_color(const Color& color) {
    return color.r == -1.0f && color.g == -1.0f && color.b == -1.0f;
}

bool is_3d_border_style(BorderStyle style) {
    return style == BorderStyle::Groove || style == BorderStyle::Ridge || style == BorderStyle::Inset ||
           style == BorderStyle::Outset;
}

void record_border_dash(Canvas& canvas, std::vector<Pt> pattern) {
    bool usable = false;
    for (Pt length : pattern) {
        if (length < Pt{}) {
            usable = false;
            break;
        }
        if (length > Pt{}) usable = true;
    }
    if (!usable) pattern.clear();
    canvas_set_dash(canvas, std::move(pattern), Pt{});
}

void set_border_dash_style(Canvas& canvas, BorderStyle style, Pt width) {
    const float w = canvas::pt_to_f32(width);
    if (style == BorderStyle::Dotted) {
        canvas_set_line_cap(canvas, 1);
        const Pt min_dot = canvas::pt_from_milli(10);
        const Pt dot = canvas::pt_max(canvas::pt_from_f32(0.01f * w), min_dot);
        record_border_dash(canvas, {dot, canvas::pt_from_f32(2.0f * w)});
        return;
    }
    canvas_set_line_cap(canvas, 0);
    if (style == BorderStyle::Dashed) {
        record_border_dash(canvas, {canvas::pt_from_f32(2.0f * w), width});
        return;
    }
    record_border_dash(canvas, {});
}

std::pair<Color, Color> shade_border_color(BorderStyle style, const Color& color) {
    if (!is_3d_border_style(style)) return {color, color};
    const float m = nan_max(nan_max(color.r, color.g), color.b);
    Color dark;
    if (color.r >= 1.0f && color.g >= 1.0f && color.b >= 1.0f) {
        dark = Color{kDarkOfWhite, kDarkOfWhite, kDarkOfWhite};
    } else {
        float k = 0.0f;
        if (m > 0.0f) k = nan_max((m - kShadeStep) / m, 0.0f);
        dark = quantise(color, k);
    }
    Color light = color;
    if (color.r < kRedLimit && color.g < kGreenLimit && contrast_ratio(color, dark) < kMinContrast) {
        if (!(m > 0.0f)) light = Color{kLightOfBlack, kLightOfBlack, kLightOfBlack};
        else light = quantise(color, nan_min(m + kShadeStep, 1.0f) / m);
    }
    if (style == BorderStyle::Groove || style == BorderStyle::Inset) return {dark, light};
    return {light, dark};
}

}  // namespace qm::paint
