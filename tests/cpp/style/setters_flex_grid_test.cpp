#include "style/setters_flex_grid.h"

#include <gtest/gtest.h>

#include "css/value_grid.h"
#include "css/value_length.h"
#include "setter_test_support.h"

namespace qm::style {
namespace {

using namespace qm::style::testing;
using K = CssLength::Kind;

using testing::len;
TrackList tracks(std::string_view text) { return *css::parse_grid_track_list_or_none(text); }

struct Flex {
    float grow;
    float shrink;
    std::optional<CssLength> basis;
};

TEST(FlexSetters, ShorthandPiecesAndLonghands) {
    struct Row {
        std::string_view value;
        Flex expected;
    };
    const Row rows[] = {
        {"2", {2, 1, CssLength::percent(0)}},
        {"2 3", {2, 3, CssLength::percent(0)}},
        {"10px 2", {2, 1, len("10px")}},
        {"2 10px", {2, 1, len("10px")}},
        {"0 0 1", {0, 1, CssLength::absolute(Pt{})}},
        {"1 10px 2", {1, 2, len("10px")}},
        {"none", {0, 0, CssLength::keyword(K::Auto)}},
        {"auto", {1, 1, CssLength::keyword(K::Auto)}},
        {"initial", {0, 1, CssLength::keyword(K::Auto)}},
    };
    for (const auto& row : rows) {
        SpecifiedStyle s = after("flex", row.value);
        EXPECT_EQ(s.flex_grow, row.expected.grow) << row.value;
        EXPECT_EQ(s.flex_shrink, row.expected.shrink) << row.value;
        EXPECT_EQ(s.flex_basis, row.expected.basis) << row.value;
    }
    SpecifiedStyle s = after("flex", "var(--b)");
    EXPECT_EQ(s.flex_grow, 1.0f);
    EXPECT_EQ(*s.flex_basis_raw, "var(--b)");

    EXPECT_EQ(after("flex-direction", "COLUMN").flex_direction, 2);
    s = after("flex-flow", "wrap");
    EXPECT_EQ(s.flex_direction, 0);
    EXPECT_EQ(s.flex_wrap, 1);
    s = after("flex-flow", "column wrap row");
    EXPECT_EQ(s.flex_direction, 0);
    EXPECT_EQ(after("flex-grow", "2.5").flex_grow, 2.5f);
    EXPECT_EQ(after("flex-shrink", "-0").flex_shrink, 0.0f);
    EXPECT_EQ(after("flex-basis", "-10px").flex_basis, len("-10px"));
    EXPECT_EQ(*after("flex-basis", "var(--B)").flex_basis_raw, "var(--b)");

    // flex-basis decides before it writes: a refused value keeps the raw text it had.
    expect_refusals_leave_block_unchanged({{"flex-basis", "var(--b)", "wide"},
                                           {"flex-basis", "1px", "revert-layer"},
                                           {"flex", "1", "1 2 3"},
                                           {"flex", "1", "inherit"},
                                           {"flex-direction", "row", "inherit"},
                                           {"flex-flow", "wrap", "column sideways"},
                                           {"flex-flow", "wrap", ""},
                                           {"flex-grow", "1", "-1"},
                                           {"flex-grow", "1", "inf"},
                                           {"flex-grow", "1", "nan"}});
}

TEST(AlignmentSetters, WordsPairsAndGaps) {
    using S = SpecifiedStyle;
    expect_keyword_codes({
        {"align-items", "First Baseline", &S::align_items, 4},
        {"align-items", "first  baseline", &S::align_items, 4},
        {"align-items", "last  baseline", &S::align_items, 4},
        {"align-items", "normal", &S::align_items, 3},
        {"align-self", "normal", &S::align_self, 0},
        {"align-self", "last baseline", &S::align_self, 6},
        {"align-content", "normal", &S::align_content, 3},
        {"align-content", "safe center", &S::align_content, 2},
        {"justify-content", "stretch", &S::justify_content, 0},
        {"justify-content", "safe center", &S::justify_content, 3},
        {"justify-content", "unsafe center", &S::justify_content, 2},
        {"justify-content", "bogus center", &S::justify_content, 2},
        {"justify-content", "safe end", &S::justify_content, 8},
        {"justify-content", "safe flex-end", &S::justify_content, 1},
        {"justify-content", "right", &S::justify_content, 10},
        {"place-items", "center", &S::justify_items, 2},
        {"place-items", "center end", &S::justify_items, 1},
        {"place-content", "stretch", &S::align_content, 3},
        {"place-content", "stretch", &S::justify_content, 0},
    });

    SpecifiedStyle s = after("gap", "10px");
    EXPECT_EQ(s.row_gap, len("10px"));
    EXPECT_EQ(s.column_gap, len("10px"));
    EXPECT_EQ(s.column_gap_normal, 0);
    s = after("grid-gap", "5px normal");
    EXPECT_EQ(s.column_gap, CssLength::absolute(Pt{}));
    EXPECT_EQ(s.column_gap_normal, 1);
    s = after("row-gap", "normal");
    EXPECT_EQ(s.column_gap_normal, kUnsetTriState);
    s = after("grid-column-gap", "inherit");
    EXPECT_EQ(s.column_gap, CssLength::keyword(K::Inherit));
    EXPECT_EQ(s.column_gap_normal, 0);
    s = after("gap", "var(--g)");
    EXPECT_EQ(*s.row_gap_raw, "var(--g)");
    EXPECT_EQ(*s.column_gap_raw, "var(--g)");

    expect_refusals_leave_block_unchanged({{"align-content", "center", "safe"},
                                           {"align-items", "center", "inherit"},
                                           {"place-items", "center", "a b c"},
                                           {"place-items", "center", "first baseline"},
                                           {"gap", "1px", "1px 2px 3px"},
                                           {"row-gap", "1px", "1px 2px"},
                                           {"gap", "1px", "revert-layer"}});
}

TEST(GridTemplateSetters, TracksSubgridAreasAndRawText) {
    SpecifiedStyle s = after("grid-template-columns", "100px 1fr");
    EXPECT_EQ(s.grid_columns, 2);
    EXPECT_EQ(*s.grid_template_columns, tracks("100px 1fr"));
    EXPECT_EQ(s.grid_template_columns_subgrid, 0);
    EXPECT_EQ(*s.grid_template_columns_raw, GridTemplateRaw{NoneKeyword{}});
    s = after("grid-template-columns", "NONE");
    EXPECT_EQ(s.grid_columns, 0);
    EXPECT_TRUE(s.grid_template_columns->empty());

    s = after("grid-template-columns", "repeat(auto-fill, 100px)");
    const auto* repeat = std::get_if<GridAutoRepeat>(&*s.grid_template_columns_auto_repeat);
    ASSERT_NE(repeat, nullptr);
    EXPECT_FALSE(repeat->auto_fit);
    EXPECT_EQ(repeat->tracks, tracks("100px"));
    s = after("grid-template-columns", "10px [a] repeat(auto-fit, 100px 1fr) repeat(2, 5px)");
    repeat = std::get_if<GridAutoRepeat>(&*s.grid_template_columns_auto_repeat);
    ASSERT_NE(repeat, nullptr);
    EXPECT_TRUE(repeat->auto_fit);
    EXPECT_EQ(repeat->leading, tracks("10px"));
    EXPECT_EQ(repeat->tracks, tracks("100px 1fr"));
    EXPECT_EQ(repeat->trailing, tracks("5px 5px"));
    s = after("grid-template-columns", "repeat(auto-fill, 10px) repeat(auto-fit, 100px)");
    EXPECT_EQ(*s.grid_template_columns_auto_repeat, GridAutoRepeatSlot{NoneKeyword{}});

    s = after("grid-template-rows", "subgrid [a b] [c]");
    EXPECT_EQ(s.grid_template_rows_subgrid, 1);
    EXPECT_EQ(s.grid_rows, 0);
    EXPECT_EQ(*s.grid_row_line_names, (LineNameLists{{"a", "b"}, {"c"}}));
    s = after("grid-template-rows", "repeat(2, var(--Size))");
    EXPECT_EQ(*s.grid_template_rows_raw, GridTemplateRaw{std::string("repeat(2, var(--Size))")});
    EXPECT_EQ(s.grid_rows, 0);

    s = after("grid-template-areas", "'a a' 'b c'");
    EXPECT_EQ(s.grid_template_areas->size(), 2u);
    EXPECT_EQ(after("grid-template-areas", "'Head'").grid_template_areas->front().front(), std::optional<std::string>("head"));
    s = after("grid-template", "100px / 1fr 1fr");
    EXPECT_EQ(s.grid_rows, 1);
    EXPECT_EQ(s.grid_columns, 2);

    expect_refusals_leave_block_unchanged({{"grid-template-rows", "1fr", "subgrid word"},
                                           {"grid-template-columns", "1fr", "inherit"},
                                           {"grid-template-areas", "'a'", "'a b' 'a a'"},
                                           {"grid-template-areas", "'a'", "'a' 'b c'"},
                                           {"grid-template-areas", "'a'", "word"},
                                           {"grid-template", "1fr / 1fr", "none"}});
}

TEST(GridPlacementSetters, LinesSpansNamesAndAreas) {
    struct Row {
        std::string_view value;
        GridLine line;
    };
    using GK = GridLine::Kind;
    const Row rows[] = {
        {"3", {GK::Line, 3, ""}},          {"-1", {GK::Line, -1, ""}},          {"0", {}},
        {"span 2", {GK::Span, 2, ""}},     {"span", {GK::Span, 1, ""}},         {"span 0", {}},
        {"span foo 2", {GK::NamedSpan, 2, "foo"}}, {"span a b", {}},          {"span 2 3", {GK::Span, 3, ""}},
        {"2 header", {GK::NamedLine, 2, "header"}}, {"header 2", {GK::NamedLine, 2, "header"}},
        {"Header", {GK::Named, 0, "header"}}, {"inherit", {GK::Named, 0, "inherit"}}, {"auto", {}},
    };
    for (const auto& row : rows) EXPECT_EQ(parse_grid_line(row.value), row.line) << row.value;

    SpecifiedStyle s = after("grid-row-start", "3");
    EXPECT_EQ(s.grid_row_start_number, 3);
    EXPECT_EQ(after("grid-row-start", "-1").grid_row_start_number, 0);
    s = after("grid-row", "1 / 3");
    EXPECT_EQ(*s.grid_row_end, (GridLine{GK::Line, 3, ""}));
    s = after("grid-column", "name");
    EXPECT_EQ(*s.grid_column_end, GridLine{});
    s = after("grid-area", "1 / 2 / 3 / 4 / 5");
    EXPECT_EQ(s.grid_column_start_number, 2);
    EXPECT_EQ(*s.grid_column_end, (GridLine{GK::Line, 4, ""}));
    EXPECT_EQ(*s.grid_area, GridAreaValue{NoneKeyword{}});
    s = after("grid-area", "1 / 2 / 3");
    EXPECT_EQ(*s.grid_column_end, GridLine{});
    s = after("grid-area", "Main");
    EXPECT_EQ(*s.grid_area, GridAreaValue{std::string("Main")});
    EXPECT_FALSE(s.grid_row_start.has_value());
    EXPECT_EQ(*after("grid-area", "AUTO").grid_area, GridAreaValue{NoneKeyword{}});
}

TEST(GridShorthandSetters, AutoFlowAndImplicitTracks) {
    EXPECT_EQ(after("grid-auto-flow", "column dense").grid_auto_flow, 3);
    EXPECT_EQ(after("grid-auto-flow", "DENSE").grid_auto_flow, 2);
    EXPECT_EQ(after("grid-auto-flow", "").grid_auto_flow, 0);
    EXPECT_TRUE(after("grid-auto-rows", "none").grid_auto_rows->empty());
    EXPECT_EQ(after("grid-auto-rows", "100px auto").grid_auto_rows->size(), 2u);

    SpecifiedStyle s = after("grid", "auto-flow / 100px 200px");
    EXPECT_EQ(s.grid_columns, 2);
    EXPECT_EQ(s.grid_rows, 0);
    EXPECT_EQ(s.grid_auto_flow, 0);
    EXPECT_EQ(s.grid_auto_rows->size(), 1u);
    s = after("grid", "50px / auto-flow dense 80px");
    EXPECT_EQ(s.grid_rows, 1);
    EXPECT_EQ(s.grid_auto_flow, 3);
    EXPECT_EQ(*s.grid_auto_columns, tracks("80px"));
    s = after("grid", "100px / 1fr");
    EXPECT_EQ(s.grid_auto_flow, 0);
    EXPECT_TRUE(s.grid_auto_rows->empty());

    expect_refusals_leave_block_unchanged({{"grid-auto-flow", "row", "row column"},
                                           {"grid-auto-flow", "row", "row row"},
                                           {"grid-auto-flow", "row", "dense dense"},
                                           {"grid-auto-rows", "1fr", "inherit"},
                                           {"grid", "1fr / 1fr", "auto-flow / auto-flow"},
                                           {"grid", "1fr / 1fr", "none"}});
}

}  // namespace
}  // namespace qm::style
