#pragma once
// Keyword normalisation for option words: trimming Unicode white space and lowering ASCII
// letters, while messages keep the text as the caller gave it.

#include <string>
#include <string_view>

namespace qm {

// Whether the code point has the Unicode White_Space property.
[[nodiscard]] bool is_unicode_white_space(char32_t code_point) noexcept;
// White space that collapses and lets a line break: Unicode white space other than the no-break
// spaces U+00A0, U+2007 and U+202F, which keep their width and glue their neighbours (UAX #14
// class GL).
[[nodiscard]] bool is_breaking_white_space(char32_t code_point) noexcept;

// The text without leading and trailing Unicode white space. Bytes that are not well-formed
// UTF-8 are never trimmed.
[[nodiscard]] std::string_view trim_white_space(std::string_view text) noexcept;

// The byte with A to Z lowered; every other byte unchanged.
[[nodiscard]] constexpr char ascii_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// Lowers A to Z in place; every other byte unchanged.
void ascii_lower_in_place(std::string& text) noexcept;
// A copy with A to Z lowered; every other byte unchanged.
[[nodiscard]] std::string ascii_lowercase(std::string_view text);

// Byte-wise equality with A to Z folded to a to z; nothing else is folded.
[[nodiscard]] bool ascii_equal_ignore_case(std::string_view a, std::string_view b) noexcept;

// Whether `needle` (written in lower case) occurs in `text` with A to Z folded. An empty
// needle occurs in every text.
[[nodiscard]] bool ascii_contains_ignoring_case(std::string_view text, std::string_view needle) noexcept;

}  // namespace qm
