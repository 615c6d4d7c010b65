#include "codec/deflate.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/parallel.h"
#include "codec/checksum.h"
#include "codec/deflate_tables.h"
#include "codec/lz77.h"

namespace qm::codec {

namespace {

std::uint32_t reverse_bits(std::uint32_t code, unsigned length) {
    std::uint32_t out = 0;
    for (unsigned i = 0; i < length; ++i) {
        out = (out << 1) | (code & 1);
        code >>= 1;
    }
    return out;
}

// A code with its extra bits, ready for the LSB-first bit writer.
struct BitCode {
    std::uint32_t bits = 0;
    std::uint32_t count = 0;
};

// The fixed codes of RFC 1951 3.2.6, with the length and distance extra bits folded in.
struct FixedCodes {
    std::array<BitCode, 256> literal{};
    std::array<BitCode, kLzMaxMatch + 1> length{};  // indexed by match length 3..258
    std::array<std::uint8_t, 512> distance_symbol{};  // see distance_code()
    BitCode end_of_block{};

    static BitCode symbol_code(unsigned symbol) {
        if (symbol < 144) return {reverse_bits(0x30 + symbol, 8), 8};
        if (symbol < 256) return {reverse_bits(0x190 + (symbol - 144), 9), 9};
        if (symbol < 280) return {reverse_bits(symbol - 256, 7), 7};
        return {reverse_bits(0xC0 + (symbol - 280), 8), 8};
    }

    FixedCodes() {
        for (unsigned b = 0; b < 256; ++b) literal[b] = symbol_code(b);
        end_of_block = symbol_code(256);
        for (unsigned len = kLzMinMatch; len <= kLzMaxMatch; ++len) {
            unsigned index = 28;
            if (len < 258) {
                index = 0;
                while (index + 1 < 28 && kLengthBase[index + 1] <= len) ++index;
            }
            const BitCode code = symbol_code(257 + index);
            const std::uint32_t extra = len - kLengthBase[index];
            length[len] = {code.bits | (extra << code.count), code.count + kLengthExtra[index]};
        }
        // Distances up to 256 by distance - 1, longer ones by 256 + ((distance - 1) >> 7).
        for (unsigned sym = 0; sym < 30; ++sym) {
            const unsigned first = kDistanceBase[sym];
            const unsigned last = first + (1u << kDistanceExtra[sym]) - 1;
            for (unsigned d = first; d <= last; ++d) {
                if (d <= 256) distance_symbol[d - 1] = static_cast<std::uint8_t>(sym);
                else distance_symbol[256 + ((d - 1) >> 7)] = static_cast<std::uint8_t>(sym);
            }
        }
    }

    BitCode distance_code(std::uint32_t distance) const {
        const unsigned sym = distance <= 256 ? distance_symbol[distance - 1]
                                             : distance_symbol[256 + ((distance - 1) >> 7)];
        const std::uint32_t extra = distance - kDistanceBase[sym];
        return {reverse_bits(sym, 5) | (extra << 5), 5u + kDistanceExtra[sym]};
    }
};

const FixedCodes& fixed_codes() {
    static const FixedCodes codes;
    return codes;
}

// LSB-first bit writer into a buffer sized in advance.
class BitWriter {
public:
    explicit BitWriter(std::uint8_t* out) : out_(out) {}
    void put(std::uint32_t bits, std::uint32_t count) {
        buf_ |= std::uint64_t{bits} << pending_;
        pending_ += count;
        if (pending_ >= 32) {
            const auto word = static_cast<std::uint32_t>(buf_);
            std::memcpy(out_ + written_, &word, 4);  // little-endian hosts only
            written_ += 4;
            buf_ >>= 32;
            pending_ -= 32;
        }
    }
    // Pads the last partial byte with zeros and returns the bytes written.
    std::size_t finish() {
        while (pending_ > 0) {
            out_[written_++] = static_cast<std::uint8_t>(buf_);
            buf_ >>= 8;
            pending_ = pending_ > 8 ? pending_ - 8 : 0;
        }
        return written_;
    }

private:
    std::uint8_t* out_;
    std::size_t written_ = 0;
    std::uint64_t buf_ = 0;
    std::uint32_t pending_ = 0;
};

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> chunk_ranges(std::size_t total, std::size_t chunk) {
    if (chunk == 0) chunk = 1;
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    if (total == 0) {
        ranges.emplace_back(0, 0);
        return ranges;
    }
    ranges.reserve(total / chunk + 1);
    for (std::size_t start = 0; start < total; start += std::min(chunk, total - start))
        ranges.emplace_back(start, start + std::min(chunk, total - start));
    return ranges;
}

std::vector<std::uint8_t> zlib_compress_parallel(std::span<const std::uint8_t> input, std::uint32_t effort) {
    using Range = std::pair<std::size_t, std::size_t>;

    // Phase 1: tokenise each chunk on whichever thread processes it.
    const auto chunks = chunk_ranges(input.size(), kCompressionChunk);
    const std::vector<std::vector<LzToken>> token_lists =
        parallel_map(chunks, [&](std::uint32_t, const Range& range) {
            return deflate_compress_chunk(input, effort, range.first, range.second);
        });

    // Phase 2: Adler-32 of 1 MiB pieces, joined in order.
    const auto pieces = chunk_ranges(input.size(), kAdlerPiece);
    const std::vector<AdlerSums> piece_sums = parallel_map(pieces, [&](std::uint32_t, const Range& range) {
        AdlerSums sums;
        adler32_update(sums, input.subspan(range.first, range.second - range.first));
        return sums;
    });
    AdlerSums adler = piece_sums.front();
    for (std::size_t i = 1; i < piece_sums.size(); ++i) adler = adler32_combine(adler, piece_sums[i]);
    const std::uint32_t checksum = adler.value();

    // Phase 3: one fixed-Huffman block per chunk, no alignment between blocks.
    std::vector<std::uint8_t> out(input.size() * 2 + 66);
    out[0] = 0x78;
    out[1] = 0x01;
    const FixedCodes& codes = fixed_codes();
    BitWriter writer(out.data() + 2);
    for (std::size_t k = 0; k < token_lists.size(); ++k) {
        const bool final_block = k + 1 == token_lists.size();
        writer.put((final_block ? 1u : 0u) | (1u << 1), 3);
        for (const LzToken& token : token_lists[k]) {
            if (token.kind == LzToken::kLiteral) {
                const BitCode& c = codes.literal[token.literal];
                writer.put(c.bits, c.count);
            } else {
                const BitCode& l = codes.length[token.length];
                writer.put(l.bits, l.count);
                const BitCode d = codes.distance_code(token.distance);
                writer.put(d.bits, d.count);
            }
        }
        writer.put(codes.end_of_block.bits, codes.end_of_block.count);
    }
    std::size_t size = 2 + writer.finish();
    out[size++] = static_cast<std::uint8_t>(checksum >> 24);
    out[size++] = static_cast<std::uint8_t>(checksum >> 16);
    out[size++] = static_cast<std::uint8_t>(checksum >> 8);
    out[size++] = static_cast<std::uint8_t>(checksum);
    out.resize(size);
    return out;
}

}  // namespace qm::codec
