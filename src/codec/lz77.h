#pragma once
// Greedy LZ77 tokenising of one chunk of a compression input: a three-byte hash, chains of
// earlier positions with the same hash, matches only inside the chunk, so chunks can be
// tokenised independently on different threads.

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
inline constexpr std::size_t kLzHashSize = 32768;

// Tokenises input[start, end) with at most min(effort, 64) chain candidates per position,
// using the calling thread's match state. The tokens depend only on the chunk's bytes and
// effort.
std::vector<LzToken> deflate_compress_chunk(std::span<const std::uint8_t> input, std::uint32_t effort,
                                            std::size_t start, std::size_t end);

}  // namespace qm::codec
