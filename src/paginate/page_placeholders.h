#pragma once
// Page-number placeholders in texts shown on every page: "{page}" and "{pages}", and the page
// data totals "{count:key}", "{sum:key}", "{every:key}" (this page) and "{total_count:key}",
// "{total:key}", "{total_every:key}" (the whole document).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/display_list.h"
#include "paginate/page_data_totals.h"

namespace qm::paginate {

// "{page}" and "{pages}" are replaced everywhere first. Then each "{kind:key}" token (kind and
// key trimmed, the kind compared case-sensitively) becomes its total when totals are given, the
// page is not 0 and the map holds the key with a value of the kind's type; any other token stays
// exactly as written.
[[nodiscard]] std::string expand_page_placeholders(std::string_view text, std::uint32_t page,
                                                   std::uint32_t pages,
                                                   const PageDataTotals* totals);

// A copy of the commands with the text of every DrawString expanded, forms included. Other text
// commands (transformed strings, glyph runs) keep their text as recorded.
[[nodiscard]] std::vector<canvas::CanvasCommand> substitute_page_placeholders(
    std::span<const canvas::CanvasCommand> commands, std::uint32_t page, std::uint32_t pages,
    const PageDataTotals* totals);

// value / 10^scale in decimal with exactly `scale` decimals: (12345, 2) is "123.45",
// (-5, 2) is "-0.05", (1, 19) is "0.0000000000000000001". Scales above 65,535 are refused by
// the options that configure them and are a caller fault here.
[[nodiscard]] std::string format_scaled_decimal(std::int64_t value, std::uint32_t scale);

// The text a total expands to: every texts joined by ",", a count, or a formatted sum.
[[nodiscard]] std::string page_total_text(const PageTotalValue& value);

}  // namespace qm::paginate
