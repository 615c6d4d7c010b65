#pragma once
// The quoted form of a text, used where a message shows the offending input: the text between
// double quotation marks with `"` and `\` escaped by a backslash, tab, carriage return, line
// feed and NUL written as \t \r \n \0, and every other non-printable character as \u{hex}, as is
// a combining mark (Grapheme_Extend) that stands first.

#include <string>
#include <string_view>

namespace qm {

// Whether the quoted form writes the code point as it is. Not printable: general categories
// Cc, Cf, Cs, Co, Cn, Zl, Zp, and Zs other than U+0020.
[[nodiscard]] bool is_printable_code_point(char32_t code_point) noexcept;
// Whether the code point has the Unicode property Grapheme_Extend.
[[nodiscard]] bool is_grapheme_extend(char32_t code_point) noexcept;

// The quoted form of UTF-8 text. A byte that does not begin a well-formed sequence is shown as
// U+FFFD, so the result is always valid UTF-8.
[[nodiscard]] std::string quoted_text(std::string_view text);

}  // namespace qm
