#pragma once
// Strict PNG (ISO/IEC 15948) decoding to straight 8-bit RGBA: every chunk CRC is checked,
// chunk order is enforced, and the image data is inflated to exactly the size its header
// implies.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/result.h"
#include "codec/image.h"

namespace qm::codec {

inline constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// Filtered data of one pass is at most 1 GiB.
inline constexpr std::uint64_t kMaxPngPassBytes = 1073741824;

struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bit_depth = 0;
    std::uint8_t color_type = 0;
    std::uint8_t interlace = 0;
    friend bool operator==(const PngHeader&, const PngHeader&) = default;
};

struct PngTransparency {
    std::optional<std::vector<std::array<std::uint8_t, 3>>> palette;
    std::vector<std::uint8_t> alpha_table;
    std::optional<std::uint16_t> gray_key;
    std::optional<std::array<std::uint16_t, 3>> rgb_key;
};

struct PngPass {
    std::uint32_t x_start = 0;
    std::uint32_t y_start = 0;
    std::uint32_t x_step = 1;
    std::uint32_t y_step = 1;
};

inline constexpr std::array<PngPass, 7> adam7_passes = {{
    {0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};

// Columns and rows of a pass of an image; 0 when the pass is empty.
std::uint32_t png_pass_columns(const PngPass& pass, std::uint32_t width);
std::uint32_t png_pass_rows(const PngPass& pass, std::uint32_t height);

bool png_bit_depth_allowed(std::uint8_t color_type, std::uint8_t bit_depth);
std::uint32_t png_channels(std::uint8_t color_type);

[[nodiscard]] Result<std::uint32_t, ImageError> read_png_u32(std::span<const std::uint8_t> data, std::size_t offset);
[[nodiscard]] Result<Unit, ImageError> check_png_chunk_crc(std::span<const std::uint8_t> data,
                                                           std::size_t type_offset, std::size_t crc_offset);
[[nodiscard]] Result<PngHeader, ImageError> read_png_header(std::span<const std::uint8_t> data);
[[nodiscard]] Result<std::uint32_t, ImageError> png_pass_filtered_size(std::uint8_t bit_depth, std::uint8_t color_type,
                                                                       std::uint32_t columns, std::uint32_t rows);
[[nodiscard]] Result<std::uint32_t, ImageError> png_filtered_size(const PngHeader& header);
[[nodiscard]] Result<DecodedImage, ImageError> decode_png(std::span<const std::uint8_t> data);

}  // namespace qm::codec
