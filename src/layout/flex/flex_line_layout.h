#pragma once
// The layout of one line of a flex container: a horizontal line (a line of a row, a grid row)
// and a vertical line (a column).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "layout/flex/flex_layout.h"

namespace qm::layout {

// What every line of one container at one available width shares: the horizontal gap and, in
// grid mode, the widths every row's columns take: a fragment's pinned widths, else those the
// auto columns take from the items' contributions. The widths depend on the whole container,
// not on the row, so they are worked out once per layout or split instead of once per row.
struct FlexLineContext {
    Pt gap;
    // Present when the columns are pinned or the grid's column sizing applies.
    std::optional<std::vector<Pt>> grid_widths;
};

FlexLineContext flex_line_context(const FlexFlowable& flex, Pt w);
// A grid fragment's column widths when it holds one per column (at least one), else null.
const std::vector<Pt>* flex_pinned_column_widths(const FlexFlowable& flex);
// Whether the grid's column sizing may make one row's layout depend on the items of the others.
bool flex_rows_depend_on_each_other(const FlexFlowable& flex);

// Sizes and measures the entries of one horizontal line at width w; h only reaches the wraps.
HorizontalLineLayout flex_layout_lines(const FlexFlowable& flex, const FlexLineContext& context,
                                       std::span<const std::uint32_t> line, Pt w, Pt h);
HorizontalLineLayout flex_layout_lines(const FlexFlowable& flex, std::span<const std::uint32_t> line, Pt w,
                                       Pt h);

// Whether an item's basis gives it a definite height in a vertical line at available height h.
// Content keywords size from the content, as auto does; so does a percentage (or a calc() with
// one) against an unbounded or non-positive height, which would otherwise come out as half a
// billion points, or against the height of a line the container is stretched in.
bool flex_vertical_basis_definite(const FlexFlowable& flex, const FlexItem& item, Pt h);

// The height item i of a vertical line takes before flexing when its basis gives none: through
// its aspect ratio from the line's width w when it stretches across it, else its content's.
Pt flex_column_content_height(const FlexFlowable& flex, std::uint32_t i, Pt w, Pt h);

// Sizes the entries of one vertical line: grows, shrinks and clamps them only when
// 0 < h < unbounded.
VerticalLineLayout flex_layout_vertical_line(const FlexFlowable& flex, std::span<const std::uint32_t> line,
                                             Pt w, Pt h);

}  // namespace qm::layout
