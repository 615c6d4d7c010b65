#include "pdf/pdf_color.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "pdf/pdf_format.h"

namespace qm::pdf {

namespace {

std::string color_operator(const canvas::Color& color, bool cmyk, std::string_view rgb_op,
                           std::string_view cmyk_op) {
    std::string out = color_components_text(color, cmyk);
    out += ' ';
    out += cmyk ? cmyk_op : rgb_op;
    out += '\n';
    return out;
}

}  // namespace

std::vector<float> rgb_to_cmyk(const canvas::Color& color, bool cmyk) {
    if (!cmyk) return {color.r, color.g, color.b};
    const float r = clamp_unit_or_zero(color.r), g = clamp_unit_or_zero(color.g), b = clamp_unit_or_zero(color.b);
    const float k = 1.0f - nan_max(r, nan_max(g, b));
    if (k >= 0.999999f) return {0.0f, 0.0f, 0.0f, 1.0f};
    const float rest = 1.0f - k;
    return {clamp_unit_or_zero((1.0f - r - k) / rest), clamp_unit_or_zero((1.0f - g - k) / rest),
            clamp_unit_or_zero((1.0f - b - k) / rest), clamp_unit_or_zero(k)};
}

std::string color_components_text(const canvas::Color& color, bool cmyk) {
    std::string out;
    for (float component : rgb_to_cmyk(color, cmyk)) {
        if (!out.empty()) out += ' ';
        out += format_pdf_real_f32(component);
    }
    return out;
}

std::string format_fill_color(const canvas::Color& color, bool cmyk) {
    return color_operator(color, cmyk, "rg", "k");
}

std::string format_stroke_color(const canvas::Color& color, bool cmyk) {
    return color_operator(color, cmyk, "RG", "K");
}

}  // namespace qm::pdf
