#pragma once
// Watermarks: the WatermarkSpec record as it arrives from Python, the engine's resolved form,
// and the readers of layer names, semantics names and "#RRGGBB" colours.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "canvas/pt.h"
#include "engine/option_error.h"

namespace qm::engine {

// The fields as received: no trimming, no range checks, no defaults.
struct WatermarkSpec {
    std::string kind;
    std::string value;
    std::string layer;
    std::optional<std::string> semantics;
    float opacity = 0.0f;
    float rotation_deg = 0.0f;
    std::optional<std::string> font_name;
    std::optional<float> font_size;
    std::optional<std::string> color;
};

inline constexpr std::uint32_t kWatermarkKindText = 0;
inline constexpr std::uint32_t kWatermarkKindHtml = 1;
inline constexpr std::uint32_t kWatermarkKindImage = 2;

inline constexpr std::uint8_t kWatermarkSemanticsVisual = 0;
inline constexpr std::uint8_t kWatermarkSemanticsArtifact = 1;
inline constexpr std::uint8_t kWatermarkSemanticsOptionalContent = 2;

using Rgb = std::array<float, 3>;

struct ResolvedWatermark {
    std::uint32_t kind = kWatermarkKindText;
    std::string value;  // the text, the HTML source or the image reference
    std::string font_name = "Helvetica";
    float opacity = 0.15f;
    float rotation_deg = 0.0f;
    canvas::Pt font_size = canvas::pt_from_milli(48000);
    Rgb color = {0.6f, 0.6f, 0.6f};
    bool overlay = true;  // drawn over the page content; false: behind it
    std::uint8_t semantics = kWatermarkSemanticsArtifact;
    friend bool operator==(const ResolvedWatermark&, const ResolvedWatermark&) = default;
};

// A watermark of one kind with every other field at its default.
[[nodiscard]] ResolvedWatermark resolved_watermark_text(std::string value);
[[nodiscard]] ResolvedWatermark resolved_watermark_html(std::string value);
[[nodiscard]] ResolvedWatermark resolved_watermark_image(std::string value);

// "background"/"back"/"bg" give false, "overlay"/"front"/"fg" true; else the error text.
[[nodiscard]] Result<bool, std::string> parse_watermark_layer(std::string_view text);
// "visual" 0, "artifact" 1, "ocg" 2; else the error text.
[[nodiscard]] Result<std::uint8_t, std::string> parse_watermark_semantics(std::string_view text);
// "#" and three hexadecimal pairs after trimming, each pair / 255.
[[nodiscard]] std::optional<Rgb> parse_hex_color(std::string_view text);

// Checks the names, clamps the opacity and fills in the defaults.
[[nodiscard]] Result<ResolvedWatermark, OptionError> resolve_watermark_spec(const WatermarkSpec& spec);

}  // namespace qm::engine
