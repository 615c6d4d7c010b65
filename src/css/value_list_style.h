#pragma once
// list-style-type values: the predefined numbering keywords, strings, counter-style names and
// anonymous counter styles written with symbols().

#include <optional>
#include <string_view>

#include "css/value_types.h"

namespace qm::css {

[[nodiscard]] std::optional<ListStyleType> parse_list_style_type(std::string_view text);
// The text between the parentheses of symbols().
[[nodiscard]] std::optional<AnonymousListStyleSymbols> parse_symbols_function(std::string_view args);
[[nodiscard]] std::optional<ListStyleType> parse_counter_style_argument(std::string_view text);
// The keyword of a predefined numbering or bullet style (the first of its names: a value written
// with the second keeps that as its marker), which a @counter-style rule may redefine; none for
// the other kinds.
[[nodiscard]] std::optional<std::string_view> predefined_list_style_name(ListStyleKind kind);

}  // namespace qm::css
