#include "pdf/image_data.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "base/base64.h"
#include "base/numeric.h"
#include "codec/deflate.h"
#include "codec/image_decode.h"

namespace qm::pdf {

namespace {

constexpr std::uint32_t kImageCompressionEffort = 64;
constexpr std::uint64_t kMaxEncodedPixels = 1073741823;
constexpr std::string_view kDataScheme = "data:";

bool is_jpeg(std::span<const std::uint8_t> bytes) { return bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8; }

// Splits straight or un-premultiplied RGBA into the Flate colour plane and, when some pixel is
// not opaque, the alpha soft mask.
ImageXObjectData planes_to_image(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgb,
                                 const std::vector<std::uint8_t>& alpha, bool translucent) {
    ImageXObjectData out;
    out.data = codec::zlib_compress_parallel(rgb, kImageCompressionEffort);
    if (translucent)
        out.soft_mask = flate_encode_stream(alpha, width, height);
    out.color_space = "/DeviceRGB";
    out.filter = "/FlateDecode";
    out.width = width;
    out.height = height;
    return out;
}

// The straight RGBA pixels of a window of the image as planes; nothing when the window does not
// lie inside the decoded pixels.
std::optional<ImageXObjectData> window_planes(const codec::RgbaImage& image, const canvas::ImageCropWindow& window) {
    const std::uint64_t pixels = std::uint64_t{window.crop_width} * window.crop_height;
    const std::uint64_t right = std::uint64_t{window.crop_x} + window.crop_width;
    const std::uint64_t bottom = std::uint64_t{window.crop_y} + window.crop_height;
    if (pixels == 0 || pixels > kMaxEncodedPixels || right > image.width || bottom > image.height ||
        image.pixels.size() / 4 < std::uint64_t{image.width} * image.height)
        return std::nullopt;
    std::vector<std::uint8_t> rgb(pixels * 3), alpha(pixels);
    std::uint8_t* out_rgb = rgb.data();
    std::uint8_t* out_alpha = alpha.data();
    std::uint8_t all_alpha = 255;  // the AND of every alpha: 255 only when all pixels are opaque
    for (std::uint64_t row = window.crop_y; row < bottom; ++row) {
        const std::uint8_t* p = image.pixels.data() + (row * image.width + window.crop_x) * 4;
        for (std::uint32_t col = 0; col < window.crop_width; ++col, p += 4, out_rgb += 3) {
            std::copy(p, p + 3, out_rgb);
            *out_alpha++ = p[3];
            all_alpha &= p[3];
        }
    }
    return planes_to_image(window.crop_width, window.crop_height, rgb, alpha, all_alpha != 255);
}

// A JPEG passes through as DCTDecode data; anything else is split into planes.
std::optional<ImageXObjectData> whole_image(std::span<const std::uint8_t> bytes, const codec::DecodedImage& decoded) {
    const codec::RgbaImage& image = decoded.image;
    if (!is_jpeg(bytes))
        return window_planes(image, canvas::ImageCropWindow{0, 0, image.width, image.height, image.width, image.height});
    ImageXObjectData out;
    out.data.assign(bytes.begin(), bytes.end());
    out.color_space = decoded.source_model == codec::SourceColorModel::Gray   ? "/DeviceGray"
                      : decoded.source_model == codec::SourceColorModel::Cmyk ? "/DeviceCMYK"
                                                                              : "/DeviceRGB";
    if (decoded.source_model == codec::SourceColorModel::Cmyk && decoded.adobe_present) out.decode = "[1 0 1 0 1 0 1 0]";
    out.filter = "/DCTDecode";
    out.width = image.width;
    out.height = image.height;
    return out;
}

}  // namespace

SoftMaskPlane flate_encode_stream(std::span<const std::uint8_t> alpha, std::uint32_t width, std::uint32_t height) {
    return SoftMaskPlane{codec::zlib_compress_parallel(alpha, kImageCompressionEffort), "/FlateDecode", width, height, 8};
}

std::optional<std::pair<std::string, std::vector<std::uint8_t>>> parse_data_uri(std::string_view text) {
    if (!text.starts_with(kDataScheme)) return std::nullopt;
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const std::string_view header = text.substr(0, comma);
    const std::string_view payload = text.substr(comma + 1);
    std::string_view media = header;
    while (media.starts_with(kDataScheme)) media.remove_prefix(kDataScheme.size());
    media = media.substr(0, media.find(';'));
    if (header.find("base64") == std::string_view::npos)
        return std::make_pair(std::string(media), std::vector<std::uint8_t>(payload.begin(), payload.end()));
    auto decoded = base64_decode(payload);
    if (decoded.is_err()) return std::nullopt;
    return std::make_pair(std::string(media), std::move(decoded).value());
}

std::optional<ImageXObjectData> image_xobject_from_bytes(std::span<const std::uint8_t> bytes) {
    auto decoded = codec::decode_image_bytes(bytes);
    if (decoded.is_err()) return std::nullopt;
    return whole_image(bytes, decoded.value());
}

std::optional<ClippedImageXObject> image_xobject_from_bytes_clipped(std::span<const std::uint8_t> bytes,
                                                                  const canvas::ImageSourceClip& clip,
                                                                  canvas::Pt drawn_width, canvas::Pt drawn_height) {
    auto decoded = codec::decode_image_bytes(bytes);
    if (decoded.is_err()) return std::nullopt;
    const codec::RgbaImage& image = decoded.value().image;
    const std::optional<canvas::ImageCropWindow> window =
        canvas::source_clip_pixel_rect(clip, drawn_width, drawn_height, image.width, image.height);
    std::optional<ImageXObjectData> data = window ? window_planes(image, *window) : whole_image(bytes, decoded.value());
    if (!data) return std::nullopt;
    return ClippedImageXObject{std::move(*data), window};
}

std::optional<ImageXObjectData> encode_image_xobject(std::uint32_t width, std::uint32_t height,
                                                     std::span<const std::uint8_t> premultiplied_rgba) {
    const std::uint64_t pixels = std::uint64_t{width} * height;
    if (pixels > kMaxEncodedPixels || premultiplied_rgba.size() != pixels * 4) return std::nullopt;
    // Rasters of shadows and filters are mostly clear or opaque pixels: a clear one stays black
    // (the planes start zeroed) and an opaque one keeps its colour, which is what dividing by
    // its alpha gives; only the others divide, and a run of one translucent pixel (a shadow's
    // flat middle) divides once.
    std::vector<std::uint8_t> rgb(pixels * 3), alpha(pixels);
    bool translucent = false;
    const std::uint8_t* in = premultiplied_rgba.data();
    std::uint8_t* out = rgb.data();
    std::uint32_t last_divided = 0;  // a clear pixel: never divided
    std::array<std::uint8_t, 3> last_straight{};
    for (std::size_t i = 0; i < pixels; ++i, in += 4, out += 3) {
        const std::uint32_t a = in[3];
        alpha[i] = static_cast<std::uint8_t>(a);
        if (a == 255) {
            std::copy(in, in + 3, out);
            continue;
        }
        translucent = true;
        if (a == 0) continue;
        std::uint32_t packed;
        std::memcpy(&packed, in, 4);
        if (packed != last_divided) {
            for (std::size_t c = 0; c < 3; ++c)
                last_straight[c] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (in[c] * 255u + a / 2) / a));
            last_divided = packed;
        }
        std::copy(last_straight.begin(), last_straight.end(), out);
    }
    return planes_to_image(width, height, rgb, alpha, translucent);
}

std::optional<ImageXObjectData> encode_gray_image_xobject(std::uint32_t width, std::uint32_t height,
                                                          std::span<const std::uint8_t> values) {
    const std::uint64_t pixels = std::uint64_t{width} * height;
    if (pixels > kMaxEncodedPixels || values.size() != pixels) return std::nullopt;
    ImageXObjectData out;
    out.data = codec::zlib_compress_parallel(values, kImageCompressionEffort);
    out.color_space = "/DeviceGray";
    out.filter = "/FlateDecode";
    out.width = width;
    out.height = height;
    return out;
}

bool is_integral_tile_grid(double x, double y, std::uint32_t width, std::uint32_t height) {
    constexpr std::int64_t kTile = 25;
    auto on_grid = [](double v) {
        if (!std::isfinite(v)) return false;
        const double rounded = round_half_away(v);
        if (std::fabs(rounded) >= 9.2233720368547758e18 || std::fabs(v - rounded) >= 0.00001) return false;
        const std::int64_t n = static_cast<std::int64_t>(rounded);
        return ((n % kTile) + kTile) % kTile == 0;
    };
    return width % kTile == 0 && height % kTile == 0 && on_grid(x) && on_grid(y);
}

}  // namespace qm::pdf
