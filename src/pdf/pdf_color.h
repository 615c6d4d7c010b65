#pragma once
// Colour operators of content streams and the device CMYK conversion used when a document is
// written in CMYK.

#include <array>
#include <cstddef>
#include <cstdint>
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

// The colour operators a content stream wrote last, kept by the colour's bits: a page sets the
// same few colours over and over, and formatting their components costs more than finding them.
class ColorOperatorMemo {
public:
    // append_fill_color, or append_stroke_color when stroke.
    void append(std::string& out, const canvas::Color& color, bool cmyk, bool stroke);

private:
    struct Entry {
        std::array<std::uint32_t, 3> bits{};
        bool cmyk = false;
        bool stroke = false;
        std::string text;
    };
    static constexpr std::size_t kEntries = 8;
    std::array<Entry, kEntries> entries_;
    std::size_t used_ = 0;
    std::size_t next_ = 0;  // the entry the next new colour takes once all are used
};

}  // namespace qm::pdf
