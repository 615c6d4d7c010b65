#pragma once
// PNG writer: 8-bit truecolour with alpha, not interlaced, no ancillary chunks, IDAT chunks of
// at most 1 MiB. The same pixels always give the same bytes.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "codec/image.h"

namespace qm::codec {

inline constexpr std::size_t kMaxIdatChunk = 1048576;

// Appends length, type, data and the CRC-32 of type and data.
void write_png_chunk(std::vector<std::uint8_t>& out, const char (&type)[5], std::span<const std::uint8_t> data);

// Straight RGBA pixels, rows top to bottom. Errors carry offset 0.
[[nodiscard]] Result<std::vector<std::uint8_t>, ImageError> encode_png_rgba8(std::span<const std::uint8_t> pixels,
                                                                             std::uint32_t width,
                                                                             std::uint32_t height);
// The same, with the filtered rows written into `scratch`, grown as needed: a caller encoding
// many images hands the same buffer to each instead of having a fresh one faulted in every time.
[[nodiscard]] Result<std::vector<std::uint8_t>, ImageError> encode_png_rgba8(std::span<const std::uint8_t> pixels,
                                                                             std::uint32_t width, std::uint32_t height,
                                                                             std::vector<std::uint8_t>& scratch);

// PNG bytes as a "data:image/png;base64," URI (standard alphabet, padded).
[[nodiscard]] std::string png_data_uri(std::span<const std::uint8_t> png);

}  // namespace qm::codec
