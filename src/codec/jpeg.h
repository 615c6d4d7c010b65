#pragma once
// Strict JPEG (ITU-T T.81) decoding: 8-bit Huffman-coded baseline, extended sequential and
// progressive frames with one, three or four components. The values shared by the marker
// walk, the frame and scan headers, the entropy decoder and the reconstruction.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "base/zeroed_bytes.h"

namespace qm::codec {

struct JpegError {
    std::string message;
    std::uint32_t offset = 0;  // from the FF of SOI
    friend bool operator==(const JpegError&, const JpegError&) = default;
};

// The error of data that goes on past its EOI marker; its offset is where the EOI ends.
inline constexpr const char* kJpegTrailingBytes = "trailing bytes after JPEG EOI";

// The error of a failed JPEG read at `offset` (32 bits, as the field).
inline Err<JpegError> jpeg_fail(const char* message, std::uint64_t offset = 0) {
    return make_err(JpegError{message, static_cast<std::uint32_t>(offset)});
}

// Entry k is the natural (row-major) index of the k-th coefficient in zig-zag order (T.81 A.6).
inline constexpr std::array<std::uint8_t, 64> zigzag_to_natural = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

struct JpegQuantTable {
    std::uint16_t present = 0;
    std::array<std::uint16_t, 64> values{};  // natural order
};

// Lengths whose first codes fit in this many bits decode with one look-up.
inline constexpr unsigned kJpegHuffmanFastBits = 9;

struct JpegHuffmanTable {
    std::vector<std::uint8_t> symbols;  // in code order
    std::array<std::int32_t, 17> min_code{};
    std::array<std::int32_t, 17> max_code{};
    std::array<std::int32_t, 17> value_offset{};
    // Look-up by the next kJpegHuffmanFastBits bits: (symbol index + 1) << 5 | length, 0 when
    // the code is longer, undefined, or points past the symbols.
    std::vector<std::uint32_t> fast;
};

// The quantised coefficients of one component: 64 per block of the padded grid, natural order.
// Blocks live in chunks made when a scan first writes into them, so memory follows the coded
// data and not the size a frame declares; a block never written reads as zeros. Chunks are cut
// from slabs that double with the blocks made so far, up to the rest of the grid: a component
// coded throughout takes its grid's size in a few large allocations, as one store would.
class JpegCoefficients {
public:
    static constexpr std::uint64_t kChunkBlocks = 64;

    JpegCoefficients() = default;
    explicit JpegCoefficients(std::uint64_t blocks) : blocks_(blocks) {}

    std::uint64_t blocks() const { return blocks_; }
    // The block's values, or null while its chunk has not been written.
    const std::int32_t* find(std::uint64_t block) const {
        const std::uint64_t chunk = block / kChunkBlocks;
        if (chunk >= chunks_.size() || chunks_[chunk] == nullptr) return nullptr;
        return chunks_[chunk] + block % kChunkBlocks * 64;
    }
    std::int32_t* find(std::uint64_t block) {
        return const_cast<std::int32_t*>(std::as_const(*this).find(block));
    }
    // The block's values, making its chunk (zeroed) on the first write. block < blocks().
    std::int32_t* make(std::uint64_t block);
    // The first block after `block` that lies in another chunk.
    static std::uint64_t chunk_end(std::uint64_t block) { return (block / kChunkBlocks + 1) * kChunkBlocks; }
    // The blocks that the slabs hold room for.
    std::uint64_t blocks_held() const { return blocks_held_; }
    void release();

private:
    std::uint64_t blocks_ = 0;
    std::uint64_t blocks_made_ = 0;
    std::uint64_t blocks_held_ = 0;
    std::int32_t* slab_next_ = nullptr;  // the uncut rest of the last slab
    std::uint64_t slab_free_ = 0;        // its blocks
    std::vector<std::int32_t*> chunks_;  // into the slabs
    std::vector<std::unique_ptr<std::int32_t[]>> slabs_;
};

struct JpegComponent {
    JpegCoefficients coefficients;
    std::uint32_t h = 1;
    std::uint32_t v = 1;
    std::uint32_t quant_selector = 0;
    std::uint32_t blocks_per_line = 0;
    std::uint32_t block_rows = 0;
    std::uint32_t padded_block_cols = 0;
    std::uint32_t padded_block_rows = 0;
    std::array<std::uint8_t, 64> approximation{};  // 0xFF: not coded by a progressive scan
    std::uint8_t in_sequential_scan = 0;
    std::uint8_t id = 0;
};

struct JpegFrame {
    std::vector<JpegComponent> components;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t max_h = 1;
    std::uint32_t max_v = 1;
    std::uint32_t mcus_per_row = 0;
    std::uint32_t mcu_rows = 0;
    std::uint8_t progressive = 0;
};

struct JpegScanComponent {
    std::uint32_t index = 0;  // into the frame's components
    std::uint32_t dc_table = 0;
    std::uint32_t ac_table = 0;
};

struct JpegScan {
    std::vector<JpegScanComponent> components;
    std::uint32_t ss = 0;
    std::uint32_t se = 63;
    std::uint32_t ah = 0;
    std::uint32_t al = 0;
    std::uint32_t data_offset = 0;
};

struct JpegDecoderState {
    std::array<std::optional<JpegHuffmanTable>, 4> dc_tables;
    std::array<std::optional<JpegHuffmanTable>, 4> ac_tables;
    std::optional<JpegFrame> frame;
    std::array<JpegQuantTable, 4> quant_tables{};
    std::span<const std::uint8_t> data;
    std::uint32_t restart_interval = 0;
    std::uint8_t adobe_present = 0;
    std::uint8_t adobe_transform = 0;
    std::uint8_t jfif_present = 0;
    std::uint8_t scan_seen = 0;
};

enum class JpegColorLayout : std::uint8_t { OneComponent = 0, ThreeComponent = 1, FourComponent = 2 };

// What a four-component frame decodes to: RGB for showing the JPEG itself (Adobe files taken as
// inverted CMYK), or its CMYK samples as coded (YCCK turned back to CMYK) for a reader that
// applies a colour space and Decode array of its own.
enum class JpegFourComponents : std::uint8_t { Rgb, CmykSamples };

struct DecodedJpeg {
    ZeroedBytes pixels;  // RGBA, A = 255; or C, M, Y, K with CmykSamples
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t adobe_present = 0;
    std::uint8_t adobe_transform = 0;
    JpegColorLayout layout = JpegColorLayout::OneComponent;
};

struct JpegSegment {
    std::span<const std::uint8_t> payload;
    std::uint32_t next_offset = 0;
};

// Limits of the decoder's memory, checked against the frame before any entropy data is read.
inline constexpr std::uint64_t kJpegMaxBlocks = 67108863;         // 2^26 - 1 block index
inline constexpr std::uint64_t kJpegMaxCoefficients = 1073741823;  // 2^30 - 1 per component
inline constexpr std::uint64_t kJpegMaxWorkingSet = 1073741824;    // bytes of coefficients
inline constexpr std::uint64_t kJpegMaxPixels = 268435456;

[[nodiscard]] Result<JpegSegment, JpegError> read_jpeg_segment(std::span<const std::uint8_t> data,
                                                               std::uint32_t length_offset,
                                                               std::uint32_t marker_offset);
[[nodiscard]] Result<DecodedJpeg, JpegError> decode_jpeg(std::span<const std::uint8_t> data);
// decode_jpeg with a four-component frame's CMYK samples as coded.
[[nodiscard]] Result<DecodedJpeg, JpegError> decode_jpeg_cmyk_samples(std::span<const std::uint8_t> data);
// The marker walk of decode_jpeg from SOI to EOI: tables, frame and every scan decoded into
// state's frame, before reconstruction. On failure the state holds what was read so far.
[[nodiscard]] Result<Unit, JpegError> read_jpeg_scans(JpegDecoderState& state, std::span<const std::uint8_t> data);
// The pixel size of a PNG or JPEG image, read from its headers only.
[[nodiscard]] Result<std::pair<std::uint32_t, std::uint32_t>, JpegError> read_image_pixel_size(
    std::span<const std::uint8_t> data);

// Frame and scan headers (SOF0/1/2 and SOS); failures at the marker offset.
[[nodiscard]] Result<Unit, JpegError> parse_jpeg_frame(JpegDecoderState& state, std::span<const std::uint8_t> payload,
                                                       std::uint32_t marker_offset, bool progressive);
[[nodiscard]] Result<JpegScan, JpegError> parse_jpeg_scan_header(JpegDecoderState& state,
                                                                 std::span<const std::uint8_t> payload,
                                                                 std::uint32_t marker_offset,
                                                                 std::uint32_t next_offset);

// Decodes one scan's entropy data into the frame's coefficients; returns the offset of the
// marker that follows it.
[[nodiscard]] Result<std::uint32_t, JpegError> decode_jpeg_scan(const JpegDecoderState& state, JpegFrame& frame,
                                                                const JpegScan& scan);

// Dequantises, transforms, upsamples and colour-converts the coded frame. Errors at offset 0.
[[nodiscard]] Result<DecodedJpeg, JpegError> reconstruct_jpeg_image(JpegDecoderState state,
                                                                    JpegFourComponents four = JpegFourComponents::Rgb);

// Entry x * 8 + u is cos((2x + 1) u pi / 16), with 1/sqrt(2) for u = 0; built once.
const std::array<double, 64>& jpeg_idct_cosines();

}  // namespace qm::codec
