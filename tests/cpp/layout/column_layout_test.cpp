// Column geometry, the assignment of pieces to columns in both writing modes, the in-order fill
// of columns and the chains of column sets.

#include <gtest/gtest.h>

#include "base/parallel.h"
#include "container_test_kinds.h"
#include "layout/balanced_search.h"
#include "layout/multi_column_flowable.h"

namespace qm::layout {
namespace {

using namespace test;

ColumnStyle columns_of(std::uint32_t count) {
    ColumnStyle style;
    style.column_count = count;
    style.font_size = pt(12);
    style.root_font_size = pt(12);
    return style;
}

TEST(ColumnGeometry, WidthCountAndGap) {
    struct Case {
        const char* name;
        std::optional<double> column_width;  // absent: auto
        std::optional<double> gap;           // absent: normal (12 pt)
        std::uint32_t count;
        bool count_auto;
        double available;
        double width;
        std::uint32_t columns;
    };
    const Case cases[] = {
        {"count_3_normal_gap", {}, {}, 3, false, 300, 92, 3},
        {"count_7_gap_10", {}, 10, 7, false, 300, 34.286, 7},
        {"width_100_normal_gap", 100, {}, 3, false, 300, 144, 2},
        {"width_100_no_gap", 100, 0, 3, false, 300, 100, 3},
        {"width_100_wider", 100, 0, 3, false, 301, 100.333, 3},
        {"width_100_narrower", 100, 0, 3, false, 299.999, 150, 2},
        {"width_90_gap_10", 90, 10, 3, false, 310, 96.667, 3},
        {"count_caps", 90, 10, 2, false, 300, 145, 2},
        {"width_over_available", 500, {}, 3, false, 300, 300, 1},
        {"count_auto_many", 50, 0, 1, true, 1e6, 3906.25, 256},
        {"width_0_no_gap", 0, 0, 4, false, 300, 75, 4},
        {"both_auto", {}, {}, 1, true, 300, 300, 1},
        {"no_room", 100, 0, 3, false, -10, 0, 1},
        {"halves_up", {}, 0, 2, false, 0.005, 0.003, 2},
        {"unchecked_count", {}, 0, 300, false, 300, 1.172, 256},
        {"count_0", {}, 0, 0, false, 300, 300, 1},
    };
    for (const Case& c : cases) {
        ColumnStyle style = columns_of(c.count);
        style.column_count_auto = c.count_auto;
        if (c.column_width) style.column_width = abs_len(*c.column_width);
        if (c.gap) {
            style.column_gap = abs_len(*c.gap);
        } else {
            style.column_gap_normal = true;
        }
        const ColumnGeometry g = resolve_column_geometry(style, pt(c.available));
        EXPECT_EQ(g.width, pt(c.width)) << c.name;
        EXPECT_EQ(g.count, c.columns) << c.name;
        EXPECT_EQ(g.gap, c.gap ? pt(*c.gap) : pt(12)) << c.name;
    }
}

std::vector<WrapSize> heights(std::initializer_list<double> values) {
    std::vector<WrapSize> sizes;
    for (double v : values) sizes.push_back(WrapSize{pt(20), pt(v)});
    return sizes;
}

std::vector<WrapSize> widths(std::initializer_list<double> values) {
    std::vector<WrapSize> sizes;
    for (double v : values) sizes.push_back(WrapSize{pt(v), pt(10)});
    return sizes;
}

using Columns = std::vector<std::uint32_t>;

TEST(ColumnAssignment, ByHeight) {
    const MultiColumnFlowable box(columns_of(3), {});
    EXPECT_EQ(assign_columns_by_height(box, heights({10, 10, 10, 10, 10, 10}), 3), (Columns{0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(assign_columns_by_height(box, heights({100, 1, 1, 1}), 3), (Columns{0, 1, 1, 1}));
    EXPECT_EQ(assign_columns_by_height(box, heights({1, 1, 1, 100}), 3), (Columns{0, 0, 0, 0}));
    EXPECT_EQ(assign_columns_by_height(box, heights({10, 20, 30, 40, 50}), 3), (Columns{0, 0, 0, 0, 0}));
    EXPECT_EQ(assign_columns_by_height(box, heights({30, 10, 10, 10}), 2), (Columns{0, 1, 1, 1}));
    EXPECT_EQ(assign_columns_by_height(box, heights({10, 10, 10, 30}), 2), (Columns{0, 0, 0, 0}));
    EXPECT_EQ(assign_columns_by_height(box, heights({50, -5, 10}), 2), (Columns{0, 0, 0}));
    // Empty pieces before a column's first height or at the even share stay in it, a move that
    // brings the column no nearer waits, and the last pieces stay when too few are left.
    EXPECT_EQ(assign_columns_by_height(box, heights({10, 0, 0, 10, 10, 10}), 2), (Columns{0, 0, 0, 0, 1, 1}));
    EXPECT_EQ(assign_columns_by_height(box, heights({0, 0, 30, 10, 10, 10, 10}), 3),
              (Columns{0, 0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(assign_columns_by_height(box, heights({5, 0, 0, 5, 10}), 2), (Columns{0, 0, 0, 0, 0}));
    EXPECT_EQ(assign_columns_by_height(box, heights({7, 8, 9}), 5), (Columns{0, 1, 2}));
    EXPECT_EQ(assign_columns_by_height(box, heights({10, 10}), 0), (Columns{0, 0}));
    EXPECT_EQ(assign_columns_by_height(box, heights({}), 3), Columns{});
}

TEST(ColumnAssignment, SavedColumnsWinWhenTheyMatch) {
    std::vector<FlowableBox> three;
    for (int i = 0; i < 3; ++i) three.push_back(block("c", 10));
    const MultiColumnFlowable box(columns_of(3), std::move(three), Columns{0, 5, 1}, nullptr);
    EXPECT_EQ(assign_columns_by_height(box, heights({10, 10, 10}), 3), (Columns{0, 2, 1}));
    EXPECT_EQ(assign_columns_by_height(box, heights({10, 10, 10, 10}), 3), (Columns{0, 1, 2, 2}));
    EXPECT_EQ(box.assign_columns(widths({10, 10, 10}), 3, pt(5)), (Columns{0, 2, 1}));
}

TEST(ColumnAssignment, VerticalModes) {
    ColumnStyle in_order = columns_of(3);
    in_order.column_fill = 1;
    const MultiColumnFlowable sequential(in_order, {});
    EXPECT_EQ(sequential.assign_columns(widths({5, 5, 5}), 3, pt(10)), (Columns{0, 0, 1}));
    EXPECT_EQ(sequential.assign_columns(widths({5, 5, 5}), 3, pt(9.999)), (Columns{0, 1, 2}));
    EXPECT_EQ(sequential.assign_columns(widths({5, 5, 5}), 3, pt(-1)), (Columns{0, 1, 2}));
    EXPECT_EQ(sequential.assign_columns(widths({0, 0, 20, 20}), 2, pt(10)), (Columns{0, 0, 0, 1}));
    EXPECT_EQ(sequential.assign_columns(widths({20, 20, 20}), 2, pt(10)), (Columns{0, 1, 1}));
    const MultiColumnFlowable balanced(columns_of(3), {});
    EXPECT_EQ(balanced.assign_columns(widths({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 3, pt(1)),
              (Columns{0, 0, 0, 0, 0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(balanced.assign_columns(widths({7, 7, 7, 7, 7, 7, 7}), 3, pt(1)), (Columns{0, 0, 1, 1, 2, 2, 2}));
    EXPECT_EQ(balanced.assign_columns(widths({100, 1, 1, 1, 1, 1}), 3, pt(1)), (Columns{0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(balanced.assign_columns(widths({5, 10, 15}), 2, pt(1)), (Columns{0, 0, 0}));
    EXPECT_EQ(balanced.assign_columns(widths({3, 3, 3, 3, 3, 3}), 4, pt(1)), (Columns{0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(balanced.assign_columns(widths({0, 10, 0, 10}), 2, pt(1)), (Columns{0, 0, 0, 0}));
}

BlockKind::Settings with_hints(double height, BreakHints hints) {
    BlockKind::Settings s;
    s.height = pt(height);
    s.hints = hints;
    return s;
}

std::vector<std::string> labels(const std::vector<FlowableBox>& list) {
    std::vector<std::string> out;
    for (const FlowableBox& f : list) {
        if (const auto* b = dynamic_cast<const BlockKind*>(f.get())) out.push_back(b->label());
    }
    return out;
}

TEST(FillColumns, PlacesCutsAndMovesPieces) {
    // Three 40 pt items in two columns of 100: the third moves to column 1 whole.
    std::optional<ColumnFill> fill = fill_columns(boxes(block("a", 40), block("b", 40), block("c", 40)), 2, pt(100),
                                                  pt(100), false);
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->assignments, (Columns{0, 0, 1}));
    EXPECT_TRUE(fill->remainder.empty());

    // A splittable third item is cut at the column's end.
    fill = fill_columns(boxes(block("a", 40), block("b", 40), std::make_unique<LinesKind>("l", 0, 4, pt(10))), 2,
                        pt(100), pt(100), false);
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->assignments, (Columns{0, 0, 0, 1}));

    BreakHints column_before;
    column_before.break_before = BreakValue::Column;
    fill = fill_columns(boxes(block("a", with_hints(10, column_before)), block("b", 10),
                              block("c", with_hints(10, column_before))),
                        3, pt(100), pt(100), false);
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->assignments, (Columns{0, 0, 1}));

    // Avoid before: the previous piece goes along to the next column.
    BreakHints avoid_before;
    avoid_before.break_before = BreakValue::Avoid;
    fill = fill_columns(boxes(block("a", 60), block("b", 30), block("c", with_hints(20, avoid_before))), 2, pt(100),
                        pt(100), false);
    ASSERT_TRUE(fill);
    EXPECT_EQ(labels(fill->fragments), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(fill->assignments, (Columns{0, 1, 1}));

    // Avoid inside: moved whole instead of cut.
    BreakHints avoid_inside;
    avoid_inside.break_inside = BreakInsideValue::AvoidColumn;
    fill = fill_columns(boxes(block("a", 60), std::make_unique<LinesKind>("l", 0, 5, pt(10), avoid_inside)), 2,
                        pt(100), pt(100), false);
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->assignments, (Columns{0, 1}));
}

// A box holding only floats takes no height of its own, but the floats hanging out of it take
// the columns' room: it is cut where a column ends, and what follows goes after its floats.
TEST(FillColumns, FloatsHangingOutOfAPieceTakeTheColumnsRoom) {
    BlockKind::Settings floated;
    floated.float_side = FloatPlacementSide::Left;
    floated.width = pt(100);
    floated.height = pt(60);
    std::vector<FlowableBox> items;
    items.push_back(std::make_unique<ContainerFlowable>(
        container(boxes(block("f0", floated), block("f1", floated), block("f2", floated)))));
    items.push_back(block("b", 10));
    std::optional<ColumnFill> fill = fill_columns(std::move(items), 2, pt(100), pt(100), false);
    ASSERT_TRUE(fill);
    // f0 in the first column, f1 in the second; f2 and b go on.
    EXPECT_EQ(fill->assignments, (Columns{0, 1}));
    ASSERT_EQ(fill->remainder.size(), 2u);
    EXPECT_EQ(column_heights(*fill->remainder.front(), pt(100), pt(100)).whole, pt(60));
}

TEST(FillColumns, ProbeRefusesAnAtomicPieceThatDoesNotFit) {
    BlockKind::Settings image;
    image.height = pt(150);
    image.atomic = true;
    EXPECT_FALSE(fill_columns(boxes(block("img", image)), 2, pt(100), pt(100), true));
    std::optional<ColumnFill> fill = fill_columns(boxes(block("a", 10), block("img", image)), 2, pt(100), pt(100), false);
    ASSERT_TRUE(fill);
    EXPECT_EQ(labels(fill->remainder), (std::vector<std::string>{"img"}));
    EXPECT_FALSE(fill_columns(boxes(block("img", image)), 2, pt(100), pt(100), false));
}

// A page's trial fill hands on an atomic piece that the last column has no room for: it goes
// on after the columns as a whole, not as a fill that holds nothing.
TEST(FillColumns, ProbeHandsOnAnAtomicPieceBeyondTheLastColumn) {
    BlockKind::Settings image;
    image.height = pt(60);
    image.atomic = true;
    std::optional<ColumnFill> fill =
        fill_columns(boxes(block("img0", image), block("img1", image), block("img2", image), block("a", 10)), 2,
                     pt(100), pt(100), true);
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->assignments, (Columns{0, 1}));
    EXPECT_EQ(labels(fill->remainder), (std::vector<std::string>{"img2", "a"}));
}

TEST(ColumnSets, FiveColumnsOfContentInTwoMakeThreeSets) {
    std::vector<FlowableBox> children;
    for (int i = 0; i < 5; ++i) children.push_back(block("c" + std::to_string(i), 100));
    ColumnStyle style = columns_of(2);
    style.column_fill = 1;
    const MultiColumnFlowable box(style, {});
    const std::unique_ptr<MultiColumnFlowable> chain = split_into_column_sets(box, std::move(children), 2, pt(100), pt(100));
    ASSERT_TRUE(chain);
    std::vector<std::size_t> sizes;
    for (const MultiColumnFlowable* set = chain.get(); set != nullptr; set = set->continuation()) {
        sizes.push_back(set->children().size());
        EXPECT_TRUE(set->column_assignments());
        EXPECT_NE(set->placement_cache(), box.placement_cache());
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{2, 2, 1}));
    EXPECT_FALSE(split_into_column_sets(box, {}, 2, pt(100), pt(100)));
}

// Table rows are laid out on workers: a box in columns measured there must see the pagination's
// tallest page as the thread that handed the rows out does, or its answer would change with the
// number of workers.
TEST(ColumnSearchState, WorkersLayingOutContentTakeTheCallersTallestPage) {
    const std::vector<int> rows(64, 0);
    for (const std::uint32_t workers : {1u, 4u}) {
        const WorkerCountOverride count(workers);
        const TallestPageScope pages(pt(300));
        const std::vector<std::optional<Pt>> seen = parallel_map(
            rows, with_column_search_state([](std::uint32_t, int) { return tallest_page(); }));
        for (const std::optional<Pt>& page : seen) EXPECT_EQ(page, std::optional<Pt>(pt(300))) << workers << " workers";
    }
    EXPECT_EQ(tallest_page(), std::nullopt);
}

}  // namespace
}  // namespace qm::layout
