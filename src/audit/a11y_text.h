#pragma once
// The text conventions of the accessibility checks: Unicode White_Space trimming and tokens,
// flags, and the alphanumeric token sets that figure captions are compared by.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qm::audit {

// The pieces between runs of White_Space characters, empty pieces dropped.
[[nodiscard]] std::vector<std::string_view> white_space_tokens(std::string_view text);
// The white-space tokens joined with one space.
[[nodiscard]] std::string normalize_whitespace(std::string_view text);
// The text without trailing White_Space characters.
[[nodiscard]] std::string_view trim_white_space_end(std::string_view text);
// Empty after trimming White_Space (an absent value is blank too).
[[nodiscard]] bool is_blank(std::optional<std::string_view> text) noexcept;
// Trimmed and ASCII-lowercased, one of "1", "on", "yes", "true".
[[nodiscard]] bool is_truthy(std::optional<std::string_view> text);

// The runs of ASCII letters and digits of the text after the full Unicode lower-case mapping;
// every other character ends a run. Ordered by bytes, each once.
[[nodiscard]] std::set<std::string> tokenize_alnum_lower(std::string_view text);
// Tokens in both sets over tokens in either (Jaccard index); 0.0 when either set is empty.
[[nodiscard]] double token_similarity(const std::set<std::string>& a, const std::set<std::string>& b);

}  // namespace qm::audit
