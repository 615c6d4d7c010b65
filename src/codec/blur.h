#pragma once
// Gaussian blur approximations on RGBA images: three box blurs per axis in integer arithmetic
// (box sizes as the Filter Effects specification gives them for feGaussianBlur), an alpha-only
// variant painting one colour, and a sampled Gaussian kernel in double precision.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "codec/image.h"

namespace qm::codec {

// floor(sigma * 3 * sqrt(2 * pi) / 4 + 0.5), in double precision, clamped to 32 bits.
std::uint32_t box_blur_size(float sigma);

// The scratch and output buffers of box3_blur_line, reused from line to line.
struct BoxBlurScratch {
    std::vector<std::uint64_t> ring;
    std::vector<std::uint8_t> padded;
    std::vector<std::uint8_t> out;
};

// The reciprocal floor((2^32 + floor(D / 2)) / D) of the product D of the three box widths;
// 0 (exact division) for boxes above 256, whose sums do not fit 32 bits.
std::uint64_t box_blur_reciprocal(std::uint32_t d);

// The n + 2J bytes of the triple box convolution of line (outside it: 0) into scratch.out;
// byte i + J lines up with input byte i.
void box3_blur_line(std::span<const std::uint8_t> line, std::uint32_t d, std::uint64_t reciprocal,
                    BoxBlurScratch& scratch);

// width * height RGBA pixels within a larger buffer, rows `stride` bytes apart.
struct RgbaRegion {
    std::uint8_t* pixels = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::size_t stride = 0;
};

inline RgbaRegion whole_image(RgbaImage& image) {
    return {image.pixels.data(), image.width, image.height, std::size_t{image.width} * 4};
}

// Transparent black outside the region, blurred in place. Leaves it as it is when sigma is not
// a positive finite number, the region is empty, the box size is 0 or 1, or the blur would be
// too large.
void gaussian_blur_box3_rgba8(const RgbaRegion& region, float sigma);
// Blurs the alpha only and paints the first most opaque pixel's colour (premultiplied input),
// in place; left as it is where the blur above leaves it.
void gaussian_blur_box3_pixmap(const RgbaRegion& region, float sigma);
// Sampled Gaussian with edge pixels repeated outside the image.
RgbaImage gaussian_blur_sampled_rgba8(const RgbaImage& image, float sigma);

}  // namespace qm::codec
