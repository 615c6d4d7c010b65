#pragma once
// zlib stream encoder: the input is cut into fixed 128 KiB chunks, tokenised independently
// (on worker threads when there are several), and written as DEFLATE blocks of at most 16,384
// tokens each, with fixed Huffman codes or the block's own, whichever is shorter.
// The bytes written depend only on the input and the effort, never on the worker count.

#include <cstddef>
#include <cstdint>
#include <memory>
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

// The bits of one chunk's blocks. Blocks follow one another with no byte alignment, so each
// chunk is coded on the thread that tokenised it and later appended at whatever bit offset the
// stream has reached.
struct CodedBlock {
    // The bits, least significant first, then at least eight zero bytes. Left uninitialised
    // when made: the writer stores every byte up to there itself.
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint64_t bits = 0;
};

// One chunk of a stream, coded on its own: its blocks and its Adler-32 sums.
struct ZlibChunk {
    CodedBlock block;
    AdlerSums sums;
};

// The chunk's bytes (one range of chunk_ranges(total, kCompressionChunk)) tokenised and coded
// on the calling thread; the last chunk of the stream ends in the final block.
[[nodiscard]] ZlibChunk zlib_code_chunk(std::span<const std::uint8_t> chunk, std::uint32_t effort, bool final_chunk);
// The zlib stream of the chunks in order; at least one.
[[nodiscard]] std::vector<std::uint8_t> zlib_join_chunks(std::span<const ZlibChunk> chunks);

// One complete zlib stream (header 0x78 0x01) of the input; effort is the most hash-chain
// candidates examined per position (above 64 acts as 64). Never fails.
std::vector<std::uint8_t> zlib_compress_parallel(std::span<const std::uint8_t> input, std::uint32_t effort);
// The same stream's bytes held as text.
std::string zlib_compress_parallel_text(std::span<const std::uint8_t> input, std::uint32_t effort);

}  // namespace qm::codec
