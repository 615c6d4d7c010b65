#pragma once
// Small text and number helpers that the value parsers share.

#include <cmath>
#include <string>
#include <string_view>

#include "base/keyword_text.h"
#include "css/value_types.h"

namespace qm::css {

// CSS white space: tab, line feed, form feed, carriage return and space (CSS Syntax §4.2).
constexpr bool is_ascii_ws(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

inline bool is_zero(float coefficient) { return std::fabs(coefficient) <= kZeroCoefficient; }

// Trimmed and lower-cased; empty stays empty.
inline std::string fold(std::string_view text) { return ascii_lowercase(trim_white_space(text)); }

inline bool holds_var(std::string_view text) { return text.find("var(") != std::string_view::npos; }

inline bool is_none(std::string_view text) { return fold(text) == "none"; }

}  // namespace qm::css
