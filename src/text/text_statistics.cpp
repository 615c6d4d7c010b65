#include "text/text_statistics.h"

#include <algorithm>

#include "base/keyword_text.h"
#include "base/numeric.h"
#include "base/utf8.h"
#include "text/unicode_tables.h"

namespace qm::text {

namespace {

void count(std::uint32_t& counter) { counter = saturating_add(counter, 1u); }

}  // namespace

TextStatistics text_statistics(std::string_view text) {
    TextStatistics stats;
    std::uint32_t token_chars = 0;
    bool token_letter = false;  // the token's first character is alphabetic
    const auto end_token = [&] {
        if (token_chars == 0) return;
        count(stats.token_count);
        if (token_chars == 1) count(stats.single_char_token_count);
        if (token_chars == 1 && token_letter) count(stats.single_letter_token_count);
        stats.longest_token_chars = std::max(stats.longest_token_chars, token_chars);
        token_chars = 0;
    };
    for (std::size_t offset = 0; offset < text.size();) {
        const DecodedCodePoint decoded = decode_utf8_lossy_at(text, offset);
        offset += decoded.length;
        const char32_t c = decoded.code_point;
        const bool white = is_unicode_white_space(c);
        if (white) {
            end_token();
        } else {
            if (token_chars == 0) token_letter = is_alphabetic(c);
            token_chars = saturating_add(token_chars, 1u);
        }
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) continue;
        count(stats.char_count);
        if (white) count(stats.whitespace_count);
        if (is_alphabetic(c)) {
            count(stats.alpha_char_count);
            if (is_uppercase(c)) count(stats.uppercase_count);
        }
    }
    end_token();
    return stats;
}

}  // namespace qm::text
