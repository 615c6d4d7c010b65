#pragma once
// Counts over a text that the render-time typography traces judge blocks by: letters, capitals,
// white space and the white-space separated tokens.

#include <cstdint>
#include <string_view>

namespace qm::text {

// Counts saturate. Control characters (U+0000-U+001F, U+007F-U+009F) are left out of the
// character counts but still separate tokens when they are white space.
struct TextStatistics {
    std::uint32_t char_count = 0;
    std::uint32_t whitespace_count = 0;
    std::uint32_t alpha_char_count = 0;
    std::uint32_t uppercase_count = 0;  // among the alphabetic ones
    std::uint32_t token_count = 0;
    std::uint32_t single_char_token_count = 0;
    std::uint32_t single_letter_token_count = 0;  // of those, the ones that are a letter
    std::uint32_t longest_token_chars = 0;
    friend bool operator==(const TextStatistics&, const TextStatistics&) = default;
};

[[nodiscard]] TextStatistics text_statistics(std::string_view text);

}  // namespace qm::text
