#include "codec/deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

#include "base/parallel.h"
#include "codec/checksum.h"
#include "codec/deflate_tables.h"
#include "codec/lz77.h"

namespace qm::codec {

namespace {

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
    std::array<std::uint8_t, 30> distance_symbol_bits{};  // the 5-bit code of each, reversed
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
            distance_symbol_bits[sym] = static_cast<std::uint8_t>(reverse_bits(sym, 5));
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
        return {distance_symbol_bits[sym] | (extra << 5), 5u + kDistanceExtra[sym]};
    }

    // The whole code of one token, at most 31 bits: a match's length code, then its distance
    // code.
    BitCode token_code(const LzToken& token) const {
        if (token.kind == LzToken::kLiteral) return literal[token.literal];
        const BitCode& l = length[token.length];
        const BitCode d = distance_code(token.distance);
        return {l.bits | (d.bits << l.count), l.count + d.count};
    }
};

const FixedCodes& fixed_codes() {
    static const FixedCodes codes;
    return codes;
}

// LSB-first bit writer into a buffer sized in advance with at least eight bytes to spare: it
// stores the whole 64-bit buffer after every code and keeps only the bits of the last
// partial byte.
class BitWriter {
public:
    explicit BitWriter(std::uint8_t* out) : out_(out) {}
    // count is at most 32.
    void put(std::uint32_t bits, std::uint32_t count) {
        buf_ |= std::uint64_t{bits} << pending_;
        pending_ += count;
        static_assert(std::endian::native == std::endian::little);
        std::memcpy(out_ + written_, &buf_, 8);
        const std::uint32_t bytes = pending_ >> 3;
        written_ += bytes;
        buf_ >>= bytes * 8;  // at most 4 bytes after a 32-bit code
        pending_ &= 7;
    }
    std::uint64_t bit_count() const { return std::uint64_t{written_} * 8 + pending_; }
    // Pads the last partial byte with zeros and returns the bytes written.
    std::size_t finish() {
        if (pending_ > 0) out_[written_++] = static_cast<std::uint8_t>(buf_);
        return written_;
    }

private:
    std::uint8_t* out_;
    std::size_t written_ = 0;
    std::uint64_t buf_ = 0;
    std::uint32_t pending_ = 0;
};

// The bits of one chunk's block. Blocks follow one another with no byte alignment, so each is
// coded on the thread that tokenised its chunk and later appended at whatever bit offset the
// stream has reached.
struct CodedBlock {
    // The bits, least significant first, then at least eight zero bytes. Left uninitialised
    // when made: the writer stores every byte up to there itself.
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint64_t bits = 0;
};

// The block of a chunk of `length` bytes.
CodedBlock code_block(const std::vector<LzToken>& tokens, std::size_t length, bool final_block) {
    const FixedCodes& codes = fixed_codes();
    CodedBlock block;
    // No token costs more than 9 bits per byte it covers (a literal at most 9, a match of
    // length 3 at most 25); then the 3-bit header and the 7-bit end of block, and the eight
    // bytes the writer may store past its last byte.
    block.bytes = std::make_unique_for_overwrite<std::uint8_t[]>((9 * length + 10) / 8 + 16);
    BitWriter writer(block.bytes.get());
    writer.put((final_block ? 1u : 0u) | (1u << 1), 3);
    for (const LzToken& token : tokens) {
        const BitCode c = codes.token_code(token);
        writer.put(c.bits, c.count);
    }
    writer.put(codes.end_of_block.bits, codes.end_of_block.count);
    block.bits = writer.bit_count();
    writer.finish();
    return block;
}

// Appends a block's bits to the stream, 32 at a time.
void append_block(BitWriter& writer, const CodedBlock& block) {
    const std::uint8_t* src = block.bytes.get();
    const std::uint64_t words = block.bits / 32;
    for (std::uint64_t i = 0; i < words; ++i) {
        std::uint32_t word;
        std::memcpy(&word, src + i * 4, 4);
        writer.put(word, 32);
    }
    const auto rest = static_cast<std::uint32_t>(block.bits % 32);
    if (rest > 0) {
        std::uint32_t word;
        std::memcpy(&word, src + words * 4, 4);  // the bits past the block are zero
        writer.put(word, rest);
    }
}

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

    // Phase 1: tokenise each chunk, code its block and sum it for Adler-32 on whichever thread
    // processes it, while the chunk is still in that core's cache.
    const auto chunks = chunk_ranges(input.size(), kCompressionChunk);
    struct CodedChunk {
        CodedBlock block;
        AdlerSums sums;
    };
    const std::vector<CodedChunk> coded = parallel_map(chunks, [&](std::uint32_t index, const Range& range) {
        CodedChunk chunk;
        chunk.block = code_block(deflate_compress_chunk(input, effort, range.first, range.second),
                                 range.second - range.first, index + 1 == chunks.size());
        adler32_update(chunk.sums, input.subspan(range.first, range.second - range.first));
        return chunk;
    });

    // Phase 2: the sums joined in order.
    AdlerSums adler = coded.front().sums;
    for (std::size_t i = 1; i < coded.size(); ++i) adler = adler32_combine(adler, coded[i].sums);
    const std::uint32_t checksum = adler.value();

    // Phase 3: the blocks in chunk order, no alignment between them, in a buffer of their
    // total size with room for the header, the checksum and the writer's eight spare bytes.
    std::uint64_t bits = 0;
    for (const CodedChunk& chunk : coded) bits += chunk.block.bits;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(bits / 8) + 2 + 1 + 4 + 8);
    out[0] = 0x78;
    out[1] = 0x01;
    BitWriter writer(out.data() + 2);
    for (const CodedChunk& chunk : coded) append_block(writer, chunk.block);
    std::size_t size = 2 + writer.finish();
    out[size++] = static_cast<std::uint8_t>(checksum >> 24);
    out[size++] = static_cast<std::uint8_t>(checksum >> 16);
    out[size++] = static_cast<std::uint8_t>(checksum >> 8);
    out[size++] = static_cast<std::uint8_t>(checksum);
    out.resize(size);
    return out;
}

}  // namespace qm::codec
