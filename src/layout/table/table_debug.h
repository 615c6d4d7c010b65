#pragma once
// The table debug lines on standard error. QUILLMARK_TABLE_DEBUG switches on the wrap and draw
// lines; with QUILLMARK_TABLE_DEBUG_VERBOSE as well, the column width and cell text lines too.
// A switch is on when its value, trimmed of white space, is "1", "true" or "yes" (any case).
// Both are read once. The cell lines print up to 24 characters of the document's text.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "canvas/pt.h"
#include "layout/debug_lines.h"

namespace qm::layout {

struct TableData;

// Whether a switch value turns debugging on.
[[nodiscard]] bool table_debug_value_on(std::optional<std::string_view> value);
[[nodiscard]] bool table_debug_enabled();
// Both switches: the width and text lines.
[[nodiscard]] bool table_verbose_debug_enabled();

// "0x" and the TableData's address in lower-case hexadecimal: the same number in every line
// about one table.
[[nodiscard]] std::string table_identity_text(const TableData& data);
// A length as a single-precision number of points with three decimals.
[[nodiscard]] std::string debug_points(canvas::Pt value);
// "[a, b, c]" of decimal integers.
[[nodiscard]] std::string debug_integer_list(std::span<const std::int64_t> values);

}  // namespace qm::layout
