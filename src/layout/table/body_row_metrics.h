#pragma once
// Body row metrics of a table with no cell spanning rows and no height: there a body row's
// height depends only on the row and its neighbours above and below (the collapsed borders
// they share), and its outer left and right borders on the row alone. Computed once per
// column widths for every body row between two body rows, they let a fragment be measured
// from its header, its first and last body rows and its footer plus running sums, so that
// paginating a long table costs time linear in its rows instead of re-measuring the rest of
// the table on every page. The answers are those of a full row layout of the fragment.

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "base/numeric.h"
#include "canvas/pt.h"
#include "layout/table/table_flowable.h"

namespace qm::layout {

// The fields of a fragment that border geometry reads besides the table data.
struct TableBorderSignature {
    bool separate_borders = true;
    bool fixed_layout = false;
    std::uint8_t direction = 0;
    SideLengths border_widths = kZeroSideLengths;
    SideBytes side_hidden_flags{};
    SideBytes side_border_styles{};
    SideColors side_border_colours{};
    Pt font_size;
    Pt root_font_size;
    friend bool operator==(const TableBorderSignature&, const TableBorderSignature&) = default;
};
[[nodiscard]] TableBorderSignature border_signature(const TableFlowable& table);
// The fragment rendering every body row as rendered row i, with no header and no footer.
[[nodiscard]] TableFlowable body_probe(const TableFlowable& table);

class BodyCellBorders;
class CollapsedBorderMemo;

// What a set of metrics holds: the row heights are wanted for the real column widths, the
// outer borders for the trial widths the width of the columns is found with, so each is
// computed alone.
enum class RowMetricsPart : std::uint8_t { Heights, OuterSides };

// One value per body row and the maxima over rows [i, rows): the widest over a range of rows
// is read at once when the range runs to the last row (the rest of a split table), else
// folded over the range's rows (a page's worth).
struct RowMaxima {
    std::vector<Pt> rows;
    std::vector<Pt> suffix;  // one more entry than rows

    void assign(std::vector<Pt> values);
    // The widest over rows [range.start, range.end), which must lie in the rows; 0 when empty.
    [[nodiscard]] Pt widest(RowRange range) const;
};

struct BodyRowMetrics {
    TableColumnWidths column_widths;
    TableBorderSignature signature;
    RowMetricsPart part = RowMetricsPart::Heights;
    // Heights only. Per body row: its height between two body rows; running sums in
    // milli-points (one more entry than rows).
    std::vector<Pt> heights;
    std::vector<i128> height_sums;
    // Outer sides only (collapsed borders): per body row, the widest outer left and right
    // border of its cells (collapsed rows and placeholders left out), and the widest right
    // border of any cell reaching the last column (the grid extent).
    RowMaxima left;
    RowMaxima right;
    RowMaxima grid_right;
};

// The metrics of recent column widths and parts of one TableData (at most 4), and the
// collapsed borders of its body cells for recent border signatures (as many).
struct RowMetricsCache {
    std::mutex lock;
    std::vector<std::shared_ptr<const BodyRowMetrics>> entries;
    std::vector<std::shared_ptr<const BodyCellBorders>> cell_borders;
};

// The metrics (part) for these widths, or null when the fragment does not qualify (cells
// spanning rows, a table height, or ranges outside the body rows).
[[nodiscard]] std::shared_ptr<const BodyRowMetrics> body_row_metrics(
    const TableFlowable& table, ColumnWidthSpan column_widths, std::uint32_t column_count,
    RowMetricsPart part = RowMetricsPart::Heights);

// The height of body row i of the fragment: the edge rows measured with their real
// neighbours, the others from the metrics. The rows measured here read their collapsed borders
// through the memo when one is given (one for the fragment at these column widths).
[[nodiscard]] Pt fragment_body_row_height(const TableFlowable& table, const BodyRowMetrics& metrics,
                                          ColumnWidthSpan column_widths, std::uint32_t column_count,
                                          std::uint32_t i, CollapsedBorderMemo* borders = nullptr);

// The sum of every rendered row's height, as a full row layout of the fragment gives it; the
// memo as above.
[[nodiscard]] Pt fragment_rows_height(const TableFlowable& table, const BodyRowMetrics& metrics,
                                      ColumnWidthSpan column_widths, std::uint32_t column_count,
                                      CollapsedBorderMemo* borders = nullptr);

// One height per rendered row, as layout_table_rows gives them: the body rows between the first
// and the last from the metrics where the fragment qualifies for them, the others laid out.
[[nodiscard]] std::vector<Pt> fragment_row_heights(const TableFlowable& table, ColumnWidthSpan column_widths,
                                                   std::uint32_t column_count, Pt row_gap,
                                                   CollapsedBorderMemo* borders);

// The widest outer left and right borders of the fragment's rows, or none when the fragment
// does not qualify for metrics (then every row is walked).
[[nodiscard]] std::optional<OuterSideWidths> fragment_outer_side_widths(const TableFlowable& table,
                                                                       ColumnWidthSpan column_widths,
                                                                       std::uint32_t column_count);
// The widest right border of the cells reaching the last column over the fragment's rows, or
// none as above.
[[nodiscard]] std::optional<Pt> fragment_grid_extent(const TableFlowable& table, ColumnWidthSpan column_widths,
                                                     std::uint32_t column_count);

}  // namespace qm::layout
