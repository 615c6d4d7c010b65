#pragma once
// The descriptors of an @page block: page size with its keywords and orientation, bleed, crop
// and cross marks, margins, colours, fonts, line height, the page counter and the page
// orientation. An invalid size, bleed, marks or margin keeps the previous value; every other
// invalid descriptor unsets its field.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "css/declarations.h"
#include "css/page_style.h"

namespace qm::css {

// Applies one declaration of an @page block; the name is matched ASCII-lower-cased, other
// names are ignored.
void apply_page_descriptor(const Declaration& declaration, PageStyle& style);

// The integer after the first "page" among the pieces between white space and commas:
// `fallback` when that piece is missing or not a signed 32-bit decimal, nothing without "page".
[[nodiscard]] std::optional<std::int32_t> parse_page_counter_value(std::string_view text, std::int32_t fallback);

// The named page sizes a5, a4, a3, legal, jis-b4, letter, ledger and tabloid (width, height).
[[nodiscard]] std::optional<std::pair<Pt, Pt>> page_size_keyword(std::string_view lowered);

}  // namespace qm::css
