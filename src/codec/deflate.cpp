#include "codec/deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "base/panic.h"
#include "base/parallel.h"
#include "codec/checksum.h"
#include "codec/deflate_tables.h"
#include "codec/huffman_encode.h"
#include "codec/lz77.h"

namespace qm::codec {

namespace {

// A code with its extra bits, ready for the LSB-first bit writer.
struct BitCode {
    std::uint32_t bits = 0;
    std::uint32_t count = 0;
};

constexpr std::size_t kLiteralLengthSymbols = 286;
constexpr std::size_t kFixedLiteralLengthSymbols = 288;
constexpr std::size_t kDistanceSymbols = 30;
constexpr std::uint32_t kEndOfBlock = 256;
// Tokens per block: a new block adapts its codes to the data after it, at the price of its
// header.
constexpr std::size_t kBlockTokens = 16384;

// The last symbol whose base is at most value: the one that codes it.
template <std::size_t N>
constexpr unsigned last_symbol_from(const std::array<std::uint16_t, N>& bases, unsigned value) {
    unsigned symbol = 0;
    while (symbol + 1 < N && bases[symbol + 1] <= value) ++symbol;
    return symbol;
}

// Which symbol codes each match length and distance; the same for every block, built while
// compiling so that no process pays for it at its first stream.
struct SymbolTables {
    std::array<std::uint8_t, kLzMaxMatch + 1> length_index{};  // length symbol - 257, by length
    std::array<std::uint8_t, 512> distance_symbol{};  // see distance_index()

    constexpr SymbolTables() {
        for (unsigned len = kLzMinMatch; len <= kLzMaxMatch; ++len)
            length_index[len] = static_cast<std::uint8_t>(last_symbol_from(kLengthBase, len));
        // Distances up to 256 by distance - 1, longer ones by 256 + ((distance - 1) >> 7): the
        // symbols past 256 cover whole multiples of 128, so the first distance of each entry
        // has the entry's symbol.
        for (unsigned i = 0; i < distance_symbol.size(); ++i) {
            const unsigned first = i < 256 ? i + 1 : ((i - 256) << 7) + 1;
            distance_symbol[i] = static_cast<std::uint8_t>(last_symbol_from(kDistanceBase, first));
        }
    }

    unsigned distance_index(std::uint32_t distance) const {
        return distance <= 256 ? distance_symbol[distance - 1] : distance_symbol[256 + ((distance - 1) >> 7)];
    }
};

constexpr SymbolTables kSymbolTables;

// The code lengths of the fixed codes.
struct FixedLengths {
    std::array<std::uint8_t, kFixedLiteralLengthSymbols> literal_length = kFixedLiteralLengthCodeLengths;
    std::array<std::uint8_t, kDistanceSymbols> distance{};
    FixedLengths() { distance.fill(kFixedDistanceCodeLength); }
};

const FixedLengths& fixed_lengths() {
    static const FixedLengths lengths;
    return lengths;
}

// Symbol counts of one block's tokens, end of block included.
struct SymbolCounts {
    std::array<std::uint32_t, kLiteralLengthSymbols> literal_length{};
    std::array<std::uint32_t, kDistanceSymbols> distance{};

    explicit SymbolCounts(std::span<const LzToken> tokens) {
        const SymbolTables& tables = kSymbolTables;
        for (const LzToken& token : tokens) {
            if (token.kind == LzToken::kLiteral) {
                ++literal_length[token.literal];
            } else {
                ++literal_length[257 + tables.length_index[token.length]];
                ++distance[tables.distance_index(token.distance)];
            }
        }
        ++literal_length[kEndOfBlock];
    }

    // The bits of the tokens coded with these lengths, extra bits left out (every block type
    // sends the same ones). A block's kBlockTokens tokens of at most two 15-bit codes each
    // keep the sum far inside 32 bits.
    std::uint32_t cost(std::span<const std::uint8_t> literal_length_bits, std::span<const std::uint8_t> distance_bits) const {
        std::uint32_t bits = 0;
        for (std::size_t s = 0; s < kLiteralLengthSymbols; ++s) bits += literal_length[s] * literal_length_bits[s];
        for (std::size_t s = 0; s < kDistanceSymbols; ++s) bits += distance[s] * distance_bits[s];
        return bits;
    }
};

// The header of a dynamic block: the two codes' lengths, run-length coded with the code-length
// code.
class DynamicHeader {
public:
    explicit DynamicHeader(const SymbolCounts& counts) {
        huffman_code_lengths(counts.literal_length, kMaxCodeLength, literal_length);
        huffman_code_lengths(counts.distance, kMaxCodeLength, distance);
        literal_length_sent = kLiteralLengthSymbols;
        while (literal_length[literal_length_sent - 1] == 0) --literal_length_sent;
        distance_sent = kDistanceSymbols;
        while (distance[distance_sent - 1] == 0) --distance_sent;

        // Both lists form one sequence: a run may go on from one into the other.
        std::array<std::uint8_t, kLiteralLengthSymbols + kDistanceSymbols> all{};
        std::copy_n(literal_length.begin(), literal_length_sent, all.begin());
        std::copy_n(distance.begin(), distance_sent, all.begin() + literal_length_sent);
        run_length_code(std::span<const std::uint8_t>(all.data(), literal_length_sent + distance_sent));
        huffman_code_lengths(code_length_counts, kMaxCodeLengthCodeLength, code_length);
        code_length_sent = kCodeLengthOrder.size();
        while (code_length_sent > 4 && code_length[kCodeLengthOrder[code_length_sent - 1]] == 0) --code_length_sent;
    }

    std::uint64_t bits() const {
        std::uint64_t total = 5 + 5 + 4 + 3 * code_length_sent;
        for (std::size_t s = 0; s < code_length.size(); ++s) total += std::uint64_t{code_length_counts[s]} * code_length[s];
        return total + extra_bits;
    }

    template <typename Writer>
    void write(Writer& writer) const {
        writer.put(literal_length_sent - 257, 5);
        writer.put(distance_sent - 1, 5);
        writer.put(code_length_sent - 4, 4);
        for (std::size_t i = 0; i < code_length_sent; ++i) writer.put(code_length[kCodeLengthOrder[i]], 3);
        std::array<std::uint32_t, 19> codes;
        canonical_codes(code_length, codes);
        for (std::size_t i = 0; i < run_count; ++i) {
            const Run run = runs[i];
            writer.put(codes[run.symbol], code_length[run.symbol]);
            if (run.symbol == 16) writer.put(run.extra, 2);
            else if (run.symbol == 17) writer.put(run.extra, 3);
            else if (run.symbol == 18) writer.put(run.extra, 7);
        }
    }

    std::array<std::uint8_t, kLiteralLengthSymbols> literal_length{};
    std::array<std::uint8_t, kDistanceSymbols> distance{};

private:
    struct Run {
        std::uint8_t symbol;
        std::uint8_t extra;
    };

    void add(std::uint8_t symbol, std::uint8_t extra) {
        runs[run_count++] = {symbol, extra};
        ++code_length_counts[symbol];
        extra_bits += symbol == 16 ? 2 : symbol == 17 ? 3 : symbol == 18 ? 7 : 0;
    }

    // Zeros by 17 (3..10) and 18 (11..138), other repeats of the length before by 16 (3..6).
    void run_length_code(std::span<const std::uint8_t> lengths) {
        for (std::size_t i = 0; i < lengths.size();) {
            const std::uint8_t len = lengths[i];
            std::size_t run = 1;
            while (i + run < lengths.size() && lengths[i + run] == len) ++run;
            i += run;
            if (len == 0) {
                while (run >= 11) {
                    const std::size_t n = std::min<std::size_t>(run, 138);
                    add(18, static_cast<std::uint8_t>(n - 11));
                    run -= n;
                }
                if (run >= 3) {
                    add(17, static_cast<std::uint8_t>(run - 3));
                    run = 0;
                }
            } else {
                add(len, 0);
                --run;
                while (run >= 3) {
                    const std::size_t n = std::min<std::size_t>(run, 6);
                    add(16, static_cast<std::uint8_t>(n - 3));
                    run -= n;
                }
            }
            for (; run > 0; --run) add(len, 0);
        }
    }

    std::array<Run, kLiteralLengthSymbols + kDistanceSymbols> runs{};
    std::size_t run_count = 0;
    std::array<std::uint32_t, 19> code_length_counts{};
    std::array<std::uint8_t, 19> code_length{};
    std::uint64_t extra_bits = 0;
    std::size_t literal_length_sent = 0;
    std::size_t distance_sent = 0;
    std::size_t code_length_sent = 0;
};

// LSB-first bit writer into a buffer sized in advance with at least eight bytes to spare: it
// stores the whole 64-bit buffer after every code and keeps only the bits of the last
// partial byte.
class BitWriter {
public:
    explicit BitWriter(std::uint8_t* out) : out_(out) {}
    // count is at most 56.
    void put(std::uint64_t bits, std::uint32_t count) {
        buf_ |= bits << pending_;
        pending_ += count;
        static_assert(std::endian::native == std::endian::little);
        std::memcpy(out_ + written_, &buf_, 8);
        const std::uint32_t bytes = pending_ >> 3;
        written_ += bytes;
        buf_ >>= bytes * 8;  // at most 7 bytes after a 56-bit code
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

// The codes of one block: per literal/length symbol, per distance symbol, and per match
// length with its extra bits (a long page's block holds thousands of matches, and filling the
// lengths costs about as much as coding a few hundred); distance extra bits are added per
// token.
struct BlockCodes {
    std::array<BitCode, kLiteralLengthSymbols> literal_length{};
    std::array<BitCode, kDistanceSymbols> distance{};
    std::array<BitCode, kLzMaxMatch + 1> length{};  // code and extra bits, by match length

    BlockCodes(std::span<const std::uint8_t> literal_length_bits, std::span<const std::uint8_t> distance_bits) {
        std::array<std::uint32_t, kFixedLiteralLengthSymbols> codes;
        canonical_codes(literal_length_bits, std::span(codes).first(literal_length_bits.size()));
        for (unsigned s = 0; s < kLiteralLengthSymbols; ++s) literal_length[s] = {codes[s], literal_length_bits[s]};
        canonical_codes(distance_bits, std::span(codes).first(kDistanceSymbols));
        for (unsigned sym = 0; sym < kDistanceSymbols; ++sym) distance[sym] = {codes[sym], distance_bits[sym]};
        for (unsigned len = kLzMinMatch; len <= kLzMaxMatch; ++len) {
            const unsigned index = kSymbolTables.length_index[len];
            const BitCode& code = literal_length[257 + index];
            length[len] = {code.bits | ((len - kLengthBase[index]) << code.count), code.count + kLengthExtra[index]};
        }
    }

    const BitCode& end_of_block() const { return literal_length[kEndOfBlock]; }

    // Writes one token: a literal's code, or a match's length code and extra bits and then
    // its distance code and extra bits, at most 48 bits in one go.
    template <typename Writer>
    void write_token(Writer& writer, const LzToken& token, const SymbolTables& tables) const {
        if (token.kind == LzToken::kLiteral) {
            writer.put(literal_length[token.literal].bits, literal_length[token.literal].count);
            return;
        }
        const BitCode& l = length[token.length];
        const unsigned sym = tables.distance_index(token.distance);
        const BitCode& d = distance[sym];
        const std::uint64_t extra = token.distance - kDistanceBase[sym];
        writer.put(l.bits | ((d.bits | (extra << d.count)) << l.count), l.count + d.count + kDistanceExtra[sym]);
    }
};

const BlockCodes& fixed_codes() {
    static const BlockCodes codes(fixed_lengths().literal_length, fixed_lengths().distance);
    return codes;
}

// Codes one block of tokens with fixed codes or with its own, whichever is shorter.
void code_tokens(BitWriter& writer, std::span<const LzToken> tokens, bool final_block) {
    const SymbolCounts counts(tokens);
    const FixedLengths& fixed = fixed_lengths();
    const DynamicHeader header(counts);
    const bool dynamic = header.bits() + counts.cost(header.literal_length, header.distance) <
                         counts.cost(fixed.literal_length, fixed.distance);
    writer.put((final_block ? 1u : 0u) | ((dynamic ? 2u : 1u) << 1), 3);
    if (dynamic) header.write(writer);
    const auto write = [&](const BlockCodes& codes) {
        const SymbolTables& tables = kSymbolTables;
        // The tokens go through a copy of the writer that stays in registers: the bytes it
        // stores could alias the fields of a writer held elsewhere, which would then be stored
        // and read again around every code.
        BitWriter local = writer;
        for (const LzToken& token : tokens) codes.write_token(local, token, tables);
        local.put(codes.end_of_block().bits, codes.end_of_block().count);
        writer = local;
    };
    if (dynamic) write(BlockCodes(header.literal_length, header.distance));
    else write(fixed_codes());
}

// The bits of one chunk's blocks. Blocks follow one another with no byte alignment, so each
// chunk is coded on the thread that tokenised it and later appended at whatever bit offset the
// stream has reached.
struct CodedBlock {
    // The bits, least significant first, then at least eight zero bytes. Left uninitialised
    // when made: the writer stores every byte up to there itself.
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint64_t bits = 0;
};

// The blocks of a chunk of `length` bytes, the last one final when the chunk is.
CodedBlock code_block(const std::vector<LzToken>& tokens, std::size_t length, bool final_chunk) {
    const std::size_t blocks = std::max<std::size_t>(1, (tokens.size() + kBlockTokens - 1) / kBlockTokens);
    CodedBlock block;
    // No block is longer than its fixed coding, and no token of that costs more than 9 bits
    // per byte it covers (a literal at most 9, a match of length 3 at most 25); then each
    // block's 3-bit header and 7-bit end of block, and the eight bytes the writer may store
    // past its last byte.
    block.bytes = std::make_unique_for_overwrite<std::uint8_t[]>((9 * length + 10 * blocks) / 8 + 16);
    BitWriter writer(block.bytes.get());
    const std::span<const LzToken> all(tokens);
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t first = b * kBlockTokens;
        code_tokens(writer, all.subspan(first, std::min(kBlockTokens, all.size() - first)), final_chunk && b + 1 == blocks);
    }
    block.bits = writer.bit_count();
    writer.finish();
    return block;
}

// Appends `bits` bits to the stream, 32 at a time; the bytes past them are zero.
void append_bits(BitWriter& writer, const std::uint8_t* src, std::uint64_t bits) {
    const std::uint64_t words = bits / 32;
    for (std::uint64_t i = 0; i < words; ++i) {
        std::uint32_t word;
        std::memcpy(&word, src + i * 4, 4);
        writer.put(word, 32);
    }
    const auto rest = static_cast<std::uint32_t>(bits % 32);
    if (rest > 0) {
        std::uint32_t word;
        std::memcpy(&word, src + words * 4, 4);
        writer.put(word, rest);
    }
}

struct CodedChunk {
    CodedBlock block;
    AdlerSums sums;
};

// Each chunk tokenised, coded and summed for Adler-32 on whichever thread processes it, while
// the chunk is still in that core's cache; the last block final when `last`.
std::vector<CodedChunk> code_chunks(std::span<const std::uint8_t> input, std::uint32_t effort, bool last) {
    using Range = std::pair<std::size_t, std::size_t>;
    const auto chunks = chunk_ranges(input.size(), kCompressionChunk);
    return parallel_map(chunks, [&](std::uint32_t index, const Range& range) {
        CodedChunk chunk;
        chunk.block = code_block(deflate_compress_chunk(input, effort, range.first, range.second),
                                 range.second - range.first, last && index + 1 == chunks.size());
        adler32_update(chunk.sums, input.subspan(range.first, range.second - range.first));
        return chunk;
    });
}

// Coded pieces of a stream in order, chunks or stretches, read alike.
struct CodedPiece {
    const std::uint8_t* bytes;
    std::uint64_t bits;
    const AdlerSums* sums;
};
CodedPiece piece_of(const CodedChunk& chunk) { return {chunk.block.bytes.get(), chunk.block.bits, &chunk.sums}; }
CodedPiece piece_of(const DeflateStretch* stretch) { return {stretch->bytes.data(), stretch->bits, &stretch->sums}; }

// Their bits in all and their Adler-32 sums joined in order; at least one piece.
template <typename Pieces>
std::pair<std::uint64_t, AdlerSums> pieces_total(const Pieces& pieces) {
    std::uint64_t bits = 0;
    std::optional<AdlerSums> sums;
    for (const auto& each : pieces) {
        const CodedPiece piece = piece_of(each);
        bits += piece.bits;
        sums = sums ? adler32_combine(*sums, *piece.sums) : *piece.sums;
    }
    QM_VERIFY(sums.has_value());
    return {bits, *sums};
}

template <typename Pieces>
void append_pieces(BitWriter& writer, const Pieces& pieces) {
    for (const auto& each : pieces) {
        const CodedPiece piece = piece_of(each);
        append_bits(writer, piece.bytes, piece.bits);
    }
}

// The zlib stream of the pieces in a buffer of their size with room for the header, the
// checksum and the writer's eight spare bytes, so that callers keeping text need no copy. The
// blocks follow one another in order, no alignment between them.
template <typename Bytes, typename Pieces>
Bytes zlib_stream(const Pieces& pieces) {
    const auto [bits, sums] = pieces_total(pieces);
    const std::uint32_t checksum = sums.value();
    Bytes out(static_cast<std::size_t>(bits / 8) + 2 + 1 + 4 + 8, 0);
    auto* bytes = reinterpret_cast<std::uint8_t*>(out.data());
    bytes[0] = 0x78;
    bytes[1] = 0x01;
    BitWriter writer(bytes + 2);
    append_pieces(writer, pieces);
    std::size_t size = 2 + writer.finish();
    bytes[size++] = static_cast<std::uint8_t>(checksum >> 24);
    bytes[size++] = static_cast<std::uint8_t>(checksum >> 16);
    bytes[size++] = static_cast<std::uint8_t>(checksum >> 8);
    bytes[size++] = static_cast<std::uint8_t>(checksum);
    out.resize(size);
    return out;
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
    return zlib_stream<std::vector<std::uint8_t>>(code_chunks(input, effort, true));
}

std::string zlib_compress_parallel_text(std::span<const std::uint8_t> input, std::uint32_t effort) {
    return zlib_stream<std::string>(code_chunks(input, effort, true));
}

DeflateStretch deflate_stretch(std::span<const std::uint8_t> input, std::uint32_t effort, bool last) {
    const std::vector<CodedChunk> coded = code_chunks(input, effort, last);
    DeflateStretch stretch;
    std::tie(stretch.bits, stretch.sums) = pieces_total(coded);
    stretch.bytes.assign(static_cast<std::size_t>(stretch.bits / 8) + 1 + 8, 0);
    BitWriter writer(stretch.bytes.data());
    append_pieces(writer, coded);
    writer.finish();
    return stretch;
}

std::vector<std::uint8_t> zlib_join_stretches(std::span<const DeflateStretch* const> stretches) {
    return zlib_stream<std::vector<std::uint8_t>>(stretches);
}

std::string zlib_join_stretches_text(std::span<const DeflateStretch* const> stretches) {
    return zlib_stream<std::string>(stretches);
}

}  // namespace qm::codec
