#pragma once
// The text descriptors an @page block and its margin boxes share: color, background-color (or
// background, the whole value as a colour), font-size, font-family, font-weight and
// line-height. Both records read them the same way: absolute lengths only, and a value that
// does not parse unsets its field, so the last declaration always decides.

#include <optional>
#include <string>
#include <string_view>

#include "css/page_style.h"

namespace qm::css {

// Whether `lowered_name` is one of the text descriptors; when it is, its field is read from
// `value`.
bool apply_page_text_descriptor(std::string_view lowered_name, std::string_view value, PageStyle& style);
bool apply_page_text_descriptor(std::string_view lowered_name, std::string_view value, MarginBoxStyle& style);

// A finite, non-negative single-precision number gives Number; another number (negative,
// infinite, NaN) gives Unset; otherwise an absolute length gives Length, anything else Unset.
[[nodiscard]] NumberOrLength parse_number_or_absolute_length(std::string_view text);

// The first name of a family list of quoted strings and identifiers; nothing for a list the
// reader refuses (a comma between names among them).
[[nodiscard]] std::optional<std::string> parse_first_font_family(std::string_view text);

}  // namespace qm::css
