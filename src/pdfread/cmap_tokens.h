#pragma once
// The PostScript subset CMap streams are written in, as far as their entries need it: words,
// hex strings and array brackets; comments, literal strings and dictionary brackets are passed
// over. Also the index both kinds of CMap use to find which of many overlapping ranges decides.

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qm::pdfread {

struct CmapWord {
    std::string_view bytes;
};
struct CmapHex {
    std::vector<std::uint8_t> bytes;
};
struct CmapArrayOpen {};
struct CmapArrayClose {};
using CmapToken = std::variant<CmapWord, CmapHex, CmapArrayOpen, CmapArrayClose>;

// Never fails: a hex string with a bad digit is no token, an unterminated one ends the reading.
// Words view into `bytes`.
[[nodiscard]] std::vector<CmapToken> tokenize_cmap(std::span<const std::uint8_t> bytes);

[[nodiscard]] bool is_cmap_word(const CmapToken& token, std::string_view word);
// The bytes of the hex string at `index`; null past the end or for another token.
[[nodiscard]] const std::vector<std::uint8_t>* cmap_hex_at(const std::vector<CmapToken>& tokens, std::size_t index);
[[nodiscard]] std::uint32_t big_endian_code(std::span<const std::uint8_t> bytes);

// A stretch of codes one range decides.
struct CodeSegment {
    std::uint32_t low;
    std::uint32_t high;
    std::uint32_t range;  // index into the ranges given
};

// Ascending, disjoint segments in which, of the (low, high) ranges holding a code, the one met
// last decides: a lookup is then a binary search however many ranges overlap.
[[nodiscard]] std::vector<CodeSegment> last_range_segments(std::span<const std::pair<std::uint32_t, std::uint32_t>> ranges);
// The segment holding the code, or null.
[[nodiscard]] const CodeSegment* find_code_segment(std::span<const CodeSegment> segments, std::uint32_t code);

}  // namespace qm::pdfread
