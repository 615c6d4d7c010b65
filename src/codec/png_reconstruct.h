#pragma once
// Unfiltering of one PNG pass and conversion of its samples to straight 8-bit RGBA pixels in
// their place in the full image.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "base/result.h"
#include "codec/image.h"
#include "codec/png_decode.h"

namespace qm::codec {

// The largest bit count of one scanline: the last multiple of 8 that fits 32 bits.
inline constexpr std::uint64_t kMaxScanlineBits = 4294967288;

// The Paeth predictor of ISO/IEC 15948 (9.4).
inline std::uint8_t png_paeth(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    if (pb <= pc) return static_cast<std::uint8_t>(b);
    return static_cast<std::uint8_t>(c);
}

// Writes the pixels of one pass into pixels (width * height * 4 bytes). Offsets of failures
// count from the first byte of the pass data.
[[nodiscard]] Result<Unit, ImageError> reconstruct_png_pass(std::span<const std::uint8_t> pass_data,
                                                            std::uint32_t columns, std::uint32_t rows,
                                                            const PngPass& pass, const PngHeader& header,
                                                            const PngTransparency& transparency,
                                                            std::vector<std::uint8_t>& pixels);

}  // namespace qm::codec
