// Huffman entropy decoding of JPEG scans (T.81 Annex F sequential, Annex G progressive) into
// the quantised coefficients of the frame's components.
#include "codec/jpeg.h"

#include <algorithm>
#include <cstdlib>

namespace qm::codec {

namespace {

// The entropy-coded data reader. It behaves as a reader that fetches one data byte at a time
// (undoing FF 00 stuffing) only when a bit is needed, and reports that reader's offset, but
// it buffers up to eight data bytes ahead so that Huffman codes can be looked up by table.
// Buffering stops at a marker or the end of the data; the fault is reported only when a bit
// beyond that point is actually needed.
class JpegBitReader {
public:
    JpegBitReader(std::span<const std::uint8_t> data, std::uint32_t offset) : data_(data), src_(offset), start_(offset) {}

    // The offset of the next unread byte as the one-byte-at-a-time reader would have it.
    std::uint64_t offset() const {
        if (consumed_ == 0) return start_;
        return ends_[((consumed_ - 1) / 8) % kRing];
    }

    Result<std::uint32_t, JpegError> bit() {
        if (nbits_ == 0) {
            fill();
            if (nbits_ == 0) return stop_error();
        }
        return take(1);
    }

    Result<std::uint32_t, JpegError> bits(unsigned n) {
        if (n == 0) return 0u;
        if (nbits_ < n) fill();
        if (nbits_ >= n) return take(n);
        std::uint32_t value = 0;
        for (unsigned i = 0; i < n; ++i) value = value * 2 + TRY(bit());
        return value;
    }

    // T.81 F.2.2.1: s magnitude bits, extended to a signed value.
    Result<std::int32_t, JpegError> receive_extend(unsigned s) {
        if (s == 0) return 0;
        if (s > 16) return jpeg_fail("JPEG coefficient category exceeds 16", offset());
        const std::int32_t v = static_cast<std::int32_t>(TRY(bits(s)));
        if (v < (1 << (s - 1))) return v - (1 << s) + 1;
        return v;
    }

    Result<std::uint8_t, JpegError> symbol(const JpegHuffmanTable& t) {
        if (nbits_ < 16) fill();
        if (nbits_ >= 16) {
            const std::uint32_t entry = t.fast[static_cast<std::uint32_t>(window_ >> (64 - kJpegHuffmanFastBits))];
            if (entry != 0) {
                take(entry & 31);
                return t.symbols[(entry >> 5) - 1];
            }
        }
        // T.81 F.2.2.3, one bit at a time.
        std::int32_t code = 0;
        for (int l = 1; l <= 16; ++l) {
            code = code * 2 + static_cast<std::int32_t>(TRY(bit()));
            if (t.max_code[l] >= 0 && code >= t.min_code[l] && code <= t.max_code[l]) {
                const std::int64_t index = std::int64_t{code} + t.value_offset[l];
                if (index >= static_cast<std::int64_t>(t.symbols.size()))
                    return jpeg_fail("Huffman symbol index overflow", offset());
                return t.symbols[static_cast<std::size_t>(index)];
            }
        }
        return jpeg_fail("entropy data uses an undefined Huffman code", offset());
    }

    // Drops the rest of the current byte and expects RSTn at the next byte.
    Result<Unit, JpegError> restart(unsigned n) {
        std::uint64_t pos = offset();
        if (pos >= data_.size() || data_[pos] != 0xFF) return jpeg_fail("missing JPEG restart marker", pos);
        const std::uint64_t ff = pos;
        while (pos < data_.size() && data_[pos] == 0xFF) ++pos;
        if (pos >= data_.size()) return jpeg_fail("truncated JPEG restart marker", data_.size());
        const std::uint8_t code = data_[pos];
        ++pos;
        if (code != 0xD0 + n) return jpeg_fail("out-of-sequence JPEG restart marker", ff);
        reset(pos);
        return Unit{};
    }

private:
    static constexpr unsigned kRing = 16;
    enum class Stop : std::uint8_t { None, End, Marker, TruncatedMarker };

    std::uint32_t take(unsigned n) {
        const auto value = static_cast<std::uint32_t>(window_ >> (64 - n));
        window_ <<= n;
        nbits_ -= n;
        consumed_ += n;
        return value;
    }

    void reset(std::uint64_t pos) {
        src_ = pos;
        start_ = pos;
        window_ = 0;
        nbits_ = 0;
        consumed_ = 0;
        pushed_ = 0;
        stop_ = Stop::None;
    }

    void fill() {
        while (nbits_ <= 56 && stop_ == Stop::None) {
            if (src_ >= data_.size()) {
                stop_ = Stop::End;
                break;
            }
            std::uint8_t b = data_[src_];
            std::uint64_t next = src_ + 1;
            if (b == 0xFF) {
                std::uint64_t q = next;
                while (q < data_.size() && data_[q] == 0xFF) ++q;
                if (q >= data_.size()) {
                    stop_ = Stop::TruncatedMarker;
                    break;
                }
                if (data_[q] != 0x00) {
                    stop_ = Stop::Marker;
                    marker_ = src_;
                    break;
                }
                next = q + 1;
            }
            window_ |= std::uint64_t{b} << (56 - nbits_);
            nbits_ += 8;
            ends_[pushed_ % kRing] = next;
            ++pushed_;
            src_ = next;
        }
    }

    Err<JpegError> stop_error() const {
        switch (stop_) {
            case Stop::Marker: return jpeg_fail("unexpected marker before scan data was complete", marker_);
            case Stop::TruncatedMarker: return jpeg_fail("truncated marker in entropy data", data_.size());
            default: return jpeg_fail("truncated JPEG entropy data", src_);
        }
    }

    std::span<const std::uint8_t> data_;
    std::uint64_t src_;    // next source byte not yet buffered
    std::uint64_t start_;  // offset before the first buffered byte
    std::uint64_t window_ = 0;  // buffered bits, next bit in bit 63
    unsigned nbits_ = 0;
    std::uint64_t consumed_ = 0;  // bits taken since start_
    std::uint64_t pushed_ = 0;    // data bytes buffered since start_
    std::uint64_t ends_[kRing] = {};  // source offset after each buffered data byte
    std::uint64_t marker_ = 0;
    Stop stop_ = Stop::None;
};

struct ScanContext {
    const JpegDecoderState& state;
    JpegFrame& frame;
    const JpegScan& scan;
    JpegBitReader reader;
    std::array<std::int32_t, 4> predictors{};
    std::uint32_t eob_run = 0;
};

Result<const JpegHuffmanTable*, JpegError> dc_table(ScanContext& ctx, const JpegScanComponent& sc) {
    const auto& t = ctx.state.dc_tables[sc.dc_table];
    if (!t) return jpeg_fail("scan references an undefined DC table", ctx.reader.offset());
    return &*t;
}
Result<const JpegHuffmanTable*, JpegError> ac_table(ScanContext& ctx, const JpegScanComponent& sc) {
    const auto& t = ctx.state.ac_tables[sc.ac_table];
    if (!t) return jpeg_fail("scan references an undefined AC table", ctx.reader.offset());
    return &*t;
}

Result<Unit, JpegError> decode_dc(ScanContext& ctx, const JpegScanComponent& sc, const JpegHuffmanTable& t,
                                  std::int32_t* block, std::uint32_t shift) {
    const std::uint8_t category = TRY(ctx.reader.symbol(t));
    const std::int32_t diff = TRY(ctx.reader.receive_extend(category));
    std::int32_t& predictor = ctx.predictors[sc.index];
    std::int32_t sum = 0;
    if (__builtin_add_overflow(predictor, diff, &sum)) return jpeg_fail("JPEG DC predictor overflow", ctx.reader.offset());
    predictor = sum;
    block[0] = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum) << shift);
    return Unit{};
}

Result<Unit, JpegError> decode_sequential(ScanContext& ctx, const JpegScanComponent& sc, std::int32_t* block) {
    const JpegHuffmanTable* dc = TRY(dc_table(ctx, sc));
    const JpegHuffmanTable* ac = TRY(ac_table(ctx, sc));
    TRY(decode_dc(ctx, sc, *dc, block, 0));
    unsigned k = 1;
    while (k < 64) {
        const std::uint8_t rs = TRY(ctx.reader.symbol(*ac));
        const unsigned r = rs >> 4;
        const unsigned s = rs & 15;
        if (s != 0) {
            k += r;
            if (k > 63) return jpeg_fail("JPEG AC run exceeds block", ctx.reader.offset());
            block[zigzag_to_natural[k]] = TRY(ctx.reader.receive_extend(s));
            ++k;
        } else if (r == 15) {
            if (k > 48) return jpeg_fail("JPEG zero run exceeds block", ctx.reader.offset());
            k += 16;
        } else if (r == 0) {
            break;
        } else {
            return jpeg_fail("invalid sequential JPEG zero-run symbol", ctx.reader.offset());
        }
    }
    return Unit{};
}

Result<Unit, JpegError> read_eob_run(ScanContext& ctx, unsigned r) {
    const std::uint32_t extra = TRY(ctx.reader.bits(r));
    const std::uint64_t run = (std::uint64_t{1} << r) + extra;
    if (run > UINT32_MAX) return jpeg_fail("progressive EOB run overflow", ctx.reader.offset());
    ctx.eob_run = static_cast<std::uint32_t>(run);
    return Unit{};
}

// The AC scans write a block only when a coefficient lands in it; blocks that EOB runs end
// keep no storage until a later scan gives them values.
Result<Unit, JpegError> decode_ac_first(ScanContext& ctx, const JpegScanComponent& sc, JpegCoefficients& store,
                                        std::uint64_t index) {
    const JpegHuffmanTable* ac = TRY(ac_table(ctx, sc));
    if (ctx.eob_run > 0) {
        --ctx.eob_run;
        return Unit{};
    }
    const std::uint32_t se = ctx.scan.se;
    unsigned k = ctx.scan.ss;
    std::int32_t* block = nullptr;
    for (;;) {
        const std::uint8_t rs = TRY(ctx.reader.symbol(*ac));
        const unsigned r = rs >> 4;
        const unsigned s = rs & 15;
        if (s != 0) {
            if (k + r > se) return jpeg_fail("progressive AC run exceeds band", ctx.reader.offset());
            k += r;
            const std::int32_t v = TRY(ctx.reader.receive_extend(s));
            if (block == nullptr) block = store.make(index);
            block[zigzag_to_natural[k]] = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << ctx.scan.al);
            ++k;
        } else if (r != 15) {
            TRY(read_eob_run(ctx, r));
            --ctx.eob_run;
            return Unit{};
        } else {
            if (k + 16 > se + 1) return jpeg_fail("progressive zero run exceeds band", ctx.reader.offset());
            k += 16;
        }
        if (k > se) return Unit{};
    }
}

// T.81 G.1.2.3: correction bits for coefficients that already have a value.
Result<Unit, JpegError> correct(ScanContext& ctx, std::int32_t& c) {
    const std::int32_t p1 = std::int32_t{1} << ctx.scan.al;
    const std::uint32_t bit = TRY(ctx.reader.bit());
    if (bit == 1 && (std::abs(c) & p1) == 0) c += c >= 0 ? p1 : -p1;
    return Unit{};
}

Result<Unit, JpegError> decode_ac_refine(ScanContext& ctx, const JpegScanComponent& sc, JpegCoefficients& store,
                                         std::uint64_t index) {
    const JpegHuffmanTable* ac = TRY(ac_table(ctx, sc));
    std::int32_t* block = store.find(index);  // null: no coefficient of the block has history
    const std::uint32_t se = ctx.scan.se;
    const std::int32_t p1 = std::int32_t{1} << ctx.scan.al;
    unsigned k = ctx.scan.ss;
    if (ctx.eob_run == 0) {
        while (k <= se) {
            const std::uint8_t rs = TRY(ctx.reader.symbol(*ac));
            unsigned r = rs >> 4;
            const unsigned s = rs & 15;
            std::int32_t value = 0;
            if (s != 0) {
                if (s > 1) return jpeg_fail("progressive AC refinement symbol has size greater than one", ctx.reader.offset());
                value = TRY(ctx.reader.bit()) == 1 ? p1 : -p1;
            } else if (r != 15) {
                TRY(read_eob_run(ctx, r));
                break;
            }
            // Walk: corrected coefficients with history, count r zero-history ones, land on the next.
            for (;;) {
                if (k > se) return jpeg_fail("progressive refinement run exceeds band", ctx.reader.offset());
                const std::uint8_t n = zigzag_to_natural[k];
                if (block != nullptr && block[n] != 0) {
                    TRY(correct(ctx, block[n]));
                    ++k;
                } else if (r == 0) {
                    if (value != 0) {
                        if (block == nullptr) block = store.make(index);
                        block[n] = value;
                    }
                    ++k;
                    break;
                } else {
                    --r;
                    ++k;
                }
            }
        }
    }
    if (ctx.eob_run > 0) {
        for (; block != nullptr && k <= se; ++k) {
            std::int32_t& c = block[zigzag_to_natural[k]];
            if (c != 0) TRY(correct(ctx, c));
        }
        --ctx.eob_run;
    }
    return Unit{};
}

Result<Unit, JpegError> decode_block(ScanContext& ctx, const JpegScanComponent& sc, std::uint64_t row,
                                     std::uint64_t col) {
    JpegComponent& component = ctx.frame.components[sc.index];
    JpegCoefficients& store = component.coefficients;
    const std::uint64_t index = row * component.padded_block_cols + col;
    if (index > kJpegMaxBlocks) return jpeg_fail("JPEG coefficient offset overflow", ctx.reader.offset());
    if (index >= store.blocks()) return jpeg_fail("JPEG block lies outside frame", ctx.reader.offset());
    if (!ctx.frame.progressive) return decode_sequential(ctx, sc, store.make(index));
    if (ctx.scan.ss == 0) {
        if (ctx.scan.ah == 0) {
            const JpegHuffmanTable* dc = TRY(dc_table(ctx, sc));
            return decode_dc(ctx, sc, *dc, store.make(index), ctx.scan.al);
        }
        if (TRY(ctx.reader.bit()) == 1) {
            std::int32_t* block = store.make(index);
            block[0] = static_cast<std::int32_t>(static_cast<std::uint32_t>(block[0]) | (1u << ctx.scan.al));
        }
        return Unit{};
    }
    if (ctx.scan.ah == 0) return decode_ac_first(ctx, sc, store, index);
    return decode_ac_refine(ctx, sc, store, index);
}

// The blocks from unit u of a one-component scan on, before `limit`, that the running EOB run
// ends without reading a bit: all of them in a first AC scan, and in a refinement those of a
// chunk that holds no coefficient yet. Skipping them at once keeps the cost of a run of up to
// 32,767 blocks to its few coded bits.
std::uint64_t silent_eob_blocks(const ScanContext& ctx, const JpegComponent& component, std::uint64_t u,
                                std::uint64_t limit) {
    if (ctx.eob_run == 0) return 0;
    const std::uint64_t run = std::min<std::uint64_t>(ctx.eob_run, limit - u);
    if (ctx.scan.ah == 0) return run;
    const std::uint64_t col = u % component.blocks_per_line;
    const std::uint64_t index = u / component.blocks_per_line * component.padded_block_cols + col;
    if (component.coefficients.find(index) != nullptr) return 0;
    return std::min({run, component.blocks_per_line - col, JpegCoefficients::chunk_end(index) - index});
}

}  // namespace

Result<std::uint32_t, JpegError> decode_jpeg_scan(const JpegDecoderState& state, JpegFrame& frame,
                                                  const JpegScan& scan) {
    const bool single = scan.components.size() == 1;
    std::uint64_t units = 0;
    if (single) {
        const JpegComponent& c = frame.components[scan.components[0].index];
        units = std::uint64_t{c.blocks_per_line} * c.block_rows;
        if (units > UINT32_MAX) return jpeg_fail("JPEG block count overflow", scan.data_offset);
    } else {
        units = std::uint64_t{frame.mcus_per_row} * frame.mcu_rows;
        if (units > UINT32_MAX) return jpeg_fail("JPEG MCU count overflow", scan.data_offset);
    }
    ScanContext ctx{state, frame, scan, JpegBitReader(state.data, scan.data_offset), {}, 0};
    unsigned restart_number = 0;
    const std::uint64_t interval = state.restart_interval;
    for (std::uint64_t u = 0; u < units;) {
        std::uint64_t step = 1;
        if (single) {
            const JpegScanComponent& sc = scan.components[0];
            const JpegComponent& component = frame.components[sc.index];
            const std::uint64_t limit = interval == 0 ? units : std::min(units, (u / interval + 1) * interval);
            step = silent_eob_blocks(ctx, component, u, limit);
            if (step > 0) {
                ctx.eob_run -= static_cast<std::uint32_t>(step);
            } else {
                TRY(decode_block(ctx, sc, u / component.blocks_per_line, u % component.blocks_per_line));
                step = 1;
            }
        } else {
            const std::uint64_t mcu_row = u / frame.mcus_per_row;
            const std::uint64_t mcu_col = u % frame.mcus_per_row;
            for (const JpegScanComponent& sc : scan.components) {
                const JpegComponent& c = frame.components[sc.index];
                for (std::uint32_t by = 0; by < c.v; ++by)
                    for (std::uint32_t bx = 0; bx < c.h; ++bx)
                        TRY(decode_block(ctx, sc, mcu_row * c.v + by, mcu_col * c.h + bx));
            }
        }
        u += step;
        if (interval != 0 && u < units && u % interval == 0) {
            TRY(ctx.reader.restart(restart_number));
            ctx.predictors.fill(0);
            ctx.eob_run = 0;
            restart_number = (restart_number + 1) % 8;
        }
    }
    const std::uint64_t end = ctx.reader.offset();
    if (end >= state.data.size() || state.data[end] != 0xFF)
        return jpeg_fail("extra entropy bytes remain after the expected scan units", end);
    return static_cast<std::uint32_t>(end);
}

}  // namespace qm::codec
