#include "canvas/image_clip.h"

#include <algorithm>

#include "canvas/display_list.h"

namespace qm::canvas {

namespace {

// m * k / n in whole milli-points, halves away from zero. |m| stays below 2^42 and k below
// 2^32, so the exact product fits in 128 bits; the result saturates in pt_from_milli.
Pt scaled(std::int64_t m, std::uint32_t k, std::uint32_t n) {
    if (n == 0) return Pt{};
    const i128 product = i128{m} * k;
    const bool negative = product < 0;
    const u128 magnitude = negative ? u128(0) - u128(product) : u128(product);
    const i128 quotient = static_cast<i128>(div_round_half_away(magnitude, n));
    return pt_from_milli(negative ? -quotient : quotient);
}

}  // namespace

Rect map_image_source_clip(const ImageCropWindow& window, Pt x, Pt y, Pt width, Pt height) {
    const std::int64_t w = pt_to_milli(width);
    const std::int64_t h = pt_to_milli(height);
    // Rows are not reversed: the window's y grows downward like the canvas's.
    return Rect{
        pt_add(x, scaled(w, window.crop_x, window.image_width)),
        pt_add(y, scaled(h, window.crop_y, window.image_height)),
        scaled(w, window.crop_width, window.image_width),
        scaled(h, window.crop_height, window.image_height),
    };
}

std::optional<SourcePixelRect> source_clip_pixel_rect(const ImageSourceClip& clip, Pt image_w_pt, Pt image_h_pt,
                                                      std::uint32_t pixel_w, std::uint32_t pixel_h) {
    const std::int64_t w = pt_to_milli(image_w_pt), h = pt_to_milli(image_h_pt);
    if (w <= 0 || h <= 0 || pixel_w == 0 || pixel_h == 0) return std::nullopt;
    auto edge = [](Pt p, std::int64_t limit) { return std::clamp<std::int64_t>(pt_to_milli(p), 0, limit); };
    const std::int64_t left = edge(clip.left, w), right = edge(clip.right, w);
    const std::int64_t top = edge(clip.top, h), bottom = edge(clip.bottom, h);
    auto floor_px = [](std::int64_t v, std::uint32_t px, std::int64_t total) {
        return static_cast<std::uint32_t>(static_cast<i128>(v) * px / total);
    };
    auto ceil_px = [](std::int64_t v, std::uint32_t px, std::int64_t total) {
        const i128 n = static_cast<i128>(v) * px;
        return static_cast<std::uint32_t>(std::min<i128>((n + total - 1) / total, px));
    };
    const std::uint32_t x0 = floor_px(left, pixel_w, w), x1 = ceil_px(right, pixel_w, w);
    const std::uint32_t y0 = floor_px(top, pixel_h, h), y1 = ceil_px(bottom, pixel_h, h);
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    if (x0 == 0 && y0 == 0 && x1 == pixel_w && y1 == pixel_h) return std::nullopt;
    return SourcePixelRect{x0, y0, x1 - x0, y1 - y0, pixel_w, pixel_h};
}

Rect place_image_crop(const ImageCropWindow& window, const ImageSourceClip& clip, Pt x, Pt y, Pt width, Pt height) {
    Rect placed = map_image_source_clip(window, x, y, width, height);
    if (clip.snap_target_origin_to_css_pixel) {
        placed.x = pt_snap_to_css_pixel(placed.x);
        placed.y = pt_snap_to_css_pixel(placed.y);
    }
    return placed;
}

}  // namespace qm::canvas
