#include <gtest/gtest.h>

#include "layout/flex/flex_measure.h"
#include "flex_test_kinds.h"

namespace qm::layout::test {
namespace {

TEST(FlexMeasure, PtDivIntRoundsHalvesAwayFromZero) {
    struct Case {
        std::int64_t milli;
        std::int32_t count;
        std::int64_t expected;
    };
    for (const Case& c : {Case{10'000, 3, 3'333}, Case{5, 2, 3}, Case{-5, 2, -3}, Case{185'000, 2, 92'500},
                          Case{230'000, 3, 76'667}, Case{-15'000, 2, -7'500}, Case{3, 2, 2}, Case{123, 0, 0}}) {
        EXPECT_EQ(pt_div_int(mpt(c.milli), c.count), mpt(c.expected)) << c.milli << " / " << c.count;
    }
}

TEST(FlexMeasure, GreedyLinesBreakWhenTheNextItemOverflows) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> widths;
        std::vector<float> grows;
        std::vector<std::optional<std::int64_t>> bases;
        std::vector<FlexLine> expected;
    };
    const std::vector<Case> cases = {
        {"three of 45 with gap 10", {45, 45, 45}, {0, 0, 0}, {}, {{0, 1}, {2}}},
        {"a basis wider than the line stands alone", {0, 10}, {0, 0}, {150, std::nullopt}, {{0}, {1}}},
        {"growing items count only their gaps", {90, 90, 90, 90, 90}, {1, 1, 1, 1, 1}, {}, {{0, 1, 2, 3, 4}}},
    };
    for (const Case& c : cases) {
        std::vector<FlexItemInput> items;
        for (std::size_t i = 0; i < c.widths.size(); ++i) {
            std::optional<CssLength> basis;
            if (i < c.bases.size() && c.bases[i]) basis = CssLength::absolute(pts(*c.bases[i]));
            items.push_back(flex_input({.width = pts(c.widths[i]), .height = pts(10)}, c.grows[i], 0.0f, basis));
        }
        auto flex = make_container(std::move(items), {.multi_line = true, .gap = CssLength::absolute(pts(10))});
        EXPECT_EQ(flex_measure_items(*flex, pts(100), canvas::kPtUnbounded), c.expected) << c.name;
    }
}

TEST(FlexMeasure, GridLinesAreChunksOfTheColumnCount) {
    std::vector<FlexItemInput> items;
    for (int i = 0; i < 7; ++i) items.push_back(flex_input({.width = pts(500)}));
    auto flex = make_container(std::move(items), {.multi_line = true});
    flex->set_grid_columns(3);
    EXPECT_EQ(flex_measure_items(*flex, pts(10), pts(10)), (std::vector<FlexLine>{{0, 1, 2}, {3, 4, 5}, {6}}));
    flex->set_grid_columns(0);
    EXPECT_EQ(flex_measure_items(*flex, pts(10), pts(10)).size(), 7u);
}

TEST(FlexMeasure, ContentKeywordBasesSnapToTheCssPixel) {
    struct Case {
        CssLength::Kind kind;
        std::int64_t answer_milli;
        std::optional<std::int64_t> expected_milli;
    };
    for (const Case& c : {Case{CssLength::Kind::MinContent, 100'300, 100'500},
                          Case{CssLength::Kind::MinContent, 100'125, 100'500},
                          Case{CssLength::Kind::MinContent, 100'124, 99'750},
                          Case{CssLength::Kind::MaxContent, 100'124, 99'750}}) {
        std::vector<FlexItemInput> items;
        items.push_back(flex_input({.min_content = mpt(c.answer_milli), .max_content = mpt(c.answer_milli)}));
        auto flex = make_container(std::move(items));
        EXPECT_EQ(flex_base_size(*flex, 0, CssLength::keyword(c.kind), pts(500)), mpt(*c.expected_milli))
            << c.answer_milli;
    }
}

TEST(FlexMeasure, FitContentBasisClampsTheAvailableWidth) {
    std::vector<FlexItemInput> items;
    items.push_back(flex_input({.min_content = pts(50), .max_content = pts(200)}));
    auto flex = make_container(std::move(items));
    const CssLength fit = CssLength::keyword(CssLength::Kind::FitContent);
    EXPECT_EQ(flex_base_size(*flex, 0, fit, pts(120)), pts(120));
    EXPECT_EQ(flex_base_size(*flex, 0, fit, pts(30)), pts(50));
    EXPECT_EQ(flex_base_size(*flex, 0, fit, pts(500)), pts(200));
    EXPECT_EQ(flex_base_size(*flex, 0, CssLength::keyword(CssLength::Kind::Auto), pts(500)), std::nullopt);
    EXPECT_EQ(flex_base_size(*flex, 0, CssLength::percent(0.5f), pts(300)), pts(150));
    EXPECT_EQ(flex_base_size(*flex, 0, CssLength::absolute(pts(-20)), pts(300)), Pt{});
}

TEST(FlexMeasure, IntrinsicWidthsSumRowsAndTakeTheWidestOfColumns) {
    const auto container = [](bool vertical, bool multi_line) {
        std::vector<FlexItemInput> items;
        for (std::int64_t w : {40, 60, 100}) {
            items.push_back(flex_input({.min_content = pts(w / 2), .max_content = pts(w)}));
        }
        return make_container(std::move(items),
                              {.vertical = vertical, .multi_line = multi_line, .gap = CssLength::absolute(pts(10))});
    };
    EXPECT_EQ(flex_intrinsic_width(*container(false, false), pts(500), IntrinsicWidth::MaxContent), pts(220));
    EXPECT_EQ(flex_intrinsic_width(*container(false, false), pts(500), IntrinsicWidth::MinContent), pts(120));
    EXPECT_EQ(flex_intrinsic_width(*container(false, true), pts(500), IntrinsicWidth::MinContent), pts(50));
    EXPECT_EQ(flex_intrinsic_width(*container(true, false), pts(500), IntrinsicWidth::MaxContent), pts(100));
    EXPECT_EQ(flex_intrinsic_width(*make_container({}), pts(500), IntrinsicWidth::MaxContent), Pt{});

    std::vector<FlexItemInput> unknown;
    unknown.push_back(flex_input({.max_content = pts(10)}));
    EXPECT_EQ(flex_intrinsic_width(*make_container(std::move(unknown)), pts(500), IntrinsicWidth::MinContent), std::nullopt);
}

TEST(FlexMeasure, ItemWidthHelpersSubtractTheSideMarginsOnly) {
    std::vector<FlexItemInput> items;
    items.push_back(flex_input({.margins = MarginSet{pts(99), pts(10), pts(99), pts(20)}}));
    auto flex = make_container(std::move(items));
    EXPECT_EQ(flex_item_inner_width(flex->items, 0, pts(100), pts(500)), pts(70));
    EXPECT_EQ(flex_item_inner_width(flex->items, 0, pts(20), pts(500)), Pt{});
    EXPECT_EQ(flex_item_outer_width(flex->items, 0, pts(100), pts(500)), pts(130));
    EXPECT_FALSE(flex_item_width_changed(*flex, 0, pts(20), pts(-10), pts(500), false));
    EXPECT_FALSE(flex_item_width_changed(*flex, 0, pts(100), pts(70), pts(500), false));
    EXPECT_TRUE(flex_item_width_changed(*flex, 0, pts(100), mpt(69'999), pts(500), false));
    EXPECT_TRUE(flex_item_width_changed(*flex, 0, pts(100), pts(70), pts(500), true));
    flex->items.edit(0).shrink = 1.0f;
    EXPECT_TRUE(flex_item_width_changed(*flex, 0, pts(100), pts(70), pts(500), false));
}

TEST(FlexMeasure, VerticalGapDropsPercentagesAgainstAnUnboundedHeight) {
    auto flex = make_container({});
    flex->set_vertical_gap(CssLength::percent(0.1f));
    EXPECT_EQ(flex_resolve_vertical_gap(*flex, canvas::kPtUnbounded), Pt{});
    EXPECT_EQ(flex_resolve_vertical_gap(*flex, pts(500)), pts(50));
    flex->set_vertical_gap(CssLength::calc(css::CalcLength{pts(4), 0.1f, 0, 0}));
    EXPECT_EQ(flex_resolve_vertical_gap(*flex, canvas::kPtUnbounded), pts(4));
    flex->set_vertical_gap(CssLength::absolute(pts(-3)));
    EXPECT_EQ(flex_resolve_vertical_gap(*flex, pts(500)), Pt{});
}

}  // namespace
}  // namespace qm::layout::test
