#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "../base/temp_directory.h"
#include "golden.h"
#include "html/tokenizer.h"
#include "layout/container_flowable.h"
#include "layout/expanded_width_flowable.h"
#include "layout/forwarding_flowable.h"
#include "layout/meta_flowable.h"
#include "layout/table/table_flowable.h"
#include "story/table_attributes.h"
#include "story_build_support.h"
#include "story_test_util.h"
#include "trace/event_log.h"

namespace qm::story {
namespace {

using canvas::Pt;
using css::CssLength;
using layout::TableCell;
using layout::TableFlowable;
using testing::all_of_kind;
using testing::StoryFixture;

// The display the render's default stylesheet gives table elements.
constexpr std::string_view kTableCss =
    "table{display:block} thead,tbody,tfoot,tr{display:block} td,th{display:table-cell;padding:1px}"
    "caption{display:table-caption} th{font-weight:bold}";

using testing::milli;
CssLength abs_milli(std::int64_t value) { return CssLength::absolute(milli(value)); }

// The story of `html` (inside a body) with the table stylesheet, kept with its first table.
struct BuiltTable {
    explicit BuiltTable(std::string_view html, std::string_view css = "")
        : story(StoryFixture(std::string(kTableCss) + std::string(css)).build(html)) {
        const auto tables = all_of_kind<TableFlowable>(story);
        if (!tables.empty()) table = tables.front();
    }
    const TableCell& body(std::size_t row, std::size_t cell) const { return table->data->body_rows.at(row).at(cell); }
    Story story;
    const TableFlowable* table = nullptr;
};

TEST(TableBuilder, RowSpansLeavePlaceholdersThatCarryNoSemantics) {
    const BuiltTable t("<table><tr><td rowspan=3>a</td><td>b</td></tr><tr><td>c</td></tr><tr><td>d</td></tr>"
                       "<tr><td>e</td><td>f</td></tr></table>");
    ASSERT_NE(t.table, nullptr);
    ASSERT_EQ(t.table->data->body_rows.size(), 4u);
    EXPECT_EQ(t.body(0, 0).rowspan, 3u);
    EXPECT_NE(t.body(0, 0).owner, nullptr);
    for (std::size_t row : {1u, 2u}) {
        const TableCell& p = t.body(row, 0);
        EXPECT_TRUE(p.placeholder);
        EXPECT_FALSE(p.visible);
        EXPECT_TRUE(p.text.empty());
        EXPECT_EQ(p.owner, nullptr);
        EXPECT_EQ(p.rowspan, 1u);
        EXPECT_EQ(t.body(row, 1).text, row == 1 ? "c" : "d");
    }
    EXPECT_FALSE(t.body(2, 0).last_row_of_group);
    EXPECT_TRUE(t.body(3, 0).last_row_of_group);
    EXPECT_TRUE(t.body(1, 0).collapsed_row == false && t.body(1, 0).first_row_of_group == false);
    // The span ends with its rows: the fourth row has two real cells.
    EXPECT_FALSE(t.body(3, 0).placeholder);
    EXPECT_EQ(t.body(3, 0).text, "e");
}

struct SpanCase {
    const char* cell;
    std::uint32_t colspan;
    std::uint32_t rowspan;
};

// The first cell of the first of four rows in one group.
TEST(TableBuilder, SpanAttributes) {
    const SpanCase cases[] = {
        {"<td colspan=0>", 1, 1},        {"<td colspan=x>", 1, 1},       {"<td colspan=-2>", 1, 1},
        {"<td colspan=+2>", 2, 1},       {"<td COLSPAN=' 3 '>", 3, 1},   {"<td colspan=99999999999>", 1, 1},
        {"<td colspan=2000>", 1000, 1},  {"<td rowspan=0>", 1, 4},       {"<td rowspan=9>", 1, 4},
        {"<td rowspan=2>", 1, 2},        {"<td rowspan=''>", 1, 1},      {"<td ROWSPAN=3>", 1, 3},
    };
    for (const SpanCase& c : cases) {
        const BuiltTable t(std::string("<table><tbody><tr>") + c.cell +
                           "a</td></tr><tr><td>b</td></tr><tr><td>c</td></tr><tr><td>d</td></tr></tbody>"
                           "<tbody><tr><td>next</td></tr></tbody></table>");
        ASSERT_NE(t.table, nullptr) << c.cell;
        EXPECT_EQ(t.body(0, 0).colspan, c.colspan) << c.cell;
        EXPECT_EQ(t.body(0, 0).rowspan, c.rowspan) << c.cell;
        // A row span never continues into the next group.
        ASSERT_EQ(t.table->data->body_rows.size(), 5u);
        EXPECT_FALSE(t.body(4, 0).placeholder) << c.cell;
        std::size_t placeholders = 0;
        for (std::size_t row = 1; row < 4; ++row) placeholders += t.body(row, 0).placeholder ? 1 : 0;
        EXPECT_EQ(placeholders, c.rowspan - 1) << c.cell;
    }
}

TEST(TableBuilder, ColumnSpanningRowSpanCoversEveryColumn) {
    const BuiltTable t("<table><tr><td colspan=2 rowspan=2>a</td><td>b</td></tr><tr><td>c</td></tr></table>");
    ASSERT_NE(t.table, nullptr);
    const layout::TableRow& second = t.table->data->body_rows.at(1);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_TRUE(second[0].placeholder);
    EXPECT_TRUE(second[1].placeholder);
    EXPECT_EQ(second[0].colspan, 1u);
    EXPECT_EQ(second[2].text, "c");
}

TEST(TableBuilder, SectionsHeaderRepeatAndFooter) {
    // tfoot written first still comes last; the second thead is a body group.
    const BuiltTable t("<table><tfoot><tr><td>f</td></tr></tfoot><thead><tr><th>h</th></tr></thead>"
                       "<tbody><tr><td>b1</td></tr><tr><td>b2</td></tr></tbody>"
                       "<thead><tr><th>h2</th></tr></thead></table>");
    ASSERT_NE(t.table, nullptr);
    const layout::TableData& data = *t.table->data;
    ASSERT_EQ(data.header_rows.size(), 1u);
    EXPECT_EQ(data.header_rows[0][0].text, "h");
    ASSERT_EQ(data.body_rows.size(), 4u);
    EXPECT_EQ(data.body_rows[0][0].text, "b1");
    EXPECT_EQ(data.body_rows[2][0].text, "h2");
    EXPECT_EQ(data.body_rows[3][0].text, "f");
    EXPECT_TRUE(t.table->header_repeat);
    EXPECT_TRUE(t.table->footer_present);
    EXPECT_EQ(t.table->body_range, (layout::RowRange{0, 3}));
    EXPECT_EQ(t.table->footer_range, (layout::RowRange{3, 4}));
    EXPECT_EQ(data.row_attributes.size(), 4u);
    EXPECT_EQ(data.row_break_hints.size(), 4u);
    EXPECT_EQ(data.row_keep_ranges.size(), 4u);
}

TEST(TableBuilder, OnlyHeaderRowsBecomeBodyRows) {
    const BuiltTable t("<table><thead><tr><th>a</th></tr><tr><th>b</th></tr></thead></table>");
    ASSERT_NE(t.table, nullptr);
    EXPECT_TRUE(t.table->data->header_rows.empty());
    ASSERT_EQ(t.table->data->body_rows.size(), 2u);
    EXPECT_EQ(t.table->body_range, (layout::RowRange{0, 2}));
    EXPECT_FALSE(t.table->footer_present);
}

TEST(TableBuilder, KeepRangesRowAttributesAndOwnerIds) {
    const BuiltTable t("<table><tbody style='break-inside:avoid'><tr data-qm='a=1; b = two ;bad'><td data-qm-id=c1>x</td></tr>"
                       "<tr><td>y</td></tr></tbody><tbody><tr><td>z</td></tr></tbody></table>");
    ASSERT_NE(t.table, nullptr);
    const layout::TableData& data = *t.table->data;
    EXPECT_EQ(data.row_attributes[0], (layout::RowAttributes{{"a", "1"}, {"b", "two"}}));
    EXPECT_EQ(data.row_keep_ranges[0], (layout::RowRange{0, 2}));
    EXPECT_EQ(data.row_keep_ranges[1], (layout::RowRange{0, 2}));
    EXPECT_FALSE(data.row_keep_ranges[2].has_value());
    ASSERT_NE(t.body(0, 0).tag_extras->owner_id, nullptr);
    EXPECT_EQ(*t.body(0, 0).tag_extras->owner_id, "c1");
}

struct ScopeCase {
    const char* cell;
    const char* role;
    std::optional<std::string> scope;
};

TEST(TableBuilder, CellRolesAndScopes) {
    const ScopeCase cases[] = {
        {"<th>x</th>", "TH", "Column"},         {"<th scope=row>x</th>", "TH", "Row"},
        {"<th scope=ROWGROUP>x</th>", "TH", "RowGroup"}, {"<th scope=' colgroup '>x</th>", "TH", "ColGroup"},
        {"<th scope=both>x</th>", "TH", "Both"},  {"<th scope=Sideways>x</th>", "TH", "Sideways"},
        {"<th scope=''>x</th>", "TH", "Column"},  {"<td scope=row>x</td>", "TD", std::nullopt},
    };
    for (const ScopeCase& c : cases) {
        const BuiltTable t(std::string("<table><tr>") + c.cell + "</tr></table>");
        ASSERT_NE(t.table, nullptr) << c.cell;
        const TableCell& cell = t.body(0, 0);
        ASSERT_NE(cell.role, nullptr) << c.cell;
        EXPECT_EQ(*cell.role, c.role) << c.cell;
        EXPECT_EQ(cell.tag_extras->scope ? std::optional(*cell.tag_extras->scope) : std::nullopt, c.scope) << c.cell;
    }
    // A row's children that are not cells share one anonymous cell; a cell after them is the next.
    const BuiltTable t("<div style='display:table'><div style='display:table-row'><div>x</div><span>y</span>"
                       "<span style='display:table-cell'>z</span></div></div>");
    ASSERT_NE(t.table, nullptr);
    ASSERT_EQ(t.table->data->body_rows.at(0).size(), 2u);
    EXPECT_EQ(*t.body(0, 0).role, "TD");
    EXPECT_EQ(t.body(0, 0).tag_extras->scope, nullptr);
    EXPECT_EQ(*t.body(0, 1).role, "TD");
}

// A table that only lays out its content has no cells: each is the paragraph its phrasing
// content makes, or a neutral group of its blocks; a th is no header.
TEST(TableBuilder, LayoutTableCellsAreWhatTheyHold) {
    const std::pair<const char*, const char*> cases[] = {
        {"<th scope=col>x</th>", "P"}, {"<td>x <b>y</b></td>", "P"}, {"<td><p>x</p><p>y</p></td>", "Div"},
        {"<td></td>", "Div"},
    };
    for (const auto& [cell_html, role] : cases) {
        for (const char* table_role : {"presentation", " NONE "}) {
            const BuiltTable t(std::string("<table role='") + table_role + "'><tr>" + cell_html + "</tr></table>");
            ASSERT_NE(t.table, nullptr) << cell_html;
            ASSERT_NE(t.table->role, nullptr);
            EXPECT_EQ(*t.table->role, "Div");
            const TableCell& cell = t.body(0, 0);
            ASSERT_NE(cell.role, nullptr) << cell_html;
            EXPECT_EQ(*cell.role, role) << cell_html;
            EXPECT_EQ(cell.tag_extras->scope, nullptr) << cell_html;
            EXPECT_EQ(cell.owner, nullptr) << cell_html;
        }
    }
}

TEST(TableBuilder, TableAndCellsCarryTheirTableSemantics) {
    const BuiltTable t("<table><tr><th id=h>H</th><td headers=h>v</td></tr></table>");
    ASSERT_NE(t.table, nullptr);
    ASSERT_NE(t.table->owner, nullptr);
    ASSERT_NE(t.body(0, 0).owner, nullptr);
    ASSERT_NE(t.body(0, 1).owner, nullptr);
    EXPECT_EQ(t.body(0, 0).owner->table_key, t.table->owner->table_key);
    ASSERT_NE(t.body(0, 1).owner->headers, nullptr);
    EXPECT_EQ(t.body(0, 1).owner->headers->cells, std::vector<std::uint64_t>{*t.body(0, 0).owner->cell_key});
    ASSERT_NE(t.table->role, nullptr);
    EXPECT_EQ(*t.table->role, "Table");
}

TEST(TableBuilder, LegacyBorderAttribute) {
    const canvas::Color bevel{238.0f / 255.0f, 238.0f / 255.0f, 238.0f / 255.0f};
    const auto outset = static_cast<std::uint8_t>(css::BorderStyle::Outset);
    const auto inset = static_cast<std::uint8_t>(css::BorderStyle::Inset);
    const BuiltTable t("<table border=3><tr><td>a</td><td style='border-top:2px solid red'>b</td></tr></table>");
    ASSERT_NE(t.table, nullptr);
    for (const CssLength& width : t.table->border_widths) EXPECT_EQ(width, abs_milli(2250));
    EXPECT_EQ(t.table->side_border_colours, (layout::SideColors{bevel, bevel, bevel, bevel}));
    EXPECT_EQ(t.table->side_border_styles, (layout::SideBytes{outset, outset, outset, outset}));
    // Each cell gets a one-pixel inset border.
    const TableCell& plain = t.body(0, 0);
    for (const CssLength& width : plain.border_widths) EXPECT_EQ(width, abs_milli(750));
    EXPECT_EQ(plain.border_look->colours, (layout::SideColors{bevel, bevel, bevel, bevel}));
    EXPECT_EQ(plain.border_look->styles, (layout::SideBytes{inset, inset, inset, inset}));
    // A cell's own border replaces it on the sides it sets.
    const TableCell& own = t.body(0, 1);
    EXPECT_EQ(own.border_widths[0], abs_milli(1500));
    EXPECT_EQ(own.border_widths[1], abs_milli(750));
    EXPECT_EQ(own.border_look->styles[0], static_cast<std::uint8_t>(css::BorderStyle::Solid));
}

// A one-cell table's attributes and stylesheet, and two lengths of what it builds, in milli-points.
struct AttributeCase {
    const char* attributes;
    const char* css;
    std::int64_t first;
    std::int64_t second;
};

// Builds each case's table and compares the two lengths `measure` reads off it.
template <typename Measure>
void expect_lengths(std::span<const AttributeCase> cases, Measure measure) {
    for (const AttributeCase& c : cases) {
        const BuiltTable t(std::string("<table ") + c.attributes + "><tr><td>a</td></tr></table>", c.css);
        ASSERT_NE(t.table, nullptr) << c.attributes << c.css;
        const auto [first, second] = measure(t);
        EXPECT_EQ(first, abs_milli(c.first)) << c.attributes << c.css;
        EXPECT_EQ(second, abs_milli(c.second)) << c.attributes << c.css;
    }
}

// The table's right border and its cell's.
TEST(TableBuilder, BorderAttributeYieldsToCssBorderAndBadValues) {
    const AttributeCase cases[] = {
        {"border=3", "", 2250, 750},
        {"border=0", "", 0, 0},
        {"border=-1", "", 0, 0},
        {"border=1px", "", 0, 0},
        // The style attribute and document rules override the sides they set, the cells' too.
        {"border=3 style='border-top:1px solid'", "", 2250, 750},
        {"border=3 style='border:0'", "", 0, 750},
        {"border=3", "td{border:0}", 2250, 0},
        {"border=3", "*{border:none}", 0, 0},
        {"border=3", "@layer a{table, td{border-width:0}}", 0, 0},
    };
    expect_lengths(cases, [](const BuiltTable& t) {
        return std::pair{t.table->border_widths[1], t.body(0, 0).border_widths[1]};
    });
}

// The horizontal and the vertical spacing.
TEST(TableBuilder, CellspacingAndDefaultSpacing) {
    const AttributeCase cases[] = {
        {"cellspacing=0", "", 0, 0},
        {"", "", 1500, 1500},
        {"", "table{border-spacing:0}", 0, 0},
        // Only a spacing given to the table itself replaces the default; an inherited zero does not.
        {"", "body{border-spacing:0}", 1500, 1500},
        {"", "table{border-spacing:2px 4px}", 1500, 3000},
        {"cellspacing=4", "", 3000, 3000},
        // The table's own border-spacing overrides its cellspacing.
        {"cellspacing=4", "table{border-spacing:2px}", 1500, 1500},
        {"cellspacing=4", "@layer a{*{border-spacing:0}}", 0, 0},
        {"cellspacing=4 style='border-spacing:1px'", "", 750, 750},
        {"cellspacing=4px", "", 1500, 1500},
    };
    expect_lengths(cases, [](const BuiltTable& t) { return std::pair{t.table->border_spacing[0], t.table->border_spacing[1]}; });
}

// The cells take the table's cellpadding as their computed padding, which their own declarations
// override, zero included.
TEST(TableBuilder, CellpaddingGivesWayToTheCellsOwnPadding) {
    const Story story = StoryFixture("table, tr{display:block} td{display:table-cell}")
                            .build("<table cellpadding=4><tr><td>a</td><td style='padding:0'>b</td>"
                                   "<td style='padding:5px'>c</td></tr></table>");
    const auto tables = all_of_kind<TableFlowable>(story);
    ASSERT_EQ(tables.size(), 1u);
    const auto& cells = tables.front()->data->body_rows.at(0);
    for (const auto& [cell, padding] : {std::pair{0u, 3000}, std::pair{1u, 0}, std::pair{2u, 3750}})
        for (const CssLength& p : cells.at(cell).padding) EXPECT_EQ(p, abs_milli(padding)) << cell;
}

TEST(TableBuilder, ColumnDeclarations) {
    const BuiltTable t(
        "<table><colgroup span=2 style='width:50pt;border-left:1pt solid'></colgroup>"
        "<colgroup style='border:2pt solid'><col style='width:20pt'><col span=+2 style='visibility:collapse'></colgroup>"
        "<col style='border-style:hidden'><col span=x><tr><td>a</td></tr></table>",
        "table{border-collapse:collapse}");
    ASSERT_NE(t.table, nullptr);
    const layout::TableData& data = *t.table->data;
    ASSERT_EQ(data.column_widths.size(), 7u);
    EXPECT_EQ(data.column_widths[0].width, abs_milli(50000));
    EXPECT_EQ(data.column_widths[1].width, abs_milli(50000));
    EXPECT_EQ(data.column_widths[2].width, abs_milli(20000));
    EXPECT_FALSE(data.column_widths[6].width.has_value());
    EXPECT_EQ(data.collapsed_columns, (std::vector<std::uint8_t>{0, 0, 0, 1, 1, 0, 0}));
    // The first group: its own columns, no column border, its border opening and closing it.
    EXPECT_FALSE(data.column_borders[0].has_value());
    ASSERT_TRUE(data.column_group_borders[0].has_value());
    EXPECT_TRUE(data.column_group_borders[0]->starts_group);
    EXPECT_FALSE(data.column_group_borders[0]->ends_group);
    EXPECT_TRUE(data.column_group_borders[1]->ends_group);
    // The second group's cols: the group border on each, first and last flagged.
    EXPECT_TRUE(data.column_group_borders[2]->starts_group);
    EXPECT_FALSE(data.column_group_borders[3]->starts_group || data.column_group_borders[3]->ends_group);
    EXPECT_TRUE(data.column_group_borders[4]->ends_group);
    // A col of zero width but hidden sides still has a border record; a plain col has none.
    ASSERT_TRUE(data.column_borders[5].has_value());
    EXPECT_EQ(data.column_borders[5]->hidden, (layout::SideBytes{1, 1, 1, 1}));
    EXPECT_FALSE(data.column_borders[6].has_value());
    EXPECT_FALSE(data.column_group_borders[5].has_value());
}

TEST(TableBuilder, BackgroundFromCellRowGroupThenColumn) {
    const BuiltTable t("<table><col style='background:blue'><col><tbody style='background:lime'>"
                       "<tr><td style='background:red'>a</td><td>b</td></tr></tbody>"
                       "<tr style='background:yellow'><td>c</td></tr><tr><td>d</td></tr></table>");
    ASSERT_NE(t.table, nullptr);
    EXPECT_EQ(t.body(0, 0).background, (canvas::Color{1, 0, 0}));
    EXPECT_EQ(t.body(0, 1).background, (canvas::Color{0, 1, 0}));
    EXPECT_EQ(t.body(1, 0).background, (canvas::Color{1, 1, 0}));
    EXPECT_EQ(t.body(2, 0).background, (canvas::Color{0, 0, 1}));
}

// Shared styles of plain rows must not hide what positional selectors tell apart.
TEST(TableBuilder, PositionalSelectorsStyleEveryRow) {
    const BuiltTable t("<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>",
                       "tr:nth-child(even) td{background:red} td:first-child{text-align:right}");
    ASSERT_NE(t.table, nullptr);
    EXPECT_FALSE(t.body(0, 0).background.has_value());
    EXPECT_EQ(t.body(1, 0).background, (canvas::Color{1, 0, 0}));
    EXPECT_EQ(t.body(0, 0).text_align, 2);
    EXPECT_EQ(t.body(0, 1).text_align, 0);
    // Descendant selectors through the row match cells.
    const BuiltTable d("<table><tr class=x><td>a</td></tr><tr><td>b</td></tr></table>", "tr.x td{color:red}");
    ASSERT_NE(d.table, nullptr);
    EXPECT_EQ(d.body(0, 0).text_style->color, (canvas::Color{1, 0, 0}));
    EXPECT_NE(d.body(1, 0).text_style->color, (canvas::Color{1, 0, 0}));
}

// Striped rows and first, last and following cells repeat, so most of them share a style
// with an earlier row or cell: each must still get the rules that match it.
TEST(TableBuilder, SharedStylesFollowTheMatchedRules) {
    std::string html = "<table><thead><tr><th>h</th><th>h</th><th>h</th></tr></thead><tbody>";
    for (int row = 0; row < 6; ++row) html += "<tr><td>a</td><td>b</td><td>c</td></tr>";
    html += "<tr lang=fr><td>a</td><td>b</td><td>c</td></tr></tbody></table>";
    const BuiltTable t(html,
                       "tbody tr:nth-child(even) td{background:red} td:first-child{text-align:right}"
                       " td+td{color:blue} tr:last-child td:last-child{text-align:center}"
                       " tr:nth-child(3n) td:nth-child(2){background:lime} th:first-child{color:red}");
    ASSERT_NE(t.table, nullptr);
    ASSERT_EQ(t.table->data->header_rows.size(), 1u);
    ASSERT_EQ(t.table->data->body_rows.size(), 7u);
    const canvas::Color red{1, 0, 0}, lime{0, 1, 0}, blue{0, 0, 1};
    EXPECT_EQ(t.table->data->header_rows[0].at(0).text_style->color, red);
    EXPECT_NE(t.table->data->header_rows[0].at(1).text_style->color, red);
    for (std::size_t row = 0; row < 7; ++row) {
        const std::size_t child = row + 1;  // the position among the tbody rows
        for (std::size_t cell = 0; cell < 3; ++cell) {
            const TableCell& c = t.body(row, cell);
            std::optional<canvas::Color> background;
            if (child % 2 == 0) background = red;
            if (child % 3 == 0 && cell == 1) background = lime;
            EXPECT_EQ(c.background, background) << "row " << row << " cell " << cell;
            const int align = cell == 0 ? 2 : (row == 6 && cell == 2 ? 1 : 0);
            EXPECT_EQ(c.text_align, align) << "row " << row << " cell " << cell;
            EXPECT_EQ(c.text_style->color == blue, cell > 0) << "row " << row << " cell " << cell;
        }
    }
}

// Without positional selectors, too, rows and cells alike but for the value of an attribute that
// a selector tests keep styles of their own.
TEST(TableBuilder, SharedStylesFollowTestedAttributeValues) {
    const BuiltTable t("<table><tr><td num=1>a</td><td num=2>b</td><td num=1>c</td></tr>"
                       "<tr data-k=x><td>d</td></tr><tr data-k=y><td>e</td></tr></table>",
                       "td[num='2']{background:red} tr[data-k=y] td{background:lime}");
    ASSERT_NE(t.table, nullptr);
    EXPECT_FALSE(t.body(0, 0).background.has_value());
    EXPECT_EQ(t.body(0, 1).background, (canvas::Color{1, 0, 0}));
    EXPECT_FALSE(t.body(0, 2).background.has_value());
    EXPECT_FALSE(t.body(1, 0).background.has_value());
    EXPECT_EQ(t.body(2, 0).background, (canvas::Color{0, 1, 0}));
}

// Three rows of three cells, for the records that a column's alike cells share.
std::string three_rows_of_three_cells() {
    std::string html = "<table>";
    for (int row = 0; row < 3; ++row) html += "<tr><td>a</td><td>b</td><td>c</td></tr>";
    return html + "</table>";
}

// Cells alike in text style and rows alike in borders hold one record between them; cells that
// differ keep their own.
TEST(TableBuilder, CellsBorderedAlikeShareOneBorderLook) {
    const BuiltTable t(three_rows_of_three_cells(),
                       "td{border:1pt dashed blue} td+td{border-color:red} td+td+td{border:none}");
    ASSERT_NE(t.table, nullptr);
    const struct {
        std::size_t cell;
        canvas::Color colour;
        std::uint8_t style;
    } cases[] = {{0, {0, 0, 1}, 2}, {1, {1, 0, 0}, 2}, {2, {0, 0, 0}, 0}};
    for (const auto& c : cases) {
        const layout::CellBorderLook& first = t.body(0, c.cell).border_look;
        EXPECT_EQ(first.colours, (layout::SideColors{c.colour, c.colour, c.colour, c.colour})) << c.cell;
        EXPECT_EQ(first.styles, (layout::SideBytes{c.style, c.style, c.style, c.style})) << c.cell;
        for (std::size_t row = 1; row < 3; ++row)
            EXPECT_EQ(&t.body(row, c.cell).border_look.get(), &first) << row << "," << c.cell;
    }
    EXPECT_NE(&t.body(0, 0).border_look.get(), &t.body(0, 1).border_look.get());
}

TEST(TableBuilder, CellsSizedAlikeShareOneDeclaredWidth) {
    const BuiltTable t(three_rows_of_three_cells(),
                       "td{width:5em;font-size:10pt} td+td{font-size:20pt} td+td+td{width:auto}");
    ASSERT_NE(t.table, nullptr);
    // The same length in another font size is another width.
    const struct {
        std::size_t cell;
        std::optional<std::int64_t> font_size_milli;
    } cases[] = {{0, 10000}, {1, 20000}, {2, std::nullopt}};
    for (const auto& c : cases) {
        const layout::ColumnWidthSpec& first = t.body(0, c.cell).declared_width;
        EXPECT_EQ(first.width.has_value(), c.font_size_milli.has_value()) << c.cell;
        if (c.font_size_milli) EXPECT_EQ(first.font_size, milli(*c.font_size_milli)) << c.cell;
        for (std::size_t row = 1; row < 3; ++row)
            EXPECT_EQ(&t.body(row, c.cell).declared_width.get(), &first) << row << "," << c.cell;
    }
    EXPECT_NE(&t.body(0, 0).declared_width.get(), &t.body(0, 1).declared_width.get());
    EXPECT_EQ(&t.body(0, 2).declared_width.get(), &layout::kAutoWidth);
}

TEST(TableBuilder, AlikeCellsShareTextStylesAndRowBorders) {
    std::string html = "<table>";
    for (int row = 0; row < 4; ++row) html += "<tr><td>a</td><td>b</td></tr>";
    html += "</table>";
    const BuiltTable t(html, "tr:nth-child(even) td{color:red} td+td{font-size:20pt} tr{border:1pt solid}");
    ASSERT_NE(t.table, nullptr);
    const struct {
        std::size_t row_a, cell_a, row_b, cell_b;
        bool same_style;
    } cases[] = {
        {0, 0, 2, 0, true}, {1, 0, 3, 0, true}, {0, 1, 2, 1, true},
        {0, 0, 1, 0, false}, {0, 0, 0, 1, false}, {1, 1, 3, 1, true},
    };
    for (const auto& c : cases) {
        const TableCell& a = t.body(c.row_a, c.cell_a);
        const TableCell& b = t.body(c.row_b, c.cell_b);
        EXPECT_EQ(a.text_style == b.text_style, c.same_style)
            << c.row_a << "," << c.cell_a << " / " << c.row_b << "," << c.cell_b;
        EXPECT_EQ(*a.text_style == *b.text_style, c.same_style);
    }
    EXPECT_EQ(t.body(1, 0).text_style->color, (canvas::Color{1, 0, 0}));
    for (std::size_t row = 0; row < 4; ++row) {
        ASSERT_NE(t.body(row, 0).row_borders, nullptr);
        EXPECT_EQ(t.body(row, 0).row_borders, t.body(row, 1).row_borders) << row;
        EXPECT_EQ(t.body(row, 0).row_borders, t.body(0, 0).row_borders) << row;
        EXPECT_EQ(t.body(row, 0).group_borders, t.body(row, 1).group_borders) << row;
    }
    EXPECT_EQ(t.body(0, 0).row_borders->styles[0], 0);
    EXPECT_EQ(t.body(0, 0).row_borders->widths[0], abs_milli(1000));
}

// The story measures an automatic table's width over every cell, yet makes no cell its cache:
// a long table would hold one for every cell before layout reaches its row.
TEST(TableBuilder, MeasuredCellsHoldNoCacheYet) {
    const BuiltTable t("<table><tr><td>a b</td><td>longer text</td></tr><tr><td>c</td><td>d</td></tr></table>");
    ASSERT_NE(t.table, nullptr);
    ASSERT_EQ(t.table->data->body_rows.size(), 2u);
    for (const auto& row : t.table->data->body_rows)
        for (const TableCell& cell : row) EXPECT_EQ(cell.cache.existing(), nullptr) << cell.text;
    // The width it measured is the widest line of the cells.
    EXPECT_EQ(t.body(0, 1).widest_line_width(), t.body(0, 1).text_extents().max_content);
    EXPECT_LT(t.body(0, 0).widest_line_width(), t.body(0, 1).widest_line_width());
}

TEST(TableBuilder, CellBoxFields) {
    const BuiltTable t(
        "<table><tr style='height:30pt'><td style='height:10pt;width:40pt;visibility:hidden;overflow:hidden;"
        "empty-cells:hide;white-space:pre;direction:rtl;text-align:start;vertical-align:middle;"
        "box-shadow:inset 1pt 1pt red, 2pt 2pt blue'> a  b </td><td style='display:none'>gone</td>"
        "<td style='text-transform:uppercase;white-space:pre-wrap'>x<b>y</b></td></tr></table>");
    ASSERT_NE(t.table, nullptr);
    ASSERT_EQ(t.table->data->body_rows[0].size(), 2u);
    const TableCell& cell = t.body(0, 0);
    EXPECT_EQ(cell.text, "a  b");
    EXPECT_EQ(cell.min_height, milli(30000));
    EXPECT_EQ(cell.declared_width->width, abs_milli(40000));
    EXPECT_FALSE(cell.visible);
    EXPECT_TRUE(cell.overflow_clip);
    EXPECT_EQ(cell.empty_cells, 1);
    EXPECT_TRUE(cell.no_wrap);
    EXPECT_TRUE(cell.preserve_spaces);
    EXPECT_EQ(cell.text_align, 2);
    EXPECT_EQ(cell.vertical_align.kind, layout::InlineAlignKind::Middle);
    ASSERT_NE(cell.shadow, nullptr);
    EXPECT_TRUE(cell.shadow->inset);
    const TableCell& content = t.body(0, 1);
    EXPECT_TRUE(content.content);
    EXPECT_TRUE(content.text.empty());
    EXPECT_FALSE(content.no_wrap);
}

TEST(TableBuilder, TableBoxFields) {
    const BuiltTable t(
        "<table style='width:400px;table-layout:fixed;height:50%;border-collapse:collapse;"
        "border-top:1px hidden;border-right:1px none;border-color:red;border-left:1px solid blue;direction:rtl'>"
        "<tr><td>a</td></tr></table>");
    ASSERT_NE(t.table, nullptr);
    EXPECT_TRUE(t.table->fixed_layout);
    EXPECT_FALSE(t.table->separate_borders);
    EXPECT_EQ(t.table->height, Pt{});
    EXPECT_EQ(t.table->side_hidden_flags, (layout::SideBytes{1, 0, 0, 0}));
    EXPECT_EQ(t.table->side_border_styles, (layout::SideBytes{0, 0, 0, 0}));
    EXPECT_EQ(t.table->side_border_colours[0], (canvas::Color{1, 0, 0}));
    EXPECT_EQ(t.table->side_border_colours[3], (canvas::Color{0, 0, 1}));
    EXPECT_TRUE(t.table->right_to_left());
    // table-layout: fixed needs a width.
    const BuiltTable a("<table style='table-layout:fixed;height:20pt'><tr><td>a</td></tr></table>");
    ASSERT_NE(a.table, nullptr);
    EXPECT_FALSE(a.table->fixed_layout);
    EXPECT_EQ(a.table->height, milli(20000));
}

TEST(TableBuilder, CollapsedBordersLeaveTheWrapperWithoutBorder) {
    for (const char* model : {"collapse", "separate"}) {
        const BuiltTable t(std::string("<table style='border:2pt solid;border-collapse:") + model +
                           "'><tr><td>a</td></tr></table>");
        const auto containers = all_of_kind<layout::ContainerFlowable>(t.story);
        const layout::ContainerFlowable* wrapper = nullptr;
        for (const layout::ContainerFlowable* c : containers)
            for (const auto& child : c->children)
                if (dynamic_cast<const TableFlowable*>(child.get())) wrapper = c;
        ASSERT_NE(wrapper, nullptr) << model;
        EXPECT_EQ(wrapper->record().border_widths[0],
                  abs_milli(std::string_view(model) == "collapse" ? 0 : 2000)) << model;
    }
}

TEST(TableBuilder, CaptionsOfFixedCollapsedTablesAreWidened) {
    const char* html = "<table style='width:300pt;table-layout:fixed;border-collapse:collapse;border:4pt solid'>"
                       "<caption>c</caption><tr><td>a</td></tr></table>";
    const BuiltTable fixed(html);
    const auto widened = all_of_kind<layout::ExpandedWidthFlowable>(fixed.story);
    ASSERT_EQ(widened.size(), 1u);
    EXPECT_EQ(widened[0]->settings().multiplier, 1);
    EXPECT_LT(Pt{}, widened[0]->settings().extra);
    EXPECT_EQ(widened[0]->settings().extra_height, Pt{});
    for (const char* css : {"table{border-collapse:separate !important}", "table{table-layout:auto !important}"}) {
        const BuiltTable plain(html, css);
        EXPECT_TRUE(all_of_kind<layout::ExpandedWidthFlowable>(plain.story).empty()) << css;
    }
}

TEST(TableBuilder, SpanAttributeValues) {
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"0", 1}, {"", 1}, {"+", 1}, {"-2", 1}, {"x", 1}, {"99999999999", 1}, {"+3", 3}, {"7", 7}, {"5000", 1000},
    };
    for (const auto& [text, expected] : cases) {
        html::AttributeMap attributes;
        attributes.emplace("span", text);
        const html::NodeRef col = html::NodeRef::new_element(html::NamespaceId::Xhtml, "col", std::move(attributes));
        EXPECT_EQ(html_span_attribute(col), expected) << text;
    }
}

TEST(TableBuilder, EventLinesNameEveryRow) {
    const qm::test::Directory scratch;
    const std::string path = scratch.file("rows.jsonl");
    {
        auto log = trace::EventLog::open(path, trace::EventLogKind::Jit);
        ASSERT_TRUE(log.is_ok());
        const StandaloneStyles styles(kTableCss, log->get());
        (void)parse_html_and_build_story(
            "<table><thead><tr><th>h</th></tr></thead><tbody><tr><td>a</td></tr><tr><td>b</td></tr></tbody>"
            "<tfoot><tr><td>f</td></tr></tfoot></table>",
            styles.inputs());
    }
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (line.find("\"table.row") != std::string::npos) lines.push_back(line);
    const std::vector<std::string> expected = {
        R"({"type":"table.rows","total":4,"header":1,"body":3})",
        R"({"type":"table.row","kind":"header","row_index":1,"child_index":1,"child_count":1})",
        R"({"type":"table.row","kind":"body","row_index":1,"child_index":1,"child_count":2})",
        R"({"type":"table.row","kind":"body","row_index":2,"child_index":2,"child_count":2})",
        R"({"type":"table.row","kind":"body","row_index":3,"child_index":1,"child_count":1})",
    };
    EXPECT_EQ(lines, expected);
}

struct LooseContentCase {
    const char* name;
    const char* html;
    std::vector<std::size_t> row_sizes;  // empty: no table grid is built
    std::vector<const char*> words;      // in reading order
};

// Text and other boxes standing where table parts belong are wrapped in anonymous cells (and
// rows) in document order; white space between the parts makes nothing.
TEST(TableBuilder, LooseContentIsWrappedInAnonymousCells) {
    const LooseContentCase cases[] = {
        {"text beside cells in a table",
         "<div style='display:table'>alpha<span style='display:table-cell'>beta</span> gamma <b>delta</b>"
         "<div style='display:table-row'><span style='display:table-cell'>epsilon</span></div>zeta</div>",
         {3, 1, 1},
         {"alpha", "beta", "gamma", "delta", "epsilon", "zeta"}},
        {"text around cells in a row",
         "<div style='display:table'><div style='display:table-row'>uno<span style='display:table-cell'>dos</span>"
         "tres</div></div>",
         {3},
         {"uno", "dos", "tres"}},
        {"text and cells in a row group",
         "<div style='display:table'><div style='display:table-row-group'>lead<span style='display:table-cell'>kappa</span>"
         "<div style='display:table-row'><span style='display:table-cell'>omega</span></div>tail</div></div>",
         {2, 1, 1},
         {"lead", "kappa", "omega", "tail"}},
        {"block and inline boxes in a table",
         "<div style='display:table'><p>prose</p><i>slanted</i><div style='display:table-row'>"
         "<span style='display:table-cell'>xi</span></div></div>",
         {1, 1},
         {"prose", "slanted", "xi"}},
        {"white space between parts",
         "<div style='display:table'>\n <div style='display:table-row'>\n\t<span style='display:table-cell'>aleph</span>"
         "\r\n </div>\f\n</div>",
         {1},
         {"aleph"}},
        {"forms and hidden inputs the parser leaves in a table",
         "<table><form></form><input type=hidden name=k value=v><tr><td>solo</td></tr></table>",
         {1},
         {"solo"}},
        {"rows and text around a row group keep their place",
         "<div style='display:table'>first<div style='display:table-row-group'><div style='display:table-row'>"
         "<span style='display:table-cell'>middle</span></div></div><div style='display:table-row'>"
         "<span style='display:table-cell'>last</span></div></div>",
         {1, 1, 1},
         {"first", "middle", "last"}},
        {"a table of text alone", "<div style='display:table'>just <em>emphatic</em> plain</div>", {}, {"just", "emphatic", "plain"}},
    };
    for (const LooseContentCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BuiltTable t(c.html);
        if (c.row_sizes.empty()) {
            EXPECT_EQ(t.table, nullptr);
        } else {
            ASSERT_NE(t.table, nullptr);
            std::vector<std::size_t> sizes;
            for (const layout::TableRow& row : t.table->data->body_rows) sizes.push_back(row.size());
            EXPECT_EQ(sizes, c.row_sizes);
        }
        // The cells' texts in grid order, or the whole story where no grid is built.
        std::string dump = t.table ? "" : layout::dump(t.story);
        if (t.table)
            for (const layout::TableRow& row : t.table->data->body_rows)
                for (const TableCell& cell : row) dump += cell.content ? layout::dump(*cell.content) : cell.text + "\n";
        std::size_t at = 0;
        for (const char* word : c.words) {
            const std::size_t found = dump.find(word, at);
            ASSERT_NE(found, std::string::npos) << word << " missing or out of order in\n" << dump;
            at = found + std::string_view(word).size();
        }
    }
}

using testing::GoldenCase;

// Whole stories of small tables, reviewed as text.
TEST(TableBuilder, StoriesGolden) {
    const GoldenCase cases[] = {
        {"table_caption_order",
         "<table><caption style='caption-side:bottom'>below</caption><caption>first</caption>"
         "<caption> second </caption><caption>  </caption><tr><th>h</th><td>v</td></tr></table>",
         ""},
        {"table_cell_content", "<table><tr><td><p>para</p><img alt=x></td><td>text</td></tr></table>", ""},
        {"table_text_cell_generated_content", "<table><tr><th>head</th><td>text</td><td>plain</td></tr></table>",
         "th::after{content:'!'} td:nth-child(2)::before{content:'pre '}"},
        {"display_table_anonymous_rows",
         "<div style='display:table'><span style='display:table-cell'>a</span><span style='display:table-cell'>b</span>"
         "<div style='display:table-row'><span style='display:table-cell'>r</span></div>"
         "<span style='display:table-cell'>c</span><div style='display:table-caption'>cap</div></div>",
         ""},
        {"display_table_flowable_path",
         "<div class=t><div class=g><div class=r><span>a</span><span>b</span></div>"
         "<div class=r style='visibility:collapse'><span>hidden</span></div></div>"
         "<div class=c style='caption-side:bottom'>cap</div><p>loose</p><span class=cell>bare</span></div>",
         ".t{display:table} .t::before{content:'pre'} .g{display:table-header-group} .r{display:table-row}"
         ".c{display:table-caption} .cell{display:table-cell}"},
        {"display_table_without_parts", "<div style='display:inline-table'><p>x</p><p>y</p></div>", ""},
        {"display_table_loose_content",
         "<div style='display:table;background:#eee'>lead<div style='display:table-row'>one<span "
         "style='display:table-cell'>two</span></div><div style='display:table-row-group'>tail</div></div>"
         "<div class=t>pre <b>bold</b><div class=r>row text<span class=cell>c</span></div>"
         "<div class=g>group text<span class=cell>d</span></div></div>",
         ".t{display:table} .t::before{content:'pre'} .r{display:table-row} .cell{display:table-cell}"
         ".g{display:table-row-group}"},
        {"anonymous_cell_row",
         "<div><span class=c>one</span> <span class=c style='text-align:end'>two</span><img alt=i></div>"
         "<div><span class=c>a</span> loose <span class=c>b</span></div>"
         "<div><span class=c><b>x</b></span></div>",
         ".c{display:table-cell}"},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::expect_golden(c.name, StoryFixture(std::string(kTableCss) + c.css).dump_of(c.html));
    }
}

}  // namespace
}  // namespace qm::story
