#pragma once
// Text contrast estimated from a rendered page image, with the relative luminance and contrast
// ratio of WCAG 2.x: the bright paper is the 98th percentile of the opaque pixels' luminance;
// what is clearly darker is ink, grouped into connected regions, and the measured ink is the
// lightest region colour among the text-shaped regions that hold enough pixels, so that pale
// text is measured and not the darkest heading on the page.

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "codec/image.h"

namespace qm::audit {

// An 8-bit sRGB channel in linear light.
[[nodiscard]] double linear_channel(std::uint8_t value) noexcept;
// (0.2126 R + 0.7152 G) + 0.0722 B over linear channels.
[[nodiscard]] double relative_luminance(std::uint8_t red, std::uint8_t green, std::uint8_t blue) noexcept;
// (lighter + 0.05) / (darker + 0.05).
[[nodiscard]] double contrast_ratio(double luminance_a, double luminance_b) noexcept;

inline constexpr double kMinimumTextContrast = 4.5;

struct RenderContrastEstimate {
    std::optional<double> foreground_luminance;
    std::optional<double> estimated_contrast_ratio;
    std::string message;
    std::string verdict;     // "pass", "warn" or "manual_needed"
    std::string confidence;  // "medium" or "low"
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t opaque_pixel_count = 0;
    std::uint64_t ink_pixel_count = 0;
    double background_luminance = 0.0;
};

// Reads and decodes the PNG or JPEG at `path` (a regular file only) and estimates it. Errors:
// "failed to open render preview PNG: ...", "failed to decode render preview image: ...", and
// "failed to estimate render preview contrast: image too large" when the luminance buffer cannot
// be had.
[[nodiscard]] Result<RenderContrastEstimate, std::string> estimate_render_preview_contrast(const std::string& path);
[[nodiscard]] Result<RenderContrastEstimate, std::string> estimate_image_contrast(const codec::RgbaImage& image);

}  // namespace qm::audit
