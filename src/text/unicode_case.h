#pragma once
// Whether a text needs small capitals, over the Unicode 14.0 tables.

#include <string_view>

#include "text/unicode_tables.h"

namespace qm::text {

// Whether the text holds a Lowercase character.
[[nodiscard]] bool has_lowercase(std::string_view text) noexcept;

}  // namespace qm::text
