#pragma once
// The two entry points through which raster images are decoded: by signature, or by a kind
// the caller already knows.

#include <cstdint>
#include <span>

#include "base/result.h"
#include "codec/image.h"

namespace qm::codec {

// PNG by its 8-byte signature, else JPEG by FF D8, else "unrecognized image signature".
[[nodiscard]] Result<DecodedImage, ImageError> decode_image_bytes(std::span<const std::uint8_t> data);
[[nodiscard]] Result<DecodedImage, ImageError> decode_raster_image(std::span<const std::uint8_t> data, ImageKind kind);

}  // namespace qm::codec
