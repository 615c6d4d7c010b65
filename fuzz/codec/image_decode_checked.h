#pragma once
// How the image fuzz targets decode: the time of a decode follows the pixels its headers declare,
// not the input bytes, so images past a small raster are only checked to be refused when they
// pass the decoder's pixel limit; every decoded image stays within that limit.
#include <cstdint>
#include <optional>
#include <span>

#include "base/panic.h"
#include "codec/image.h"
#include "codec/image_decode.h"
#include "codec/jpeg.h"

namespace qm::codec::fuzz {

inline constexpr std::uint64_t kDecodedPixels = std::uint64_t{1} << 22;

// `kind` decodes as that format; none dispatches on the signature.
inline void decode_checked(std::span<const std::uint8_t> bytes, std::optional<ImageKind> kind) {
    const auto decode = [&] { return kind ? decode_raster_image(bytes, *kind) : decode_image_bytes(bytes); };
    if (const auto declared = read_image_pixel_size(bytes); declared.is_ok()) {
        const std::uint64_t pixels = std::uint64_t{declared.value().first} * declared.value().second;
        if (pixels > kMaxImagePixels) QM_VERIFY(decode().is_err());
        if (pixels > kDecodedPixels) return;
    }
    const auto decoded = decode();
    if (decoded.is_ok()) {
        const RgbaImage& image = decoded.value().image;
        QM_VERIFY(std::uint64_t{image.width} * image.height <= kMaxImagePixels);
        QM_VERIFY(image.pixels.size() == std::uint64_t{image.width} * image.height * 4);
    }
}

}  // namespace qm::codec::fuzz
