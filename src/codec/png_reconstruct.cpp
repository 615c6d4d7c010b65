#include "codec/png_reconstruct.h"

#include <algorithm>
#include <cstring>

#include "codec/png_filters.h"

namespace qm::codec {

namespace {

constexpr std::uint64_t kMaxPixelIndex = 1073741823;

// 16-bit samples round to nearest (v / 257), not a shift; sub-byte samples scale by 255 / m.
inline std::uint8_t scale16(std::uint32_t v) { return static_cast<std::uint8_t>((v * 255 + 32767) / 65535); }
inline std::uint8_t scale_bits(std::uint32_t v, std::uint32_t depth) {
    const std::uint32_t m = (1u << depth) - 1;
    return static_cast<std::uint8_t>((v * 255 + m / 2) / m);
}

}  // namespace

Result<Unit, ImageError> reconstruct_png_pass(std::span<const std::uint8_t> pass_data, std::uint32_t columns,
                                              std::uint32_t rows, const PngPass& pass, const PngHeader& header,
                                              const PngTransparency& transparency,
                                              std::span<std::uint8_t> pixels) {
    const std::uint32_t channels = png_channels(header.color_type);
    const std::uint32_t depth = header.bit_depth;
    const std::uint64_t row_bits = std::uint64_t{columns} * channels * depth;
    if (row_bits > kMaxScanlineBits) return image_fail("PNG scanline length overflow", 0);
    const std::size_t row_bytes = static_cast<std::size_t>((row_bits + 7) / 8);
    const std::size_t step = std::max<std::size_t>(1, (channels * depth + 7) / 8);
    const std::uint64_t width = header.width;
    const std::size_t palette_size = transparency.palette ? transparency.palette->size() : 0;

    std::vector<std::uint8_t> prev(row_bytes, 0);
    std::vector<std::uint8_t> cur(row_bytes, 0);
    const bool plain_rows = pass.x_start == 0 && pass.x_step == 1 && depth == 8 && columns == header.width;

    for (std::uint32_t r = 0; r < rows; ++r) {
        const std::uint64_t filter_offset = std::uint64_t{r} * (row_bytes + 1);
        if (filter_offset + 1 + row_bytes > pass_data.size()) {
            // Only reachable when the caller passes less data than rows * (row bytes + 1).
            return image_fail(depth == 16 ? "truncated 16-bit PNG sample"
                        : depth == 8 ? "truncated PNG sample"
                                     : "truncated PNG packed sample",
                        filter_offset + 1);
        }
        const std::uint8_t type = pass_data[filter_offset];
        if (!png_unfilter_row(type, pass_data.data() + filter_offset + 1, cur.data(), prev.data(), row_bytes, step))
            return image_fail("invalid PNG scanline filter", filter_offset);
        const std::uint64_t row_offset = filter_offset + 1;
        const std::uint64_t y = pass.y_start + std::uint64_t{r} * pass.y_step;
        const std::uint64_t row_base = y * width;
        if (row_base > UINT32_MAX) return image_fail("Adam7 pixel is out of bounds", row_offset);

        // Fast paths for the common 8-bit truecolour rows of a non-interlaced image.
        if (plain_rows && (header.color_type == 6 || (header.color_type == 2 && !transparency.rgb_key))) {
            if (row_base + columns - 1 > kMaxPixelIndex || (row_base + columns) * 4 > pixels.size())
                return image_fail("Adam7 pixel is out of bounds", row_offset);
            std::uint8_t* out = pixels.data() + row_base * 4;
            if (header.color_type == 6) {
                std::memcpy(out, cur.data(), std::size_t{columns} * 4);
            } else {
                const std::uint8_t* in = cur.data();
                for (std::uint32_t k = 0; k < columns; ++k, in += 3, out += 4) {
                    out[0] = in[0];
                    out[1] = in[1];
                    out[2] = in[2];
                    out[3] = 255;
                }
            }
            std::swap(prev, cur);
            continue;
        }

        for (std::uint32_t k = 0; k < columns; ++k) {
            std::uint32_t s[4] = {0, 0, 0, 0};
            const std::uint64_t first = std::uint64_t{k} * channels;
            if (first > UINT32_MAX) return image_fail("PNG sample offset overflow", row_offset);
            if (depth < 8) {
                const std::uint64_t bit = first * depth;
                if (bit > UINT32_MAX) return image_fail("PNG packed sample offset overflow", row_offset);
                if (bit / 8 >= row_bytes) return image_fail("truncated PNG packed sample", row_offset);
                const std::uint8_t byte = cur[bit / 8];
                s[0] = (byte >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
            } else if (depth == 8) {
                if (first + channels > row_bytes) return image_fail("truncated PNG sample", row_offset);
                for (std::uint32_t c = 0; c < channels; ++c) s[c] = cur[first + c];
            } else {
                if ((first + channels) * 2 > row_bytes) return image_fail("truncated 16-bit PNG sample", row_offset);
                for (std::uint32_t c = 0; c < channels; ++c)
                    s[c] = (std::uint32_t{cur[2 * (first + c)]} << 8) | cur[2 * (first + c) + 1];
            }
            auto scale = [depth](std::uint32_t v) -> std::uint8_t {
                if (depth == 8) return static_cast<std::uint8_t>(v);
                if (depth == 16) return scale16(v);
                return scale_bits(v, depth);
            };
            std::uint8_t rgba[4];
            switch (header.color_type) {
                case 0:
                    rgba[0] = rgba[1] = rgba[2] = scale(s[0]);
                    rgba[3] = transparency.gray_key && *transparency.gray_key == s[0] ? 0 : 255;
                    break;
                case 2: {
                    rgba[0] = scale(s[0]);
                    rgba[1] = scale(s[1]);
                    rgba[2] = scale(s[2]);
                    const auto& key = transparency.rgb_key;
                    rgba[3] = key && (*key)[0] == s[0] && (*key)[1] == s[1] && (*key)[2] == s[2] ? 0 : 255;
                    break;
                }
                case 3: {
                    if (s[0] >= palette_size) return image_fail("PNG palette index is out of range", row_offset);
                    const auto& entry = (*transparency.palette)[s[0]];
                    rgba[0] = entry[0];
                    rgba[1] = entry[1];
                    rgba[2] = entry[2];
                    rgba[3] = s[0] < transparency.alpha_table.size() ? transparency.alpha_table[s[0]] : 255;
                    break;
                }
                case 4:
                    rgba[0] = rgba[1] = rgba[2] = scale(s[0]);
                    rgba[3] = scale(s[1]);
                    break;
                default:
                    for (int c = 0; c < 4; ++c) rgba[c] = scale(s[c]);
                    break;
            }
            const std::uint64_t x = pass.x_start + std::uint64_t{k} * pass.x_step;
            const std::uint64_t index = row_base + x;
            if (x >= width || index > kMaxPixelIndex || index * 4 + 4 > pixels.size())
                return image_fail("Adam7 pixel is out of bounds", row_offset);
            std::memcpy(pixels.data() + index * 4, rgba, 4);
        }
        std::swap(prev, cur);
    }
    return Unit{};
}

}  // namespace qm::codec
