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
constexpr std::string_view kImageTooLarge = "failed to estimate render preview contrast: image too large";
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

// One 8-connected region of ink: its pixels, its box and its darkest luminance, the colour its
// strokes reach at their full cover (anti-aliased edges are lighter, never darker).
struct InkRegion {
    std::uint64_t pixels = 0;
    std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double core = 1.0;

    // Text strokes cover part of their box; a filled rectangle or a rule covers nearly all of it.
    bool reads_as_text() const {
        const std::uint64_t area = std::uint64_t{x1 - x0 + 1} * (y1 - y0 + 1);
        return pixels * 10 < area * 9;
    }
};

std::uint32_t find_root(std::vector<std::uint32_t>& parent, std::uint32_t at) {
    while (parent[at] != at) {
        parent[at] = parent[parent[at]];
        at = parent[at];
    }
    return at;
}

// The luminance of an ink pixel, none for a transparent one or one at or above the threshold.
std::optional<double> ink_luminance(const codec::RgbaImage& image, std::size_t at, double threshold) {
    const std::uint8_t* pixel = &image.pixels[at * 4];
    if (pixel[3] == 0) return std::nullopt;
    const double l = relative_luminance(pixel[0], pixel[1], pixel[2]);
    if (l >= threshold) return std::nullopt;
    return l;
}

// The regions of ink pixels, labelled with a union-find over the pixel grid in one pass; none
// when the labels do not fit in memory.
std::optional<std::vector<InkRegion>> ink_regions(const codec::RgbaImage& image, double threshold) {
    const std::uint32_t width = image.width;
    const std::uint32_t height = image.height;
    constexpr std::uint32_t kNoInk = UINT32_MAX;
    std::vector<std::uint32_t> label;
    try {
        label.assign(std::size_t{width} * height, kNoInk);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    std::vector<std::uint32_t> parent;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t at = std::size_t{y} * width + x;
            if (!ink_luminance(image, at, threshold)) continue;
            std::uint32_t own = kNoInk;
            const auto join = [&](std::size_t neighbour) {
                if (label[neighbour] == kNoInk) return;
                const std::uint32_t root = find_root(parent, label[neighbour]);
                if (own == kNoInk) {
                    own = root;
                } else if (root != own) {
                    parent[std::max(root, own)] = std::min(root, own);
                    own = std::min(root, own);
                }
            };
            if (x > 0) join(at - 1);
            if (y > 0) {
                if (x > 0) join(at - width - 1);
                join(at - width);
                if (x + 1 < width) join(at - width + 1);
            }
            if (own == kNoInk) {
                own = static_cast<std::uint32_t>(parent.size());
                parent.push_back(own);
            }
            label[at] = own;
        }
    }
    std::vector<std::uint32_t> region_of(parent.size(), kNoInk);
    std::vector<InkRegion> regions;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t at = std::size_t{y} * width + x;
            if (label[at] == kNoInk) continue;
            const std::uint32_t root = find_root(parent, label[at]);
            if (region_of[root] == kNoInk) {
                region_of[root] = static_cast<std::uint32_t>(regions.size());
                regions.push_back(InkRegion{0, x, y, x, y, 1.0});
            }
            InkRegion& region = regions[region_of[root]];
            ++region.pixels;
            region.x0 = std::min(region.x0, x);
            region.x1 = std::max(region.x1, x);
            region.y1 = std::max(region.y1, y);
            region.core = std::min(region.core, *ink_luminance(image, at, threshold));
        }
    }
    return regions;
}

// The ink a reader would strain at: the lightest core among the regions shaped like text that
// together hold enough pixels to measure, so that a line of pale text is measured even beside
// darker headings (WCAG 2.0 SC 1.4.3 holds for every text). Without text-shaped regions with
// enough pixels, every region counts, which for uniform ink is its colour.
std::optional<double> lightest_text_ink(const codec::RgbaImage& image, double threshold, std::size_t opaque) {
    std::optional<std::vector<InkRegion>> found = ink_regions(image, threshold);
    if (!found) return std::nullopt;
    std::vector<InkRegion>& regions = *found;
    const auto enough = [&](std::uint64_t pixels) {
        return pixels >= kMinInkPixels && static_cast<double>(pixels) / static_cast<double>(opaque) >= kMinInkShare;
    };
    std::vector<InkRegion> text;
    std::uint64_t text_pixels = 0;
    for (const InkRegion& region : regions) {
        if (!region.reads_as_text()) continue;
        text.push_back(region);
        text_pixels += region.pixels;
    }
    std::vector<InkRegion>& measured = enough(text_pixels) ? text : regions;
    std::sort(measured.begin(), measured.end(), [](const InkRegion& a, const InkRegion& b) { return a.core > b.core; });
    std::uint64_t pixels = 0;
    for (const InkRegion& region : measured) {
        pixels += region.pixels;
        if (enough(pixels)) return region.core;
    }
    return measured.empty() ? threshold : measured.back().core;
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
        return make_err(std::string(kImageTooLarge));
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
    const std::optional<double> lightest = lightest_text_ink(image, threshold, opaque);
    if (!lightest) return make_err(std::string(kImageTooLarge));
    const double foreground = *lightest;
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
