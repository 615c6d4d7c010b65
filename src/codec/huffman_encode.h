#pragma once
// Length-limited Huffman codes for the encoder: code lengths from symbol frequencies and the
// canonical codes of those lengths, bit-reversed for the LSB-first stream.

#include <cstdint>
#include <span>

namespace qm::codec {

// Code lengths of at most max_length bits for freq (lengths has freq's size, at least 2, and
// 2^max_length is at least that size; the frequencies sum below 2^32). Every symbol with a
// nonzero frequency gets a code; when fewer than two have one, the lowest unused symbols get one
// too, so the code is complete as every inflater wants it. The lengths of an unlimited Huffman
// code whose longest codes are shortened as little as the Kraft sum allows.
void huffman_code_lengths(std::span<const std::uint32_t> freq, unsigned max_length, std::span<std::uint8_t> lengths);

// The canonical code of each length (RFC 1951, 3.2.2), bits reversed; 0 where the length is 0.
void canonical_codes(std::span<const std::uint8_t> lengths, std::span<std::uint32_t> codes);

}  // namespace qm::codec
