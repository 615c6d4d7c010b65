#pragma once
// CSS colours (CSS Color Module Level 4 and 5): hexadecimal and named colours, rgb(), hsl(),
// hwb(), lab(), lch(), oklab(), oklch(), color(), relative colours and color-mix(). Every
// colour becomes gamma-encoded sRGB with alpha at once, in single precision.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "canvas/paint_values.h"
#include "css/color_types.h"

namespace qm::css {

struct Rgb3 {
    float r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb3&, const Rgb3&) = default;
};
using Triple = std::array<float, 3>;

// One colour; nothing for a text that is not a colour read at parse time (currentcolor, var()).
[[nodiscard]] std::optional<CssColor> parse_css_color(std::string_view text);
// The same, nested `depth` levels deep inside another colour function.
[[nodiscard]] std::optional<CssColor> parse_css_color_nested(std::string_view text, int depth);

// A named colour or "transparent", written in lower case.
[[nodiscard]] std::optional<CssColor> named_color(std::string_view lowered);

// Three comma-separated numbers, each divided by 255 (not clamped).
[[nodiscard]] std::optional<canvas::Color> parse_rgb_triplet(std::string_view text);

// Component readers; each trims its text first.
[[nodiscard]] std::optional<float> parse_rgb_component(std::string_view text);
[[nodiscard]] std::optional<float> parse_percentage_component(std::string_view text);
[[nodiscard]] std::optional<float> parse_hue_component(std::string_view text);
[[nodiscard]] std::optional<float> parse_alpha_component(std::string_view text);
// A trailing "%" (every one removed) gives the number / 100, not clamped.
[[nodiscard]] std::optional<float> parse_css_percentage(std::string_view text);

// Cylindrical models to RGB; hue in degrees, the other inputs as fractions (clamped).
[[nodiscard]] Rgb3 hsl_to_rgb(float hue, float saturation, float lightness);
[[nodiscard]] Rgb3 hwb_to_rgb(float hue, float whiteness, float blackness);

// --- Relative colours ----------------------------------------------------------------------

struct RelativeOrigin {
    std::string_view origin;
    std::string_view channels;
};
// "from <origin> <channels>": the origin colour text and what follows it.
[[nodiscard]] std::optional<RelativeOrigin> split_relative_color_origin(std::string_view args);

struct RelativeChannels {
    std::array<std::string, 3> channels;
    std::optional<std::string> alpha;
};
[[nodiscard]] std::optional<RelativeChannels> split_relative_channels(std::string_view text);

using ChannelTable = std::array<std::pair<std::string_view, float>, 4>;
// The alpha slot of a relative colour, clamped to 0..1.
[[nodiscard]] std::optional<float> eval_relative_alpha(std::string_view text, float origin_alpha,
                                                       const ChannelTable& keywords);
[[nodiscard]] std::optional<float> parse_relative_rgb_alpha(float r, float g, float b, float alpha, std::string_view text);
[[nodiscard]] std::optional<float> parse_relative_hsl_alpha(float h, float s, float l, float alpha, std::string_view text);
[[nodiscard]] std::optional<float> parse_relative_hwb_alpha(float h, float w, float b, float alpha, std::string_view text);

// Relative rgb()/hsl()/hwb(): `args` is the argument text that begins with "from ".
[[nodiscard]] std::optional<CssColor> parse_relative_rgb(std::string_view args, int depth);
[[nodiscard]] std::optional<CssColor> parse_relative_hsl(std::string_view args, int depth);
[[nodiscard]] std::optional<CssColor> parse_relative_hwb(std::string_view args, int depth);

// Origin conversions (hue in degrees, other channels as fractions).
struct HueTriple {
    float hue = 0, x = 0, y = 0;  // x, y: saturation and lightness, or whiteness and blackness
};
[[nodiscard]] HueTriple srgb_to_hsl(const Rgb3& rgb);
[[nodiscard]] HueTriple srgb_to_hwb(const Rgb3& rgb);

// --- Colour spaces -------------------------------------------------------------------------

[[nodiscard]] std::optional<CssColor> parse_lab_family_color(std::string_view text, bool ok, int depth = 0);
[[nodiscard]] std::optional<CssColor> parse_color_function(std::string_view text, int depth = 0);
// Coordinates of a predefined space to encoded sRGB (clamped); nothing for an unknown name.
[[nodiscard]] std::optional<Rgb3> predefined_space_to_srgb(std::string_view name, const Triple& c);
// Encoded sRGB to a predefined space (not clamped); nothing for an unknown name.
[[nodiscard]] std::optional<Triple> srgb_to_predefined_space(std::string_view name, const Rgb3& rgb);
[[nodiscard]] Rgb3 xyz_d65_to_srgb(const Triple& xyz);
[[nodiscard]] Rgb3 lab_to_srgb(float l, float a, float b);
[[nodiscard]] Rgb3 oklab_to_srgb(float l, float a, float b);
[[nodiscard]] Triple srgb_to_lab(const Rgb3& rgb);
[[nodiscard]] Triple srgb_to_oklab(const Rgb3& rgb);

// --- color-mix() -----------------------------------------------------------------------------

enum class HueInterpolationMethod : std::uint8_t { Shorter = 0, Longer = 1, Increasing = 2, Decreasing = 3 };

struct InterpolationMethod {
    std::string space;  // lower case
    HueInterpolationMethod hue = HueInterpolationMethod::Shorter;
    friend bool operator==(const InterpolationMethod&, const InterpolationMethod&) = default;
};

struct MixColorArgument {
    std::string_view color;
    std::optional<float> percentage;  // fraction 0..1
};

struct MixInput {
    CssColor color;
    std::optional<float> percentage;
};

[[nodiscard]] std::optional<CssColor> parse_color_mix(std::string_view text, int depth = 0);
// color-mix(method, colour [percentage], colour [percentage]) with each colour read by
// `color_of`: the parser and the var()-resolving reader differ only there.
[[nodiscard]] std::optional<CssColor> read_color_mix(
    std::string_view text, const std::function<std::optional<CssColor>(std::string_view)>& color_of);
[[nodiscard]] std::optional<InterpolationMethod> parse_color_interpolation_method(std::string_view text);
[[nodiscard]] std::optional<MixColorArgument> parse_mix_color_and_percentage(std::string_view text);
[[nodiscard]] std::optional<CssColor> mix_colors(std::string_view space, HueInterpolationMethod method,
                                                 const MixInput& first, const MixInput& second);
[[nodiscard]] float interpolate_hue(HueInterpolationMethod method, float h1, float h2, float t);

// --- Colour property values ------------------------------------------------------------------

// True when the text contains "var(", "currentcolor" or "color-mix(" (ASCII case ignored).
[[nodiscard]] bool color_needs_cascade(std::string_view text);
// True when the text contains "var(" or "color-mix(" (ASCII case ignored).
[[nodiscard]] bool color_has_var_or_mix(std::string_view text);
// A colour property that the cascade may still finish: keywords, colours and raw var() texts.
[[nodiscard]] std::optional<CssColorValue> parse_border_color_value(std::string_view text);
// currentcolor, an opaque colour flattened over white, or a fully transparent one.
[[nodiscard]] std::optional<CssColorValue> parse_outline_color(std::string_view text);

}  // namespace qm::css
