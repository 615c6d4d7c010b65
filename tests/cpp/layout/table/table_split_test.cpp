// Wrap and split of table fragments: heights with spacing, forced breaks, repeated headers,
// footers, keep-together groups and the over-tall lone row.

#include <gtest/gtest.h>

#include "canvas/canvas.h"
#include "layout/balanced_search.h"
#include "layout/compiled_fragment_surface.h"
#include "layout/table/collapsed_borders.h"
#include "layout/table/fragment_measure.h"
#include "layout/table/row_layout.h"
#include "layout/table/table_flowable.h"
#include "layout/table/table_group_rest.h"
#include "layout/table/table_rows.h"
#include "table_test_support.h"

namespace qm::layout {
namespace {

using namespace table_test;

const Pt kTableWidth = pt(500);

struct Parts {
    RowRange first;
    RowRange rest;
    bool first_footer = false;
    bool rest_header = false;
};

std::optional<Parts> split_ranges(const TableFlowable& table, double avail_h) {
    SplitResult result = table.split(kTableWidth, pt(avail_h));
    if (!result) return std::nullopt;
    const auto* first = dynamic_cast<const TableFlowable*>(result->first.get());
    const auto* rest = dynamic_cast<const TableFlowable*>(result->rest.get());
    if (first == nullptr || rest == nullptr) return std::nullopt;
    return Parts{first->body_range, rest->body_range, first->footer_included, rest->header_included};
}

// A cut with its parts where they are compiled surfaces (null otherwise or without a cut).
struct SurfaceCut {
    explicit SurfaceCut(SplitResult cut) : result(std::move(cut)) {
        if (!result) return;
        first = dynamic_cast<const CompiledFragmentSurfaceFlowable*>(result->first.get());
        rest = dynamic_cast<const CompiledFragmentSurfaceFlowable*>(result->rest.get());
    }
    SplitResult result;
    const CompiledFragmentSurfaceFlowable* first = nullptr;
    const CompiledFragmentSurfaceFlowable* rest = nullptr;
};

TableFlowable with_header(TableFlowable table, std::vector<double> heights, bool repeat) {
    std::vector<TableRow> header;
    for (const double h : heights) header.push_back(sized_row(h));
    table = std::move(table).with_header_rows(std::move(header));
    table.header_repeat = repeat;
    return table;
}

// Body rows then footer rows in one list, the last `footers` being the footer.
TableFlowable with_footer(const std::vector<double>& body, const std::vector<double>& footer, bool present) {
    std::vector<double> all = body;
    all.insert(all.end(), footer.begin(), footer.end());
    TableFlowable table = table_of_heights(all);
    const auto n = static_cast<std::uint32_t>(all.size());
    const auto f = static_cast<std::uint32_t>(footer.size());
    table.body_range = RowRange{0, n - f};
    table.footer_range = RowRange{n - f, n};
    table.footer_present = present;
    return table;
}

TEST(TableWrap, HeightsWithSpacing) {
    struct Case {
        const char* name;
        double h_spacing, v_spacing;
        RowRange body;
        std::vector<double> header;
        double expected;
    };
    const std::vector<Case> cases = {
        {"plain", 0, 0, {0, 3}, {}, 60},
        {"spacing", 2, 3, {0, 3}, {}, 72},
        {"header", 0, 3, {0, 3}, {5}, 80},
        {"range 1..3", 0, 3, {1, 3}, {}, 59},
        {"no rows", 0, 3, {0, 0}, {}, 0},
        {"negative spacing", -2, -3, {0, 3}, {}, 60},
    };
    for (const Case& c : cases) {
        TableFlowable table = with_header(table_of_heights({10, 20, 30}), c.header, false);
        table.border_spacing = {len(c.h_spacing), len(c.v_spacing)};
        table.body_range = c.body;
        const WrapSize size = table.wrap(kTableWidth, pt(1000));
        EXPECT_EQ(points(size.height), c.expected) << c.name;
        EXPECT_EQ(size.width, kTableWidth) << c.name;
    }
}

TEST(TableWrap, CollapsedRowsTakeNoGaps) {
    TableFlowable table = table_of_heights({10, 20, 30});
    table.border_spacing = {len(0), len(3)};
    table.data->body_rows[0][0].collapsed_row = true;
    // Collapsed rows are measured afresh (their height is their border boxes: 0 here).
    EXPECT_EQ(points(table.wrap(kTableWidth, pt(1000)).height), 50 + 6 + 3);
}

TEST(TableWrap, ForcedBreaksAddAPageEach) {
    struct Case {
        double avail_h;
        BreakValue before_row1;
        double expected;
    };
    const std::vector<Case> cases = {
        {700, BreakValue::Page, 760},
        {1e9, BreakValue::Page, 852},
        {700, BreakValue::AvoidPage, 60},
        {700, BreakValue::Column, 60},
    };
    for (const Case& c : cases) {
        TableFlowable table = table_of_heights({10, 20, 30});
        table.data->row_break_hints[1].break_before = c.before_row1;
        const Pt avail = c.avail_h >= 1e9 ? canvas::kPtUnbounded : pt(c.avail_h);
        EXPECT_EQ(points(table.wrap(kTableWidth, avail).height), c.expected) << c.avail_h;
    }
    TableFlowable after = table_of_heights({10, 20, 30});
    after.data->row_break_hints[0].break_after = BreakValue::Always;
    EXPECT_EQ(points(after.wrap(kTableWidth, pt(0.5)).height), 61);
}

TEST(TableWrap, MinimumHeightStretchesContentRows) {
    TableFlowable table = table_of_heights({10, 20, 30});
    table.height = pt(100);
    EXPECT_EQ(points(table.wrap(kTableWidth, pt(1000)).height), 100);
}

TEST(TableSplit, FiveRowsOfTen) {
    const TableFlowable table = table_of_heights({10, 10, 10, 10, 10});
    struct Case {
        double avail;
        std::optional<std::uint32_t> at;
    };
    const std::vector<Case> cases = {{30, 3}, {29.999, 2}, {10, 1}, {50, std::nullopt}, {9.999, std::nullopt}};
    for (const Case& c : cases) {
        const std::optional<Parts> parts = split_ranges(table, c.avail);
        ASSERT_EQ(parts.has_value(), c.at.has_value()) << c.avail;
        if (!parts) continue;
        EXPECT_EQ(parts->first, (RowRange{0, *c.at})) << c.avail;
        EXPECT_EQ(parts->rest, (RowRange{*c.at, 5})) << c.avail;
    }
}

TEST(TableSplit, VerticalSpacingCountsOuterAndGaps) {
    TableFlowable table = table_of_heights({10, 10, 10, 10, 10});
    table.border_spacing = {len(0), len(2)};
    struct Case {
        double avail;
        std::optional<std::uint32_t> at;
    };
    const std::vector<Case> cases = {{38, 3}, {37.999, 2}, {26, 2}, {14, 1}, {13.999, std::nullopt}};
    for (const Case& c : cases) {
        const std::optional<Parts> parts = split_ranges(table, c.avail);
        ASSERT_EQ(parts.has_value(), c.at.has_value()) << c.avail;
        if (parts) {
            EXPECT_EQ(parts->first.end, *c.at) << c.avail;
        }
    }
}

TEST(TableSplit, HeaderRowsRepeat) {
    const TableFlowable table = with_header(table_of_heights({10, 10, 10, 10, 10}), {5}, true);
    const std::optional<Parts> at15 = split_ranges(table, 15);
    ASSERT_TRUE(at15);
    EXPECT_EQ(at15->first, (RowRange{0, 1}));
    EXPECT_TRUE(at15->rest_header);
    // Even less than the header: a header-only first part.
    for (const double avail : {14.999, 4.0}) {
        const std::optional<Parts> parts = split_ranges(table, avail);
        ASSERT_TRUE(parts) << avail;
        EXPECT_EQ(parts->first, (RowRange{0, 0})) << avail;
        EXPECT_EQ(parts->rest, (RowRange{0, 5})) << avail;
    }
    const TableFlowable once = with_header(table_of_heights({10, 10, 10, 10, 10}), {5}, false);
    EXPECT_FALSE(split_ranges(once, 15)->rest_header);
}

TEST(TableSplit, RemainderMarksItsHeaderAsARepeat) {
    const TableFlowable table = with_header(table_of_heights({10, 10, 10}), {5}, true);
    SplitResult result = table.split(kTableWidth, pt(16));
    ASSERT_TRUE(result);
    const auto& first = static_cast<const TableFlowable&>(*result->first);
    const auto& rest = static_cast<const TableFlowable&>(*result->rest);
    EXPECT_TRUE(first.header_first);
    EXPECT_FALSE(rest.header_first);
    EXPECT_FALSE(first.footer_first);
    EXPECT_EQ(first.data, rest.data);
    // The remainder splits again from its own first row, counting the header.
    const std::optional<Parts> again = split_ranges(rest, 16);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->first, (RowRange{1, 2}));
}

TEST(TableSplit, FootersCountWhetherOrNotTheFirstPartKeepsThem) {
    const TableFlowable table = with_footer({10, 10, 10, 10, 10}, {4, 4}, false);
    const std::optional<Parts> parts = split_ranges(table, 38);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->first, (RowRange{0, 3}));
    EXPECT_FALSE(parts->first_footer);
    const TableFlowable kept = with_footer({10, 10, 10, 10, 10}, {4, 4}, true);
    const std::optional<Parts> footer_only = split_ranges(kept, 17.999);
    ASSERT_TRUE(footer_only);
    EXPECT_EQ(footer_only->first, (RowRange{0, 0}));
    EXPECT_TRUE(footer_only->first_footer);
}

TEST(TableSplit, ForcedBreaks) {
    struct Case {
        const char* name;
        std::uint32_t row;
        BreakValue before;
        BreakValue after;
        std::optional<std::uint32_t> at;
    };
    const std::vector<Case> cases = {
        {"page before row 3", 3, BreakValue::Page, BreakValue::Auto, 3},
        {"avoid-page", 3, BreakValue::AvoidPage, BreakValue::Auto, std::nullopt},
        {"avoid", 3, BreakValue::Avoid, BreakValue::Auto, std::nullopt},
        {"avoid-column", 3, BreakValue::AvoidColumn, BreakValue::Auto, std::nullopt},
        {"column", 3, BreakValue::Column, BreakValue::Auto, std::nullopt},
        {"always after row 1", 1, BreakValue::Auto, BreakValue::Always, 2},
        {"page before the first row", 0, BreakValue::Page, BreakValue::Auto, std::nullopt},
    };
    for (const Case& c : cases) {
        TableFlowable table = table_of_heights({10, 10, 10, 10, 10, 10});
        table.data->row_break_hints[c.row].break_before = c.before;
        table.data->row_break_hints[c.row].break_after = c.after;
        const std::optional<Parts> parts = split_ranges(table, 1000);
        ASSERT_EQ(parts.has_value(), c.at.has_value()) << c.name;
        if (parts) {
            EXPECT_EQ(parts->first, (RowRange{0, *c.at})) << c.name;
        }
    }
}

TEST(TableSplit, PartsClearTheirBreakValues) {
    TableFlowable table = table_of_heights({10, 10, 10});
    table.own_break_hints.break_before = BreakValue::Page;
    table.own_break_hints.break_after = BreakValue::Page;
    SplitResult result = table.split(kTableWidth, pt(15));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->first->break_hints().break_before, BreakValue::Auto);
    EXPECT_EQ(result->first->break_hints().break_after, BreakValue::Auto);
    EXPECT_EQ(result->rest->break_hints().break_before, BreakValue::Auto);
    EXPECT_EQ(result->rest->break_hints().break_after, BreakValue::Page);
    // The fragment that was cut is unchanged.
    EXPECT_EQ(table.body_range, (RowRange{0, 3}));
}

TEST(TableSplit, KeepTogetherGroups) {
    auto keep = [](TableFlowable table, RowRange group) {
        for (std::uint32_t r = group.start; r < group.end; ++r) table.data->row_keep_ranges[r] = group;
        return table;
    };
    for (const double avail : {30.0, 40.0}) {
        const TableFlowable table = keep(table_of_heights({10, 10, 10, 10, 10, 10}), {2, 5});
        const std::optional<Parts> parts = split_ranges(table, avail);
        ASSERT_TRUE(parts) << avail;
        EXPECT_EQ(parts->first, (RowRange{0, 2})) << avail;
    }
    // A group starting at the fragment's first row is cut when there is no header.
    const TableFlowable from_start = keep(table_of_heights({10, 10, 10, 10}), {0, 3});
    EXPECT_EQ(split_ranges(from_start, 20)->first, (RowRange{0, 2}));
    // With a header content row the first part holds the header alone, and the remainder
    // renders no header even though it repeats.
    const TableFlowable headed = with_header(keep(table_of_heights({10, 10, 10, 10}), {0, 3}), {5}, true);
    const std::optional<Parts> parts = split_ranges(headed, 25);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->first, (RowRange{0, 0}));
    EXPECT_FALSE(parts->rest_header);
}

TEST(TableSplit, OverTallLoneRowBecomesASurface) {
    TableFlowable table = table_of_heights({100});
    table.id = 77;
    SplitResult result = table.split(pt(200), pt(50));
    ASSERT_TRUE(result);
    const auto* first = dynamic_cast<const CompiledFragmentSurfaceFlowable*>(result->first.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(points(first->fragment_height()), 50);
    EXPECT_EQ(points(first->full_height()), 100);
    canvas::Canvas canvas = canvas::canvas_new(pt(600), pt(800));
    first->draw(canvas, pt(0), pt(0), pt(200), pt(50));
    bool labelled = false;
    for (const canvas::CanvasCommand& command : canvas.commands())
        if (const auto* form = command.get_if<canvas::DefineForm>())
            labelled = labelled || form->resource_id.rfind("table-row-fragment:77:200000:100000", 0) == 0;
    EXPECT_TRUE(labelled);
}

// A lone over-tall row between a header and a footer: every piece shows the header above the
// row's window where the header repeats and the footer below it where the footer does.
TEST(TableSplit, OverTallRowRepeatsItsHeaderAndFooter) {
    struct Case {
        const char* name;
        bool header_repeat;
        bool footer_present;
        double head, tail;
    };
    const std::vector<Case> cases = {
        {"both", true, true, 5, 4},
        {"header", true, false, 5, 0},
        {"footer", false, true, 0, 4},
        {"neither", false, false, 0, 0},
    };
    for (const Case& c : cases) {
        const TableFlowable table = with_header(with_footer({100}, {4}, c.footer_present), {5}, c.header_repeat);
        const SurfaceCut cut(table.split(kTableWidth, pt(50)));
        ASSERT_NE(cut.first, nullptr) << c.name;
        ASSERT_NE(cut.rest, nullptr) << c.name;
        EXPECT_EQ(points(cut.first->full_height()), 109) << c.name;
        EXPECT_EQ(points(cut.first->wrap(kTableWidth, pt(50)).height), 50) << c.name;
        EXPECT_EQ(points(cut.first->fragment_offset()), c.head) << c.name;
        EXPECT_EQ(points(cut.first->fragment_height()), 50 - c.head - c.tail) << c.name;
        EXPECT_EQ(points(cut.rest->fragment_offset()), 50 - c.tail) << c.name;
        EXPECT_EQ(points(cut.rest->fragment_height()), 59) << c.name;
        EXPECT_EQ(points(cut.rest->wrap(kTableWidth, pt(50)).height), c.head + 59 + c.tail) << c.name;
    }
}

TEST(TableSplit, OverTallRowRefusals) {
    EXPECT_FALSE(table_of_heights({100}).split(pt(200), pt(0)));
    EXPECT_FALSE(table_of_heights({100}).split(pt(200), pt(100)));
    // Two body rows: the first does not fit, no surface.
    EXPECT_FALSE(table_of_heights({100, 10}).split(pt(200), pt(50)));
    // Under a header content row the lone row is cut too: a first part of the header alone
    // would leave the row as tall on every next page.
    const SplitResult headed = with_header(table_of_heights({100}), {5}, true).split(pt(200), pt(50));
    ASSERT_TRUE(headed);
    EXPECT_NE(dynamic_cast<const CompiledFragmentSurfaceFlowable*>(headed->first.get()), nullptr);
}

// An over-tall first row with rows after it: at the top of a page its first piece is drawn, and
// the rest is the row's other pieces followed by the table of the rows after it.
TEST(TableSplit, OverTallFirstRowIsCutBeforeTheRowsAfterIt) {
    for (const bool headed : {false, true}) {
        const TableFlowable table =
            headed ? with_header(table_of_heights({100, 10, 10}), {5}, true) : table_of_heights({100, 10, 10});
        SplitResult result = table.split_overflowing_first(kTableWidth, pt(50));
        ASSERT_TRUE(result) << headed;
        const auto* first = dynamic_cast<const CompiledFragmentSurfaceFlowable*>(result->first.get());
        ASSERT_NE(first, nullptr) << headed;
        EXPECT_EQ(points(first->wrap(kTableWidth, pt(50)).height), 50) << headed;
        const auto* rest = dynamic_cast<const TableGroupRestFlowable*>(result->rest.get());
        ASSERT_NE(rest, nullptr) << headed;
        EXPECT_EQ(rest->rows_after().body_range, (RowRange{1, 3})) << headed;
        EXPECT_EQ(rest->rows_after().header_included, headed) << headed;
    }
}

// Two columns; rows [first, first + span) share a first cell of `spanning` pt spanning them.
TableFlowable spanned_rows(const std::vector<double>& heights, std::uint32_t first, std::uint32_t span,
                           double spanning) {
    std::vector<TableRow> rows;
    for (std::uint32_t r = 0; r < heights.size(); ++r) {
        TableCell lead = sized_cell(r == first ? spanning : heights[r]);
        if (r == first) lead.rowspan = span;
        if (r > first && r < first + span) lead = TableCell::placeholder_from(lead);
        TableRow row;
        row.push_back(std::move(lead));
        row.push_back(sized_cell(heights[r]));
        rows.push_back(std::move(row));
    }
    return TableFlowable::make(std::move(rows));
}

// No break falls between rows a cell spans: it moves up to the first of them, or, when they are
// the fragment's only rows and taller than the space, their drawing is cut as a lone row's is,
// between two of them where the row below fits in the space (100 pt over three rows: 33.334 pt,
// then twice 33.333 pt).
TEST(TableSplit, RowsACellSpansBreakTogether) {
    const TableFlowable table = spanned_rows({10, 10, 10, 10, 10}, 1, 3, 10);
    for (const double avail : {25.0, 35.0}) {
        const std::optional<Parts> parts = split_ranges(table, avail);
        ASSERT_TRUE(parts) << avail;
        EXPECT_EQ(parts->first, (RowRange{0, 1})) << avail;
        EXPECT_EQ(parts->rest, (RowRange{1, 5})) << avail;
    }
    EXPECT_EQ(split_ranges(table, 45)->first, (RowRange{0, 4}));

    for (const auto& [span, first_height] : {std::pair{2u, 50.0}, {3u, 33.334}}) {
        const TableFlowable tall = spanned_rows(std::vector<double>(span, 10), 0, span, 100);
        const SurfaceCut cut(tall.split(pt(200), pt(50)));
        ASSERT_NE(cut.first, nullptr) << span;
        EXPECT_EQ(points(cut.first->full_height()), 100) << span;
        EXPECT_EQ(points(cut.first->fragment_height()), first_height) << span;
    }
    // A lone row whose cell spans past the fragment's rows is cut as well.
    TableFlowable past_end = table_of_heights({100});
    past_end.data->body_rows[0][0].rowspan = 2;
    EXPECT_NE(SurfaceCut(past_end.split(pt(200), pt(50))).first, nullptr);
}

// A header and footer that leave a lone tall row no room on a page are not repeated there: at the
// top of the page the whole drawing, header and footer with it, is cut as the row's alone is.
TEST(TableSplit, BandsLeavingNoRoomAreDrawnOnceAtThePageTop) {
    struct Case {
        const char* name;
        double header, footer;
    };
    const std::vector<Case> cases = {{"header", 60, 0}, {"footer", 0, 60}, {"both", 30, 30}};
    for (const Case& c : cases) {
        const bool footer = c.footer > 0;
        TableFlowable table = footer ? with_footer({100}, {c.footer}, true) : table_of_heights({100});
        if (c.header > 0) table = with_header(std::move(table), {c.header}, true);
        EXPECT_FALSE(table.split(kTableWidth, pt(50))) << c.name;
        const SurfaceCut cut(table.split_overflowing_first(kTableWidth, pt(50)));
        ASSERT_NE(cut.first, nullptr) << c.name;
        ASSERT_NE(cut.rest, nullptr) << c.name;
        EXPECT_EQ(points(cut.first->fragment_offset()), 0) << c.name;
        EXPECT_EQ(points(cut.first->fragment_height()), 50) << c.name;
        EXPECT_EQ(points(cut.rest->wrap(kTableWidth, pt(50)).height), 110) << c.name;
    }
    // Room beside them on the page: they repeat, and nothing is cut at the top instead.
    const TableFlowable roomy = with_header(table_of_heights({100}), {10}, true);
    const SplitResult repeated = roomy.split(kTableWidth, pt(50));
    ASSERT_TRUE(repeated);
    EXPECT_EQ(points(static_cast<const CompiledFragmentSurfaceFlowable&>(*repeated->first).fragment_offset()), 10);
}

TEST(TableSplit, PositiveHeightIsMeasuredAgainstTheWholeFragment) {
    TableFlowable table = table_of_heights({10, 10, 10, 10});
    table.height = pt(100);  // each row stretched to 25 pt
    EXPECT_EQ(split_ranges(table, 50)->first, (RowRange{0, 2}));
}

// Header rows (repeating), body rows and footer rows (kept by every first part) of these heights.
TableFlowable banded_table(const std::vector<double>& header, const std::vector<double>& body,
                           const std::vector<double>& footer) {
    TableFlowable table = with_footer(body, footer, !footer.empty());
    return header.empty() ? table : with_header(std::move(table), header, true);
}

// The height of every page a table fills when each holds `page` pt, cut as at the top of a page:
// by its split, else by its cut for an overflowing first part.
std::vector<double> page_heights(const TableFlowable& table, double page) {
    const TallestPageScope pages(pt(page));
    FlowableBox rest = std::make_unique<TableFlowable>(table);
    std::vector<double> heights;
    while (heights.size() < 20 && rest->wrap(kTableWidth, pt(page)).height > pt(page)) {
        SplitResult parts = rest->split(kTableWidth, pt(page));
        if (!parts) parts = rest->split_overflowing_first(kTableWidth, pt(page));
        if (!parts) return heights;
        heights.push_back(points(parts->first->wrap(kTableWidth, pt(page)).height));
        rest = std::move(parts->rest);
    }
    heights.push_back(points(rest->wrap(kTableWidth, pt(page)).height));
    return heights;
}

// A body row taller than the page starts under the rows above it, and its last piece shares its
// page with the rows after it: every page holds the header and the footer rows once (a page
// showing them twice would be taller, one losing rows shorter). A header or footer too tall to
// repeat is drawn once, cut with the row it stands by, and the other rows follow.
TEST(TableSplit, RowsTallerThanThePageShareTheirPagesWithTheRowsAround) {
    const struct {
        const char* name;
        TableFlowable table;
        double page;
        std::vector<double> heights;
    } cases[] = {
        {"tall row then rows, header and footer", banded_table({5}, {100, 10, 10, 10}, {4}), 70, {70, 68, 19}},
        {"row, tall row, row", banded_table({}, {10, 100, 10}, {}), 60, {60, 60}},
        {"row, tall row, row, header and footer", banded_table({5}, {10, 100, 10}, {4}), 60, {60, 60, 27}},
        {"header taller than the page", banded_table({100}, {10, 10, 10}, {}), 60, {60, 60, 10}},
        {"footer taller than the page", banded_table({}, {10, 10, 10}, {100}), 60, {60, 60, 10}},
        {"header and a footer taller than the page", banded_table({5}, {10, 10}, {100}), 60, {60, 60, 15}},
        // A row as tall as a page less its header and footer moves on whole.
        {"row fitting a page", banded_table({5}, {10, 61, 10}, {4}), 70, {19, 70, 19}},
    };
    for (const auto& c : cases) EXPECT_EQ(page_heights(c.table, c.page), c.heights) << c.name;
}

}  // namespace
}  // namespace qm::layout

namespace qm::layout {
namespace {

using namespace table_test;

// A collapsed table whose rows have different borders, so that every row's height depends on
// its neighbours; a header, footers, and two columns.
TableFlowable collapsed_table_with_footers(std::size_t body_rows) {
    std::vector<TableRow> rows;
    for (std::size_t i = 0; i < body_rows + 2; ++i) {
        TableRow row;
        for (int c = 0; c < 2; ++c) {
            TableCell cell = text_cell(i % 3 == 0 ? "some words that wrap here" : "x");
            const double w = static_cast<double>((i * 7 + static_cast<std::size_t>(c) * 3) % 5);
            cell.border_widths = sides(w, w + 1, 4 - w, 1);
            row.push_back(std::move(cell));
        }
        rows.push_back(std::move(row));
    }
    TableFlowable table = TableFlowable::make(std::move(rows));
    std::vector<TableRow> header;
    TableRow head;
    head.push_back(text_cell("Head"));
    head.push_back(text_cell("Head"));
    head[0].border_widths = sides(3, 3, 3, 3);
    header.push_back(std::move(head));
    table = std::move(table).with_header_rows(std::move(header));
    table.header_repeat = true;
    table.separate_borders = false;
    table.border_widths = sides(2, 2, 2, 2);
    const auto n = static_cast<std::uint32_t>(body_rows + 2);
    table.body_range = {0, n - 2};
    table.footer_range = {n - 2, n};
    table.footer_present = true;
    return table;
}

TEST(TableLongFragments, WrapAndSplitMatchAFullRowLayout) {
  for (const bool fixed : {false, true}) {
    auto table = std::make_unique<TableFlowable>(collapsed_table_with_footers(40));
    table->fixed_layout = fixed;
    FlowableBox rest = std::move(table);
    int pages = 0;
    while (rest && pages < 40) {
        const auto& fragment = static_cast<const TableFlowable&>(*rest);
        const FragmentGeometry geometry = fragment_geometry(fragment, pt(200));
        const std::vector<Pt> widths = fragment.data->cached_column_widths(
            geometry.columns_width, geometry.column_count, fragment.layout_mode(), fragment.separate_borders).used;
        Pt expected{};
        for (const Pt h : layout_table_rows(fragment, widths, geometry.column_count, Pt{}))
            expected = canvas::pt_add(expected, h);
        expected = canvas::pt_add(expected, collapsed_edge_allowance(fragment, widths, geometry.column_count));
        EXPECT_EQ(points(fragment.wrap(pt(200), pt(120)).height), points(expected)) << "page " << pages << fixed;
        if (!fixed) {
            // The outer borders from the running maxima equal those of a walk over every row.
            const std::vector<Pt> trial = equal_column_widths(pt(200), geometry.column_count);
            const EdgeInsets outer = table_outer_border_widths(fragment, trial, geometry.column_count);
            EXPECT_EQ(geometry.columns_width,
                      pt_nonneg(canvas::pt_sub(canvas::pt_sub(pt(200), half_width(outer.right)), half_width(outer.left))));
        }
        SplitResult parts = rest->split(pt(200), pt(120));
        if (!parts) break;
        // The first part fits the page by the full measurement as well.
        EXPECT_LE(parts->first->wrap(pt(200), pt(120)).height, pt(120)) << "page " << pages;
        rest = std::move(parts->rest);
        ++pages;
    }
    EXPECT_GT(pages, 5);
  }
}

}  // namespace
}  // namespace qm::layout
