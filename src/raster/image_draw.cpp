#include "raster/image_draw.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "codec/image_decode.h"

namespace qm::raster {

std::optional<DecodedImage> decode_image_premultiplied(std::span<const std::uint8_t> bytes) {
    auto decoded = codec::decode_image_bytes(bytes);
    if (decoded.is_err()) return std::nullopt;
    const codec::RgbaImage& image = decoded.value().image;
    const std::uint64_t count = std::uint64_t{image.width} * image.height;
    if (count == 0 || count > kMaxRasterPixels) return std::nullopt;
    DecodedImage out{image.width, image.height, ZeroedBytes(count * 4)};
    const std::size_t filled = std::min<std::size_t>(count, image.pixels.size() / 4);
    for (std::size_t i = 0; i < filled; ++i) {
        const std::uint8_t* s = &image.pixels[i * 4];
        std::uint8_t* d = &out.premul[i * 4];
        const std::uint32_t a = s[3];
        d[0] = static_cast<std::uint8_t>(div255(s[0] * a));
        d[1] = static_cast<std::uint8_t>(div255(s[1] * a));
        d[2] = static_cast<std::uint8_t>(div255(s[2] * a));
        d[3] = s[3];
    }
    return out;
}

std::optional<DecodedImage> crop_image(const DecodedImage& image, const canvas::SourcePixelRect& window) {
    if (window.crop_width == 0 || window.crop_height == 0) return std::nullopt;
    if (std::uint64_t{window.crop_x} + window.crop_width > image.width ||
        std::uint64_t{window.crop_y} + window.crop_height > image.height)
        return std::nullopt;
    DecodedImage out{window.crop_width, window.crop_height, {}};
    out.premul.resize(std::size_t{window.crop_width} * window.crop_height * 4);
    for (std::uint32_t row = 0; row < window.crop_height; ++row) {
        const std::uint8_t* from = image.premul.data() + ((std::size_t{window.crop_y} + row) * image.width + window.crop_x) * 4;
        std::copy(from, from + std::size_t{window.crop_width} * 4, out.premul.data() + std::size_t{row} * window.crop_width * 4);
    }
    return out;
}

namespace {

RgbaF texel(const RasterImageView& image, std::int64_t x, std::int64_t y) {
    x = std::clamp<std::int64_t>(x, 0, image.width - 1);
    y = std::clamp<std::int64_t>(y, 0, image.height - 1);
    const std::uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 4;
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

RgbaF sample(const RasterImageView& image, float u, float v, bool smooth) {
    if (!smooth) {
        return texel(image, saturating_cast<std::int64_t>(std::floor(u)), saturating_cast<std::int64_t>(std::floor(v)));
    }
    const float fu = u - 0.5f, fv = v - 0.5f;
    const float x0f = std::floor(fu), y0f = std::floor(fv);
    const float tx = fu - x0f, ty = fv - y0f;
    const auto x0 = saturating_cast<std::int64_t>(x0f), y0 = saturating_cast<std::int64_t>(y0f);
    const RgbaF a = texel(image, x0, y0), b = texel(image, x0 + 1, y0);
    const RgbaF c = texel(image, x0, y0 + 1), d = texel(image, x0 + 1, y0 + 1);
    auto mix = [&](float pa, float pb, float pc, float pd) {
        return (pa * (1 - tx) + pb * tx) * (1 - ty) + (pc * (1 - tx) + pd * tx) * ty;
    };
    return {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b), mix(a.a, b.a, c.a, d.a)};
}

}  // namespace

std::optional<PixelBounds> raster_draw_image(Pixmap& target, const RasterImageView& image,
                                             const RasterTransform& image_to_device, const ImageDrawOptions& options,
                                             const ClipMask* clip) {
    if (image.width == 0 || image.height == 0 || target.pixel_count() == 0) return std::nullopt;
    if (image.pixels.size() < std::size_t{image.width} * image.height * 4) return std::nullopt;
    const float opacity = std::isnan(options.opacity) ? 1.0f : std::clamp(options.opacity, 0.0f, 1.0f);
    if (opacity <= 0) return std::nullopt;
    const std::optional<RasterTransform> back = inverse(image_to_device);
    if (!back) return std::nullopt;
    const RasterPath quad = rect_path(0, 0, static_cast<float>(image.width), static_cast<float>(image.height));
    const std::vector<Polyline> outline = flatten_raster_path(quad, image_to_device);
    const std::optional<CoverageMask> mask =
        rasterize_coverage(outline, FillRule::NonZero, target.width, target.height, true, visible_bounds(target, clip));
    if (!mask) return std::nullopt;
    for (std::uint32_t row = 0; row < mask->height; ++row) {
        const std::uint32_t y = mask->y + row;
        const std::uint8_t* cov = mask->coverage.data() + std::size_t{row} * mask->width;
        // The mask lies within the clip's box; a solid clip lets the coverage through as it is.
        const std::uint8_t* clip_row = clip ? clip->row(y) : nullptr;
        for (std::uint32_t col = 0; col < mask->width; ++col) {
            const std::uint32_t x = mask->x + col;
            std::uint32_t c = cov[col];
            if (clip_row) c = div255(c * clip_row[x - clip->box.x0]);
            if (c == 0) continue;
            const auto uv = apply(*back, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            RgbaF src = sample(image, uv[0], uv[1], options.smooth);
            src = {src.r * opacity, src.g * opacity, src.b * opacity, src.a * opacity};
            composite_pixel(&target.bytes[(std::size_t{y} * target.width + x) * 4], src, static_cast<float>(c) / 255.0f,
                            options.blend);
        }
    }
    return PixelBounds{mask->x, mask->y, mask->x + mask->width, mask->y + mask->height};
}

}  // namespace qm::raster
