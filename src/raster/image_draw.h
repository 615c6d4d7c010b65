#pragma once
// Raster images: decoding to premultiplied pixels, the pixel window a source clip selects, and
// drawing an image through a transform with smoothing, opacity, blend and clip.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "canvas/display_list.h"
#include "canvas/image_clip.h"
#include "raster/paint.h"
#include "raster/raster_geometry.h"

namespace qm::raster {

struct DecodedImage {
    std::uint32_t width = 0, height = 0;
    ZeroedBytes premul;  // width * height * 4
};

// PNG or JPEG by the signature. Absent when decoding fails, a side is 0 or the image has more
// than 2^30 - 1 pixels.
std::optional<DecodedImage> decode_image_premultiplied(std::span<const std::uint8_t> bytes);

// The window cut out of the image; absent when it does not lie inside.
std::optional<DecodedImage> crop_image(const DecodedImage& image, const canvas::SourcePixelRect& window);

struct RasterImageView {
    std::span<const std::uint8_t> pixels;  // premultiplied
    std::uint32_t width = 0, height = 0;
};

struct ImageDrawOptions {
    float opacity = 1;
    BlendMode blend = BlendMode::Normal;
    bool smooth = true;
};

// `image_to_device` maps image pixel coordinates (0..width, 0..height) onto the target. Returns
// the box of pixels it may have changed (nothing when none).
std::optional<PixelBounds> raster_draw_image(Pixmap& target, const RasterImageView& image,
                                             const RasterTransform& image_to_device, const ImageDrawOptions& options,
                                             const ClipMask* clip);

}  // namespace qm::raster
