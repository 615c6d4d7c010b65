// The JPEG marker walk (T.81 B.1): SOI, the segments in file order with their Huffman and
// quantisation tables, the frame and scans, and EOI; plus the header-only size probe.
#include "codec/jpeg.h"

#include <cstring>

#include "base/byte_reader.h"
#include "codec/png_decode.h"

namespace qm::codec {

namespace {

// Cold-path builders of errors whose text is assembled away from the hot loop.
[[gnu::cold]] JpegError segment_length_overflow(std::uint32_t offset) {
    return JpegError{"JPEG segment length overflow", offset};
}
[[gnu::cold]] JpegError truncated_segment_length(std::uint32_t offset) {
    return JpegError{"truncated JPEG segment length", offset};
}
[[gnu::cold]] JpegError dimensions_exceed_limit(std::uint32_t offset) {
    return JpegError{"JPEG dimensions exceed the decoded image limit", offset};
}

bool is_unsupported_sof(std::uint8_t code) {
    switch (code) {
        case 0xC3: case 0xC5: case 0xC6: case 0xC7: case 0xC9: case 0xCA: case 0xCB: case 0xCD: case 0xCE: case 0xCF:
            return true;
        default: return false;
    }
}

Result<JpegHuffmanTable, JpegError> build_jpeg_huffman_table(std::span<const std::uint8_t> counts,
                                                              std::span<const std::uint8_t> symbols,
                                                              std::uint32_t marker) {
    JpegHuffmanTable table;
    table.min_code.fill(-1);
    table.max_code.fill(-1);
    table.value_offset.fill(0);
    std::int32_t code = 0;
    std::int32_t k = 0;
    for (int l = 1; l <= 16; ++l) {
        const std::int32_t n = counts[l - 1];
        if (n != 0) {
            table.min_code[l] = code;
            table.max_code[l] = code + n - 1;
            table.value_offset[l] = k - code;
            k += n;
            code += n;
        }
        if (code > (1 << l)) return jpeg_fail("oversubscribed JPEG Huffman table", marker);
        if (l < 16) code *= 2;
    }
    table.symbols.assign(symbols.begin(), symbols.end());
    table.fast.assign(std::size_t{1} << kJpegHuffmanFastBits, 0);
    for (unsigned l = 1; l <= kJpegHuffmanFastBits; ++l) {
        if (table.max_code[l] < 0) continue;
        for (std::int32_t c = table.min_code[l]; c <= table.max_code[l]; ++c) {
            const std::int64_t index = std::int64_t{c} + table.value_offset[l];
            if (index < 0 || index >= static_cast<std::int64_t>(table.symbols.size())) continue;
            const std::uint32_t entry = (static_cast<std::uint32_t>(index + 1) << 5) | l;
            const unsigned shift = kJpegHuffmanFastBits - l;
            for (std::uint32_t fill = 0; fill < (1u << shift); ++fill)
                table.fast[(static_cast<std::uint32_t>(c) << shift) | fill] = entry;
        }
    }
    return table;
}

Result<Unit, JpegError> read_dht(JpegDecoderState& state, std::span<const std::uint8_t> payload, std::uint32_t marker) {
    std::size_t at = 0;
    while (at < payload.size()) {
        const std::uint8_t header = payload[at];
        const unsigned tc = header >> 4;
        const unsigned th = header & 0x0F;
        if (header > 0x1F || th > 3) return jpeg_fail("invalid JPEG Huffman table header", marker);
        const std::size_t rest = payload.size() - at - 1;
        if (rest < 16) return jpeg_fail("truncated JPEG Huffman code counts", marker);
        const auto counts = payload.subspan(at + 1, 16);
        std::size_t total = 0;
        for (const std::uint8_t c : counts) total += c;
        if (rest < 16 + total) return jpeg_fail("truncated JPEG Huffman symbols", marker);
        if (total == 0) return jpeg_fail("invalid empty or truncated Huffman table", marker);
        const auto symbols = payload.subspan(at + 17, total);
        JpegHuffmanTable table = TRY(build_jpeg_huffman_table(counts, symbols, marker));
        for (const std::uint8_t s : table.symbols) {
            if (tc == 1 && (s & 0x0F) > 10) return jpeg_fail("invalid JPEG AC run/size symbol", marker);
            if (tc == 0 && s > 11) return jpeg_fail("JPEG DC category exceeds eleven", marker);
        }
        (tc == 0 ? state.dc_tables : state.ac_tables)[th] = std::move(table);
        at += 17 + total;
    }
    return Unit{};
}

Result<Unit, JpegError> read_dqt(JpegDecoderState& state, std::span<const std::uint8_t> payload, std::uint32_t marker) {
    std::size_t at = 0;
    while (at < payload.size()) {
        const std::uint8_t header = payload[at];
        const unsigned pq = header >> 4;
        const unsigned tq = header & 0x0F;
        if (header > 0x1F || tq > 3) return jpeg_fail("invalid JPEG quantization table header", marker);
        const std::size_t size = 64 * (pq + 1);
        if (payload.size() - at - 1 < size) return jpeg_fail("truncated JPEG quantization table", marker);
        std::array<std::uint16_t, 64> values{};
        for (std::size_t k = 0; k < 64; ++k) {
            const std::size_t p = at + 1 + k * (pq + 1);
            const std::uint16_t v = pq == 0 ? payload[p] : *ByteReader::u16be_at(payload, p);
            if (v == 0) return jpeg_fail("JPEG quantization value is zero", marker);
            values[zigzag_to_natural[k]] = v;
        }
        state.quant_tables[tq].present = 1;
        state.quant_tables[tq].values = values;
        at += 1 + size;
    }
    return Unit{};
}

}  // namespace

Result<JpegSegment, JpegError> read_jpeg_segment(std::span<const std::uint8_t> data, std::uint32_t length_offset,
                                                 std::uint32_t marker_offset) {
    const std::uint64_t field_end = std::min<std::uint64_t>(std::uint64_t{length_offset} + 2, UINT32_MAX);
    if (field_end > data.size()) return make_err(truncated_segment_length(length_offset));
    const std::uint32_t length = *ByteReader::u16be_at(data, length_offset);
    if (length < 2) return jpeg_fail("JPEG segment length is less than two", marker_offset);
    const std::uint64_t end = std::uint64_t{length_offset} + length;
    if (end > UINT32_MAX) return make_err(segment_length_overflow(length_offset));
    if (end > data.size()) return jpeg_fail("truncated JPEG segment", length_offset);
    return JpegSegment{data.subspan(length_offset + 2, length - 2), static_cast<std::uint32_t>(end)};
}

Result<Unit, JpegError> read_jpeg_scans(JpegDecoderState& state, std::span<const std::uint8_t> data) {
    if (data.size() < 2 || data[0] != 0xFF || data[1] != 0xD8) return jpeg_fail("missing SOI marker", 0);
    if (data.size() == 2) return jpeg_fail("JPEG omits EOI marker", 2);
    state.data = data;
    std::uint64_t pos = 2;
    for (;;) {
        if (data[pos] != 0xFF) return jpeg_fail("expected JPEG marker prefix", pos);
        const std::uint64_t marker = pos;
        while (pos < data.size() && data[pos] == 0xFF) ++pos;
        if (pos >= data.size()) return jpeg_fail("truncated JPEG marker", data.size());
        const std::uint8_t code = data[pos];
        if (code == 0x00) return jpeg_fail("stuffed byte outside entropy data", pos);
        const auto marker32 = static_cast<std::uint32_t>(marker);
        const auto length_offset = static_cast<std::uint32_t>(pos + 1);
        if (code == 0xC0 || code == 0xC1 || code == 0xC2) {
            const JpegSegment seg = TRY(read_jpeg_segment(data, length_offset, marker32));
            TRY(parse_jpeg_frame(state, seg.payload, marker32, code == 0xC2));
            pos = seg.next_offset;
        } else if (is_unsupported_sof(code)) {
            return jpeg_fail("unsupported lossless, differential, or arithmetic JPEG frame", marker);
        } else if (code == 0xC4) {
            const JpegSegment seg = TRY(read_jpeg_segment(data, length_offset, marker32));
            TRY(read_dht(state, seg.payload, marker32));
            pos = seg.next_offset;
        } else if (code == 0xDB) {
            const JpegSegment seg = TRY(read_jpeg_segment(data, length_offset, marker32));
            TRY(read_dqt(state, seg.payload, marker32));
            pos = seg.next_offset;
        } else if (code == 0xDD) {
            const JpegSegment seg = TRY(read_jpeg_segment(data, length_offset, marker32));
            if (seg.payload.size() != 2) return jpeg_fail("invalid DRI segment length", marker);
            state.restart_interval = *ByteReader::u16be_at(seg.payload, 0);
            pos = seg.next_offset;
        } else if (code == 0xDA) {
            const JpegSegment seg = TRY(read_jpeg_segment(data, length_offset, marker32));
            const JpegScan scan = TRY(parse_jpeg_scan_header(state, seg.payload, marker32, seg.next_offset));
            pos = TRY(decode_jpeg_scan(state, *state.frame, scan));
            state.scan_seen = 1;
        } else if (code == 0xE0) {
            const JpegSegment seg = TRY(read_jpeg_segment(data, length_offset, marker32));
            if (seg.payload.size() >= 5 && std::memcmp(seg.payload.data(), "JFIF\0", 5) == 0) state.jfif_present = 1;
            pos = seg.next_offset;
        } else if (code == 0xEE) {
            const JpegSegment seg = TRY(read_jpeg_segment(data, length_offset, marker32));
            if (seg.payload.size() >= 12 && std::memcmp(seg.payload.data(), "Adobe", 5) == 0) {
                state.adobe_present = 1;
                state.adobe_transform = seg.payload[11];
            }
            pos = seg.next_offset;
        } else if (code == 0xD8) {
            return jpeg_fail("duplicate SOI marker", marker);
        } else if (code == 0xD9) {
            const std::uint64_t after = pos + 1;
            if (!state.scan_seen) return jpeg_fail("JPEG contains no image scan", after);
            if (after != data.size()) return jpeg_fail(kJpegTrailingBytes, after);
            return Unit{};
        } else if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) {
            return jpeg_fail("misplaced standalone JPEG marker", marker);
        } else {
            const JpegSegment seg = TRY(read_jpeg_segment(data, length_offset, marker32));
            pos = seg.next_offset;
        }
        if (pos >= data.size()) return jpeg_fail("JPEG omits EOI marker", pos);
    }
}

namespace {

Result<DecodedJpeg, JpegError> decode_jpeg_with(std::span<const std::uint8_t> data, JpegFourComponents four) {
    JpegDecoderState state;
    TRY(read_jpeg_scans(state, data));
    return reconstruct_jpeg_image(std::move(state), four);
}

}  // namespace

Result<DecodedJpeg, JpegError> decode_jpeg(std::span<const std::uint8_t> data) {
    return decode_jpeg_with(data, JpegFourComponents::Rgb);
}

Result<DecodedJpeg, JpegError> decode_jpeg_cmyk_samples(std::span<const std::uint8_t> data) {
    return decode_jpeg_with(data, JpegFourComponents::CmykSamples);
}

Result<std::pair<std::uint32_t, std::uint32_t>, JpegError> read_image_pixel_size(std::span<const std::uint8_t> data) {
    if (data.size() >= 8 && std::memcmp(data.data(), kPngSignature.data(), 8) == 0) {
        auto header = read_png_header(data);
        if (header.is_err()) return make_err(JpegError{header.error().message, header.error().offset});
        return std::pair{header.value().width, header.value().height};
    }
    if (data.size() < 2 || data[0] != 0xFF || data[1] != 0xD8) return jpeg_fail("unrecognized image signature", 0);
    std::uint64_t pos = 2;
    while (pos < data.size()) {
        if (data[pos] != 0xFF) return jpeg_fail("expected JPEG marker", pos);
        while (pos < data.size() && data[pos] == 0xFF) ++pos;
        if (pos >= data.size()) return jpeg_fail("truncated JPEG marker", data.size());
        const std::uint8_t code = data[pos];
        const std::uint64_t c = pos + 1;
        if (code == 0xD9 || code == 0xDA) return jpeg_fail("JPEG omits a supported frame header", c);
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) {
            pos = c;
            continue;
        }
        if (c + 2 > data.size()) return make_err(truncated_segment_length(static_cast<std::uint32_t>(c)));
        const std::uint32_t length = *ByteReader::u16be_at(data, c);
        if (length < 2) return jpeg_fail("invalid JPEG segment length", c);
        if (c + length > data.size()) return jpeg_fail("truncated JPEG segment", c);
        if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC) {
            if (length - 2 < 6) return jpeg_fail("truncated JPEG frame header", c);
            const std::uint32_t y = *ByteReader::u16be_at(data, c + 3);
            const std::uint32_t x = *ByteReader::u16be_at(data, c + 5);
            if (x == 0 || y == 0) return jpeg_fail("JPEG dimensions must be nonzero", c);
            if (std::uint64_t{x} * y > kJpegMaxPixels) return make_err(dimensions_exceed_limit(static_cast<std::uint32_t>(c)));
            return std::pair{x, y};
        }
        pos = c + length;
    }
    return jpeg_fail("JPEG omits a supported frame header", pos);
}

}  // namespace qm::codec
