#pragma once
// Splitting one value text into its top-level components: comma lists, space-separated words,
// single character separators and the two halves around the first comma or slash. Brackets
// nest (a stray closing bracket is an ordinary character); components are trimmed of Unicode
// white space.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm::css {

using StringPair = std::pair<std::string_view, std::string_view>;

// At "," outside parentheses and quoted strings; empty components dropped.
[[nodiscard]] std::vector<std::string> split_top_level_commas(std::string_view text);
// At Unicode white space outside parentheses.
[[nodiscard]] std::vector<std::string> split_top_level_whitespace(std::string_view text);
// At ASCII white space (tab, LF, FF, CR, space) outside parentheses.
[[nodiscard]] std::vector<std::string> split_top_level_ascii_whitespace(std::string_view text);
// At `separator` outside parentheses; empty components between separators are kept, a
// trailing empty one is not.
[[nodiscard]] std::vector<std::string> split_top_level_on(std::string_view text, char32_t separator);
// At Unicode white space outside parentheses and square brackets.
[[nodiscard]] std::vector<std::string> split_top_level_spaces(std::string_view text);
// Around the first "," / "/" outside parentheses and square brackets; both halves non-empty.
[[nodiscard]] std::optional<StringPair> split_top_level_comma_pair(std::string_view text);
[[nodiscard]] std::optional<StringPair> split_top_level_slash_pair(std::string_view text);

// Words between runs of Unicode white space, brackets not considered.
[[nodiscard]] std::vector<std::string> split_unicode_whitespace(std::string_view text);

// The text a value holds as written, whatever its keywords' case: each quoted string, quotes
// included, and the address of each unquoted url(); as [first, second) offsets, in order.
[[nodiscard]] std::vector<std::pair<std::size_t, std::size_t>> held_text_ranges(std::string_view text);
// The text with its ASCII letters lowered but those of its held text.
[[nodiscard]] std::string lowered_outside_held_text(std::string_view text);
// Where the identifier `keyword` (lowercase) stands in the text, in any case, outside its held
// text and not within a longer name.
[[nodiscard]] std::vector<std::size_t> keyword_offsets(std::string_view text, std::string_view keyword);

}  // namespace qm::css
