#pragma once
// Keyword values: the CSS-wide keywords and the single-keyword parsers of the style record's
// enumerations. Each parser matches the whole trimmed text, ASCII case ignored, and gives its
// "no value" code (255 unless stated) for any other text.

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace qm::css {

inline constexpr std::uint8_t kNoKeyword = 255;

// "inherit", "initial", "unset", "revert", "revert-layer", exactly as written.
[[nodiscard]] bool css_wide_keyword(std::string_view text);
// Not empty, not "none" and not a CSS-wide keyword (ASCII case ignored, no trimming).
[[nodiscard]] bool is_custom_ident(std::string_view text);

struct OpacityValue {
    struct Value {
        float opacity = 1;
        friend bool operator==(const Value&, const Value&) = default;
    };
    struct Inherit {
        friend bool operator==(const Inherit&, const Inherit&) = default;
    };
    struct Initial {
        friend bool operator==(const Initial&, const Initial&) = default;
    };
    std::variant<Value, Inherit, Initial> value;
    friend bool operator==(const OpacityValue&, const OpacityValue&) = default;
};
[[nodiscard]] std::optional<OpacityValue> parse_opacity_value(std::string_view text);
// "normal", "unset", "revert", "initial".
[[nodiscard]] bool gap_is_normal(std::string_view text);

[[nodiscard]] std::uint8_t parse_hyphens(std::string_view text);
[[nodiscard]] std::uint8_t parse_line_break(std::string_view text);
// 0 wrap, 1 nowrap; 2 is no value.
[[nodiscard]] std::uint8_t parse_text_wrap_mode(std::string_view text);
[[nodiscard]] std::uint8_t parse_text_wrap_style(std::string_view text);
[[nodiscard]] std::uint8_t parse_text_justify(std::string_view text);
[[nodiscard]] std::uint8_t parse_white_space_collapse(std::string_view text);
[[nodiscard]] std::uint8_t parse_mask_mode(std::string_view text);
// `legacy` accepts the Porter-Duff names of the prefixed property.
[[nodiscard]] std::uint8_t parse_mask_composite(std::string_view text, bool legacy);
[[nodiscard]] std::uint8_t parse_attachment_keyword(std::string_view text);
// Components already lower-cased by the caller.
[[nodiscard]] std::uint8_t parse_align_self(std::string_view folded);
[[nodiscard]] std::uint8_t parse_align_items(std::string_view folded);
[[nodiscard]] std::uint8_t parse_justify_content(std::string_view folded);
[[nodiscard]] std::uint8_t border_style_keyword(std::string_view folded);
[[nodiscard]] std::uint8_t parse_border_style_value(std::string_view text);
// "none" gives 255 (a valid result: no outline); 254 is no value.
[[nodiscard]] std::uint8_t parse_outline_style(std::string_view folded);
// Content item kinds 8 to 11; -1 is no value.
[[nodiscard]] std::int32_t parse_content_quote_keyword(std::string_view folded);
// 0 none, 1 filled dot; 2 is no value.
[[nodiscard]] std::uint8_t parse_text_emphasis_style(std::string_view text);

}  // namespace qm::css
