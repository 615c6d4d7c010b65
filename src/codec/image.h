#pragma once
// The image values the decoders, the PNG encoder and the image kernels exchange.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "base/zeroed_bytes.h"

namespace qm::codec {

// At most 2^28 pixels per image, so the RGBA pixel list stays within 1 GiB.
inline constexpr std::uint64_t kMaxImagePixels = 268435456;

// Straight (not premultiplied) 8-bit RGBA, rows top to bottom; pixels.size() == width*height*4.
struct RgbaImage {
    ZeroedBytes pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const RgbaImage&, const RgbaImage&) = default;
};

enum class SourceColorModel : std::uint8_t { Gray = 0, GrayAlpha = 1, Rgb = 2, Rgba = 3, Cmyk = 4 };

enum class ImageKind : std::uint8_t { Png = 0, Jpeg = 1 };

struct DecodedImage {
    RgbaImage image;
    std::uint8_t adobe_present = 0;    // JPEG with an Adobe APP14 segment
    std::uint8_t adobe_transform = 0;  // meaningful only with adobe_present
    SourceColorModel source_model = SourceColorModel::Rgb;
};

struct ImageError {
    std::string message;
    std::uint32_t offset = 0;  // into the image data; 0 where no place applies

    // "invalid image at byte {offset}: {message}"
    std::string display() const { return "invalid image at byte " + std::to_string(offset) + ": " + message; }
    friend bool operator==(const ImageError&, const ImageError&) = default;
};

// The error of a failed image read at `offset` (32 bits, as the field).
inline Err<ImageError> image_fail(std::string message, std::uint64_t offset = 0) {
    return make_err(ImageError{std::move(message), static_cast<std::uint32_t>(offset)});
}

}  // namespace qm::codec
