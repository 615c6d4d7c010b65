// What the table remembers or indexes must answer as the direct walk does: the cell covering a
// column, the body row metrics (row heights, outer borders) against a full row layout, and
// draws after drawn rows let go of their caches and of their prepared layout's lines.

#include <gtest/gtest.h>

#include "canvas/canvas.h"
#include "layout/table/body_row_metrics.h"
#include "layout/table/collapsed_borders.h"
#include "layout/table/fragment_measure.h"
#include "layout/table/prepared_layout.h"
#include "layout/table/row_layout.h"
#include "layout/table/table_rows.h"
#include "table_test_support.h"

namespace qm::layout {
namespace {

using namespace table_test;

TableRow cells_with_spans(const std::vector<std::uint32_t>& spans) {
    TableRow row;
    for (const std::uint32_t span : spans) {
        TableCell cell = text_cell("");
        cell.colspan = span;
        row.push_back(std::move(cell));
    }
    return row;
}

TEST(CellCoveringColumn, TheCellWhoseColumnsHoldTheColumn) {
    const std::vector<Pt> widths{pt(10), pt(20), pt(40), pt(80)};
    struct Case {
        std::vector<std::uint32_t> spans;
        std::uint32_t count;
        std::uint64_t k;
        int cell;  // -1 for none
        std::uint32_t start, span;
        double width;
    };
    const std::vector<Case> cases = {
        {{1, 2, 1}, 4, 0, 0, 0, 1, 10},
        {{1, 2, 1}, 4, 1, 1, 1, 2, 60},
        {{1, 2, 1}, 4, 2, 1, 1, 2, 60},
        {{1, 2, 1}, 4, 3, 2, 3, 1, 80},
        {{1, 2, 1}, 4, 4, -1, 0, 0, 0},
        {{1, 1, 1, 1}, 4, 2, 2, 2, 1, 40},
        {{1, 1, 1}, 4, 3, -1, 0, 0, 0},
        // A span past the last column is cut there; a span of 0 counts as 1.
        {{3, 3}, 4, 3, 1, 3, 1, 80},
        {{0, 4}, 4, 1, 1, 1, 3, 140},
        // Cells past the column count still take one column each, 0 wide.
        {{2, 1, 1}, 2, 3, 2, 3, 1, 0},
        {{2, 1, 1}, 2, 2, 1, 2, 1, 0},
        {{1, 1}, 0, 1, 1, 1, 1, 0},
        {{}, 4, 0, -1, 0, 0, 0},
        // After a span cut at the column count the next cell starts there, not where the
        // span as written would end.
        {{1, 3, 1}, 2, 1, 1, 1, 1, 20},
        {{1, 3, 1}, 2, 2, 2, 2, 1, 0},
        {{1, 3, 1}, 2, 3, -1, 0, 0, 0},
        {{1, 3, 1}, 2, 4, -1, 0, 0, 0},
        {{5, 1}, 4, 4, 1, 4, 1, 0},
        // Rows shorter than the column count cover nothing past their end.
        {{1, 1}, 4, 2, -1, 0, 0, 0},
        {{1, 1}, 4, 7, -1, 0, 0, 0},
        // Column numbers end at the largest one: no cell covers it or anything after it.
        {{UINT32_MAX, 1}, UINT32_MAX, UINT32_MAX - 1, 0, 0, UINT32_MAX, 150},
        {{UINT32_MAX, 1}, UINT32_MAX, UINT32_MAX, -1, 0, 0, 0},
        {{UINT32_MAX, 1}, UINT32_MAX, std::uint64_t{UINT32_MAX} + 1, -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TableData data;
        data.body_rows.push_back(cells_with_spans(c.spans));
        const TableRow& row = data.body_rows.front();
        const std::optional<CoveringCell> found =
            cell_covering_column(data.shape(), RenderedRow{&row, RowSection::Body, 0, 0}, c.k, widths, c.count);
        SCOPED_TRACE(testing::Message() << "case k=" << c.k << " count=" << c.count << " cells=" << c.spans.size());
        if (c.cell < 0) {
            EXPECT_FALSE(found.has_value());
            continue;
        }
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->cell, &row[static_cast<std::size_t>(c.cell)]);
        EXPECT_EQ(found->columns.start, c.start);
        EXPECT_EQ(found->columns.span, c.span);
        EXPECT_EQ(found->columns.end, c.start + c.span);
        EXPECT_EQ(points(found->columns.width), c.width);
    }
}

TEST(CellCoveringColumn, EachRenderedRowReadsItsOwnCells) {
    // A header row of one wide cell above body rows of single cells, and one with a span: a
    // body or footer row answers from its own cells, not from the header row's.
    std::vector<TableRow> body;
    body.push_back(cells_with_spans({1, 1, 1}));
    body.push_back(cells_with_spans({2, 1}));
    std::vector<TableRow> header;
    header.push_back(cells_with_spans({3}));
    TableFlowable table = TableFlowable::make(std::move(body)).with_header_rows(std::move(header));
    table.footer_included = true;
    table.body_range = RowRange{0, 1};
    table.footer_range = RowRange{1, 2};
    const std::vector<Pt> widths{pt(10), pt(20), pt(40)};
    struct Case {
        std::uint32_t rendered;
        std::uint64_t k;
        const TableCell* cell;
        std::uint32_t start;
    };
    const TableData& data = *table.data;
    const std::vector<Case> cases = {
        {0, 2, &data.header_rows[0][0], 0},
        {1, 2, &data.body_rows[0][2], 2},
        {1, 0, &data.body_rows[0][0], 0},
        {2, 1, &data.body_rows[1][0], 0},
        {2, 2, &data.body_rows[1][1], 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rendered row " << c.rendered << " column " << c.k);
        const std::optional<RenderedRow> row = rendered_row(table, c.rendered);
        ASSERT_TRUE(row.has_value());
        const std::optional<CoveringCell> found = cell_covering_column(data.shape(), *row, c.k, widths, 3);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->cell, c.cell);
        EXPECT_EQ(found->columns.start, c.start);
    }
}

TEST(ColumnSpanWidth, SumsAsAddingOneColumnAfterAnotherDoes) {
    const Pt huge = canvas::pt_from_milli(i128{1} << 60);
    const Pt most = canvas::pt_from_milli(canvas::pt_detail::kMilliSaturation - 1);
    struct Case {
        std::vector<Pt> widths;
        std::uint32_t count, start, end;
    };
    const std::vector<Case> cases = {
        {{pt(10), pt(20.5), pt(40.125)}, 3, 0, 3},
        {{pt(10), pt(20.5), pt(40.125)}, 3, 1, 2},
        // Past the column count or the list's end, columns add nothing.
        {{pt(10), pt(20.5), pt(40.125)}, 2, 0, 3},
        {{pt(10), pt(20.5)}, 5, 0, 5},
        {{pt(10)}, 1, 1, 1},
        // Saturating sums stay saturated, and a later negative width leaves the clamp.
        {{huge, huge, pt(3)}, 3, 0, 3},
        {{huge, huge, pt(-7)}, 3, 0, 3},
        {{most, pt(0.002), pt(-0.001)}, 3, 0, 3},
        {{pt(-5), canvas::pt_neg(huge), canvas::pt_neg(huge), pt(2)}, 4, 0, 4},
    };
    for (const Case& c : cases) {
        Pt expected{};
        for (std::uint32_t k = c.start; k < std::min<std::size_t>({c.end, c.count, c.widths.size()}); ++k)
            expected = canvas::pt_add(expected, c.widths[k]);
        SCOPED_TRACE(testing::Message() << "columns " << c.start << ".." << c.end << " of " << c.widths.size());
        EXPECT_EQ(column_span_width(c.widths, c.count, c.start, c.end).raw(), expected.raw());
    }
}

// A collapsed table of three columns whose rows differ in borders (one in percent of the cell's
// width, so the answers depend on the column widths), in lines and in spans, with a header row;
// at least 7 rows.
TableFlowable varied_collapsed_table(int row_count = 7) {
    std::vector<TableRow> rows;
    for (int r = 0; r < row_count; ++r) {
        TableRow row;
        for (int c = 0; c < 3; ++c) {
            TableCell cell = text_cell(r % 3 == c ? "wide words wrap here" : "x");
            cell.border_widths = sides(r % 4, c == 2 ? 1 + r : 0.5, (r * c) % 3, c == 0 ? r % 2 + 1 : 0);
            cell.padding = sides(1, 2, 1, 2);
            row.push_back(std::move(cell));
        }
        rows.push_back(std::move(row));
    }
    rows[2].pop_back();
    rows[2][0].colspan = 2;
    // The border above the cell spanning columns differs over its two columns.
    set_border_width(rows[2][0], 0, len(0));
    set_border_width(rows[1][1], 2, len(3));
    set_border_width(rows[4][0], 3, CssLength::percent(0.05f));
    set_border_width(rows[5][2], 1, CssLength::percent(0.04f));
    return collapsed_with_header_row(TableFlowable::make(std::move(rows)));
}

// Fragments of the table: body ranges with and without the header, footer rows after the body
// or apart from it.
std::vector<TableFlowable> fragments_of(const TableFlowable& table) {
    std::vector<TableFlowable> out;
    const auto n = static_cast<std::uint32_t>(table.data->body_rows.size());
    for (std::uint32_t start = 0; start < n; ++start) {
        for (const std::uint32_t end : {start + 1, std::min(start + 3, n), n}) {
            TableFlowable fragment = table;
            fragment.body_range = RowRange{start, end};
            fragment.footer_range = RowRange{end, end};
            fragment.header_included = start % 2 == 0;
            out.push_back(fragment);
        }
    }
    TableFlowable with_footer = table;
    with_footer.body_range = RowRange{1, 5};
    with_footer.footer_range = RowRange{5, n};
    out.push_back(with_footer);
    // A repeated footer far below a first page's rows.
    TableFlowable first_page = with_footer;
    first_page.body_range = RowRange{0, 2};
    out.push_back(first_page);
    return out;
}

Pt summed(const std::vector<Pt>& heights) {
    Pt sum{};
    for (const Pt h : heights) sum = canvas::pt_add(sum, h);
    return sum;
}

Pt widest_grid_right_border(const TableFlowable& table, std::span<const Pt> widths) {
    Pt widest{};
    for (std::uint32_t r = 0; r < rendered_row_count(table); ++r)
        widest = canvas::pt_max(widest, row_grid_right_border(table, r, widths, 3));
    return widest;
}

TEST(BodyRowMetrics, EachPartAnswersAsTheFullWalkWhicheverIsAskedFirst) {
    const std::vector<std::vector<Pt>> width_sets = {{pt(60), pt(90), pt(120)}, {pt(30), pt(30), pt(30)}};
    // 40 rows are measured on the workers.
    for (const auto& [heights_first, row_count] : {std::pair{true, 7}, std::pair{false, 7}, std::pair{true, 40}}) {
        const TableFlowable table = varied_collapsed_table(row_count);
        for (const std::vector<Pt>& widths : width_sets) {
            for (const TableFlowable& fragment : fragments_of(table)) {
                SCOPED_TRACE(testing::Message() << "rows " << fragment.body_range.start << "-" << fragment.body_range.end
                                                << " header " << fragment.header_included << " width "
                                                << points(widths[0]) << " heights first " << heights_first);
                auto check_heights = [&] {
                    const std::shared_ptr<const BodyRowMetrics> metrics = body_row_metrics(fragment, widths, 3);
                    ASSERT_NE(metrics, nullptr);
                    EXPECT_EQ(points(fragment_rows_height(fragment, *metrics, widths, 3)),
                              points(summed(layout_table_rows(fragment, widths, 3, Pt{}))));
                    const std::vector<Pt> rows = layout_table_rows(fragment, widths, 3, Pt{});
                    const std::uint32_t h = rendered_header_count(fragment);
                    for (std::uint32_t i = fragment.body_range.start; i < fragment.body_range.end; ++i)
                        EXPECT_EQ(points(fragment_body_row_height(fragment, *metrics, widths, 3, i)),
                                  points(rows[h + i - fragment.body_range.start]))
                            << "body row " << i;
                    // A draw's row heights: the rows beside the header and the footer laid out.
                    CollapsedBorderMemo memo(fragment, widths, 3);
                    EXPECT_EQ(fragment_row_heights(fragment, widths, 3, Pt{}, &memo), rows);
                    // Wrap and split measure the edge rows and the edge allowance through one memo.
                    CollapsedBorderMemo edges(fragment, widths, 3);
                    EXPECT_EQ(points(fragment_rows_height(fragment, *metrics, widths, 3, &edges)), points(summed(rows)));
                    for (std::uint32_t i = fragment.body_range.start; i < fragment.body_range.end; ++i)
                        EXPECT_EQ(points(fragment_body_row_height(fragment, *metrics, widths, 3, i, &edges)),
                                  points(rows[h + i - fragment.body_range.start]))
                            << "body row " << i << " with a memo";
                    EXPECT_EQ(points(collapsed_edge_allowance(fragment, widths, 3, &edges)),
                              points(collapsed_edge_allowance(fragment, widths, 3)));
                };
                auto check_sides = [&] {
                    const EdgeInsets outer = table_outer_border_widths(fragment, widths, 3);
                    const std::optional<OuterSideWidths> sides = fragment_outer_side_widths(fragment, widths, 3);
                    ASSERT_TRUE(sides.has_value());
                    EXPECT_EQ(points(sides->left), points(outer.left));
                    EXPECT_EQ(points(sides->right), points(outer.right));
                    const std::optional<Pt> extent = fragment_grid_extent(fragment, widths, 3);
                    ASSERT_TRUE(extent.has_value());
                    EXPECT_EQ(points(*extent), points(widest_grid_right_border(fragment, widths)));
                };
                if (heights_first) {
                    check_heights();
                    check_sides();
                } else {
                    check_sides();
                    check_heights();
                }
            }
        }
    }
}

TEST(BodyRowMetrics, TheWidthForTheColumnsAnswersAsTheFullWalk) {
    const TableFlowable table = varied_collapsed_table();
    for (const TableFlowable& fragment : fragments_of(table)) {
        for (const double available : {90.0, 300.0}) {
            // The outer borders walked over every rendered row at the equal trial widths.
            const std::vector<Pt> trial = equal_column_widths(pt(available), 3);
            const EdgeInsets outer = table_outer_border_widths(fragment, trial, 3);
            const Pt expected = pt_nonneg(canvas::pt_sub(canvas::pt_sub(pt(available), half_width(outer.right)),
                                                         half_width(outer.left)));
            EXPECT_EQ(points(table_width_for_columns(fragment, pt(available), 3)), points(expected))
                << fragment.body_range.start << "-" << fragment.body_range.end << " at " << available;
        }
    }
}

TEST(RowLayoutWithBorderMemo, AnswersAsWithoutIt) {
    TableFlowable spanning = varied_collapsed_table();
    spanning.data->body_rows[1][2].rowspan = 2;
    spanning.data->body_rows[2].push_back(TableCell::placeholder_from(spanning.data->body_rows[1][2]));
    for (TableCell& cell : spanning.data->body_rows[4]) cell.collapsed_row = true;
    spanning.height = pt(400);
    TableFlowable tall_rows = varied_collapsed_table();
    tall_rows.data->body_rows[3][1].min_height = pt(50);
    const std::vector<Pt> widths{pt(60), pt(90), pt(120)};
    for (TableFlowable* table : {&spanning, &tall_rows}) {
        for (TableFlowable fragment : fragments_of(*table)) {
            SCOPED_TRACE(testing::Message() << "rows " << fragment.body_range.start << "-" << fragment.body_range.end
                                            << " header " << fragment.header_included);
            CollapsedBorderMemo memo(fragment, widths, 3);
            EXPECT_EQ(layout_table_rows(fragment, widths, 3, pt(2), &memo), layout_table_rows(fragment, widths, 3, pt(2)));
            // Spans and a table height leave no metrics: every row is laid out.
            EXPECT_EQ(fragment_row_heights(fragment, widths, 3, pt(2), &memo), layout_table_rows(fragment, widths, 3, pt(2)));
            for (std::uint32_t r = 0; r < rendered_row_count(fragment); ++r) {
                const std::optional<RenderedRow> found = rendered_row(fragment, r);
                if (!found) continue;
                const RowLayout with = layout_rows_for_draw(fragment, r, *found->row, widths, 3, &memo);
                const RowLayout without = layout_rows_for_draw(fragment, r, *found->row, widths, 3);
                EXPECT_EQ(with.height, without.height) << "row " << r;
                ASSERT_EQ(with.cell_lines.size(), without.cell_lines.size());
                for (std::size_t i = 0; i < with.cell_lines.size(); ++i)
                    EXPECT_EQ(with.cell_lines[i]->size(), without.cell_lines[i]->size()) << "row " << r << " cell " << i;
            }
        }
    }
}

// Drawing a fragment lets its body rows' cells forget what they cached; the header, which every
// fragment draws again, and the rows still to come keep theirs. A draw after the release gives
// the commands of a table that never cached anything.
TEST(ReleasedRowCaches, DrawnBodyRowsForgetTheirLinesAndDrawAgainTheSame) {
    for (const bool separate : {false, true}) {
        SCOPED_TRACE(separate ? "separate borders" : "collapsed borders");
        // Tables alike but for their caches; the structure marks carry the first one's id.
        std::optional<std::uint32_t> first_id;
        auto make = [&] {
            TableFlowable table = varied_collapsed_table(9);
            table.separate_borders = separate;
            for (TableCell& cell : table.data->header_rows.front()) cell.text = "head";
            if (first_id) table.id = *first_id;
            first_id = table.id;
            return table;
        };
        auto fragment_of = [](TableFlowable table, std::uint32_t start, std::uint32_t end) {
            table.body_range = RowRange{start, end};
            table.footer_range = RowRange{end, end};
            table.header_included = true;
            return table;
        };
        auto draw = [](const TableFlowable& fragment) {
            canvas::Canvas canvas = canvas::canvas_new(pt(600), pt(800));
            fragment.draw(canvas, pt(36), pt(72), pt(300), pt(700));
            return canvas.commands();
        };
        const TableFlowable table = make();
        const TableFlowable first = fragment_of(table, 0, 4);
        const TableFlowable rest = fragment_of(table, 4, 9);
        // What each cell holds cached, seen without keeping it alive.
        std::vector<std::weak_ptr<const text::ParagraphLines>> held;
        for (const auto* rows : {&table.data->header_rows, &table.data->body_rows})
            for (const TableRow& row : *rows)
                for (const TableCell& cell : row) held.push_back(cell.lines(pt(40)));
        const std::size_t header_cells = table.data->header_rows.front().size();
        (void)table.data->body_rows[0][0].text_width("wide");  // the width cache released too

        const auto first_commands = draw(first);
        std::size_t i = header_cells;
        for (std::uint32_t r = 0; r < 9; ++r) {
            for (std::size_t c = 0; c < table.data->body_rows[r].size(); ++c, ++i)
                EXPECT_EQ(held[i].expired(), r < 4) << "row " << r << " cell " << c;
        }
        for (std::size_t h = 0; h < header_cells; ++h) EXPECT_FALSE(held[h].expired()) << "header cell " << h;

        const TableFlowable fresh = make();
        EXPECT_EQ(first_commands, draw(fragment_of(fresh, 0, 4)));
        EXPECT_EQ(draw(rest), draw(fragment_of(make(), 4, 9)));
        // The released rows drawn again, and measured again, answer as before.
        EXPECT_EQ(draw(first), first_commands);
        const std::vector<Pt> widths{pt(60), pt(90), pt(120)};
        EXPECT_EQ(layout_table_rows(first, widths, 3, pt(2)),
                  layout_table_rows(fragment_of(make(), 0, 4), widths, 3, pt(2)));
    }
}

// A table of separate borders draws its rows from the lines its prepared layout laid out for
// all of them: a drawn fragment's body rows let go of theirs, the rows still to come keep them,
// and the released rows drawn again give the same commands.
TEST(ReleasedRowCaches, DrawnBodyRowsLetGoOfTheirPreparedLines) {
    TableFlowable table = varied_collapsed_table(9);
    table.separate_borders = true;
    ASSERT_TRUE(prepared_layout_allowed(table));
    TableFlowable first = table;
    first.body_range = RowRange{0, 4};
    first.footer_range = RowRange{4, 4};
    const Pt width = pt(300);
    const FragmentGeometry geometry = fragment_geometry(first, width);
    const PreparedTableLayout* prepared =
        table.data->shared_prepared_layout(geometry.columns_width, geometry.column_count, table.layout_mode());
    ASSERT_NE(prepared, nullptr);
    std::vector<std::vector<std::weak_ptr<const text::ParagraphLines>>> held;
    for (const std::vector<CellLines>& row : prepared->body_row_lines)
        held.emplace_back(row.begin(), row.end());
    ASSERT_EQ(held.size(), 9u);

    auto draw = [&] {
        canvas::Canvas canvas = canvas::canvas_new(pt(600), pt(800));
        first.draw(canvas, pt(36), pt(72), width, pt(700));
        return canvas.commands();
    };
    const auto commands = draw();
    for (std::size_t r = 0; r < held.size(); ++r) {
        ASSERT_FALSE(held[r].empty()) << "row " << r;
        for (std::size_t c = 0; c < held[r].size(); ++c)
            EXPECT_EQ(held[r][c].expired(), r < 4) << "row " << r << " cell " << c;
    }
    EXPECT_EQ(draw(), commands);
}

}  // namespace
}  // namespace qm::layout
