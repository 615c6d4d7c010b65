#pragma once
// Text routines shared by the condition languages (@supports, media and container
// conditions), which are read straight from their prelude text.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qm::css {

// Condition evaluators recurse at most this deep.
inline constexpr std::uint32_t kMaxConditionDepth = 64;

enum class ConditionOutcome : std::uint8_t { False = 0, True = 1, Unsupported = 2 };

// ASCII letters, digits, "-", "_" and bytes of non-ASCII characters (not the backslash).
bool is_condition_ident_byte(unsigned char c);

// The keyword at pos, ASCII case-insensitively, standing as a whole word.
bool keyword_at(std::string_view text, std::size_t pos, std::string_view keyword);
// Trimmed pieces between top-level occurrences of the keyword; none when unbalanced or when a
// piece is empty.
std::optional<std::vector<std::string_view>> split_top_level_keyword(std::string_view text, std::string_view keyword);
ConditionOutcome has_top_level_keyword(std::string_view text, std::string_view keyword);
bool starts_with_not_keyword(std::string_view text);

struct TopLevelColon {
    enum class Kind : std::uint8_t { Found, NotFound, Unbalanced } kind = Kind::NotFound;
    std::size_t pos = 0;
};
TopLevelColon find_top_level_colon(std::string_view text);

// The text inside one outer pair of parentheses spanning the whole trimmed text.
std::optional<std::string_view> strip_outer_parentheses(std::string_view text);
std::optional<std::string_view> leading_identifier(std::string_view text);
// The argument text of a call form name(...) spanning the whole trimmed text.
std::optional<std::string_view> function_arguments(std::string_view text, std::string_view name);

}  // namespace qm::css
