#pragma once
// The character properties line layout needs of the Unicode Character Database (14.0): the
// Lowercase property and the full upper-case mapping (small capitals), and White_Space (word
// separators and break opportunities).

#include <string>
#include <string_view>

namespace qm::text {

[[nodiscard]] bool is_lowercase(char32_t c) noexcept;
// Appends the full upper-case mapping of c (one to three characters), or c itself.
void append_upper_case(std::string& out, char32_t c);
// Whether the text holds a Lowercase character.
[[nodiscard]] bool has_lowercase(std::string_view text) noexcept;
// The White_Space property: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F and U+3000.
[[nodiscard]] bool is_unicode_white_space(char32_t c) noexcept;

}  // namespace qm::text
