#pragma once
// PNG writer: 8-bit truecolour with alpha, not interlaced, no ancillary chunks, IDAT chunks of
// at most 1 MiB. The same pixels always give the same bytes.

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "codec/deflate.h"
#include "codec/image.h"

namespace qm::codec {

inline constexpr std::size_t kMaxIdatChunk = 1048576;

// Appends length, type, data and the CRC-32 of type and data.
void write_png_chunk(std::vector<std::uint8_t>& out, const char (&type)[5], std::span<const std::uint8_t> data);

// Straight RGBA pixels, rows top to bottom. Errors carry offset 0.
[[nodiscard]] Result<std::vector<std::uint8_t>, ImageError> encode_png_rgba8(std::span<const std::uint8_t> pixels,
                                                                             std::uint32_t width,
                                                                             std::uint32_t height);

// The same PNG made in parts, for a caller that spreads its images over its own threads: the
// chunks of the zlib stream are filtered and coded one by one, in any order and on any thread,
// then the file is put together. The pixels must outlive the parts.
class PngRgba8Parts {
public:
    // Errors as encode_png_rgba8 has them.
    [[nodiscard]] static Result<PngRgba8Parts, ImageError> start(std::span<const std::uint8_t> pixels,
                                                                 std::uint32_t width, std::uint32_t height);
    std::size_t chunk_count() const { return ranges_.size(); }
    // Codes chunk k (below chunk_count()); different chunks may be coded at the same time.
    void code_chunk(std::size_t k);
    // The PNG file, once every chunk is coded.
    [[nodiscard]] std::vector<std::uint8_t> finish() const;

private:
    std::span<const std::uint8_t> pixels_;
    std::uint32_t width_ = 0, height_ = 0;
    std::vector<std::pair<std::size_t, std::size_t>> ranges_;
    std::vector<DeflateStretch> chunks_;
};

// PNG bytes as a "data:image/png;base64," URI (standard alphabet, padded).
[[nodiscard]] std::string png_data_uri(std::span<const std::uint8_t> png);

}  // namespace qm::codec
