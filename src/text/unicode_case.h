#pragma once
// Case and white-space questions of line layout over the Unicode 14.0 tables: whether a text
// needs small capitals, and White_Space (word separators and break opportunities).

#include <string_view>

#include "text/unicode_tables.h"

namespace qm::text {

// Whether the text holds a Lowercase character.
[[nodiscard]] bool has_lowercase(std::string_view text) noexcept;
// The White_Space property: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F and U+3000.
[[nodiscard]] bool is_unicode_white_space(char32_t c) noexcept;

}  // namespace qm::text
