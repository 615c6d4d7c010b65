#pragma once
// Collapsed table borders (CSS 2.1 §17.6.2): which border wins on each side of a cell among
// the cell's own, its row's, its row group's, its columns', its column groups', the
// neighbouring cells' and the table's; how much of its box each cell gives to the borders it
// owns; and the outer borders that lie outside the cells.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "canvas/pt.h"
#include "layout/table/body_row_metrics.h"
#include "layout/table/table_flowable.h"
#include "layout/table/table_rows.h"
#include "paint/box_geometry.h"

namespace qm::layout {

using paint::EdgeInsets;

// The kind of element a side's border comes from, weakest first.
enum class BorderOrigin : std::uint8_t { Table = 0, ColumnGroup = 1, Column = 2, RowGroup = 3, Row = 4, Cell = 5 };

// The winning border per side. Inset is reported as ridge and outset as groove. The top width
// is 0 unless the cell stands in rendered row 0 or under a collapsed row, the left width 0
// unless it stands in column 0: a shared border belongs to the cell above or to the left.
// Indexes of the four sides in `styles` and `widths`.
inline constexpr std::size_t kTop = 0, kRight = 1, kBottom = 2, kLeft = 3;
struct CollapsedCellBorders {
    SideBytes styles{};
    std::array<Pt, 4> widths{};
    SideColors colors{};
    friend bool operator==(const CollapsedCellBorders&, const CollapsedCellBorders&) = default;
};

// The borders owned by a position's neighbours: the right width of the cell covering the
// column to its left, and the largest bottom width of the cells above it.
struct NeighbourBorderWidths {
    Pt left_right;
    Pt above_bottom;
    friend bool operator==(const NeighbourBorderWidths&, const NeighbourBorderWidths&) = default;
};

// Border style ranks: double 8, solid 7, dashed 6, dotted 5, ridge 4, outset 3, groove 2,
// inset 1, indexed by style code.
inline constexpr std::array<std::uint8_t, 8> kBorderStyleRank{7, 5, 6, 8, 2, 4, 1, 3};

[[nodiscard]] CollapsedCellBorders table_cell_geometry(const TableFlowable& table, std::uint32_t row,
                                                       std::uint32_t column, std::uint32_t span,
                                                       std::span<const Pt> column_widths, std::uint32_t column_count,
                                                       const TableCell& cell);
[[nodiscard]] NeighbourBorderWidths table_cell_geometry_at(const TableFlowable& table, std::uint32_t row,
                                                           std::uint32_t column, std::uint32_t span,
                                                           std::span<const Pt> column_widths,
                                                           std::uint32_t column_count);
// The border space a cell takes inside its box per side: with separate borders or the fixed
// layout the whole border above and to the left, none right and below; otherwise half of
// each owned border.
[[nodiscard]] EdgeInsets resolve_cell_edge_borders(const TableFlowable& table, std::uint32_t row,
                                                   std::uint32_t column, std::uint32_t span,
                                                   std::span<const Pt> column_widths, std::uint32_t column_count,
                                                   const std::array<Pt, 4>& widths);

// The collapsed borders of a table's body cells and their neighbours' border widths, each
// cell's worked out once for the table: a cell sees the same rows around it in every fragment
// that renders the body rows from the one above it to the one below its last, and while no
// border width resolves against the columns it has the same borders at every column width.
// Immutable once made.
class BodyCellBorders {
public:
    // Every body cell as a fragment with the borders of `table` and its body rows alone
    // places it.
    BodyCellBorders(const TableFlowable& table, std::uint32_t column_count);

    // Some border width resolves against the columns: then nothing is held.
    [[nodiscard]] bool width_dependent() const { return width_dependent_; }
    // The borders of cell `index` of a body row of `fragment` placed at columns [column,
    // column + span) when the fragment renders the body rows around it as above; else null.
    [[nodiscard]] const CollapsedCellBorders* find(const TableFlowable& fragment, const RenderedRow& row,
                                                   std::size_t index, std::uint32_t column, std::uint32_t span) const;
    // The neighbours' border widths of the cell of a body row of `fragment` placed at columns
    // [column, column + span) when the fragment renders every cell they are read from as the
    // record found them; else null.
    [[nodiscard]] const NeighbourBorderWidths* find_neighbours(const TableFlowable& fragment, const RenderedRow& row,
                                                               std::uint32_t column, std::uint32_t span) const;

    TableBorderSignature signature;
    std::uint32_t column_count = 0;

private:
    struct Placed {
        std::uint32_t column = 0;
        std::uint32_t span = 0;
        std::uint32_t borders = 0;     // in distinct_
        std::uint32_t neighbours = 0;  // in distinct_neighbours_
        // One past the last body row that the cells the neighbours are read from span.
        std::uint64_t neighbours_reach = 0;
    };
    // The cell of body row i placed at [column, column + span), if any.
    [[nodiscard]] const Placed* placed_at(std::uint64_t i, std::uint32_t column, std::uint32_t span) const;
    bool width_dependent_ = false;
    // Per body row, where its cells start in cells_ (one more entry than rows).
    std::vector<std::size_t> row_starts_;
    std::vector<Placed> cells_;
    // Cells with equal borders share one record: a long table has few distinct ones.
    std::vector<CollapsedCellBorders> distinct_;
    std::vector<NeighbourBorderWidths> distinct_neighbours_;
};

// The table's record for the borders of `table`'s fragments, made on first use; null with
// separate borders or when a border width resolves against the columns.
[[nodiscard]] std::shared_ptr<const BodyCellBorders> shared_body_cell_borders(const TableFlowable& table,
                                                                             std::uint32_t column_count);

// The collapsed borders of a fragment's cells for one set of column widths, each cell's worked
// out once: drawing a row asks for every cell's own borders, its neighbours' and the outer ones.
// The cells the table's record holds are read from it. Answers as the free functions below do.
class CollapsedBorderMemo {
public:
    CollapsedBorderMemo(const TableFlowable& table, std::span<const Pt> column_widths, std::uint32_t column_count);
    // The table's record answers some of the cells.
    [[nodiscard]] bool shares_table_record() const { return table_record_ != nullptr; }
    // Works out every cell of the rendered rows (on the workers for a long table); afterwards
    // the memo only reads, so threads may ask it at once.
    void fill_every_row();
    // table_cell_geometry; remembered for the cells of the rendered rows.
    [[nodiscard]] CollapsedCellBorders cell(std::uint32_t row, std::uint32_t column, std::uint32_t span,
                                            const TableCell& cell);
    // table_cell_geometry_at.
    [[nodiscard]] NeighbourBorderWidths neighbours(std::uint32_t row, std::uint32_t column, std::uint32_t span);
    // resolve_cell_edge_borders.
    [[nodiscard]] EdgeInsets edges(std::uint32_t row, std::uint32_t column, std::uint32_t span,
                                   const std::array<Pt, 4>& widths);
    // table_outer_border_widths.
    [[nodiscard]] EdgeInsets outer();
    // Its top and bottom alone (left and right 0), from the rows on those sides.
    [[nodiscard]] EdgeInsets outer_top_and_bottom();

private:
    struct Entry {
        std::uint32_t column = 0;
        std::uint32_t span = 0;
        CollapsedCellBorders borders;
    };
    auto memoised();

    const TableFlowable& table_;
    std::span<const Pt> widths_;
    std::uint32_t count_;
    std::shared_ptr<const BodyCellBorders> table_record_;
    // Per rendered row, per cell of the row; a row's slots are made on its first question (and
    // stay empty when the table's record answers all of its cells).
    std::vector<std::vector<std::optional<Entry>>> rows_;
    bool filled_ = false;
};

// The outer border widths of the fragment's grid; zeros with separate borders.
[[nodiscard]] EdgeInsets table_outer_border_widths(const TableFlowable& table, std::span<const Pt> column_widths,
                                                   std::uint32_t column_count);
// The widest right border at the last column when the columns share table_width equally; 0
// with separate borders.
[[nodiscard]] Pt table_grid_extent(const TableFlowable& table, Pt table_width, std::uint32_t column_count);
// The widest right border of rendered row r's cells that reach the last column, every cell
// counted; borders read from the memo when one is given.
[[nodiscard]] Pt row_grid_right_border(const TableFlowable& table, std::uint32_t r, std::span<const Pt> column_widths,
                                       std::uint32_t column_count, CollapsedBorderMemo* borders = nullptr);
// The widest bottom border of the last rendered row that is not collapsed.
[[nodiscard]] Pt last_row_bottom_border_width(const TableFlowable& table, std::span<const Pt> column_widths,
                                              std::uint32_t column_count);
// The width the columns share out of available_width: all of it with separate borders, less
// the grid extent with the fixed layout, less half the left and right outer borders otherwise.
[[nodiscard]] Pt table_width_for_columns(const TableFlowable& table, Pt available_width, std::uint32_t column_count);
// The widest outer left and right borders of a table in the collapsing model with automatic
// layout, its columns sharing available_width equally (their widths only resolve percentages);
// zeros in the other models.
[[nodiscard]] OuterSideWidths collapsed_outer_sides(const TableFlowable& table, Pt available_width,
                                                    std::uint32_t column_count);
// Per cell of a row, placeholders included, the room its box holds for its left and right
// borders when borders collapse (CSS 2.1 §17.6.2): half of the resolved border it shares with
// each neighbour, and at the table's left and right edges half of the wider of its own border
// and the widest outer one there. Percentages resolve against the columns.
[[nodiscard]] std::vector<Pt> collapsed_row_border_room(const TableData& data, std::span<const TableCell> row,
                                                        std::span<const Pt> column_widths,
                                                        std::uint32_t column_count, const OuterSideWidths& outer);
// available_width less half the outer left and half the outer right border, at least 0.
[[nodiscard]] Pt width_inside_outer_borders(Pt available_width, const OuterSideWidths& outer);
// The collapsed outer border allowance that no row height holds: the last row's bottom border
// with the fixed layout, half the top and half the bottom outer border otherwise; 0 with
// separate borders. Borders read from the memo (the fragment's at these widths) when given.
[[nodiscard]] Pt collapsed_edge_allowance(const TableFlowable& table, std::span<const Pt> column_widths,
                                          std::uint32_t column_count, CollapsedBorderMemo* borders = nullptr);

}  // namespace qm::layout
