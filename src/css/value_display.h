#pragma once
// The display property: single keywords, outer/inner pairs in either order, and the legacy and
// ruby keywords mapped onto block or inline layout.

#include <cstdint>
#include <string_view>

namespace qm::css {

// A DisplayKind code 0..21, or 255 for no value. CSS-wide keywords are the setter's.
[[nodiscard]] std::uint8_t parse_display(std::string_view text);
// The canonical keyword of a DisplayKind code ("" for a code out of range).
[[nodiscard]] std::string_view display_keyword(std::uint8_t code);

}  // namespace qm::css
