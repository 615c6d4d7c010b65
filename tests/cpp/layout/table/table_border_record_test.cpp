// The collapsed borders a table works out once for its body cells must answer as the direct
// walk for every fragment, at every column width: rows cut off by a page break, cells spanning
// rows or columns, neighbours in other styles and colours.

#include <gtest/gtest.h>

#include "canvas/canvas.h"
#include "layout/table/collapsed_borders.h"
#include "layout/table/row_layout.h"
#include "layout/table/table_rows.h"
#include "table_test_support.h"

namespace qm::layout {
namespace {

using namespace table_test;

namespace record_cases {

// A collapsed table of three columns, no border width resolving against them: cells whose
// borders differ from their neighbours' in width, style and colour, a cell spanning two
// columns, one spanning two rows, a collapsed row, row groups with borders of their own and a
// last column whose wide border wins above the first row and below the last.
TableFlowable mixed_border_table(int row_count) {
    std::vector<TableRow> rows;
    for (int r = 0; r < row_count; ++r) {
        TableRow row;
        for (int c = 0; c < 3; ++c) {
            TableCell cell = text_cell(r % 3 == c ? "a few words to wrap" : "x");
            cell.border_widths = sides((r + c) % 3, c == 1 ? 2 : 1, (r * c) % 4, r % 2 + 1);
            const auto style = static_cast<std::uint8_t>((r + 2 * c) % 8);
            const Color colour{0.2f * static_cast<float>(c), 0.1f * static_cast<float>(r % 5), 0.5f};
            edit_border_look(cell, [&](CellBorderLook& look) {
                look.styles = {style, style, static_cast<std::uint8_t>((style + 3) % 8), style};
                look.colours = {colour, colour, colour, colour};
            });
            cell.padding = sides(1, 2, 1, 2);
            row.push_back(std::move(cell));
        }
        rows.push_back(std::move(row));
    }
    // A cell whose borders are those of its neighbours in all but style.
    rows[3][1] = rows[3][0].clone();
    edit_border_look(rows[3][1], [](CellBorderLook& look) { look.styles = {3, 3, 3, 3}; });
    rows[2].pop_back();
    rows[2][0].colspan = 2;
    rows[5][2].rowspan = 2;
    rows[6][2] = TableCell::placeholder_from(rows[5][2]);
    set_border_width(rows[4][1], 2, CssLength::em(0.4f));
    for (TableCell& cell : rows[8]) cell.collapsed_row = true;
    auto group = std::make_shared<const SideBorders>(SideBorders{sides(4, 1, 4, 3), {}, {3, 3, 3, 3}, {}});
    for (const int r : {4, 5}) {
        for (TableCell& cell : rows[r]) {
            cell.group_borders = group;
            cell.first_row_of_group = r == 4;
            cell.last_row_of_group = r == 5;
        }
    }
    BoxBorderSpec last_column;
    last_column.widths = sides(5, 0, 6, 0);
    last_column.styles = {3, 0, 3, 0};
    return collapsed_with_header_row(
        TableFlowable::make(std::move(rows)).with_column_borders({std::nullopt, std::nullopt, last_column}), 3);
}

// The same table but for one zero border written as 0%: it draws alike (under the same id),
// and its borders are always walked directly.
TableFlowable walked_twin(const TableFlowable& original, int row_count) {
    TableFlowable table = mixed_border_table(row_count);
    set_border_width(table.data->body_rows[0][0], 0, CssLength::percent(0.0f));
    table.id = original.id;
    return table;
}

// The same table with a cell of the last column spanning body rows 1 to 3: the cell below it
// has a neighbour above whose bottom border takes the column's when a fragment ends after row 3.
TableFlowable last_column_span_table(int row_count) {
    TableFlowable table = mixed_border_table(row_count);
    std::vector<TableRow>& rows = table.data->body_rows;
    rows[1][2].rowspan = 3;
    rows[2].back() = TableCell::placeholder_from(rows[1][2]);
    rows[3][2] = TableCell::placeholder_from(rows[1][2]);
    return table;
}

// Every body range of the table, with and without the header, and footers after the body.
std::vector<TableFlowable> record_fragments(const TableFlowable& table) {
    std::vector<TableFlowable> out;
    const auto n = static_cast<std::uint32_t>(table.data->body_rows.size());
    for (std::uint32_t start = 0; start < n; ++start) {
        for (std::uint32_t end = start + 1; end <= n; ++end) {
            TableFlowable fragment = table;
            fragment.body_range = RowRange{start, end};
            fragment.footer_range = RowRange{end, end};
            fragment.header_included = (start + end) % 2 == 0;
            out.push_back(fragment);
        }
    }
    for (const std::uint32_t cut : {3u, 6u}) {
        TableFlowable with_footer = table;
        with_footer.body_range = RowRange{1, cut};
        with_footer.footer_range = RowRange{cut, n};
        out.push_back(with_footer);
    }
    return out;
}

EdgeInsets walked_outer_widths(const TableFlowable& table, std::span<const Pt> widths) {
    EdgeInsets out{};
    for (std::uint32_t r = 0; r < rendered_row_count(table); ++r) {
        const std::optional<RenderedRow> found = rendered_row(table, r);
        if (!found || found->row->empty() || is_collapsed_row(*found->row)) continue;
        const bool last = !rendered_row(table, r + 1).has_value();
        std::uint32_t c = 0;
        for (const TableCell& cell : *found->row) {
            const CellColumns placed = place_cell_columns(c, cell, widths, 3);
            c = placed.end;
            if (cell.placeholder) continue;
            const CollapsedCellBorders b = table_cell_geometry(table, r, placed.start, placed.span, widths, 3, cell);
            if (r == 0) out.top = canvas::pt_max(out.top, b.widths[kTop]);
            if (last) out.bottom = canvas::pt_max(out.bottom, b.widths[kBottom]);
            if (placed.start == 0) out.left = canvas::pt_max(out.left, b.widths[kLeft]);
            if (placed.end >= 3) out.right = canvas::pt_max(out.right, b.widths[kRight]);
        }
    }
    return out;
}

}  // namespace record_cases

TEST(BodyCellBorderRecord, IsKeptOnlyWhileNoBorderResolvesAgainstTheColumns) {
    const TableFlowable table = record_cases::mixed_border_table(10);
    const std::shared_ptr<const BodyCellBorders> record = shared_body_cell_borders(table, 3);
    ASSERT_NE(record, nullptr);
    // One record for the table, whichever fragment asks.
    TableFlowable rest = table;
    rest.body_range = RowRange{4, 10};
    EXPECT_EQ(shared_body_cell_borders(rest, 3), record);
    EXPECT_EQ(shared_body_cell_borders(record_cases::walked_twin(table, 10), 3), nullptr);
    TableFlowable separate = table;
    separate.separate_borders = true;
    EXPECT_EQ(shared_body_cell_borders(separate, 3), nullptr);
    // A fragment with other table borders gets a record of its own.
    TableFlowable wider = table;
    wider.border_widths = sides(5, 5, 5, 5);
    const std::shared_ptr<const BodyCellBorders> other = shared_body_cell_borders(wider, 3);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, record);
}

TEST(BodyCellBorderRecord, EveryCellAndNeighbourAnswersAsTheDirectWalkInEveryFragment) {
    // 40 rows are worked out on the workers.
    for (const auto& [row_count, spanning] : {std::pair{10, false}, std::pair{40, false}, std::pair{10, true}}) {
        const TableFlowable table = spanning ? record_cases::last_column_span_table(row_count)
                                             : record_cases::mixed_border_table(row_count);
        for (const std::vector<Pt>& widths :
             {std::vector<Pt>{pt(60), pt(90), pt(120)}, std::vector<Pt>{pt(20), pt(20), pt(20)}}) {
            for (const TableFlowable& fragment : record_cases::record_fragments(table)) {
                SCOPED_TRACE(testing::Message() << row_count << " rows" << (spanning ? " spanning" : "") << ", fragment " << fragment.body_range.start << "-"
                                                << fragment.body_range.end << " header " << fragment.header_included
                                                << " footer to " << fragment.footer_range.end << " width "
                                                << points(widths[0]));
                CollapsedBorderMemo memo(fragment, widths, 3);
                ASSERT_TRUE(memo.shares_table_record());
                for (std::uint32_t r = 0; r < rendered_row_count(fragment); ++r) {
                    const std::optional<RenderedRow> found = rendered_row(fragment, r);
                    ASSERT_TRUE(found.has_value());
                    std::uint32_t c = 0;
                    for (const TableCell& cell : *found->row) {
                        const CellColumns placed = place_cell_columns(c, cell, widths, 3);
                        c = placed.end;
                        EXPECT_EQ(memo.cell(r, placed.start, placed.span, cell),
                                  table_cell_geometry(fragment, r, placed.start, placed.span, widths, 3, cell))
                            << "row " << r << " column " << placed.start;
                        EXPECT_EQ(memo.neighbours(r, placed.start, placed.span),
                                  table_cell_geometry_at(fragment, r, placed.start, placed.span, widths, 3))
                            << "row " << r << " column " << placed.start;
                    }
                }
                const EdgeInsets outer = memo.outer();
                const EdgeInsets walked = record_cases::walked_outer_widths(fragment, widths);
                EXPECT_EQ(outer.top, walked.top);
                EXPECT_EQ(outer.right, walked.right);
                EXPECT_EQ(outer.bottom, walked.bottom);
                EXPECT_EQ(outer.left, walked.left);
            }
        }
    }
}

TEST(BodyCellBorderRecord, FragmentsMeasureAndDrawAsWhenWalkedDirectly) {
    auto draw = [](const TableFlowable& fragment, Pt width) {
        canvas::Canvas canvas = canvas::canvas_new(pt(600), pt(900));
        fragment.draw(canvas, pt(36), pt(36), width, pt(850));
        return canvas.commands();
    };
    for (const int row_count : {10, 40}) {
        const TableFlowable table = record_cases::mixed_border_table(row_count);
        const TableFlowable twin = record_cases::walked_twin(table, row_count);
        // One table laid out at two widths, the narrow one after the wide one and back.
        for (const double width : {300.0, 140.0, 300.0}) {
            for (const auto& [start, end] : {std::pair{0u, 4u}, std::pair{3u, 7u}, std::pair{4u, 10u}}) {
                SCOPED_TRACE(testing::Message() << row_count << " rows " << start << "-" << end << " at " << width);
                TableFlowable fragment = table;
                TableFlowable walked = twin;
                for (TableFlowable* t : {&fragment, &walked}) {
                    t->body_range = RowRange{start, end};
                    t->footer_range = RowRange{end, end};
                }
                EXPECT_EQ(points(fragment.wrap(pt(width), pt(800)).height), points(walked.wrap(pt(width), pt(800)).height));
                EXPECT_EQ(draw(fragment, pt(width)), draw(walked, pt(width)));
            }
            // Split across pages: each part measures and draws as the walked table's.
            TableFlowable whole = table;
            whole.footer_range = RowRange{whole.body_range.end, whole.body_range.end};
            TableFlowable walked_whole = twin;
            walked_whole.footer_range = whole.footer_range;
            const SplitResult parts = whole.split(pt(width), pt(120));
            const SplitResult walked_parts = walked_whole.split(pt(width), pt(120));
            ASSERT_TRUE(parts.has_value());
            ASSERT_TRUE(walked_parts.has_value());
            for (const auto& [part, walked_part] : {std::pair{parts->first.get(), walked_parts->first.get()},
                                                    std::pair{parts->rest.get(), walked_parts->rest.get()}}) {
                EXPECT_EQ(points(part->wrap(pt(width), pt(800)).height),
                          points(walked_part->wrap(pt(width), pt(800)).height));
                canvas::Canvas a = canvas::canvas_new(pt(600), pt(900));
                canvas::Canvas b = canvas::canvas_new(pt(600), pt(900));
                part->draw(a, pt(36), pt(36), pt(width), pt(850));
                walked_part->draw(b, pt(36), pt(36), pt(width), pt(850));
                EXPECT_EQ(a.commands(), b.commands());
            }
        }
    }
}

}  // namespace
}  // namespace qm::layout
