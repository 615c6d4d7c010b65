// JPEG frame (SOF0/1/2) and scan (SOS) headers, T.81 B.2.2 and B.2.3: component layout, the
// MCU grid and coefficient stores checked against the memory limits, and the scan parameters
// checked against each coefficient's progressive history.
#include "codec/jpeg.h"

#include "base/byte_reader.h"
#include "base/panic.h"

namespace qm::codec {

namespace {

std::uint32_t ceil_div(std::uint64_t a, std::uint64_t b) { return static_cast<std::uint32_t>((a + b - 1) / b); }

}  // namespace

std::int32_t* JpegCoefficients::make(std::uint64_t block) {
    QM_VERIFY(block < blocks_);
    const std::uint64_t chunk = block / kChunkBlocks;
    if (chunk >= chunks_.size()) chunks_.resize(static_cast<std::size_t>(chunk + 1), nullptr);
    std::int32_t*& values = chunks_[static_cast<std::size_t>(chunk)];
    if (values == nullptr) {
        // The last chunk of the grid holds only the blocks that remain.
        const std::uint64_t count = std::min(kChunkBlocks, blocks_ - chunk * kChunkBlocks);
        if (slab_free_ < count) {
            const std::uint64_t slab = std::min(blocks_ - blocks_made_, std::max(kChunkBlocks, blocks_made_));
            slabs_.push_back(std::make_unique<std::int32_t[]>(static_cast<std::size_t>(slab * 64)));
            slab_next_ = slabs_.back().get();
            slab_free_ = slab;
            blocks_held_ += slab;
        }
        values = slab_next_;
        slab_next_ += count * 64;
        slab_free_ -= count;
        blocks_made_ += count;
    }
    return values + block % kChunkBlocks * 64;
}

void JpegCoefficients::release() {
    std::vector<std::int32_t*>().swap(chunks_);
    std::vector<std::unique_ptr<std::int32_t[]>>().swap(slabs_);
    slab_next_ = nullptr;
    blocks_made_ = blocks_held_ = slab_free_ = 0;
}

Result<Unit, JpegError> parse_jpeg_frame(JpegDecoderState& state, std::span<const std::uint8_t> payload,
                                         std::uint32_t marker, bool progressive) {
    if (state.frame || state.scan_seen) return jpeg_fail("duplicate or misplaced frame", marker);
    if (payload.size() < 6) return jpeg_fail("truncated JPEG frame header", marker);
    if (payload[0] != 8) return jpeg_fail("only 8-bit JPEG precision is supported", marker);
    JpegFrame frame;
    frame.height = *ByteReader::u16be_at(payload, 1);
    frame.width = *ByteReader::u16be_at(payload, 3);
    if (frame.width == 0 || frame.height == 0) return jpeg_fail("JPEG dimensions must be nonzero", marker);
    const std::size_t nf = payload[5];
    if ((nf != 1 && nf != 3 && nf != 4) || payload.size() != 6 + 3 * nf)
        return jpeg_fail("JPEG must have one, three, or four complete components", marker);
    std::uint32_t blocks_per_mcu = 0;
    for (std::size_t i = 0; i < nf; ++i) {
        const std::uint8_t id = payload[6 + 3 * i];
        const std::uint8_t sampling = payload[7 + 3 * i];
        const std::uint8_t tq = payload[8 + 3 * i];
        for (const auto& earlier : frame.components)
            if (earlier.id == id) return jpeg_fail("duplicate JPEG component identifier", marker);
        const std::uint32_t h = sampling >> 4;
        const std::uint32_t v = sampling & 0x0F;
        if (v > 4 || sampling > 0x4F || h == 0 || v == 0) return jpeg_fail("invalid JPEG component sampling factor", marker);
        if (tq > 3) return jpeg_fail("JPEG quantization table selector exceeds three", marker);
        JpegComponent component;
        component.id = id;
        component.h = h;
        component.v = v;
        component.quant_selector = tq;
        blocks_per_mcu += h * v;
        frame.components.push_back(std::move(component));
    }
    if (blocks_per_mcu >= 11) return jpeg_fail("JPEG MCU contains more than ten blocks", marker);
    for (const auto& c : frame.components) {
        frame.max_h = std::max(frame.max_h, c.h);
        frame.max_v = std::max(frame.max_v, c.v);
    }
    frame.mcus_per_row = ceil_div(frame.width, 8 * frame.max_h);
    frame.mcu_rows = ceil_div(frame.height, 8 * frame.max_v);
    std::uint64_t working_set = 0;
    for (auto& c : frame.components) {
        c.blocks_per_line = ceil_div(std::uint64_t{c.h} * frame.width, 8 * frame.max_h);
        c.block_rows = ceil_div(std::uint64_t{c.v} * frame.height, 8 * frame.max_v);
        c.padded_block_cols = c.h * frame.mcus_per_row;
        c.padded_block_rows = c.v * frame.mcu_rows;
        const std::uint64_t blocks = std::uint64_t{c.padded_block_cols} * c.padded_block_rows;
        if (blocks > kJpegMaxBlocks) return jpeg_fail("JPEG coefficient allocation overflow", marker);
        if (blocks * 64 > kJpegMaxCoefficients) return jpeg_fail("JPEG coefficient allocation overflow", marker);
        working_set += blocks * 256;
        if (working_set > UINT32_MAX) return jpeg_fail("JPEG working set overflow", marker);
        if (working_set > kJpegMaxWorkingSet) return jpeg_fail("JPEG working set exceeds the image limit", marker);
        c.coefficients = JpegCoefficients(blocks);
        c.approximation.fill(0xFF);
        c.in_sequential_scan = 0;
    }
    frame.progressive = progressive ? 1 : 0;
    state.frame = std::move(frame);
    return Unit{};
}

Result<JpegScan, JpegError> parse_jpeg_scan_header(JpegDecoderState& state, std::span<const std::uint8_t> payload,
                                                   std::uint32_t marker, std::uint32_t next_offset) {
    if (!state.frame) return jpeg_fail("scan precedes frame header", marker);
    JpegFrame& frame = *state.frame;
    if (payload.empty()) return jpeg_fail("invalid JPEG scan header length", marker);
    const std::size_t ns = payload[0];
    if (ns < 1 || ns > 4 || payload.size() != 2 * ns + 4) return jpeg_fail("invalid JPEG scan header length", marker);
    JpegScan scan;
    for (std::size_t j = 0; j < ns; ++j) {
        const std::uint8_t cs = payload[1 + 2 * j];
        const std::uint8_t tables = payload[2 + 2 * j];
        std::size_t index = frame.components.size();
        for (std::size_t i = 0; i < frame.components.size(); ++i)
            if (frame.components[i].id == cs) {
                index = i;
                break;
            }
        if (index == frame.components.size()) return jpeg_fail("scan references an unknown component", marker);
        for (const auto& earlier : scan.components)
            if (earlier.index == index) return jpeg_fail("duplicate component in JPEG scan", marker);
        if (tables > 0x3F || (tables & 0x0F) > 3) return jpeg_fail("scan Huffman selector exceeds three", marker);
        scan.components.push_back({static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(tables >> 4),
                                   static_cast<std::uint32_t>(tables & 0x0F)});
    }
    scan.ss = payload[2 * ns + 1];
    scan.se = payload[2 * ns + 2];
    if (scan.ss >= 64 || scan.se >= 64) return jpeg_fail("JPEG spectral selection exceeds 63", marker);
    scan.ah = payload[2 * ns + 3] >> 4;
    scan.al = payload[2 * ns + 3] & 0x0F;
    if (frame.progressive) {
        if (scan.ah > 13 || scan.al > 13) return jpeg_fail("progressive approximation bit exceeds 13", marker);
        if (scan.ah != 0 && scan.al != scan.ah - 1)
            return jpeg_fail("invalid progressive successive-approximation transition", marker);
        if (scan.ss == 0 && scan.se != 0) return jpeg_fail("progressive DC scan must end at zero", marker);
        if (scan.ss != 0 && (scan.components.size() > 1 || scan.se < scan.ss))
            return jpeg_fail("progressive AC scans must contain exactly one component and a valid band", marker);
        for (const auto& sc : scan.components) {
            auto& history = frame.components[sc.index].approximation;
            for (std::uint32_t k = scan.ss; k <= scan.se; ++k) {
                std::uint8_t& entry = history[zigzag_to_natural[k]];
                if (scan.ah != 0 && entry != scan.ah)
                    return jpeg_fail("progressive refinement does not follow the prior approximation", marker);
                if (scan.ah == 0 && entry != 0xFF) return jpeg_fail("duplicate progressive first scan", marker);
                entry = static_cast<std::uint8_t>(scan.al);
            }
        }
    } else {
        if (scan.se != 63 || scan.ss != 0 || scan.ah != 0 || scan.al != 0)
            return jpeg_fail("invalid sequential JPEG scan parameters", marker);
        for (const auto& sc : scan.components) {
            auto& component = frame.components[sc.index];
            if (component.in_sequential_scan) return jpeg_fail("component appears in multiple sequential scans", marker);
            component.in_sequential_scan = 1;
        }
    }
    scan.data_offset = next_offset;
    return scan;
}

}  // namespace qm::codec
