#include "audit/render_contrast.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>
#include <vector>

#include "audit/audit_finding.h"
#include "base/numeric.h"
#include "base/regular_file.h"
#include "codec/image_decode.h"

namespace qm::audit {
namespace {

constexpr std::uint64_t kMinInkPixels = 32;
constexpr double kMinInkShare = 0.0001;

// The value at the rounded percentile of `values`, selected in place.
double percentile(std::vector<double>& values, std::size_t begin, std::size_t count, double fraction) {
    const double rounded = round_half_away(static_cast<double>(count - 1) * fraction);
    const std::size_t index = std::min<std::size_t>(count - 1, saturating_cast<std::uint32_t>(rounded));
    const auto first = values.begin() + static_cast<std::ptrdiff_t>(begin);
    std::nth_element(first, first + static_cast<std::ptrdiff_t>(index), first + static_cast<std::ptrdiff_t>(count));
    return first[static_cast<std::ptrdiff_t>(index)];
}

// The ratio with two decimals; below the 4.5 line a figure that would round up onto it is cut
// instead (4.496 reads 4.49, not 4.50), so the sentence never contradicts its verdict. Sixty
// decimals write a ratio's double exactly, so cutting that text truncates the true value.
std::string ratio_sentence_text(double ratio) {
    std::string shown = fixed_decimal_text(ratio, 2);
    double shown_value = 0.0;
    std::from_chars(shown.data(), shown.data() + shown.size(), shown_value);
    if (ratio < kMinimumTextContrast && shown_value >= kMinimumTextContrast) {
        shown = fixed_decimal_text(ratio, 60);
        shown.resize(shown.find('.') + 3);
    }
    return shown;
}

}  // namespace

double linear_channel(std::uint8_t value) noexcept {
    const double c = static_cast<double>(value) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double relative_luminance(std::uint8_t red, std::uint8_t green, std::uint8_t blue) noexcept {
    return (0.2126 * linear_channel(red) + 0.7152 * linear_channel(green)) + 0.0722 * linear_channel(blue);
}

double contrast_ratio(double luminance_a, double luminance_b) noexcept {
    return (std::max(luminance_a, luminance_b) + 0.05) / (std::min(luminance_a, luminance_b) + 0.05);
}

Result<RenderContrastEstimate, std::string> estimate_image_contrast(const codec::RgbaImage& image) {
    RenderContrastEstimate out;
    out.width = image.width;
    out.height = image.height;
    std::vector<double> luminances;
    try {
        luminances.reserve(std::size_t{image.width} * image.height);
    } catch (const std::bad_alloc&) {
        return make_err(std::string("failed to estimate render preview contrast: image too large"));
    }
    for (std::size_t at = 0; at + 3 < image.pixels.size(); at += 4)
        if (image.pixels[at + 3] != 0)
            luminances.push_back(relative_luminance(image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]));
    const std::size_t opaque = luminances.size();
    out.opaque_pixel_count = opaque;
    out.verdict = "manual_needed";
    out.confidence = "low";
    if (opaque == 0) {
        out.message = "Render preview PNG has no opaque pixels; contrast could not be estimated.";
        return out;
    }
    out.background_luminance = percentile(luminances, 0, opaque, 0.98);
    const double threshold = out.background_luminance > 0.9 ? out.background_luminance - 0.02
                                                            : out.background_luminance - 0.05;
    // Ink first: the darker values move to the front, in no particular order.
    const auto ink_end = std::partition(luminances.begin(), luminances.end(), [&](double l) { return l < threshold; });
    const std::size_t ink = static_cast<std::size_t>(ink_end - luminances.begin());
    out.ink_pixel_count = ink;
    if (ink < kMinInkPixels || static_cast<double>(ink) / static_cast<double>(opaque) < kMinInkShare) {
        out.message = "Insufficient foreground signal in render preview PNG for contrast estimation.";
        return out;
    }
    const double foreground = percentile(luminances, 0, ink, 0.05);
    const double ratio = contrast_ratio(out.background_luminance, foreground);
    out.foreground_luminance = foreground;
    out.estimated_contrast_ratio = ratio;
    out.confidence = "medium";
    const std::string shown = ratio_sentence_text(ratio);
    if (ratio >= kMinimumTextContrast) {
        out.verdict = "pass";
        out.message = "Render-based contrast seed estimate is " + shown + ":1 (>= 4.5:1).";
    } else {
        out.verdict = "warn";
        out.message = "Render-based contrast seed estimate is " + shown + ":1 (< 4.5:1); manual confirmation required.";
    }
    return out;
}

Result<RenderContrastEstimate, std::string> estimate_render_preview_contrast(const std::string& path) {
    auto bytes = read_regular_file(path);
    if (!bytes.is_ok()) return make_err("failed to open render preview PNG: " + bytes.error().text());
    auto decoded = codec::decode_image_bytes(*bytes);
    if (!decoded.is_ok()) return make_err("failed to decode render preview image: " + decoded.error().message);
    return estimate_image_contrast(decoded->image);
}

}  // namespace qm::audit
