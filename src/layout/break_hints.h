#pragma once
// The fragmentation settings a flowable answers to break_hints, and the break rules pagination
// and the block layouts read from them.

#include <cstdint>
#include <optional>
#include <string>

#include "style/value_types.h"

namespace qm::layout {

using style::BreakInsideValue;
using style::BreakValue;

struct BreakHints {
    // FNV-1a-64 hash of the CSS `page` name as the style stores it; absent for `auto`.
    std::optional<std::uint64_t> page_name;
    // Lines a cut paragraph leaves at the bottom of a page, at the least.
    std::uint32_t orphans = 2;
    // Lines a cut paragraph carries to the top of the next page, at the least.
    std::uint32_t widows = 2;
    // The style's own break-inside codes (0 auto, 1 avoid, 2 avoid-page, 3 avoid-column,
    // 4 avoid-region): read with the break-before codes, avoid-page would pass for `always`.
    BreakInsideValue break_inside = BreakInsideValue::Auto;
    BreakValue break_before = BreakValue::Auto;
    BreakValue break_after = BreakValue::Auto;
    friend bool operator==(const BreakHints&, const BreakHints&) = default;
};

// The break-inside values that keep a box on one page (avoid, avoid-page) and in one column
// (avoid, avoid-column).
constexpr bool avoids_break_inside_page(BreakInsideValue value) {
    return value == BreakInsideValue::Avoid || value == BreakInsideValue::AvoidPage;
}
constexpr bool avoids_break_inside_column(BreakInsideValue value) {
    return value == BreakInsideValue::Avoid || value == BreakInsideValue::AvoidColumn;
}

// The break values that start a new page: always, all, page, left, right, recto and verso.
// Column and region breaks force nothing here.
constexpr bool forces_page_break(BreakValue value) {
    switch (value) {
        case BreakValue::Always:
        case BreakValue::All:
        case BreakValue::Page:
        case BreakValue::Left:
        case BreakValue::Right:
        case BreakValue::Recto:
        case BreakValue::Verso:
            return true;
        default:
            return false;
    }
}

// Whether a flowable named `next` starts a new named page after one named `previous`: a
// change of presence or of identifier. Two absent names are the same (unnamed) page.
constexpr bool is_named_page_transition(std::optional<std::uint64_t> previous,
                                        std::optional<std::uint64_t> next) {
    return previous != next;
}

// "None" or "Some(<decimal>)", the form of debug lines.
std::string debug_text_page_name(std::optional<std::uint64_t> page_name);

}  // namespace qm::layout
