#include "pdf/pdf_color.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/numeric.h"
#include "pdf/pdf_format.h"

namespace qm::pdf {

namespace {

void append_components(std::string& out, const canvas::Color& color, bool cmyk) {
    const DeviceComponents device = rgb_to_cmyk(color, cmyk);
    for (std::size_t i = 0; i < device.count; ++i) {
        if (i > 0) out += ' ';
        append_pdf_real_f32(out, device.values[i]);
    }
}

void append_color_operator(std::string& out, const canvas::Color& color, bool cmyk, std::string_view rgb_op,
                           std::string_view cmyk_op) {
    append_components(out, color, cmyk);
    out += ' ';
    out += cmyk ? cmyk_op : rgb_op;
    out += '\n';
}

}  // namespace

DeviceComponents rgb_to_cmyk(const canvas::Color& color, bool cmyk) {
    if (!cmyk) return {{color.r, color.g, color.b, 0.0f}, 3};
    const float r = clamp_unit_or_zero(color.r), g = clamp_unit_or_zero(color.g), b = clamp_unit_or_zero(color.b);
    const float k = 1.0f - nan_max(r, nan_max(g, b));
    if (k >= 0.999999f) return {{0.0f, 0.0f, 0.0f, 1.0f}, 4};
    const float rest = 1.0f - k;
    return {{clamp_unit_or_zero((1.0f - r - k) / rest), clamp_unit_or_zero((1.0f - g - k) / rest),
             clamp_unit_or_zero((1.0f - b - k) / rest), clamp_unit_or_zero(k)},
            4};
}

std::string color_components_text(const canvas::Color& color, bool cmyk) {
    std::string out;
    append_components(out, color, cmyk);
    return out;
}

void append_fill_color(std::string& out, const canvas::Color& color, bool cmyk) {
    append_color_operator(out, color, cmyk, "rg", "k");
}

std::string format_fill_color(const canvas::Color& color, bool cmyk) {
    std::string out;
    append_fill_color(out, color, cmyk);
    return out;
}

void append_stroke_color(std::string& out, const canvas::Color& color, bool cmyk) {
    append_color_operator(out, color, cmyk, "RG", "K");
}

std::string format_stroke_color(const canvas::Color& color, bool cmyk) {
    std::string out;
    append_stroke_color(out, color, cmyk);
    return out;
}

void ColorOperatorMemo::append(std::string& out, const canvas::Color& color, bool cmyk, bool stroke) {
    const std::array<std::uint32_t, 3> bits{std::bit_cast<std::uint32_t>(color.r), std::bit_cast<std::uint32_t>(color.g),
                                            std::bit_cast<std::uint32_t>(color.b)};
    for (std::size_t i = 0; i < used_; ++i) {
        const Entry& entry = entries_[i];
        if (entry.bits == bits && entry.cmyk == cmyk && entry.stroke == stroke) {
            out += entry.text;
            return;
        }
    }
    std::size_t slot = next_;
    if (used_ < kEntries) {
        slot = used_++;
    } else {
        next_ = (next_ + 1) % kEntries;
    }
    Entry& entry = entries_[slot];
    entry.bits = bits;
    entry.cmyk = cmyk;
    entry.stroke = stroke;
    entry.text.clear();
    if (stroke) append_stroke_color(entry.text, color, cmyk);
    else append_fill_color(entry.text, color, cmyk);
    out += entry.text;
}

}  // namespace qm::pdf
