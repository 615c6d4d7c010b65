#pragma once
// Colour operators of content streams and the device CMYK conversion used when a document is
// written in CMYK.

#include <array>
#include <cstddef>
#include <string>

#include "canvas/paint_values.h"

namespace qm::pdf {

// Three or four colour components, held in place: every colour operator converts one.
struct DeviceComponents {
    std::array<float, 4> values{};
    std::size_t count = 0;
};

// (r, g, b) unchanged without cmyk; else (c, m, y, k) from the clamped channels, pure black
// once k reaches 0.999999.
[[nodiscard]] DeviceComponents rgb_to_cmyk(const canvas::Color& color, bool cmyk);
// "r g b rg\n" or "c m y k k\n".
[[nodiscard]] std::string format_fill_color(const canvas::Color& color, bool cmyk);
void append_fill_color(std::string& out, const canvas::Color& color, bool cmyk);
// "r g b RG\n" or "c m y k K\n".
[[nodiscard]] std::string format_stroke_color(const canvas::Color& color, bool cmyk);
void append_stroke_color(std::string& out, const canvas::Color& color, bool cmyk);
// The components as factors joined by single blanks.
[[nodiscard]] std::string color_components_text(const canvas::Color& color, bool cmyk);

}  // namespace qm::pdf
