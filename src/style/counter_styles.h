#pragma once
// Counter values as text in a list-style-type (CSS Counter Styles 3): the marker text of a list
// item, with its suffix, and the bare representation that counter() and counters() show. The
// predefined styles keep the symbol tables and ranges of CSS Counter Styles 3, section 6 and 7;
// styles from symbols() or @counter-style arrive resolved as an AnonymousListStyleSymbols.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "css/definition_rules.h"
#include "css/value_types.h"
#include "base/shared_part.h"
#include "style/computed_style.h"

namespace qm::style {

// Resolved @counter-style styles, keyed by the name as written (letter case kept); each is held
// once and shared by the elements whose list style names it.
using CounterStyleMap = std::unordered_map<std::string, SharedPart<css::CounterStyle>>;

// The marker of a list item: the ordinal in the style's counter style followed by its suffix
// ("3. ", "三、"), a bullet and a space, the custom string, or nothing (none, or a custom
// string or symbols() definition that did not survive the cascade). The list-style-type is
// `style`'s; `ordered` picks decimal over a bullet for an unset type.
[[nodiscard]] std::optional<std::string> format_counter_text(const ComputedStyle& style, bool ordered,
                                                             std::uint32_t ordinal);

// The representation of a counter value without prefix or suffix; wide enough for an unsigned
// 32-bit page count.
[[nodiscard]] std::string counter_representation(const css::ListStyleType& type, std::int64_t value);

// The representation in a resolved counter-style definition; `with_affixes` adds its prefix and
// suffix. A value the style cannot show (outside its range, no additive sum, too long) is written
// by the first style of its fallback chain that can, and by decimal after them.
[[nodiscard]] std::string custom_counter_style_text(const css::AnonymousListStyleSymbols& definition,
                                                    std::int32_t value, bool with_affixes);

// The @counter-style rules with their "extends" and "fallback" names looked up among each other
// and the predefined styles. A style extending an undefined name, or one in a cycle of extends,
// extends decimal; a fallback chain ends in decimal where a name is undefined or comes again.
[[nodiscard]] CounterStyleMap resolve_counter_styles(const css::CounterStyleRuleMap& rules);

// The formatting functions of the predefined systems.
[[nodiscard]] std::string roman_numeral_text(std::uint32_t value, bool upper);
[[nodiscard]] std::string latin_alpha_text(std::uint32_t value, bool upper);
[[nodiscard]] std::string alphabetic_symbol_text(std::uint32_t value, std::span<const std::string_view> symbols);
[[nodiscard]] std::string digit_table_text(std::uint32_t value, std::span<const std::string_view, 10> digits);
struct AdditiveSymbol {
    std::uint32_t weight;
    std::string_view symbol;
};
[[nodiscard]] std::string additive_symbol_text(std::uint32_t value, std::span<const AdditiveSymbol> table,
                                               std::uint32_t max);
[[nodiscard]] std::string ethiopic_numeral_text(std::uint32_t value);
[[nodiscard]] std::string chinese_numeral_text(std::uint32_t value, std::span<const std::string_view, 10> digits,
                                               std::span<const std::string_view, 4> units, bool informal);

}  // namespace qm::style
