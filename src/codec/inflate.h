#pragma once
// zlib (RFC 1950) stream decoder with DEFLATE (RFC 1951) bodies, strict and bounded by a
// caller's output limit: every fault ends the call with a fixed message and a byte position.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"

namespace qm::codec {

struct InflateError {
    std::string message;
    std::uint32_t position = 0;

    // "invalid DEFLATE stream at byte {position}: {message}"
    std::string display() const;
    friend bool operator==(const InflateError&, const InflateError&) = default;
};

// Codes of this length or shorter decode with one table look-up.
inline constexpr unsigned kHuffmanFastBits = 10;

// The decoding form of one Huffman alphabet.
struct HuffmanDecodeTable {
    struct Code {
        std::uint16_t code = 0;  // canonical code, bit-reversed (first transmitted bit in bit 0)
        std::uint16_t symbol = 0;
        friend bool operator==(const Code&, const Code&) = default;
    };
    // code_lists[L]: the codes of length L in increasing symbol order; [0] stays empty.
    std::vector<std::vector<Code>> code_lists;
    std::uint8_t max_length = 0;

    // Derived look-up form, same answers as a scan of code_lists.
    std::array<std::uint16_t, 16> counts{};  // codes per length
    std::vector<std::uint16_t> sorted_symbols;  // by length, then symbol
    // Entry for the next kHuffmanFastBits input bits: symbol << 4 | length, 0 when the code
    // is longer or undefined.
    std::vector<std::uint32_t> fast;
};

[[nodiscard]] Result<HuffmanDecodeTable, std::string> build_huffman_decode_table(
    std::span<const std::uint8_t> lengths);

// The literal/length and distance tables of fixed-code blocks, built once per process.
const std::pair<HuffmanDecodeTable, HuffmanDecodeTable>& fixed_huffman_tables();

// Decodes one complete zlib stream into at most max_output bytes.
[[nodiscard]] Result<std::vector<std::uint8_t>, InflateError> inflate_zlib(
    std::span<const std::uint8_t> stream, std::uint32_t max_output);

}  // namespace qm::codec
