#pragma once
// LZ77 tokenising of one chunk of a compression input: a three-byte hash, chains of earlier
// positions with the same hash, matches only inside the chunk, so chunks can be tokenised
// independently on different threads. Low efforts parse greedily; higher ones parse short
// chunks lazily, taking a short match only when the next byte does not start a longer one.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qm::codec {

struct LzToken {
    enum Kind : std::uint8_t { kLiteral = 0, kMatch = 1 };
    std::uint8_t kind = kLiteral;
    std::uint8_t literal = 0;    // kLiteral
    std::uint16_t length = 0;    // kMatch: 3..258
    std::uint16_t distance = 0;  // kMatch: 1..32,768

    static LzToken make_literal(std::uint8_t byte) { return {kLiteral, byte, 0, 0}; }
    static LzToken make_match(std::uint16_t length, std::uint16_t distance) {
        return {kMatch, 0, length, distance};
    }
    friend bool operator==(const LzToken&, const LzToken&) = default;
};

inline constexpr std::uint32_t kLzMinMatch = 3;
inline constexpr std::uint32_t kLzMaxMatch = 258;
inline constexpr std::uint32_t kLzMaxDistance = 32768;
inline constexpr std::uint32_t kLzMaxChain = 64;
inline constexpr std::uint32_t kLzHashBits = 15;
inline constexpr std::size_t kLzHashSize = std::size_t{1} << kLzHashBits;
inline constexpr std::uint32_t kLzMinHashBits = 10;

// Hash bits for a chunk of `length` bytes: about one table entry per byte, so that the table a
// short chunk touches stays in the nearest cache.
inline std::uint32_t lz_hash_bits(std::size_t length) {
    return std::clamp<std::uint32_t>(static_cast<std::uint32_t>(std::bit_width(length)), kLzMinHashBits, kLzHashBits);
}
// Efforts up to this parse greedily, and leave the inside of matches longer than
// kLzGreedyInsertUpTo out of the chains.
inline constexpr std::uint32_t kLzGreedyUpTo = 4;
inline constexpr std::uint32_t kLzGreedyInsertUpTo = 4;
// Higher efforts parse chunks up to this length lazily and longer ones greedily: on short
// streams the lazy parse saves 3 to 4% of the output for little time, on long ones the greedy
// parse with each block's own codes compresses as well in two thirds of the time.
inline constexpr std::size_t kLzLazyChunkUpTo = 16384;
// A lazy parse looks one byte further after matches shorter than this...
inline constexpr std::uint32_t kLzLazyLength = 16;
// ...and then walks a quarter of the candidates when the match has at least this length.
inline constexpr std::uint32_t kLzGoodLength = 4;
// A lazy parse takes no match of kLzMinMatch bytes from further back than this.
inline constexpr std::uint32_t kLzLazyFarDistance = 4096;

// Tokenises input[start, end) with at most min(effort, 64) chain candidates per position
// (lazily above kLzGreedyUpTo in chunks up to kLzLazyChunkUpTo), using the calling thread's
// match state. The tokens depend only on the chunk's bytes and
// effort.
std::vector<LzToken> deflate_compress_chunk(std::span<const std::uint8_t> input, std::uint32_t effort,
                                            std::size_t start, std::size_t end);

}  // namespace qm::codec
