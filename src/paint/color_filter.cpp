#include "paint/color_filter.h"

#include <cmath>

#include "base/numeric.h"

namespace qm::paint {

namespace {

constexpr float kIdentityTolerance = 0.000001f;

float non_negative(float v) { return v < 0.0f ? 0.0f : v; }
bool differs(float value, float identity) { return std::fabs(value - identity) > kIdentityTolerance; }
Color clamped(const Color& c) { return Color{clamp_unit(c.r), clamp_unit(c.g), clamp_unit(c.b)}; }

// The 3x3 colour matrix rows applied to (R, G, B).
Color apply_matrix(const float m[3][3], const Color& c) {
    return Color{m[0][0] * c.r + m[0][1] * c.g + m[0][2] * c.b, m[1][0] * c.r + m[1][1] * c.g + m[1][2] * c.b,
                 m[2][0] * c.r + m[2][1] * c.g + m[2][2] * c.b};
}

}  // namespace

Color apply_color_filter(const PaintFilterSpec* filter, const Color& color) {
    if (filter == nullptr) return color;
    const float saturate = non_negative(filter->saturate);
    const float brightness = non_negative(filter->brightness);
    const float contrast = non_negative(filter->contrast);
    const float invert = clamp_unit(filter->invert);
    const float sepia = clamp_unit(filter->sepia);
    const float hue = filter->hue_rotate;
    if (!differs(saturate, 1) && !differs(brightness, 1) && !differs(contrast, 1) && !(std::fabs(hue) > kIdentityTolerance) &&
        !(invert > kIdentityTolerance) && !(sepia > kIdentityTolerance))
        return color;
    Color c = color;
    if (differs(saturate, 1)) {
        const float s = saturate;
        const float m[3][3] = {{0.213f + 0.787f * s, 0.715f - 0.715f * s, 0.072f - 0.072f * s},
                               {0.213f - 0.213f * s, 0.715f + 0.285f * s, 0.072f - 0.072f * s},
                               {0.213f - 0.213f * s, 0.715f - 0.715f * s, 0.072f + 0.928f * s}};
        c = clamped(apply_matrix(m, c));
    }
    if (differs(contrast, 1)) {
        const float offset = (1.0f - contrast) * 0.5f;
        c = clamped(Color{contrast * c.r + offset, contrast * c.g + offset, contrast * c.b + offset});
    }
    if (differs(hue, 0)) {
        const float k = std::cos(hue), s = std::sin(hue);
        const float m[3][3] = {
            {0.213f + k * 0.787f - s * 0.213f, 0.715f - k * 0.715f - s * 0.715f, 0.072f - k * 0.072f + s * 0.928f},
            {0.213f - k * 0.213f + s * 0.143f, 0.715f + k * 0.285f + s * 0.140f, 0.072f - k * 0.072f - s * 0.283f},
            {0.213f - k * 0.213f - s * 0.787f, 0.715f - k * 0.715f + s * 0.715f, 0.072f + k * 0.928f + s * 0.072f}};
        c = clamped(apply_matrix(m, c));
    }
    if (differs(invert, 0)) {
        auto inv = [invert](float x) { return x * (1.0f - invert) + (1.0f - x) * invert; };
        c = clamped(Color{inv(c.r), inv(c.g), inv(c.b)});
    }
    if (differs(sepia, 0)) {
        const float m[3][3] = {{0.393f, 0.769f, 0.189f}, {0.349f, 0.686f, 0.168f}, {0.272f, 0.534f, 0.131f}};
        const Color s = apply_matrix(m, c);
        auto mix = [sepia](float toned, float x) { return sepia * toned + (1.0f - sepia) * x; };
        c = clamped(Color{mix(s.r, c.r), mix(s.g, c.g), mix(s.b, c.b)});
    }
    return clamped(Color{c.r * brightness, c.g * brightness, c.b * brightness});
}

css::CssImage filter_image_stop_colors(const PaintFilterSpec* filter, const css::CssImage& image) {
    css::CssImage out = image;
    auto filter_stops = [filter](std::vector<canvas::ShadingStop>& stops) {
        for (auto& s : stops) s.color = apply_color_filter(filter, s.color);
    };
    std::visit(
        [&](auto& value) {
            if constexpr (requires { value.stops; }) filter_stops(value.stops);
        },
        out.value);
    return out;
}

}  // namespace qm::paint
