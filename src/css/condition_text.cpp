#include "css/condition_text.h"

#include <algorithm>

#include "css/scanner.h"

namespace qm::css {

bool is_condition_ident_byte(unsigned char c) {
    return is_ascii_letter(c) || is_ascii_digit(c) || c == '-' || c == '_' || c >= 0x80;
}

bool keyword_at(std::string_view text, std::size_t pos, std::string_view keyword) {
    if (pos > text.size() || text.size() - pos < keyword.size()) return false;
    if (!eq_ignore_ascii_case(text.substr(pos, keyword.size()), keyword)) return false;
    if (pos > 0 && is_condition_ident_byte(static_cast<unsigned char>(text[pos - 1]))) return false;
    const std::size_t after = pos + keyword.size();
    if (after < text.size() && is_condition_ident_byte(static_cast<unsigned char>(text[after]))) return false;
    return true;
}

std::optional<std::vector<std::string_view>> split_top_level_keyword(std::string_view text, std::string_view keyword) {
    std::vector<std::string_view> pieces;
    const std::size_t n = text.size();
    char quote = 0;
    std::uint32_t depth = 0;
    std::size_t cut = 0;
    std::size_t i = 0;
    while (i < n) {
        const char c = text[i];
        if (quote != 0) {
            if (c == '\\') {
                i = std::min(n, i + 2);
                continue;
            }
            if (c == quote) quote = 0;
            ++i;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(' || c == '[' || c == '{') {
            if (depth != UINT32_MAX) ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            if (depth == 0) return std::nullopt;
            --depth;
        } else if (depth == 0 && keyword_at(text, i, keyword)) {
            pieces.push_back(trim_white_space(text.substr(cut, i - cut)));
            i += keyword.size();
            cut = i;
            continue;
        }
        ++i;
    }
    if (quote != 0 || depth != 0) return std::nullopt;
    pieces.push_back(trim_white_space(text.substr(cut)));
    for (const auto piece : pieces)
        if (piece.empty()) return std::nullopt;
    return pieces;
}

ConditionOutcome has_top_level_keyword(std::string_view text, std::string_view keyword) {
    const auto pieces = split_top_level_keyword(text, keyword);
    if (!pieces) return ConditionOutcome::Unsupported;
    return pieces->size() >= 2 ? ConditionOutcome::True : ConditionOutcome::False;
}

bool starts_with_not_keyword(std::string_view text) { return keyword_at(trim_unicode_start(text), 0, "not"); }

TopLevelColon find_top_level_colon(std::string_view text) {
    const std::size_t n = text.size();
    char quote = 0;
    std::uint32_t depth = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (quote != 0) {
            if (c == '\\') {
                ++i;
            } else if (c == quote) {
                quote = 0;
            }
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(' || c == '[' || c == '{') {
            if (depth != UINT32_MAX) ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            if (depth == 0) return {TopLevelColon::Kind::Unbalanced, 0};
            --depth;
        } else if (c == ':' && depth == 0) {
            return {TopLevelColon::Kind::Found, i};
        }
    }
    if (quote != 0 || depth != 0) return {TopLevelColon::Kind::Unbalanced, 0};
    return {TopLevelColon::Kind::NotFound, 0};
}

std::optional<std::string_view> strip_outer_parentheses(std::string_view text) {
    text = trim_white_space(text);
    if (text.empty() || text.front() != '(') return std::nullopt;
    char quote = 0;
    std::uint32_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            if (c == '\\') {
                ++i;
            } else if (c == quote) {
                quote = 0;
            }
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            if (count != UINT32_MAX) ++count;
        } else if (c == ')') {
            if (count == 0) continue;
            if (--count == 0) {
                if (i + 1 != text.size()) return std::nullopt;
                return text.substr(1, i - 1);
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> leading_identifier(std::string_view text) {
    text = trim_unicode_start(text);
    std::size_t len = 0;
    while (len < text.size() && is_condition_ident_byte(static_cast<unsigned char>(text[len]))) ++len;
    if (len == 0) return std::nullopt;
    return text.substr(0, len);
}

std::optional<std::string_view> function_arguments(std::string_view text, std::string_view name) {
    text = trim_white_space(text);
    const auto ident = leading_identifier(text);
    if (!ident || !eq_ignore_ascii_case(*ident, name)) return std::nullopt;
    return strip_outer_parentheses(trim_unicode_start(text.substr(ident->size())));
}

}  // namespace qm::css
