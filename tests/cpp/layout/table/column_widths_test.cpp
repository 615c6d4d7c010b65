// Cell text widths and lines, and column widths in automatic and fixed layout.

#include "layout/table/column_widths.h"

#include <tuple>

#include <gtest/gtest.h>

#include "base/parallel.h"
#include "layout/table/table_flowable.h"
#include "text/line_cache.h"
#include "table_test_support.h"

namespace qm::layout {
namespace {

using namespace table_test;

std::vector<std::string> line_texts(const CellLines& lines) {
    std::vector<std::string> out;
    for (const text::ParagraphLine& line : *lines) out.push_back(line.text);
    return out;
}

TEST(CellTextWidth, StandardFaceWidthsWithoutARegistry) {
    EXPECT_EQ(points(text_cell("").text_width("abc")), 18);
    EXPECT_EQ(points(text_cell("", 1).text_width("abc")), 1.8);  // Courier's 0.6 em, however small
    TableCell helvetica = text_cell("");
    restyle(helvetica, [](text::ParagraphStyle& s) { s.font_name = text::SharedString(std::string("Helvetica")); });
    EXPECT_EQ(points(helvetica.text_width("abc")), 16.12);  // a 556 + b 556 + c 500 thousandths at 10 pt
    EXPECT_EQ(points(text_cell("").text_width("")), 0);
    TableCell spaced = text_cell("");
    restyle(spaced, [](text::ParagraphStyle& s) { s.letter_spacing = pt(-100); });
    EXPECT_EQ(points(spaced.text_width("abc")), 0);
}

TEST(CellTextWidth, TabsMoveToStops) {
    const TableCell cell = text_cell("");  // space 6 pt, tab stops every 48 pt
    EXPECT_EQ(points(cell.text_width("a\tb")), 48 + 6);
    EXPECT_EQ(points(cell.text_width("abcdefgh\tb")), 96 + 6);
    EXPECT_EQ(points(cell.text_width("\t")), 48);
    TableCell no_tabs = text_cell("");
    restyle(no_tabs, [](text::ParagraphStyle& s) { s.tab_size = style::TabSizeNumber{0.0f}; });
    EXPECT_EQ(points(no_tabs.text_width("a\tb")), 12);
}

TEST(CellTextWidth, WidestLine) {
    EXPECT_EQ(points(text_cell("ab\nabcd\na").widest_line_width()), 24);
    EXPECT_EQ(points(text_cell("").widest_line_width()), 0);
}

TEST(CellTextWidth, ExtentsFollowTheWrappingMode) {
    enum class Mode { Words, PreserveSpaces, NoWrap };
    struct Case {
        const char* text;
        Mode mode;
        double min;
        double max;
    };
    // Courier at 10 pt: 6 pt a character.
    const std::vector<Case> cases = {
        {"ab abcd\na", Mode::Words, 24, 42},           // widest word, widest line
        {"   ", Mode::Words, 18, 18},                  // no word: the whole text
        {"", Mode::Words, 0, 0},
        {"ab  cd", Mode::PreserveSpaces, 6, 36},       // widest character
        {"a long line\nnext", Mode::NoWrap, 66, 66},  // nothing breaks but line feeds
    };
    for (const Case& c : cases) {
        TableCell cell = text_cell(c.text);
        cell.preserve_spaces = c.mode == Mode::PreserveSpaces;
        cell.no_wrap = c.mode == Mode::NoWrap;
        for (int round = 0; round < 2; ++round) {
            const CellTextExtents extents = cell.text_extents();
            EXPECT_EQ(points(extents.min_content), c.min) << c.text << " / " << round;
            EXPECT_EQ(points(extents.max_content), c.max) << c.text << " / " << round;
        }
    }
}

// The extents follow the text they were measured for: a text changed after measuring, to one
// of the same size or not, is measured again.
TEST(CellTextWidth, ExtentsFollowAChangedText) {
    struct Case {
        const char* before;
        const char* after;
        double min;
        double max;
    };
    // Courier at 10 pt: 6 pt a character.
    const std::vector<Case> cases = {
        {"ab cd", "abc d", 18, 30},     // same size, another widest word
        {"ab cd", "ab cd ef", 12, 48},  // longer
        {"abcdef", "", 0, 0},
    };
    for (const Case& c : cases) {
        TableCell cell = text_cell(c.before);
        (void)cell.text_extents();
        cell.text = c.after;
        const CellTextExtents extents = cell.text_extents();
        EXPECT_EQ(points(extents.min_content), c.min) << c.before << " -> " << c.after;
        EXPECT_EQ(points(extents.max_content), c.max) << c.before << " -> " << c.after;
    }
}

TEST(CellTextWidth, PlaceholderMeasuresNoneOfTheSpanningText) {
    TableCell spanning = text_cell("abcd efg");
    spanning.rowspan = 2;
    ASSERT_EQ(points(spanning.text_extents().max_content), 48);
    const TableCell placeholder = TableCell::placeholder_from(spanning);
    EXPECT_EQ(points(placeholder.text_extents().min_content), 0);
    EXPECT_EQ(points(placeholder.widest_line_width()), 0);
    EXPECT_EQ(points(spanning.clone().widest_line_width()), 48);
}

TEST(CellLines, WordMode) {
    struct Case {
        const char* text;
        double width;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"aa bb", 30, {"aa bb"}},          // exactly fits: 12 + 6 + 12
        {"aa   bb", 30, {"aa bb"}},        // white space collapsed
        {"aa bb", 29.999, {"aa", "bb"}},
        {"aa\nbb", 100, {"aa", "bb"}},
        {"aa\n\nbb", 100, {"aa", "", "bb"}},
        {"aa\n", 100, {"aa", ""}},
        {"   ", 100, {""}},
        {"abcdef b", 18, {"abc", "def", "b"}},  // a broken word ends its line
    };
    for (const Case& c : cases) {
        const TableCell cell = text_cell(c.text);
        EXPECT_EQ(line_texts(cell.lines(pt(c.width))), c.lines) << c.text;
    }
}

TEST(CellLines, NoWrapAndPreserveSpaces) {
    TableCell nowrap = text_cell("a long line\nnext");
    nowrap.no_wrap = true;
    nowrap.preserve_spaces = true;  // no_wrap wins
    EXPECT_EQ(line_texts(nowrap.lines(pt(10))), (std::vector<std::string>{"a long line", "next"}));
    TableCell preserve = text_cell("ab  cd");
    preserve.preserve_spaces = true;
    EXPECT_EQ(line_texts(preserve.lines(pt(18))), (std::vector<std::string>{"ab ", " cd"}));
}

TEST(CellLines, RecordWhichLinesEndBetweenWords) {
    // Tagged text reads a space after such a line: the next one starts past a space or line feed.
    struct Case {
        const char* text;
        double width;
        bool preserve_spaces;
        std::vector<bool> ends_between_words;  // one per line but the last
    };
    const std::vector<Case> cases = {
        {"aa bb cc", 12, false, {true, true}},
        {"aa   bb", 12, false, {true}},          // white space collapsed
        {"  aa bb", 12, false, {true}},          // the first line starts past spaces
        {"aa\nbb", 100, false, {true}},
        {"aa\n\nbb", 100, false, {true, true}},
        {"abcdef b", 18, false, {false, true}},  // a word broken between characters, then a word
        {"abcdef", 18, true, {false}},
    };
    for (const Case& c : cases) {
        TableCell cell = text_cell(c.text);
        cell.preserve_spaces = c.preserve_spaces;
        const CellLines lines = cell.lines(pt(c.width));
        std::vector<bool> ends;
        for (std::size_t i = 1; i < lines->size(); ++i)
            ends.push_back(text::word_break_before(cell.text, (*lines)[i].source_start));
        EXPECT_EQ(ends, c.ends_between_words) << c.text;
    }
}

TEST(CellLines, EmptyTextAndWidthBelowOnePoint) {
    const TableCell empty = text_cell("");
    EXPECT_TRUE(empty.lines(pt(100))->empty());
    const TableCell cell = text_cell("ab");
    const CellLines at_one = cell.lines(pt(1));
    EXPECT_EQ(cell.lines(pt(0.5)), at_one);
    EXPECT_EQ(cell.lines(pt(-4)), at_one);
    EXPECT_EQ(line_texts(at_one), (std::vector<std::string>{"a", "b"}));
}

TEST(CellLines, CacheKeepsFourWidths) {
    const TableCell cell = text_cell("abc def");
    const CellLines first = cell.lines(pt(100));
    for (const double w : {101.0, 102.0, 103.0, 104.0}) (void)cell.lines(pt(w));
    EXPECT_NE(cell.lines(pt(100)), first);  // evicted: laid out anew
    EXPECT_EQ(line_texts(cell.lines(pt(100))), line_texts(first));
}

TEST(CellLines, LineWidthsAreMeasuredWhole) {
    const TableCell cell = text_cell("ab cd");
    const CellLines lines = cell.lines(pt(100));
    ASSERT_EQ(lines->size(), 1u);
    EXPECT_EQ(points(lines->front().width), 30);
    EXPECT_EQ(lines->front().extent, lines->front().width);
}

TEST(SpreadWidth, Rules) {
    struct Case {
        std::vector<std::int64_t> values;
        std::uint32_t c, s;
        std::int64_t v;
        std::vector<std::int64_t> expected;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0}, 0, 3, 10001, {3334, 3334, 3333}},
        {{1000, 3000}, 0, 2, 12000, {3000, 9000}},
        {{1000, 1000, 1000}, 0, 3, 10000, {3333, 3333, 3334}},
        {{0, 1000, 0}, 0, 3, 4000, {0, 4000, 0}},  // zero entries stay zero unless last
        {{5000}, 0, 1, 3000, {5000}},
        {{5000, 0}, 1, 5, 3000, {5000, 3000}},  // clipped to the list
        {{2000, 2000}, 0, 2, 4000, {2000, 2000}},
    };
    for (const Case& c : cases) {
        std::vector<std::int64_t> values = c.values;
        spread_width_over_span(values, c.c, c.s, c.v);
        EXPECT_EQ(values, c.expected);
    }
}

TableFlowable width_table(const std::vector<std::vector<std::pair<std::string, std::uint32_t>>>& rows) {
    std::vector<TableRow> out;
    for (const auto& r : rows) {
        TableRow row;
        for (const auto& [text, span] : r) {
            TableCell cell = text_cell(text);
            cell.colspan = span;
            row.push_back(std::move(cell));
        }
        out.push_back(std::move(row));
    }
    return TableFlowable::make(std::move(out));
}

std::vector<double> widths_of(const TableData& data, double available, std::uint32_t columns,
                              TableLayoutMode mode = TableLayoutMode::Auto) {
    std::vector<double> out;
    for (const Pt w : compute_table_column_widths(data, pt(available), columns, mode, true)) out.push_back(points(w));
    return out;
}

TEST(AutoColumnWidths, Distribution) {
    // "aaaa" is 24 pt wide at most and at least; "bb bb" 30 pt at most, 12 pt at least.
    const TableFlowable table = width_table({{{"aaaa", 1}, {"bb bb", 1}}});
    EXPECT_EQ(widths_of(*table.data, 108, 2), (std::vector<double>{48, 60}));   // in proportion to max
    EXPECT_EQ(widths_of(*table.data, 30, 2), (std::vector<double>{24, 12}));    // minimums don't fit
    EXPECT_EQ(widths_of(*table.data, 45, 2), (std::vector<double>{24, 21}));    // in between
    const TableFlowable empty = TableFlowable::make({});
    EXPECT_EQ(widths_of(*empty.data, 100, 3), (std::vector<double>{33.334, 33.333, 33.333}));
    EXPECT_EQ(widths_of(*empty.data, 0, 2), (std::vector<double>{0.001, 0}));
}

TEST(AutoColumnWidths, PercentagesAreWishesNotMinimums) {
    // 70% and 50% of 100 pt ask for more than the table has: they share it as maximums do.
    TableFlowable table = width_table({{{"a", 1}, {"b", 1}}});
    declare_width(table.data->body_rows[0][0], CssLength::percent(0.7f));
    declare_width(table.data->body_rows[0][1], CssLength::percent(0.5f));
    const std::vector<double> shared = widths_of(*table.data, 100, 2);
    EXPECT_EQ(shared[0] + shared[1], 100);
    EXPECT_GT(shared[0], shared[1]);
    // Beside a 100% column a column keeps its minimum, and the table its width.
    TableFlowable beside = width_table({{{"a", 1}, {"bb bb", 1}}});
    declare_width(beside.data->body_rows[0][0], CssLength::percent(1.0f));
    const std::vector<double> kept = widths_of(*beside.data, 100, 2);
    EXPECT_GE(kept[1], 12);
    EXPECT_EQ(kept[0] + kept[1], 100);
    // An absolute width stays a minimum.
    TableFlowable fixed = width_table({{{"a", 1}, {"b", 1}}});
    declare_width(fixed.data->body_rows[0][0], CssLength::absolute(pt(80)));
    declare_width(fixed.data->body_rows[0][1], CssLength::absolute(pt(50)));
    EXPECT_EQ(widths_of(*fixed.data, 100, 2), (std::vector<double>{80, 50}));
}

// A percentage column is its share of the table's width, never below its minimum, the shares
// past 100% cut from the last columns; the others share what is left.
TEST(AutoColumnWidths, PercentageColumnsTakeTheirShareOfTheTable) {
    // "bb bb bb bb" is 66 pt wide at most, 12 pt at least; "aaaa" 24 pt; "bb bb" 30 pt, 12 pt.
    struct Case {
        const char* name;
        std::vector<const char*> texts;
        std::vector<std::optional<float>> cell_percents;
        std::optional<float> first_column_percent;
        double available;
        std::vector<double> expected;
    };
    const std::vector<Case> cases = {
        {"wraps below its widest line", {"bb bb bb bb", "aaaa"}, {0.5f, std::nullopt}, std::nullopt, 100, {50, 50}},
        {"column element's percentage", {"bb bb bb bb", "aaaa"}, {}, 0.5f, 100, {50, 50}},
        {"never below its minimum", {"aaaa", "bb bb"}, {0.1f, std::nullopt}, std::nullopt, 100, {24, 76}},
        {"past 100% cut from the last", {"a", "b"}, {0.7f, 0.5f}, std::nullopt, 100, {70, 30}},
        {"grows first in a narrow table", {"bb bb bb bb", "bb bb"}, {0.9f, std::nullopt}, std::nullopt, 30, {18, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableRow row;
        for (const char* text : c.texts) row.push_back(text_cell(text));
        for (std::size_t i = 0; i < c.cell_percents.size(); ++i)
            if (c.cell_percents[i]) declare_width(row[i], CssLength::percent(*c.cell_percents[i]));
        std::vector<TableRow> rows;
        rows.push_back(std::move(row));
        TableFlowable table = TableFlowable::make(std::move(rows));
        if (c.first_column_percent)
            table = std::move(table).with_column_widths(
                {ColumnWidthSpec{CssLength::percent(*c.first_column_percent), pt(12), pt(12)}});
        EXPECT_EQ(widths_of(*table.data, c.available, 2), c.expected);
    }
}

// With collapsing borders the cells at the table's left and right edges hold half of the widest
// outer border there where their own is narrower.
TEST(AutoColumnWidths, EdgeCellsHoldHalfTheOuterBorders) {
    TableFlowable table = width_table({{{"aaaa", 1}, {"bb bb", 1}, {"aa", 1}}});
    table.data->body_rows[0][2].border_widths = sides(0, 10, 0, 0);
    auto collapsed = [&](OuterSideWidths outer) {
        std::vector<double> out;
        for (const Pt w : compute_table_column_widths(*table.data, pt(10), 3, TableLayoutMode::Auto, false, outer))
            out.push_back(points(w));
        return out;
    };
    // The minimums (24, 12, 12 pt, the last with half its own 10 pt border): the left edge gains
    // 2 pt, the right edge keeps its wider own border.
    EXPECT_EQ(collapsed({}), (std::vector<double>{24, 12, 17}));
    EXPECT_EQ(collapsed(OuterSideWidths{pt(4), pt(6)}), (std::vector<double>{26, 12, 17}));
    EXPECT_EQ(collapsed(OuterSideWidths{pt(4), pt(16)}), (std::vector<double>{26, 12, 20}));
}

// With collapsing borders a cell holds half of the border that wins between it and its
// neighbour, whoever owns it: its own, the next cell's or a column's.
TEST(AutoColumnWidths, CellsHoldHalfTheResolvedBorderBetweenThem) {
    // "aaaa" is 24 pt at least and "bb bb" 12 pt; 10 pt of table width keeps them at their minimums.
    struct Case {
        const char* name;
        double first_right;
        double second_left;
        std::optional<double> second_column_left;
        bool second_left_hidden;
        std::vector<double> expected;
    };
    const std::vector<Case> cases{
        {"equal borders", 2, 2, std::nullopt, false, {25, 13}},
        {"the wider of the two", 4, 2, std::nullopt, false, {26, 14}},
        {"the next cell's wider border", 0, 10, std::nullopt, false, {29, 17}},
        {"the first cell's wider border", 10, 0, std::nullopt, false, {29, 17}},
        {"a column's wider border", 1, 1, 8, false, {28, 16}},
        {"a hidden side suppresses the border", 10, 6, std::nullopt, true, {24, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableFlowable table = width_table({{{"aaaa", 1}, {"bb bb", 1}}});
        TableCell& first = table.data->body_rows[0][0];
        TableCell& second = table.data->body_rows[0][1];
        first.border_widths = sides(0, c.first_right, 0, 0);
        second.border_widths = sides(0, 0, 0, c.second_left);
        if (c.second_left_hidden) edit_border_look(second, [](CellBorderLook& look) { look.hidden[3] = 1; });
        if (c.second_column_left) {
            BoxBorderSpec column;
            column.widths = sides(0, 0, 0, *c.second_column_left);
            table = std::move(table).with_column_borders({std::nullopt, column});
        }
        std::vector<double> widths;
        for (const Pt w : compute_table_column_widths(*table.data, pt(10), 2, TableLayoutMode::Auto, false))
            widths.push_back(points(w));
        EXPECT_EQ(widths, c.expected);
    }
}

// Width beyond the maximums goes to the columns of no declared width first, in proportion to
// their maximums; a cell's width declares one as a column's does.
TEST(AutoColumnWidths, ExcessWidthGoesToTheColumnsOfNoDeclaredWidth) {
    struct Case {
        const char* name;
        std::vector<std::optional<double>> column_widths;
        std::vector<std::optional<CssLength>> cell_widths;
        std::vector<std::string> texts;
        std::vector<double> expected;
    };
    const auto none = std::nullopt;
    const std::vector<Case> cases{
        {"column widths", {50, 150, none}, {}, {"a", "a", "a"}, {50, 150, 80}},
        {"cell widths", {}, {len(50), len(150), none}, {"a", "a", "a"}, {50, 150, 80}},
        {"auto columns by their maximums", {50, none, none}, {}, {"a", "aaa", "a"}, {50, 172.5, 57.5}},
        {"empty auto columns evenly", {50, none, none}, {}, {"a", "", ""}, {50, 115, 115}},
        {"fixed columns when none is auto", {50, 150}, {}, {"a", "a"}, {70, 210}},
        {"fixed columns before percentage ones", {}, {CssLength::percent(0.1f), len(50)}, {"a", "a"}, {28, 252}},
        {"percentage columns when only they are left", {}, {CssLength::percent(0.1f), CssLength::percent(0.2f)},
         {"a", "a"}, {28 + 196.0 / 3, 56 + 392.0 / 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::uint32_t>> row;
        for (const std::string& text : c.texts) row.emplace_back(text, 1);
        TableFlowable table = width_table({row});
        for (std::size_t i = 0; i < c.cell_widths.size(); ++i)
            declare_width(table.data->body_rows[0][i], c.cell_widths[i]);
        std::vector<ColumnWidthSpec> specs;
        for (const std::optional<double> w : c.column_widths)
            specs.push_back(ColumnWidthSpec{w ? std::optional<CssLength>(len(*w)) : std::nullopt, pt(12), pt(12)});
        table = std::move(table).with_column_widths(std::move(specs));
        const std::vector<double> widths = widths_of(*table.data, 280, static_cast<std::uint32_t>(c.texts.size()));
        ASSERT_EQ(widths.size(), c.expected.size());
        for (std::size_t i = 0; i < widths.size(); ++i) EXPECT_NEAR(widths[i], c.expected[i], 0.002) << i;
    }
}

// A column whose width is declared as a length takes that width or its minimum, whatever its
// cells' widest lines; a spanning cell's width holds the columns it spans to it.
TEST(AutoColumnWidths, DeclaredLengthIsTheColumnsWidest) {
    // "bb bb bb bb" is 66 pt wide at most, 12 pt at least; 6 pt a character.
    struct Case {
        const char* name;
        std::vector<std::vector<std::pair<std::string, std::uint32_t>>> rows;
        // (row, cell, width) of the cells given one.
        std::vector<std::tuple<std::size_t, std::size_t, double>> cell_widths;
        std::optional<double> first_column_width;
        std::vector<double> expected;
    };
    const std::vector<Case> cases{
        {"cell width", {{{"bb bb bb bb", 1}, {"a", 1}}}, {{0, 0, 30}}, std::nullopt, {30, 70}},
        {"below the minimum", {{{"bb bb", 1}, {"a", 1}}}, {{0, 0, 5}}, std::nullopt, {12, 88}},
        {"column element", {{{"bb bb bb bb", 1}, {"a", 1}}}, {}, 30, {30, 70}},
        {"a cell of no width in the column", {{{"a", 1}, {"a", 1}}, {{"bb bb bb bb", 1}, {"a", 1}}}, {{0, 0, 30}},
         std::nullopt, {30, 70}},
        {"the wider of two cells", {{{"bb bb bb bb", 1}, {"a", 1}}, {{"a", 1}, {"a", 1}}}, {{0, 0, 20}, {1, 0, 30}},
         std::nullopt, {30, 70}},
        {"spanning cell", {{{"bb bb bb bb bb bb", 2}, {"a", 1}}, {{"a", 1}, {"a", 1}, {"a", 1}}}, {{0, 0, 40}},
         std::nullopt, {20, 20, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableFlowable table = width_table(c.rows);
        for (const auto& [row, cell, width] : c.cell_widths)
            declare_width(table.data->body_rows[row][cell], len(width));
        if (c.first_column_width)
            table = std::move(table).with_column_widths({ColumnWidthSpec{len(*c.first_column_width), pt(12), pt(12)}});
        double available = 0;
        for (const double w : c.expected) available += w;
        EXPECT_EQ(widths_of(*table.data, available, static_cast<std::uint32_t>(c.expected.size())), c.expected);
    }
}

TEST(AutoColumnWidths, HintsAndCollapsedColumns) {
    TableFlowable table = width_table({{{"a", 1}, {"a", 1}, {"a", 1}}});
    table = std::move(table).with_column_widths({ColumnWidthSpec{len(60), pt(12), pt(12)}});
    table = std::move(table).with_collapsed_columns({0, 0, 1});
    // Max widths 60, 6, 6 in 144 pt: the columns of no declared width take the other 72 pt, 36
    // each; the collapsed column gives its width to nobody.
    EXPECT_EQ(widths_of(*table.data, 144, 3), (std::vector<double>{60, 42, 0}));
}

TEST(AutoColumnWidths, SpanningCellsSpreadOverTheirColumns) {
    const TableFlowable table = width_table({{{"aa", 1}, {"aaaaaaaa", 1}}, {{"aaaaaaaaaaaa", 2}}});
    // The 12 pt shortfall over columns of 12 and 48 pt: 12 * 12 / 60 to the first, the rest to the last.
    EXPECT_EQ(widths_of(*table.data, 72, 2), (std::vector<double>{14.4, 57.6}));
}

TEST(AutoColumnWidths, SameWidthsOnEveryWorkerCount) {
    // Row 0: cells of 10 and 80 pt; row 32 spans both with 90 pt; 64 rows in all.
    std::vector<std::vector<std::pair<std::string, std::uint32_t>>> rows(64);
    rows[0] = {{std::string(5, 'a'), 1}, {std::string(40, 'a'), 1}};
    rows[32] = {{std::string(45, 'a'), 2}};
    TableFlowable table = width_table(rows);
    for (TableRow& row : table.data->body_rows)
        for (TableCell& cell : row)  // 2 pt per character
            restyle(cell, [](text::ParagraphStyle& s) { s.font_size = pt(10.0 / 3.0); });
    std::vector<std::vector<double>> results;
    for (const std::uint32_t workers : {1u, 2u, 8u}) {
        const WorkerCountOverride override_count(workers);
        results.push_back(widths_of(*table.data, 90, 2));
    }
    EXPECT_EQ(results[0], (std::vector<double>{10, 80}));
    EXPECT_EQ(results[1], results[0]);
    EXPECT_EQ(results[2], results[0]);
}

TEST(FixedColumnWidths, WorkedValues) {
    struct Case {
        const char* name;
        std::vector<std::optional<double>> column_hints;
        std::vector<std::pair<std::optional<double>, std::uint32_t>> first_row;
        std::uint32_t columns;
        double available;
        std::vector<double> expected;
    };
    const std::vector<Case> cases = {
        {"no hints", {}, {}, 3, 100, {33.334, 33.333, 33.333}},
        {"one column hint", {100}, {}, 3, 400, {100, 150, 150}},
        {"spanning first-row cell", {}, {{90, 2}}, 3, 300, {45, 45, 210}},
        {"cell over a hinted column", {std::nullopt, 40}, {{100, 2}}, 3, 300, {60, 40, 200}},
        {"hints wider than available", {300, 300}, {}, 3, 400, {300, 300, 0}},
        {"spare in proportion", {100, 300}, {}, 2, 600, {150, 450}},
        {"zero hints share evenly", {0, 0, 0}, {}, 3, 100, {33.334, 33.333, 33.333}},
        {"tiny hints", {0.001, 0.002, 0.004}, {}, 3, 0.010, {0.002, 0.003, 0.005}},
        {"zero-width spanning cell", {}, {{0, 5}}, 5, 0.007, {0.002, 0.002, 0.001, 0.001, 0.001}},
        {"hinted column stays", {std::nullopt, 50}, {{10, 2}}, 3, 300, {0, 50, 250}},
        {"cell cut at the last column", {}, {{std::nullopt, 1}, {60, 5}}, 3, 100, {40, 30, 30}},
    };
    for (const Case& c : cases) {
        std::vector<TableRow> rows;
        TableRow first;
        for (const auto& [width, span] : c.first_row) {
            TableCell cell = text_cell("ignored text");
            if (width) declare_width(cell, len(*width));
            cell.colspan = span;
            first.push_back(std::move(cell));
        }
        rows.push_back(std::move(first));
        TableFlowable table = TableFlowable::make(std::move(rows));
        std::vector<ColumnWidthSpec> specs;
        for (const auto& hint : c.column_hints)
            specs.push_back(ColumnWidthSpec{hint ? std::optional<CssLength>(len(*hint)) : std::nullopt, pt(12), pt(12)});
        table = std::move(table).with_column_widths(std::move(specs));
        EXPECT_EQ(widths_of(*table.data, c.available, c.columns, TableLayoutMode::Fixed), c.expected) << c.name;
    }
}

// A first-row cell's width is its content box: its padding and borders join it in the column,
// the borders whole in the separated model and halved in the collapsing one.
TEST(FixedColumnWidths, CellWidthCountsItsPaddingAndBorders) {
    struct Case {
        const char* name;
        CssLength width;
        bool border_box;
        bool full_borders;
        std::vector<double> expected;
    };
    const std::vector<Case> cases = {
        {"separated borders", len(60), false, true, {108, 92}},
        {"collapsed borders", len(60), false, false, {104, 96}},
        {"border-box", len(60), true, true, {60, 140}},
        {"percentage of the table", CssLength::percent(0.25f), false, true, {50, 150}},
    };
    for (const Case& c : cases) {
        TableCell cell = text_cell("x");
        declare_width(cell, c.width);
        cell.width_is_border_box = c.border_box;
        cell.padding = sides(0, 20, 0, 20);
        cell.border_widths = sides(0, 3, 0, 5);
        std::vector<TableRow> rows;
        rows.push_back(row_of({}));
        rows[0].push_back(std::move(cell));
        rows[0].push_back(text_cell("y"));
        const TableFlowable table = TableFlowable::make(std::move(rows));
        std::vector<double> got;
        for (const Pt w : compute_table_column_widths(*table.data, pt(200), 2, TableLayoutMode::Fixed, c.full_borders))
            got.push_back(points(w));
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(FixedColumnWidths, OnlyTheFirstHeaderRowCounts) {
    std::vector<TableRow> rows;
    TableRow body;
    TableCell cell = text_cell("x");
    declare_width(cell, len(90));
    body.push_back(std::move(cell));
    rows.push_back(std::move(body));
    TableFlowable table = TableFlowable::make(std::move(rows));
    std::vector<TableRow> header;
    header.emplace_back();
    table = std::move(table).with_header_rows(std::move(header));
    EXPECT_EQ(widths_of(*table.data, 100, 2, TableLayoutMode::Fixed), (std::vector<double>{50, 50}));
}

}  // namespace
}  // namespace qm::layout
