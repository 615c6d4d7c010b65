#include "css/condition_text.h"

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

namespace {

constexpr ByteSet kClosers(")]}");

// Stops at the closers, so that one with no opener is seen, and at the given letters.
ByteSet closers_and(char lower) {
    const char bytes[] = {')', ']', '}', lower, static_cast<char>(lower - 'a' + 'A')};
    return ByteSet(std::string_view(bytes, sizeof bytes));
}

}  // namespace

std::optional<std::vector<std::string_view>> split_top_level_keyword(std::string_view text, std::string_view keyword) {
    std::vector<std::string_view> pieces;
    std::size_t cut = 0;
    ComponentScanner scanner(text, 0, closers_and(ascii_lower(keyword.front())));
    TopLevelByte found = scanner.next();
    for (; found.kind == TopLevelByte::Kind::Found; found = scanner.next()) {
        if (kClosers[text[found.pos]]) return std::nullopt;
        if (found.pos < cut || !keyword_at(text, found.pos, keyword)) continue;
        pieces.push_back(trim_white_space(text.substr(cut, found.pos - cut)));
        cut = found.pos + keyword.size();
    }
    if (found.kind != TopLevelByte::Kind::End || !scanner.at_top()) return std::nullopt;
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
    static constexpr ByteSet kStops(")]}:");
    ComponentScanner scanner(text, 0, kStops);
    const TopLevelByte found = scanner.next();
    if (found.kind == TopLevelByte::Kind::Found) {
        if (text[found.pos] != ':') return {TopLevelColon::Kind::Unbalanced, 0};
        return {TopLevelColon::Kind::Found, found.pos};
    }
    if (found.kind != TopLevelByte::Kind::End || !scanner.at_top()) return {TopLevelColon::Kind::Unbalanced, 0};
    return {TopLevelColon::Kind::NotFound, 0};
}

std::optional<std::string_view> strip_outer_parentheses(std::string_view text) {
    text = trim_white_space(text);
    if (text.empty() || text.front() != '(') return std::nullopt;
    const auto close = find_paren_close(text, 0);
    if (!close || *close + 1 != text.size()) return std::nullopt;
    return text.substr(1, *close - 1);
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
