#include "layout/table/table_model.h"

#include <gtest/gtest.h>

#include "layout/table/prepared_layout.h"
#include "layout/table/table_flowable.h"
#include "layout/table/table_rows.h"
#include "table_test_support.h"

namespace qm::layout {
namespace {

using namespace table_test;

TEST(TableModel, EmptyTableHasEmptyListsAndRanges) {
    const TableFlowable table = TableFlowable::make({});
    EXPECT_TRUE(table.data->row_attributes.empty());
    EXPECT_TRUE(table.data->row_break_hints.empty());
    EXPECT_EQ(table.body_range, (RowRange{0, 0}));
    EXPECT_EQ(table.footer_range, (RowRange{0, 0}));
    EXPECT_EQ(points(table.font_size), 12.0);
}

TEST(TableModel, TablesGetConsecutiveIds) {
    const TableFlowable a = TableFlowable::make({});
    const TableFlowable b = TableFlowable::make({});
    EXPECT_EQ(b.id, a.id + 1);
}

TEST(TableModel, PerRowListsFollowTheRowCount) {
    const TableFlowable table = table_of_heights({10, 20, 30});
    EXPECT_EQ(table.data->row_attributes.size(), 3u);
    EXPECT_EQ(table.data->row_break_hints.size(), 3u);
    EXPECT_EQ(table.data->row_keep_ranges.size(), 3u);
    EXPECT_EQ(table.body_range, (RowRange{0, 3}));
    EXPECT_EQ(table.footer_range, (RowRange{3, 3}));
}

TEST(TableModel, SetterOnSharedDataLeavesOtherFragmentUnchanged) {
    TableFlowable table = table_of_heights({10});
    const TableFlowable other = table;  // shares the TableData
    std::vector<TableRow> header;
    header.push_back(sized_row(5));
    table = std::move(table).with_header_rows(std::move(header));
    EXPECT_NE(table.data, other.data);
    EXPECT_EQ(table.data->header_rows.size(), 1u);
    EXPECT_TRUE(other.data->header_rows.empty());
    EXPECT_EQ(table.data->body_rows.size(), 1u);
}

TEST(TableModel, SetterOnOwnDataReplacesInPlace) {
    TableFlowable table = table_of_heights({10});
    const TableData* before = table.data.get();
    table = std::move(table).with_collapsed_columns({0, 1});
    EXPECT_EQ(table.data.get(), before);
    EXPECT_EQ(table.data->collapsed_columns, (std::vector<std::uint8_t>{0, 1}));
}

TEST(TableModel, RowAttributesAreCutOrPaddedToTheBodyRows) {
    TableFlowable table = table_of_heights({10, 10});
    table = std::move(table).with_row_attributes({{{"a", "1"}}, {}, {{"c", "3"}}});
    ASSERT_EQ(table.data->row_attributes.size(), 2u);
    EXPECT_EQ(table.data->row_attributes[0], (RowAttributes{{"a", "1"}}));
    table = std::move(table).with_row_attributes({{{"x", "y"}}});
    ASSERT_EQ(table.data->row_attributes.size(), 2u);
    EXPECT_TRUE(table.data->row_attributes[1].empty());
}

TEST(TableModel, SetterEmptiesThePreparedLayout) {
    TableFlowable table = table_of_heights({10, 20});
    ASSERT_NE(table.data->shared_prepared_layout(pt(100), 1, TableLayoutMode::Auto), nullptr);
    // Filled for 100 pt: another width does not use it.
    EXPECT_EQ(table.data->shared_prepared_layout(pt(200), 1, TableLayoutMode::Auto), nullptr);
    table = std::move(table).with_column_widths({});
    // Empty again: the next request fills it with its own key.
    EXPECT_NE(table.data->shared_prepared_layout(pt(200), 1, TableLayoutMode::Auto), nullptr);
}

TEST(TableModel, PreparedLayoutKeyComparesWidthColumnsAndMode) {
    const TableFlowable table = table_of_heights({10, 20});
    const PreparedTableLayout* layout = table.data->shared_prepared_layout(pt(100), 1, TableLayoutMode::Auto);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->body_row_offsets.size(), 3u);
    EXPECT_EQ(points(layout->body_row_offsets[2]), 30.0);
    EXPECT_EQ(table.data->shared_prepared_layout(pt(100.001), 1, TableLayoutMode::Auto), nullptr);
    EXPECT_EQ(table.data->shared_prepared_layout(pt(100), 2, TableLayoutMode::Auto), nullptr);
    EXPECT_EQ(table.data->shared_prepared_layout(pt(100), 1, TableLayoutMode::Fixed), nullptr);
    EXPECT_EQ(table.data->shared_prepared_layout(pt(100), 1, TableLayoutMode::Auto), layout);
}

TEST(TableModel, PlaceholderKeepsBordersAndDropsEverythingElse) {
    TableCell spanning = text_cell("Head");
    spanning.role = std::make_shared<const std::string>("TH");
    spanning.padding = sides(1, 2, 3, 4);
    spanning.border_widths = sides(0.5, 0.5, 0.5, 0.5);
    spanning.rowspan = 3;
    spanning.colspan = 2;
    spanning.min_height = pt(40);
    spanning.owner = std::make_shared<const canvas::TableSemanticNode>();
    spanning.tag_extras = CellTagExtras{std::make_shared<const std::string>("Column"), SharedString(std::string("de")),
                                        std::make_shared<const std::string>("id-1")};
    const TableCell placeholder = TableCell::placeholder_from(spanning);
    EXPECT_TRUE(placeholder.text.empty());
    EXPECT_EQ(placeholder.role, nullptr);
    EXPECT_EQ(placeholder.tag_extras->scope, nullptr);
    EXPECT_EQ(placeholder.tag_extras->lang, spanning.tag_extras->lang);
    EXPECT_EQ(placeholder.rowspan, 1u);
    EXPECT_EQ(placeholder.colspan, 1u);
    EXPECT_FALSE(placeholder.visible);
    EXPECT_TRUE(placeholder.placeholder);
    EXPECT_EQ(placeholder.min_height, Pt{});
    EXPECT_EQ(placeholder.padding, spanning.padding);
    EXPECT_EQ(placeholder.border_widths, spanning.border_widths);
    // Its row must not take the spanning cell's row key.
    EXPECT_EQ(placeholder.owner, nullptr);
    EXPECT_EQ(placeholder.tag_extras->owner_id, nullptr);
}

TEST(TableModel, ColspanZeroBecomesOne) {
    const TableCell cell = TableCell::make("x", default_cell_text_style(), 0, CellVerticalAlign{}, kZeroSideLengths,
                                           kZeroSideLengths, Color{}, std::nullopt, nullptr, "TD", std::nullopt,
                                           0, pt(12), nullptr, false, false);
    EXPECT_EQ(cell.colspan, 1u);
    EXPECT_EQ(*cell.role, "TD");
    EXPECT_FALSE(cell.declared_width->width);
}

// Every cell of every thread starts with the default text style, so holding it counts nothing.
TEST(TableModel, CellsHoldTheDefaultTextStyleUncounted) {
    const TableCell cell;
    const TableCell copy = cell.clone();
    EXPECT_EQ(copy.text_style, default_cell_text_style());
    EXPECT_EQ(copy.text_style.use_count(), 0);
}

TEST(TableModel, CopyOfACellSharesItsCaches) {
    const TableCell cell = text_cell("abc");
    const TableCell copy = cell.clone();
    EXPECT_EQ(points(copy.text_width("abcd")), 24.0);
    // Measured through the copy, found in the original's cache.
    EXPECT_TRUE(cell.style_measures->widths.find("abcd").has_value());
}

TEST(TableModel, DeepCopyOfTheDataCopiesRows) {
    const TableFlowable table = table_of_heights({10, 20});
    const std::shared_ptr<TableData> copy = table.data->clone();
    ASSERT_EQ(copy->body_rows.size(), 2u);
    EXPECT_EQ(points(copy->body_rows[1][0].min_height), 20.0);
    EXPECT_NE(&copy->body_rows[0][0], &table.data->body_rows[0][0]);
}

struct FragmentCase {
    const char* name;
    std::uint32_t header_rows;
    RowRange body;
    bool include_header;
    bool include_footer;
    RowRange footer;
    std::vector<bool> collapsed;  // per body row
    bool has_content;
    bool single;
};

TEST(TableModel, ContentRowQueries) {
    const std::vector<FragmentCase> cases = {
        {"all collapsed", 0, {0, 2}, true, true, {2, 2}, {true, true}, false, false},
        {"one header, empty body", 1, {0, 0}, true, true, {0, 0}, {}, true, true},
        {"header not included", 1, {0, 1}, false, true, {1, 1}, {false}, true, true},
        {"range past the end", 0, {5, 9}, true, true, {9, 9}, {false, false, false, false, false, false, false}, true, false},
        {"range wholly past", 0, {8, 9}, true, true, {9, 9}, {false, false, false, false, false, false, false}, false, false},
        {"start above end", 0, {3, 2}, true, true, {3, 3}, {false, false, false}, false, false},
        {"footer ignored", 0, {0, 0}, true, false, {0, 1}, {false}, false, false},
    };
    for (const FragmentCase& c : cases) {
        std::vector<TableRow> rows;
        for (const bool collapsed : c.collapsed) {
            TableRow row = sized_row(10);
            row[0].collapsed_row = collapsed;
            rows.push_back(std::move(row));
        }
        TableFlowable table = TableFlowable::make(std::move(rows));
        std::vector<TableRow> header;
        for (std::uint32_t i = 0; i < c.header_rows; ++i) header.push_back(sized_row(5));
        table = std::move(table).with_header_rows(std::move(header));
        table.body_range = c.body;
        table.footer_range = c.footer;
        table.header_included = c.include_header;
        table.footer_included = c.include_footer;
        EXPECT_EQ(table.has_content_rows(), c.has_content) << c.name;
        EXPECT_EQ(table.has_single_row(), c.single) << c.name;
        EXPECT_EQ(table.is_atomic(), c.single) << c.name;
    }
}

TEST(TableModel, EmptyRowIsAContentRow) {
    std::vector<TableRow> rows;
    rows.emplace_back();
    const TableFlowable table = TableFlowable::make(std::move(rows));
    EXPECT_TRUE(table.has_content_rows());
    EXPECT_TRUE(table.has_single_row());
}

TEST(TableModel, CloneSharesDataAndAnswersAlike) {
    auto source = std::make_unique<TableFlowable>(table_of_heights({10, 20}));
    source->role = std::make_shared<const std::string>("Table");
    const FlowableBox clone = source->clone_box();
    const auto& table = static_cast<const TableFlowable&>(*clone);
    EXPECT_EQ(table.data, source->data);
    EXPECT_EQ(table.role, source->role);
    EXPECT_EQ(table.id, source->id);
    source.reset();
    EXPECT_EQ(table.data->body_rows.size(), 2u);
    EXPECT_EQ(clone->type_name(), "quillmark::flowable::TableFlowable");
}

TEST(TableModel, ColumnCountTakesRowsAndColumnLists) {
    TableFlowable table = TableFlowable::make({});
    EXPECT_EQ(table_column_count(*table.data), 1u);
    table = std::move(table).with_collapsed_columns({0, 0, 0, 0});
    EXPECT_EQ(table_column_count(*table.data), 4u);
    std::vector<TableRow> rows;
    TableRow row;
    TableCell wide = text_cell("x");
    wide.colspan = 6;
    row.push_back(std::move(wide));
    rows.push_back(std::move(row));
    const TableFlowable wide_table = TableFlowable::make(std::move(rows));
    EXPECT_EQ(table_column_count(*wide_table.data), 6u);
}

}  // namespace
}  // namespace qm::layout
