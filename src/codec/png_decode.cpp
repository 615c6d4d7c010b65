#include "codec/png_decode.h"

#include <cstring>
#include <string>

#include "base/byte_reader.h"
#include "codec/checksum.h"
#include "codec/inflate.h"
#include "codec/png_reconstruct.h"

namespace qm::codec {

namespace {

// The largest chunk data end whose CRC end still fits 32 bits.
constexpr std::uint64_t kMaxChunkDataEnd = 4294967291;

bool is_letter(std::uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

bool type_is(std::span<const std::uint8_t> data, std::size_t offset, const char* name) {
    return std::memcmp(data.data() + offset, name, 4) == 0;
}

SourceColorModel model_of(std::uint8_t color_type) {
    switch (color_type) {
        case 0: return SourceColorModel::Gray;
        case 4: return SourceColorModel::GrayAlpha;
        case 6: return SourceColorModel::Rgba;
        default: return SourceColorModel::Rgb;  // 2 and 3
    }
}

}  // namespace

std::uint32_t png_pass_columns(const PngPass& pass, std::uint32_t width) {
    if (pass.x_start >= width) return 0;
    return (width - pass.x_start + pass.x_step - 1) / pass.x_step;
}

std::uint32_t png_pass_rows(const PngPass& pass, std::uint32_t height) {
    if (pass.y_start >= height) return 0;
    return (height - pass.y_start + pass.y_step - 1) / pass.y_step;
}

bool png_bit_depth_allowed(std::uint8_t color_type, std::uint8_t bit_depth) {
    switch (color_type) {
        case 0: return bit_depth == 1 || bit_depth == 2 || bit_depth == 4 || bit_depth == 8 || bit_depth == 16;
        case 3: return bit_depth == 1 || bit_depth == 2 || bit_depth == 4 || bit_depth == 8;
        case 2:
        case 4:
        case 6: return bit_depth == 8 || bit_depth == 16;
        default: return false;
    }
}

std::uint32_t png_channels(std::uint8_t color_type) {
    switch (color_type) {
        case 2: return 3;
        case 4: return 2;
        case 6: return 4;
        default: return 1;  // 0 and 3
    }
}

Result<std::uint32_t, ImageError> read_png_u32(std::span<const std::uint8_t> data, std::size_t offset) {
    const auto value = ByteReader::u32be_at(data, offset);
    if (!value) return image_fail("unexpected end of image data", offset);
    return *value;
}

Result<Unit, ImageError> check_png_chunk_crc(std::span<const std::uint8_t> data, std::size_t type_offset,
                                             std::size_t crc_offset) {
    const std::uint32_t stored = TRY(read_png_u32(data, crc_offset));
    if (crc32(data.subspan(type_offset, crc_offset - type_offset)) != stored)
        return image_fail("PNG chunk CRC mismatch", crc_offset);
    return Unit{};
}

Result<PngHeader, ImageError> read_png_header(std::span<const std::uint8_t> data) {
    if (data.size() < 8 || std::memcmp(data.data(), kPngSignature.data(), 8) != 0) return image_fail("invalid PNG signature", 0);
    if (data.size() < 12) return image_fail("unexpected end of image data", 8);
    if (*ByteReader::u32be_at(data, 8) != 13 || data.size() < 16 || !type_is(data, 12, "IHDR"))
        return image_fail("PNG must begin with a 13-byte IHDR chunk", 8);
    if (data.size() < 33) return image_fail("truncated PNG IHDR chunk", 8);
    TRY(check_png_chunk_crc(data, 12, 29));
    PngHeader header;
    header.width = *ByteReader::u32be_at(data, 16);
    header.height = *ByteReader::u32be_at(data, 20);
    if (header.width == 0 || header.height == 0) return image_fail("PNG dimensions must be nonzero", 16);
    if (std::uint64_t{header.width} * header.height > kMaxImagePixels)
        return image_fail("PNG dimensions exceed the decoded image limit", 16);
    header.bit_depth = data[24];
    header.color_type = data[25];
    if (!png_bit_depth_allowed(header.color_type, header.bit_depth))
        return image_fail("invalid PNG bit-depth/color-type combination", 24);
    if (data[26] != 0) return image_fail("unsupported PNG compression method", 26);
    if (data[27] != 0) return image_fail("unsupported PNG filter method", 27);
    if (data[28] >= 2) return image_fail("unsupported PNG interlace method", 28);
    header.interlace = data[28];
    return header;
}

Result<std::uint32_t, ImageError> png_pass_filtered_size(std::uint8_t bit_depth, std::uint8_t color_type,
                                                         std::uint32_t columns, std::uint32_t rows) {
    const std::uint64_t bits = std::uint64_t{columns} * png_channels(color_type) * bit_depth;
    if (bits > kMaxScanlineBits) return image_fail("PNG scanline length overflow", 0);
    const std::uint64_t row_bytes = (bits + 7) / 8;
    const std::uint64_t total = std::uint64_t{rows} * (row_bytes + 1);
    if (total > kMaxPngPassBytes) return image_fail("PNG filtered data exceeds the image limit", 0);
    return static_cast<std::uint32_t>(total);
}

Result<std::uint32_t, ImageError> png_filtered_size(const PngHeader& header) {
    if (header.interlace == 0)
        return png_pass_filtered_size(header.bit_depth, header.color_type, header.width, header.height);
    std::uint64_t sum = 0;
    for (const PngPass& pass : adam7_passes) {
        const std::uint32_t columns = png_pass_columns(pass, header.width);
        const std::uint32_t rows = png_pass_rows(pass, header.height);
        if (columns == 0 || rows == 0) continue;
        sum += TRY(png_pass_filtered_size(header.bit_depth, header.color_type, columns, rows));
        if (sum > UINT32_MAX) return image_fail("PNG filtered data length overflow", 0);
    }
    return static_cast<std::uint32_t>(sum);
}

Result<DecodedImage, ImageError> decode_png(std::span<const std::uint8_t> data) {
    const PngHeader header = TRY(read_png_header(data));
    PngTransparency transparency;
    bool header_seen = false;
    bool idat_seen = false;
    bool idat_ended = false;
    bool iend_seen = false;
    std::vector<std::uint8_t> joined;

    std::uint64_t p = 8;
    while (p < data.size()) {
        const std::uint32_t length = TRY(read_png_u32(data, p));
        const std::uint64_t end = p + 8 + length;
        if (end > kMaxChunkDataEnd) return image_fail("PNG chunk length overflow", p);
        if (end + 4 > data.size()) return image_fail("truncated PNG chunk", p);
        const std::size_t type = p + 4;
        for (std::size_t i = 0; i < 4; ++i)
            if (!is_letter(data[type + i])) return image_fail("invalid PNG chunk type", type);
        TRY(check_png_chunk_crc(data, type, end));
        const auto payload = data.subspan(p + 8, length);
        const bool is_idat = type_is(data, type, "IDAT");
        if (idat_seen && !is_idat) idat_ended = true;

        if (type_is(data, type, "IHDR")) {
            if (p != 8 || header_seen) return image_fail("duplicate or misplaced IHDR", type);
            header_seen = true;
        } else if (type_is(data, type, "PLTE")) {
            if (!header_seen || idat_seen || transparency.palette)
                return image_fail("duplicate or misplaced PLTE", type);
            if (header.color_type == 0 || header.color_type == 4)
                return image_fail("PLTE is prohibited for grayscale PNGs", type);
            if (length == 0 || length > 768 || length % 3 != 0) return image_fail("invalid PNG palette length", type);
            if (header.color_type == 3 && length / 3 > (1u << header.bit_depth))
                return image_fail("PNG palette exceeds indexed bit depth", type);
            std::vector<std::array<std::uint8_t, 3>> palette(length / 3);
            for (std::size_t i = 0; i < palette.size(); ++i)
                palette[i] = {payload[3 * i], payload[3 * i + 1], payload[3 * i + 2]};
            transparency.palette = std::move(palette);
        } else if (type_is(data, type, "tRNS")) {
            if (!header_seen || idat_seen || transparency.gray_key || transparency.rgb_key ||
                !transparency.alpha_table.empty())
                return image_fail("duplicate or misplaced tRNS", type);
            switch (header.color_type) {
                case 0:
                    if (length != 2) return image_fail("invalid tRNS length", type);
                    transparency.gray_key = *ByteReader::u16be_at(payload, 0);
                    break;
                case 2:
                    if (length != 6) return image_fail("invalid tRNS length", type);
                    transparency.rgb_key = std::array<std::uint16_t, 3>{*ByteReader::u16be_at(payload, 0),
                                                                        *ByteReader::u16be_at(payload, 2),
                                                                        *ByteReader::u16be_at(payload, 4)};
                    break;
                case 3:
                    if (!transparency.palette) return image_fail("indexed tRNS precedes PLTE", type);
                    if (length == 0 || length > transparency.palette->size())
                        return image_fail("invalid indexed tRNS length", type);
                    transparency.alpha_table.assign(payload.begin(), payload.end());
                    break;
                default: return image_fail("tRNS is prohibited for PNGs with an alpha channel", type);
            }
        } else if (is_idat) {
            if (!header_seen || idat_ended) return image_fail("non-consecutive PNG IDAT chunks", type);
            if (header.color_type == 3 && !transparency.palette) return image_fail("indexed PNG omits PLTE", type);
            if (joined.size() + std::uint64_t{length} > UINT32_MAX || joined.size() + length > data.size())
                return image_fail("PNG IDAT length overflow", p + 8);
            joined.insert(joined.end(), payload.begin(), payload.end());
            idat_seen = true;
        } else if (type_is(data, type, "IEND")) {
            if (!header_seen || !idat_seen || length != 0) return image_fail("invalid or misplaced IEND", type);
            if (end + 4 != data.size()) return image_fail("trailing bytes after PNG IEND", end + 4);
            iend_seen = true;
            break;
        } else if (data[type] >= 'A' && data[type] <= 'Z') {
            return image_fail("unsupported critical PNG chunk " +
                            std::string(reinterpret_cast<const char*>(data.data() + type), 4),
                        type);
        }
        // Other ancillary chunks (gAMA, iCCP, tEXt, ...) are checked by their CRC and skipped.
        p = end + 4;
    }
    if (!iend_seen) return image_fail("PNG omits IEND", p);

    const std::uint32_t expected = TRY(png_filtered_size(header));
    auto inflated = inflate_zlib(joined, expected);
    if (inflated.is_err()) return image_fail("invalid PNG zlib stream: " + inflated.error().display(), 0);
    const std::vector<std::uint8_t> filtered = std::move(inflated).value();
    if (filtered.size() != expected) return image_fail("PNG decompressed data has an unexpected length", 0);
    std::vector<std::uint8_t>().swap(joined);

    DecodedImage out;
    out.image.width = header.width;
    out.image.height = header.height;
    out.image.pixels.assign(std::size_t{header.width} * header.height * 4, 0);
    out.source_model = model_of(header.color_type);
    const std::span<const std::uint8_t> all(filtered);
    if (header.interlace == 0) {
        TRY(reconstruct_png_pass(all, header.width, header.height, PngPass{}, header, transparency,
                                 out.image.pixels));
    } else {
        std::uint64_t position = 0;
        for (const PngPass& pass : adam7_passes) {
            const std::uint32_t columns = png_pass_columns(pass, header.width);
            const std::uint32_t rows = png_pass_rows(pass, header.height);
            if (columns == 0 || rows == 0) continue;
            const std::uint32_t size = TRY(png_pass_filtered_size(header.bit_depth, header.color_type, columns, rows));
            if (position + size > UINT32_MAX) return image_fail("Adam7 pass length overflow", position);
            TRY(reconstruct_png_pass(all.subspan(position, size), columns, rows, pass, header, transparency,
                                     out.image.pixels));
            position += size;
        }
    }
    return out;
}

}  // namespace qm::codec
