#pragma once
// Small paint values shared by the display list and the filter records it carries.

#include <array>
#include <cstdint>
#include <string_view>

namespace qm::canvas {

// An RGB colour, each component nominally 0..1. Equality is float equality per component,
// so a NaN component never compares equal.
struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    friend constexpr bool operator==(const Color&, const Color&) = default;
};

// Separable and non-separable blend modes; the numeric codes are stable.
enum class BlendMode : std::uint8_t {
    Normal = 0,
    Multiply = 1,
    Screen = 2,
    Overlay = 3,
    Darken = 4,
    Lighten = 5,
    ColorDodge = 6,
    ColorBurn = 7,
    HardLight = 8,
    SoftLight = 9,
    Difference = 10,
    Exclusion = 11,
    Hue = 12,
    Saturation = 13,
    Color = 14,
    Luminosity = 15,
    PlusLighter = 16,
    PlusDarker = 17,
};

constexpr std::uint8_t kBlendModeCount = 18;

// The modes' names by code; the first sixteen are also PDF's blend-mode names.
inline constexpr std::array<std::string_view, kBlendModeCount> kBlendModeNames = {
    "Normal",     "Multiply",  "Screen",    "Overlay",   "Darken",     "Lighten",
    "ColorDodge", "ColorBurn", "HardLight", "SoftLight", "Difference", "Exclusion",
    "Hue",        "Saturation", "Color",    "Luminosity", "PlusLighter", "PlusDarker"};
inline constexpr std::uint8_t kPdfBlendModeCount = 16;

}  // namespace qm::canvas
