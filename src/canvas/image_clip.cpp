#include "canvas/image_clip.h"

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

}  // namespace qm::canvas
