#include "codec/image_decode.h"

#include <cstring>

#include "codec/jpeg.h"
#include "codec/png_decode.h"

namespace qm::codec {

namespace {

Result<DecodedImage, ImageError> decode_jpeg_image(std::span<const std::uint8_t> data) {
    auto decoded = decode_jpeg(data);
    if (decoded.is_err()) {
        const JpegError& e = decoded.error();
        return make_err(ImageError{"invalid JPEG at byte " + std::to_string(e.offset) + ": " + e.message, e.offset});
    }
    DecodedJpeg jpeg = std::move(decoded).value();
    const std::uint64_t count = std::uint64_t{jpeg.width} * jpeg.height;
    if (count > kMaxImagePixels || count * 4 != jpeg.pixels.size())
        return make_err(ImageError{"invalid decoded JPEG buffer length", 0});
    DecodedImage out;
    out.image.pixels = std::move(jpeg.pixels);
    out.image.width = jpeg.width;
    out.image.height = jpeg.height;
    out.adobe_present = jpeg.adobe_present;
    out.adobe_transform = jpeg.adobe_transform;
    out.source_model = static_cast<SourceColorModel>(2 * static_cast<std::uint8_t>(jpeg.layout));
    return out;
}

}  // namespace

Result<DecodedImage, ImageError> decode_raster_image(std::span<const std::uint8_t> data, ImageKind kind) {
    if (kind == ImageKind::Png) return decode_png(data);
    return decode_jpeg_image(data);
}

Result<DecodedImage, ImageError> decode_image_bytes(std::span<const std::uint8_t> data) {
    if (data.size() >= 8 && std::memcmp(data.data(), kPngSignature.data(), 8) == 0)
        return decode_raster_image(data, ImageKind::Png);
    if (data.size() >= 2 && data[0] == 0xFF && data[1] == 0xD8) return decode_raster_image(data, ImageKind::Jpeg);
    return make_err(ImageError{"unrecognized image signature", 0});
}

}  // namespace qm::codec
