#pragma once
// Page data totals: values the content leaves on the pages as Meta commands whose key is a
// configured context key, totalled per page and for the whole document by the key's operation
// (every value, their count, or their sum as a scaled decimal).

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "canvas/display_list.h"

namespace qm::paginate {

// How the values of one context key are totalled.
struct PageTotalOp {
    enum class Kind : std::uint8_t { Every, Count, Sum };
    Kind kind = Kind::Every;
    std::uint32_t scale = 0;  // decimal places; Sum only
    friend bool operator==(const PageTotalOp&, const PageTotalOp&) = default;
};
// Key text to operation.
using PageTotalConfig = std::map<std::string, PageTotalOp>;

struct EveryTotal {
    std::vector<std::string> texts;
    friend bool operator==(const EveryTotal&, const EveryTotal&) = default;
};
struct CountTotal {
    std::uint32_t count = 0;
    friend bool operator==(const CountTotal&, const CountTotal&) = default;
};
// value = the number times 10^scale.
struct SumTotal {
    std::uint32_t scale = 0;
    std::int64_t value = 0;
    friend bool operator==(const SumTotal&, const SumTotal&) = default;
};

using PageTotalValue = std::variant<EveryTotal, CountTotal, SumTotal>;
using PageTotals = std::unordered_map<std::string, PageTotalValue>;

struct PageDataTotals {
    // One map per page, page 1 first; every configured key is in every map.
    std::vector<PageTotals> per_page;
    PageTotals document_totals;
    std::uint32_t page_count = 0;
};

// Reads the top-level Meta commands of every page; nested forms are not entered. Counts and sums
// saturate instead of overflowing.
[[nodiscard]] PageDataTotals collect_page_data_totals(std::span<const canvas::Page> pages,
                                                      const PageTotalConfig& config);

// The number a text contributes to a sum of `scale` decimals: the first sign anywhere, the
// digits before the first point and the first `scale` digits after it; every other character is
// passed over. A text without digits contributes nothing.
[[nodiscard]] std::optional<std::int64_t> parse_scaled_number(std::string_view text,
                                                              std::uint32_t scale);

}  // namespace qm::paginate
