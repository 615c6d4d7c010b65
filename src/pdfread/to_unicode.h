#pragma once
// ToUnicode CMaps (ISO 32000-1 §9.10.3): the bfchar entries and bfrange ranges that map a font's
// character codes to text. Everything else in the CMap is passed over.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "pdfread/cmap_tokens.h"

namespace qm::pdfread {

struct ToUnicodeRange {
    std::vector<char16_t> units;     // a UTF-16 destination whose last unit counts up from low
    std::vector<std::string> texts;  // or one text per code from low on
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    std::uint8_t code_length = 1;  // bytes of both source codes, 1 to 4
};

struct ToUnicodeMap {
    std::map<std::pair<std::uint8_t, std::uint32_t>, std::string> chars;  // (code length, code) -> text
    std::vector<ToUnicodeRange> ranges;                                  // in the order met

    [[nodiscard]] bool empty() const { return chars.empty() && ranges.empty(); }
    // A bfchar entry first; else the range met last that holds the code decides.
    [[nodiscard]] std::optional<std::string> lookup(std::uint8_t code_length, std::uint32_t code) const;
    // Every (code length, code) whose bfchar entry or range gives the one UTF-16 unit, whether
    // or not that entry decides the code.
    [[nodiscard]] std::vector<std::pair<std::uint8_t, std::uint32_t>> codes_giving_unit(char16_t unit) const;
    // Finds, once, which range decides each stretch of codes. Called when the ranges are complete.
    void index_ranges();

private:
    std::array<std::vector<CodeSegment>, 4> segments_;  // by code length - 1, ascending and disjoint
};

// Never fails: what does not parse is skipped, an unterminated hex string ends the reading.
[[nodiscard]] ToUnicodeMap parse_to_unicode_cmap(std::span<const std::uint8_t> bytes);

// UTF-16 big-endian units as text, an unpaired surrogate giving U+FFFD.
[[nodiscard]] std::string utf16_units_text(std::span<const char16_t> units);
// An even, non-empty byte count is UTF-16 big-endian, an odd one lossy UTF-8.
[[nodiscard]] std::string utf16be_or_utf8_text(std::span<const std::uint8_t> bytes);

}  // namespace qm::pdfread
