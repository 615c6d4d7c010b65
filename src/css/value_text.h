#pragma once
// Composite text values (text-decoration-line and -thickness, text-underline-position,
// vertical-align, the text-wrap and white-space shorthands) and string arguments (quoted
// strings, hyphenate-character, url() and attr() arguments).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "css/value_types.h"

namespace qm::css {

[[nodiscard]] std::optional<TextDecorationLine> parse_text_decoration_line(std::string_view text);
// A length, auto or from-font (never the CSS-wide variants).
[[nodiscard]] std::optional<DecorationThickness> parse_text_decoration_thickness(std::string_view text);
[[nodiscard]] std::optional<TextUnderlinePosition> parse_text_underline_position(std::string_view text);
[[nodiscard]] std::optional<VerticalAlignValue> parse_vertical_align(std::string_view text);
// (mode, style); mode 2 is no value.
[[nodiscard]] std::pair<std::uint8_t, std::uint8_t> parse_text_wrap_shorthand(std::string_view text);
// (WhiteSpace code, text-wrap mode); mode 2 is no value.
[[nodiscard]] std::pair<std::uint8_t, std::uint8_t> parse_white_space_value(std::string_view text);

struct QuotedString {
    std::string content;
    std::string_view rest;  // after the closing quote, not trimmed
};
[[nodiscard]] std::optional<QuotedString> parse_quoted_string_prefix(std::string_view text);
// auto, or a string (never the CSS-wide variants).
[[nodiscard]] std::optional<HyphenateCharacter> parse_hyphenate_character(std::string_view text);
// The text between the parentheses of url().
[[nodiscard]] std::optional<std::string> parse_url_argument(std::string_view text);
// The lower-cased attribute name of attr().
[[nodiscard]] std::optional<std::string> parse_attr_argument(std::string_view text);

}  // namespace qm::css
