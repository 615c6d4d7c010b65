#pragma once
// Unfiltering of one PNG pass and conversion of its samples to straight 8-bit RGBA pixels in
// their place in the full image.

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"
#include "codec/image.h"
#include "codec/png_decode.h"

namespace qm::codec {

// The largest bit count of one scanline: the last multiple of 8 that fits 32 bits.
inline constexpr std::uint64_t kMaxScanlineBits = 4294967288;

// Writes the pixels of one pass into pixels (width * height * 4 bytes). Offsets of failures
// count from the first byte of the pass data.
[[nodiscard]] Result<Unit, ImageError> reconstruct_png_pass(std::span<const std::uint8_t> pass_data,
                                                            std::uint32_t columns, std::uint32_t rows,
                                                            const PngPass& pass, const PngHeader& header,
                                                            const PngTransparency& transparency,
                                                            std::span<std::uint8_t> pixels);

}  // namespace qm::codec
