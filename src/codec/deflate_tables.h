#pragma once
// The length and distance code tables of RFC 1951, 3.2.5, and the bit order of its codes.

#include <array>
#include <cstdint>

namespace qm::codec {

// The low `length` bits of code in reverse order: Huffman codes are sent most significant bit
// first into a least-significant-first bit stream (RFC 1951, 3.1.1).
// length is at most 16; the 16 low bits are mirrored by swapping halves of ever smaller width.
inline std::uint32_t reverse_bits(std::uint32_t code, unsigned length) {
    if (length == 0) return 0;
    std::uint32_t x = code & 0xFFFFu;
    x = ((x & 0x5555u) << 1) | ((x >> 1) & 0x5555u);
    x = ((x & 0x3333u) << 2) | ((x >> 2) & 0x3333u);
    x = ((x & 0x0F0Fu) << 4) | ((x >> 4) & 0x0F0Fu);
    x = ((x & 0x00FFu) << 8) | (x >> 8);
    return x >> (16 - length);
}

// The longest literal/length and distance code, and the longest code-length code.
inline constexpr unsigned kMaxCodeLength = 15;
inline constexpr unsigned kMaxCodeLengthCodeLength = 7;

// The order code-length code lengths are sent in, 3.2.7.
inline constexpr std::array<std::uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                                                  11, 4, 12, 3, 13, 2, 14, 1, 15};

// The code lengths of the fixed codes, 3.2.6: all 288 literal/length symbols, the two that no
// stream uses included, since the canonical codes of the others depend on them; every distance
// symbol has a code of 5 bits.
inline constexpr std::array<std::uint8_t, 288> kFixedLiteralLengthCodeLengths = [] {
    std::array<std::uint8_t, 288> lengths{};
    for (unsigned s = 0; s < lengths.size(); ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    return lengths;
}();
inline constexpr std::uint8_t kFixedDistanceCodeLength = 5;

// Length symbols 257..285, indexed by symbol - 257.
inline constexpr std::array<std::uint16_t, 29> kLengthBase = {
    3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
inline constexpr std::array<std::uint8_t, 29> kLengthExtra = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

// Distance symbols 0..29.
inline constexpr std::array<std::uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
inline constexpr std::array<std::uint8_t, 30> kDistanceExtra = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

}  // namespace qm::codec
