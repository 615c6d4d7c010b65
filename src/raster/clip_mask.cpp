#include "raster/clip_mask.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/numeric.h"
#include "raster/coverage.h"
#include "raster/paint.h"

namespace qm::raster {

namespace {

// How far a corner may lie from a pixel edge and still count as on it: the coverage of the sliver
// it adds or leaves out, even at a corner where two slivers meet, rounds away (1/2048 + 1/2048 of
// a pixel is below the half of 1/255 that would change a byte).
constexpr float kPixelEdgeTolerance = 1.0f / 2048;

bool on_pixel_edge(float v) { return std::isfinite(v) && std::fabs(v - std::round(v)) <= kPixelEdgeTolerance; }

std::uint32_t edge_within(float v, std::uint32_t limit) {
    return saturating_cast<std::uint32_t>(std::clamp<double>(v, 0.0, static_cast<double>(limit)));
}

PixelBounds normalised(const PixelBounds& box) { return box.empty() ? PixelBounds{} : box; }

}  // namespace

std::optional<PixelBounds> pixel_aligned_rect(std::span<const Polyline> path, std::uint32_t width,
                                              std::uint32_t height) {
    if (path.size() != 1) return std::nullopt;
    std::span<const std::array<float, 2>> points = path.front().points;
    // A closed polyline repeats its first point at the end.
    if (points.size() == 5 && points[4] == points[0]) points = points.first(4);
    if (points.size() != 4) return std::nullopt;
    std::array<std::array<float, 2>, 4> corners;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto [x, y] = points[i];
        if (!on_pixel_edge(x) || !on_pixel_edge(y)) return std::nullopt;
        corners[i] = {std::round(x), std::round(y)};
    }
    // The sides turn between vertical and horizontal at every corner.
    const bool first_vertical = corners[0][0] == corners[1][0];
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& a = corners[i];
        const auto& b = corners[(i + 1) % 4];
        const bool vertical = (i % 2 == 0) == first_vertical;
        if (vertical ? a[0] != b[0] : a[1] != b[1]) return std::nullopt;
    }
    float x0 = corners[0][0], y0 = corners[0][1], x1 = x0, y1 = y0;
    for (const auto& [x, y] : corners) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    return normalised(
        PixelBounds{edge_within(x0, width), edge_within(y0, height), edge_within(x1, width), edge_within(y1, height)});
}

std::shared_ptr<const ClipMask> intersect_clip(const std::shared_ptr<const ClipMask>& clip,
                                               std::span<const Polyline> path, FillRule rule, std::uint32_t width,
                                               std::uint32_t height) {
    const PixelBounds visible = clip ? clip->box : PixelBounds{0, 0, width, height};
    auto out = std::make_shared<ClipMask>();
    out->width = width;
    out->height = height;
    if (const std::optional<PixelBounds> rect = pixel_aligned_rect(path, width, height)) {
        out->box = normalised(intersect_bounds(*rect, visible));
        if (clip && out->box == clip->box) return clip;
        if (clip && !clip->solid() && !out->box.empty()) {
            // Multiplying by 255 keeps every byte: only the box shrinks.
            const std::size_t row_bytes = out->box.x1 - out->box.x0;
            out->bytes.resize(row_bytes * (out->box.y1 - out->box.y0));
            for (std::uint32_t y = out->box.y0; y < out->box.y1; ++y)
                std::copy_n(clip->row(y) + (out->box.x0 - clip->box.x0), row_bytes,
                            out->bytes.data() + std::size_t{y - out->box.y0} * row_bytes);
        }
        return out;
    }
    // Outside the path's box, and outside the clip before it, nothing is visible.
    std::optional<CoverageMask> coverage = rasterize_coverage(path, rule, width, height, true, visible);
    if (!coverage) return out;
    out->box = PixelBounds{coverage->x, coverage->y, coverage->x + coverage->width, coverage->y + coverage->height};
    out->bytes = std::move(coverage->coverage);
    if (clip && !clip->solid()) {
        for (std::uint32_t y = out->box.y0; y < out->box.y1; ++y) {
            std::uint8_t* to = out->bytes.data() + std::size_t{y - out->box.y0} * coverage->width;
            const std::uint8_t* outer = clip->row(y) + (out->box.x0 - clip->box.x0);
            for (std::uint32_t col = 0; col < coverage->width; ++col)
                to[col] = static_cast<std::uint8_t>(div255(std::uint32_t{to[col]} * outer[col]));
        }
    }
    return out;
}

}  // namespace qm::raster
