#pragma once
// zlib stream encoder: the input is cut into fixed 128 KiB chunks, tokenised independently
// (on worker threads when there are several), and written as DEFLATE blocks of at most 16,384
// tokens each, with fixed Huffman codes or the block's own, whichever is shorter.
// The bytes written depend only on the input and the effort, never on the worker count.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "codec/checksum.h"

namespace qm::codec {

inline constexpr std::size_t kCompressionChunk = 131072;

// [k * chunk, min((k + 1) * chunk, total)) for k = 0, 1, ...; one range (0, 0) for an empty
// total. A chunk size of 0 counts as 1.
std::vector<std::pair<std::size_t, std::size_t>> chunk_ranges(std::size_t total, std::size_t chunk);

// One complete zlib stream (header 0x78 0x01) of the input; effort is the most hash-chain
// candidates examined per position (above 64 acts as 64). Never fails.
std::vector<std::uint8_t> zlib_compress_parallel(std::span<const std::uint8_t> input, std::uint32_t effort);
// The same stream's bytes held as text.
std::string zlib_compress_parallel_text(std::span<const std::uint8_t> input, std::uint32_t effort);

// A stretch of a stream's input coded on its own, for streams that share stretches (the same
// content around names that differ): the blocks of its chunks, no alignment between them, the
// last one final when `last`, and its Adler-32 sums. One last stretch joins to the stream that
// zlib_compress_parallel writes of its input.
struct DeflateStretch {
    std::vector<std::uint8_t> bytes;  // the bits, least significant first, then eight zero bytes
    std::uint64_t bits = 0;
    AdlerSums sums;
};
// Coded on the worker threads; inside a worker (a caller spreading stretches over its own
// threads), on that worker alone.
DeflateStretch deflate_stretch(std::span<const std::uint8_t> input, std::uint32_t effort, bool last);
// One complete zlib stream of the stretches' input in order; the last stretch must be coded last.
std::vector<std::uint8_t> zlib_join_stretches(std::span<const DeflateStretch* const> stretches);
// The same stream's bytes held as text.
std::string zlib_join_stretches_text(std::span<const DeflateStretch* const> stretches);

}  // namespace qm::codec
