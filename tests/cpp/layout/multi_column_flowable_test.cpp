// The multi-column box: its balanced search, wrap, split across pages, draw with rules in both
// writing modes, and the column sets of an in-order fill.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "container_test_kinds.h"
#include "layout/multi_column_flowable.h"
#include "recorded_commands.h"

namespace qm::layout {
namespace {

using namespace test;
using Columns = std::vector<std::uint32_t>;

ColumnStyle three_columns(double gap = 10) {
    ColumnStyle style;
    style.column_count = 3;
    style.column_gap = abs_len(gap);
    style.font_size = pt(12);
    style.root_font_size = pt(12);
    return style;
}

std::vector<FlowableBox> blocks(std::initializer_list<double> heights) {
    std::vector<FlowableBox> list;
    int i = 0;
    for (double h : heights) list.push_back(block("c" + std::to_string(i++), h));
    return list;
}

std::vector<FlowableBox> blocks_with_margin(std::initializer_list<std::pair<double, double>> specs) {
    std::vector<FlowableBox> list;
    int i = 0;
    for (auto [h, m] : specs) {
        BlockKind::Settings s;
        s.height = pt(h);
        if (m != 0) s.margins = VerticalMargins{Pt{}, pt(m)};
        list.push_back(block("c" + std::to_string(i++), s));
    }
    return list;
}

const MultiColumnFlowable& as_columns(const FlowableBox& box) { return dynamic_cast<const MultiColumnFlowable&>(*box); }

std::vector<std::pair<std::string, std::string>> drawn_metas(const Flowable& f, Pt x, Pt y, Pt w, Pt h) {
    Canvas canvas = blank_canvas();
    f.draw(canvas, x, y, w, h);
    return metas(canvas.commands());
}

std::string at(double x, double y, double w, double h) { return canvas::debug_text(Rect{pt(x), pt(y), pt(w), pt(h)}); }

TEST(MultiColumnWrap, Horizontal) {
    EXPECT_EQ(MultiColumnFlowable(three_columns(), blocks({10, 10, 10, 10, 10, 10})).wrap(pt(300), pt(500)),
              (WrapSize{pt(300), pt(20)}));
    EXPECT_EQ(MultiColumnFlowable(three_columns(), blocks_with_margin({{10, 3}, {10, 3}, {10, 3}, {10, 3}}))
                  .wrap(pt(300), pt(500))
                  .height,
              pt(17));
    EXPECT_EQ(MultiColumnFlowable(three_columns(), blocks_with_margin({{10, 3}, {10, 3}, {10, 3}})).wrap(pt(300), pt(500)).height,
              pt(10));
    EXPECT_EQ(MultiColumnFlowable(three_columns(), blocks({100, 100, 100, 100, 100, 100})).wrap(pt(300), pt(150)).height,
              pt(200));
    EXPECT_EQ(MultiColumnFlowable(three_columns(), {}).wrap(pt(300), pt(500)), (WrapSize{pt(300), Pt{}}));
    EXPECT_EQ(MultiColumnFlowable(three_columns(), {}).wrap(pt(-5), pt(500)).width, Pt{});
}

TEST(MultiColumnWrap, TwoParagraphsBalanceIntoThreeColumns) {
    std::vector<FlowableBox> paragraphs;
    paragraphs.push_back(std::make_unique<LinesKind>("a", 0, 6, pt(10), BreakHints{std::nullopt, 1, 1}));
    paragraphs.push_back(std::make_unique<LinesKind>("b", 0, 6, pt(10), BreakHints{std::nullopt, 1, 1}));
    const MultiColumnFlowable box(three_columns(), std::move(paragraphs));
    EXPECT_EQ(box.wrap(pt(300), pt(500)), (WrapSize{pt(300), pt(40)}));
    // The copy shares the search's memo.
    const std::unique_ptr<MultiColumnFlowable> copy = box.clone();
    EXPECT_EQ(copy->placement_cache(), box.placement_cache());
    const SharedPlacement a = balance_column_split(box, 3, pt(93.333), pt(500));
    const SharedPlacement b = balance_column_split(*copy, 3, pt(93.333), pt(500));
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->assignments, (Columns{0, 1, 1, 2}));
}

TEST(MultiColumnWrap, Vertical) {
    ColumnStyle style = three_columns();
    style.writing_mode = 1;
    std::vector<FlowableBox> children;
    for (int i = 0; i < 6; ++i) {
        BlockKind::Settings s;
        s.width = pt(20);
        s.height = pt(10);
        children.push_back(block("v", s));
    }
    const MultiColumnFlowable box(style, std::move(children));
    EXPECT_EQ(box.wrap(pt(300), pt(500)), (WrapSize{pt(40), pt(350)}));
    EXPECT_EQ(box.wrap(pt(300), pt(501)).height, pt(350.666));
    style.direction = 1;
    EXPECT_EQ(MultiColumnFlowable(style, {}).wrap(pt(300), pt(500)), (WrapSize{}));
}

TEST(BalancedSearch, UncuttablePairHasNoPlacementAndIsRemembered) {
    BlockKind::Settings image;
    image.height = pt(100);
    image.atomic = true;
    std::vector<FlowableBox> children;
    children.push_back(block("img", image));
    children.push_back(block("line", 10));
    ColumnStyle style = three_columns();
    style.column_count = 2;
    const MultiColumnFlowable box(style, std::move(children));
    EXPECT_FALSE(balance_column_split(box, 2, pt(100), pt(500)));
    ASSERT_EQ(box.placement_cache()->entries.size(), 1u);
    EXPECT_EQ(box.placement_cache()->entries[0].height_milli, 500000);
}

TEST(BalancedSearch, PreconditionsLeaveTheCacheAlone) {
    const MultiColumnFlowable box(three_columns(), blocks({10, 10}));
    EXPECT_FALSE(balance_column_split(box, 1, pt(100), pt(500)));
    EXPECT_FALSE(balance_column_split(box, 3, pt(100), Pt{}));
    EXPECT_FALSE(balance_column_split(box, 3, Pt{}, pt(500)));
    EXPECT_TRUE(box.placement_cache()->entries.empty());
    // Zero total height: searched, nothing found, remembered.
    const MultiColumnFlowable empty(three_columns(), blocks({0, 0}));
    EXPECT_FALSE(balance_column_split(empty, 3, pt(100), pt(500)));
    EXPECT_EQ(empty.placement_cache()->entries.size(), 1u);
}

// A search on a box that has been balanced before, at other bounds, answers as the first
// search on a fresh copy of the content does: same height, fragments, sizes and columns, or no
// placement. Fixtures: uneven paragraphs, an unbreakable block, orphans and widows, a column
// break; bounds from unbounded down to below the balanced height.
TEST(BalancedSearch, SearchesAfterOthersAnswerAsAFreshSearch) {
    const auto lines = [](const char* name, std::int64_t count, double height, std::uint32_t orphans = 1,
                          std::uint32_t widows = 1) -> FlowableBox {
        return std::make_unique<LinesKind>(name, 0, count, pt(height), BreakHints{std::nullopt, orphans, widows});
    };
    const auto uneven = [&] {
        std::vector<FlowableBox> list;
        list.push_back(lines("a", 7, 12.5));
        list.push_back(lines("b", 3, 14));
        list.push_back(lines("c", 11, 12.5));
        list.push_back(lines("d", 2, 20));
        return list;
    };
    const auto with_image = [&] {
        BlockKind::Settings image;
        image.height = pt(40);
        image.atomic = true;
        std::vector<FlowableBox> list;
        list.push_back(block("img", image));
        list.push_back(lines("a", 12, 12));
        list.push_back(lines("b", 10, 12));
        return list;
    };
    const auto orphans_widows = [&] {
        std::vector<FlowableBox> list;
        list.push_back(lines("a", 14, 12, 3, 3));
        list.push_back(lines("b", 9, 12, 2, 4));
        return list;
    };
    const auto column_break = [&] {
        BlockKind::Settings forced;
        forced.height = pt(30);
        forced.hints.break_before = BreakValue::Column;
        std::vector<FlowableBox> list;
        list.push_back(lines("a", 16, 12));
        list.push_back(block("forced", forced));
        list.push_back(lines("b", 4, 12));
        return list;
    };
    const struct Fixture {
        const char* name;
        std::function<std::vector<FlowableBox>()> children;
        std::uint32_t count;
    } fixtures[] = {
        {"uneven paragraphs", uneven, 2},
        {"uneven paragraphs in three", uneven, 3},
        {"unbreakable block", with_image, 2},
        {"orphans and widows", orphans_widows, 2},
        {"orphans and widows in three", orphans_widows, 3},
        {"column break", column_break, 3},
    };
    const auto same = [](const SharedPlacement& a, const SharedPlacement& b) {
        if (!a || !b) return !a && !b;
        if (a->height != b->height || a->sizes != b->sizes || a->assignments != b->assignments) return false;
        if (a->fragments.size() != b->fragments.size()) return false;
        for (std::size_t i = 0; i < a->fragments.size(); ++i) {
            if (drawn_metas(*a->fragments[i], Pt{}, Pt{}, pt(100), a->height) !=
                drawn_metas(*b->fragments[i], Pt{}, Pt{}, pt(100), b->height))
                return false;
        }
        return true;
    };
    const Pt width = pt(100);
    const Pt unbounded = pt(100000);
    for (const Fixture& f : fixtures) {
        ColumnStyle style = three_columns();
        style.column_count = f.count;
        const SharedPlacement balanced = balance_column_split(MultiColumnFlowable(style, f.children()), f.count,
                                                              width, unbounded);
        ASSERT_TRUE(balanced) << f.name;
        const Pt h = balanced->height;
        const Pt milli = canvas::pt_from_milli(1);
        for (const Pt bound : {unbounded, pt_add(h, pt(40)), pt_add(h, milli), h, pt_sub(h, milli), pt_sub(h, pt(30)),
                               pt(20)}) {
            const SharedPlacement fresh = balance_column_split(MultiColumnFlowable(style, f.children()), f.count,
                                                               width, bound);
            const MultiColumnFlowable warmed(style, f.children());
            for (const Pt earlier : {unbounded, pt_sub(h, pt(30)), pt_add(h, pt(40))}) {
                (void)balance_column_split(warmed, f.count, width, earlier);
            }
            EXPECT_TRUE(same(balance_column_split(warmed, f.count, width, bound), fresh))
                << f.name << " bound " << canvas::debug_text(bound);
        }
    }
}

// One paragraph in two columns is balanced too: it is cut, not left in one narrow column.
TEST(BalancedSearch, SingleParagraphFillsBothColumns) {
    std::vector<FlowableBox> one;
    one.push_back(std::make_unique<LinesKind>("p", 0, 20, pt(10)));
    ColumnStyle style = three_columns(20);
    style.column_count = 2;
    const MultiColumnFlowable box(style, std::move(one));
    EXPECT_EQ(box.wrap(pt(300), pt(500)).height, pt(100));
    const auto lines = drawn_metas(box, Pt{}, Pt{}, pt(300), pt(500));
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[9], std::make_pair(std::string("p:9"), canvas::debug_text(canvas::Point{Pt{}, pt(90)})));
    EXPECT_EQ(lines[10], std::make_pair(std::string("p:10"), canvas::debug_text(canvas::Point{pt(160), Pt{}})));
}

// Nested boxes measured inside an outer search do not search on their own.
TEST(BalancedSearch, NestedBoxesStayBounded) {
    ColumnStyle style = three_columns(0);
    style.column_count = 2;
    FlowableBox inner = std::make_unique<LinesKind>("p", 0, 200, pt(10));
    for (int depth = 0; depth < 4; ++depth) {
        std::vector<FlowableBox> children;
        children.push_back(std::move(inner));
        children.push_back(std::make_unique<LinesKind>("q", 0, 40, pt(10)));
        inner = std::make_unique<MultiColumnFlowable>(style, std::move(children));
    }
    EXPECT_GT(inner->wrap(pt(800), pt(100000)).height, Pt{});
}

struct SplitCase {
    const char* name;
    std::vector<double> heights;
    double h;
    bool cuts;
    Columns first;
    std::size_t rest_children = 0;
};

TEST(MultiColumnSplit, WholeChildren) {
    const SplitCase cases[] = {
        {"fits", {10, 10, 10, 10, 10, 10}, 500, false, {}},
        {"one_row", {10, 10, 10, 10, 10, 10}, 15, true, {0, 1, 2}, 3},
        {"fits_at_25", {10, 10, 10, 10, 10, 10}, 25, false, {}},
        {"nine_at_25", {10, 10, 10, 10, 10, 10, 10, 10, 10}, 25, true, {0, 0, 1, 1, 2, 2}, 3},
        {"tall_middle", {5, 20, 5}, 15, true, {0}, 2},
        {"nothing_fits", {20, 20, 20}, 15, false, {}},
        {"zero_height", {10, 10, 10, 10}, 0, false, {}},
    };
    for (const SplitCase& c : cases) {
        std::vector<FlowableBox> children;
        for (double h : c.heights) children.push_back(block("c", h));
        const MultiColumnFlowable box(three_columns(), std::move(children));
        SplitResult parts = box.split(pt(300), pt(c.h));
        ASSERT_EQ(parts.has_value(), c.cuts) << c.name;
        if (!parts) continue;
        EXPECT_EQ(as_columns(parts->first).column_assignments(), c.first) << c.name;
        EXPECT_EQ(as_columns(parts->rest).children().size(), c.rest_children) << c.name;
        EXPECT_FALSE(as_columns(parts->rest).column_assignments()) << c.name;
        EXPECT_NE(as_columns(parts->first).placement_cache(), box.placement_cache());
    }
}

// On a page shorter than a child's top edge, the child is cut inside the edge at the top of the
// first column and its content goes on to the next page, as a block's does on a page of its own.
TEST(MultiColumnSplit, TopEdgeTallerThanThePageIsCutAtTheTopOfAColumn) {
    ContainerFlowable tall = container(boxes(block("a", 10), block("b", 10)));
    tall.record_mut().padding = edges(250, 0, 0, 0);
    std::vector<FlowableBox> children;
    children.push_back(std::make_unique<ContainerFlowable>(std::move(tall)));
    children.push_back(block("c", 10));
    const MultiColumnFlowable box(three_columns(), std::move(children));
    EXPECT_FALSE(box.split(pt(300), pt(100)));
    SplitResult parts = box.split_overflowing_first(pt(300), pt(100));
    ASSERT_TRUE(parts);
    EXPECT_EQ(as_columns(parts->first).column_assignments(), (Columns{0}));
    EXPECT_EQ(parts->first->wrap(pt(300), pt(100)).height, pt(100));
    const MultiColumnFlowable& rest = as_columns(parts->rest);
    ASSERT_EQ(rest.children().size(), 2u);
    // The 150 pt of padding left above the two children.
    EXPECT_EQ(rest.children()[0]->wrap(pt(90), kUnbounded).height, pt(170));
}

// A page cut from long content in columns measures the children the page's columns can hold
// and a few past them, never the content still to come: each page costs its own content.
TEST(MultiColumnSplit, APageCutMeasuresOnlyWhatItsColumnsHold) {
    for (const std::uint32_t count : {2u, 3u}) {
        std::vector<FlowableBox> children;
        std::vector<std::shared_ptr<int>> wraps;
        for (int i = 0; i < 400; ++i) {
            FlowableBox child = block("c" + std::to_string(i), 10);
            wraps.push_back(dynamic_cast<const BlockKind&>(*child).wraps);
            children.push_back(std::move(child));
        }
        ColumnStyle style = three_columns();
        style.column_count = count;
        const MultiColumnFlowable box(style, std::move(children));
        SplitResult parts = box.split(pt(300), pt(100));
        ASSERT_TRUE(parts) << count;
        // Ten children to a column, the rest from the next one on.
        EXPECT_EQ(as_columns(parts->first).children().size(), 10u * count);
        ASSERT_EQ(as_columns(parts->rest).children().size(), 400u - 10u * count);
        EXPECT_EQ(drawn_metas(*as_columns(parts->rest).children().front(), Pt{}, Pt{}, pt(10), pt(10)).front().first,
                  "c" + std::to_string(10 * count));
        for (std::size_t i = 10u * count + 5; i < wraps.size(); ++i) EXPECT_EQ(*wraps[i], 0) << count << " child " << i;
    }
}

// What a page of height h takes of `rest` at the width 300: all of it when it fits, measured at
// `measured_at`, else the first part of its cut; null when it cannot be cut.
FlowableBox take_page(FlowableBox& rest, Pt h, Pt measured_at) {
    if (rest->wrap(pt(300), measured_at).height <= h) return std::move(rest);
    SplitResult parts = rest->split(pt(300), h);
    if (!parts) return nullptr;
    rest = std::move(parts->rest);
    return std::move(parts->first);
}

// Hints that let a cut leave a single line on either side.
BreakHints lone_lines_allowed() {
    BreakHints hints;
    hints.orphans = 1;
    hints.widows = 1;
    return hints;
}

// The rest of a page cut shares the children still to come with the box it was cut from, after
// the part of a child cut at the columns' end, when one was: children of 10 pt placed whole, and
// children of three lines of 10 pt, the fourth and the seventh cut on the first page.
// Lines kept whole after a 10 pt block, in two columns 60 pt high of the box's own height, on
// pages of 200 pt: a column is the tallest room they get, so lines taller than one are cut across
// the columns, and lines one holds move on whole to the next; none runs below the columns.
TEST(MultiColumnDraw, LinesKeptWholeStayWithinColumnsOfTheBoxsOwnHeight) {
    struct Case {
        const char* name;
        std::int64_t lines;
        std::set<double> columns_x;
    };
    const Case cases[] = {
        {"taller than a column", 8, {0, 110}},
        {"a column holds them", 6, {110}},
    };
    std::map<std::string, std::pair<double, double>> places;
    for (double x : {0.0, 110.0}) {
        for (int y = 0; y <= 200; y += 10) places[canvas::debug_text(canvas::Point{pt(x), pt(y)})] = {x, y};
    }
    BreakHints kept;
    kept.break_inside = BreakInsideValue::Avoid;
    const TallestPageScope pages(pt(200));
    for (const Case& test_case : cases) {
        std::vector<FlowableBox> section;
        section.push_back(block("b", 10));
        section.push_back(std::make_unique<LinesKind>("l", 0, test_case.lines, pt(10), kept));
        std::vector<FlowableBox> children;
        children.push_back(std::make_unique<ContainerFlowable>(container(std::move(section))));
        ColumnStyle style = three_columns();
        style.column_count = 2;
        style.own_height = true;
        const MultiColumnFlowable columns(style, std::move(children));
        std::set<double> columns_x;
        std::int64_t drawn = 0;
        for (const auto& [label, value] : drawn_metas(columns, Pt{}, Pt{}, pt(210), pt(60))) {
            if (label.rfind("l:", 0) != 0) continue;
            ++drawn;
            const auto found = places.find(value);
            ASSERT_NE(found, places.end()) << test_case.name << ": " << value;
            columns_x.insert(found->second.first);
            EXPECT_LE(found->second.second + 10, 60) << test_case.name << ": " << label;
        }
        EXPECT_EQ(drawn, test_case.lines) << test_case.name;
        EXPECT_EQ(columns_x, test_case.columns_x) << test_case.name;
    }
}

TEST(MultiColumnSplit, APageCutHandsOnTheRestWithoutCopyingIt) {
    ColumnStyle style = three_columns();
    style.column_count = 2;
    for (const bool of_lines : {false, true}) {
        std::vector<FlowableBox> children;
        for (int i = 0; i < 100; ++i) {
            const std::string name = "c" + std::to_string(i);
            children.push_back(of_lines ? std::make_unique<LinesKind>(name, 0, 3, pt(10), lone_lines_allowed())
                                        : block(name, 10));
        }
        const MultiColumnFlowable box(style, std::move(children));
        const std::string shape = of_lines ? "lines" : "blocks";
        // The first child of the box a rest shares.
        const auto shares_from = [&](const FlowableBox& rest, std::size_t next, bool after_a_part) {
            const ColumnChildren held = as_columns(rest).children();
            const std::size_t lead = after_a_part ? 1 : 0;
            ASSERT_EQ(held.size(), lead + 100 - next) << shape;
            if (after_a_part) {
                for (const FlowableBox& child : box.children()) EXPECT_NE(held[0].get(), child.get()) << shape;
            }
            for (std::size_t i = lead; i < held.size(); ++i) {
                EXPECT_EQ(held[i].get(), box.children()[next + i - lead].get()) << shape << " " << i;
            }
        };
        SplitResult parts = box.split(pt(300), pt(100));
        ASSERT_TRUE(parts) << shape;
        shares_from(parts->rest, of_lines ? 7 : 20, of_lines);
        // Cut again, the rest of the rest still shares them.
        SplitResult again = parts->rest->split(pt(300), pt(100));
        ASSERT_TRUE(again) << shape;
        shares_from(again->rest, of_lines ? 14 : 40, of_lines);
        // Every line is drawn once, in order, the cut parts included.
        std::vector<std::string> drawn;
        FlowableBox rest = std::move(again->rest);
        for (const FlowableBox* here : {&parts->first, &again->first}) {
            for (const auto& [label, where] : drawn_metas(**here, Pt{}, Pt{}, pt(300), pt(100))) drawn.push_back(label);
        }
        for (int page = 0; rest && page < 100; ++page) {
            const FlowableBox here = take_page(rest, pt(100), pt(100));
            ASSERT_TRUE(here) << shape;
            for (const auto& [label, where] : drawn_metas(*here, Pt{}, Pt{}, pt(300), pt(100))) drawn.push_back(label);
        }
        std::vector<std::string> expected;
        for (int i = 0; i < 100; ++i) {
            for (int line = 0; line < (of_lines ? 3 : 1); ++line) {
                expected.push_back("c" + std::to_string(i) + (of_lines ? ":" + std::to_string(line) : ""));
            }
        }
        EXPECT_EQ(drawn, expected) << shape;
    }
}

// Measured without a height limit, the rest of a page cut that no page could hold is as tall as
// its even share (balancing it would cost all of it on every page); one that a page could hold
// is balanced as the whole box would be.
TEST(MultiColumnWrap, ARestTallerThanAnyPageMeasuresItsShare) {
    ColumnStyle style = three_columns();
    style.column_count = 2;
    struct Case {
        const char* name;
        int children;
        double height;
        double rest_height;
    };
    const Case cases[] = {
        // 41 of 1000 pt: the page takes one a column, the 39 left share 19,500 pt a column
        // (balanced as whole children, a column would hold 20,000).
        {"beyond any page", 41, 1000, 19500},
        // 11 of 1000 pt: the 9 left are balanced, five in the first column.
        {"within a page", 11, 1000, 5000},
    };
    for (const Case& c : cases) {
        std::vector<FlowableBox> children;
        for (int i = 0; i < c.children; ++i) children.push_back(block("c" + std::to_string(i), c.height));
        const MultiColumnFlowable box(style, std::move(children));
        SplitResult parts = box.split(pt(300), pt(1000));
        ASSERT_TRUE(parts) << c.name;
        ASSERT_EQ(as_columns(parts->rest).children().size(), static_cast<std::size_t>(c.children - 2)) << c.name;
        EXPECT_EQ(parts->rest->wrap(pt(300), canvas::kPtUnbounded).height, pt(c.rest_height)) << c.name;
    }
}

TEST(MultiColumnSplit, BottomMarginsMayOverhangAColumnsEnd) {
    ColumnStyle style = three_columns();
    style.column_count = 2;
    struct Case {
        std::initializer_list<std::pair<double, double>> children;
        double h;
        Columns first;
    };
    const Case cases[] = {
        {{{10, 0}, {10, 0}, {10, 0}, {10, 0}, {10, 0}}, 20, {0, 0, 1, 1}},
        {{{10, 0}, {10, 0}, {10, 0}, {10, 0}, {10, 0}}, 19.999, {0, 1}},
        {{{10, 0}, {10, 5}, {10, 0}, {10, 0}}, 15, {0, 0, 1}},
        {{{20, 5}, {1, 0}, {100, 0}}, 15, {0, 1}},
        {{{10, 0}, {18, 5}, {100, 0}}, 15, {0, 1}},
        {{{0, 0}, {0, 0}, {20, 0}, {5, 0}}, 15, {0, 0}},
    };
    for (const Case& c : cases) {
        const MultiColumnFlowable box(style, blocks_with_margin(c.children));
        SplitResult parts = box.split(pt(300), pt(c.h));
        ASSERT_TRUE(parts) << c.h;
        EXPECT_EQ(as_columns(parts->first).column_assignments(), c.first);
    }
}

// A bottom margin at a column's end is truncated there: a child whose content fits the room
// left stays in the column and ends it.
TEST(MultiColumnSplit, BottomMarginsAtColumnEndsAreTruncated) {
    // Children as (height with the bottom margin, bottom margin), in two columns of 10 pt.
    struct FitCase {
        std::initializer_list<std::pair<double, double>> children;
        bool fits;
    };
    const FitCase fits_in_10[] = {
        {{{15, 5}, {15, 5}}, true},
        {{{13, 5}, {1, 0}}, true},
        {{{4, 0}, {11, 5}, {10, 0}}, true},
        {{{15, 5}, {15, 5}, {1, 0}}, false},
        {{{15, 5}, {10.001, 0}}, false},
        {{{15, 4}}, false},
    };
    ColumnStyle style = three_columns();
    style.column_count = 2;
    for (const auto& [children, fits] : fits_in_10) {
        const MultiColumnFlowable box(style, blocks_with_margin(children));
        const std::optional<PieceFill> fill = trial_column_fill(box.children(), 2, pt(145), pt(10));
        EXPECT_EQ(fill && fill->fits_all(), fits) << children.size();
    }
}

// Whole children that the assignment by height stacks taller than the fill holds them (the last
// children stay in one column when too few are left to move on) take the fill's columns: the box
// measures no taller than the height they fit in, at a page's height as without a limit, so a
// page that the split finds holds it whole does hold it.
TEST(BalancedSearch, WholeChildrenStackedTallerByHeightTakeTheFillsColumns) {
    ColumnStyle style = three_columns();
    style.column_count = 2;
    // Children as (height with the bottom margin, bottom margin).
    struct Case {
        std::initializer_list<std::pair<double, double>> children;
        std::optional<Columns> placed;
        double height;
    };
    const Case cases[] = {
        {{{10, 0}, {30, 20}, {30, 20}}, Columns{0, 0, 1}, 20},
        {{{10, 0}, {10, 0}, {10, 0}, {30, 0}}, Columns{0, 0, 0, 1}, 30},
        // By height as low as the fill: no placement.
        {{{10, 0}, {10, 0}, {10, 0}, {10, 0}}, std::nullopt, 20},
    };
    for (const Case& c : cases) {
        const MultiColumnFlowable box(style, blocks_with_margin(c.children));
        for (const Pt h : {pt(50), canvas::kPtUnbounded}) {
            const SharedPlacement placement = balance_column_split(box, 2, pt(145), h);
            EXPECT_EQ(placement ? std::optional<Columns>(placement->assignments) : std::nullopt, c.placed)
                << c.height << " at " << canvas::debug_text(h);
            EXPECT_EQ(box.wrap(pt(300), h).height, pt(c.height)) << c.height << " at " << canvas::debug_text(h);
        }
        EXPECT_FALSE(box.split(pt(300), pt(50))) << c.height;
    }
}

BlockKind::Settings hinted(double height, BreakValue before, BreakValue after) {
    BlockKind::Settings s;
    s.height = pt(height);
    s.hints.break_before = before;
    s.hints.break_after = after;
    return s;
}

// After a forced page break the rest starts afresh in the first column of its page.
TEST(MultiColumnSplit, ForcedPageBreaks) {
    std::vector<FlowableBox> children = blocks({10, 10});
    children.push_back(block("c2", hinted(10, BreakValue::Page, BreakValue::Auto)));
    for (int i = 0; i < 3; ++i) children.push_back(block("c", 10));
    SplitResult parts = MultiColumnFlowable(three_columns(), std::move(children)).split(pt(300), pt(500));
    ASSERT_TRUE(parts);
    EXPECT_EQ(as_columns(parts->first).column_assignments(), (Columns{0, 0}));
    EXPECT_EQ(as_columns(parts->rest).children().size(), 4u);
    EXPECT_FALSE(as_columns(parts->rest).column_assignments());

    children = blocks({10, 10, 10});
    children.push_back(block("c3", hinted(10, BreakValue::Auto, BreakValue::Always)));
    children.push_back(block("c4", 10));
    children.push_back(block("c5", 10));
    parts = MultiColumnFlowable(three_columns(), std::move(children)).split(pt(300), pt(500));
    ASSERT_TRUE(parts);
    EXPECT_EQ(as_columns(parts->first).column_assignments(), (Columns{0, 0, 1, 1}));
    EXPECT_EQ(as_columns(parts->rest).children().size(), 2u);

    // A break before the first child and a column break do not cut.
    children = blocks({10});
    children.front() = block("c0", hinted(10, BreakValue::Page, BreakValue::Column));
    children.push_back(block("c1", 10));
    EXPECT_FALSE(MultiColumnFlowable(three_columns(), std::move(children)).split(pt(300), pt(500)));
}

// Content before a forced break that is taller than the page is cut first; nothing is lost.
TEST(MultiColumnSplit, ForcedBreakAfterMoreThanAPage) {
    ColumnStyle style = three_columns();
    style.column_count = 2;
    std::vector<FlowableBox> children;
    for (int i = 0; i < 30; ++i) {
        children.push_back(block("c" + std::to_string(i),
                                 hinted(10, BreakValue::Auto, i == 14 ? BreakValue::Page : BreakValue::Auto)));
    }
    SplitResult parts = MultiColumnFlowable(style, std::move(children)).split(pt(300), pt(50));
    ASSERT_TRUE(parts);
    EXPECT_EQ(as_columns(parts->first).children().size(), 10u);
    EXPECT_LE(parts->first->wrap(pt(300), pt(50)).height, pt(50));
    EXPECT_EQ(as_columns(parts->rest).children().size(), 20u);
    EXPECT_FALSE(as_columns(parts->rest).column_assignments());
}

// A page of a box 300 pt wide paged as pagination does at height h: the box whole where it fits,
// else the first part of its cut, `rest` keeping what is left (null once all is placed). Null
// when it neither fits nor cuts.
FlowableBox next_page(FlowableBox& rest, Pt h) {
    if (rest->wrap(pt(300), h).height <= h) return std::move(rest);
    SplitResult parts = rest->split(pt(300), h);
    if (!parts) return nullptr;
    rest = std::move(parts->rest);
    return std::move(parts->first);
}

// Forced page breaks among the children, paged as pagination does: a box that does not fit is
// split, and what is placed fits the page however it is measured. Ten children of 10 pt to a
// column at H = 100 pt; the children with a break are those at i % every == every - 1 (and
// child 0 where said), with that value before them or after the one before them.
struct ForcedPagingCase {
    const char* name;
    int count = 0;
    int every = 0;
    bool first_too = false;
    bool after = false;
    BreakValue value = BreakValue::Page;
    std::uint8_t fill = 0;
};

TEST(MultiColumnSplit, ForcedPageBreaksStartPagesAndEveryPageFits) {
    const ForcedPagingCase cases[] = {
        // Stretches of one page, more than the whole content's columns would give them there.
        {"one_page", 60, 16},
        {"several_pages", 100, 45},
        {"last_child", 48, 16},
        {"first_child", 60, 16, true},
        {"after", 60, 16, false, true},
        {"right", 60, 16, false, false, BreakValue::Right},
        {"left_after", 60, 16, false, true, BreakValue::Left},
        {"in_order", 60, 16, false, false, BreakValue::Page, 1},
        {"in_order_several_pages", 100, 45, false, false, BreakValue::Page, 1},
    };
    const Pt h = pt(100);
    for (const ForcedPagingCase& c : cases) {
        const auto breaks_at = [&](int i) { return i % c.every == c.every - 1 || (c.first_too && i == 0); };
        std::vector<FlowableBox> children;
        for (int i = 0; i < c.count; ++i) {
            const bool before = !c.after && breaks_at(i);
            const bool after = c.after && breaks_at(i + 1);
            children.push_back(block("c" + std::to_string(i), hinted(10, before ? c.value : BreakValue::Auto,
                                                                     after ? c.value : BreakValue::Auto)));
        }
        ColumnStyle style = three_columns();
        style.column_count = 2;
        style.column_fill = c.fill;
        FlowableBox rest = std::make_unique<MultiColumnFlowable>(style, std::move(children));
        std::vector<std::string> placed;
        std::vector<int> page_of;
        for (int page = 0; page < 20 && rest; ++page) {
            // The side a break asks for stays with the box that starts after it.
            if (breaks_at(static_cast<int>(placed.size()))) {
                EXPECT_EQ(rest->break_hints().break_before, c.value) << c.name << " page " << page;
            }
            FlowableBox here = next_page(rest, h);
            ASSERT_TRUE(here) << c.name << " page " << page;
            EXPECT_LE(here->wrap(pt(300), h).height, h) << c.name << " page " << page;
            EXPECT_LE(here->wrap(pt(300), canvas::kPtUnbounded).height, h) << c.name << " page " << page;
            for (const auto& [label, box] : drawn_metas(*here, Pt{}, Pt{}, pt(300), h)) {
                placed.push_back(label);
                page_of.push_back(page);
            }
        }
        EXPECT_FALSE(rest) << c.name;
        ASSERT_EQ(static_cast<int>(placed.size()), c.count) << c.name;
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(placed[i], "c" + std::to_string(i)) << c.name;
            if (i > 0 && breaks_at(i)) {
                EXPECT_GT(page_of[i], page_of[i - 1]) << c.name << " child " << i;
            }
        }
    }
}

// Column breaks among children of 10 pt in three columns, more runs between the breaks than a
// page has columns, on pages tall enough for all the content balanced by height: each run starts
// at the top of the next column, and one after the last column of a page starts the next page.
// The children with a break are those at i % every == 0, the value before them or after the one
// before them; each run fits one column, and the last page holds two runs of the same length,
// which no lower balance puts in their columns.
struct ColumnBreakPagingCase {
    const char* name;
    int count = 0;
    int every = 0;
    double h = 500;
    bool after = false;
    std::uint8_t fill = 0;
    // The box as the only child of a block.
    bool in_block = false;
    // The child whose break before is a page break instead, when not negative.
    int page_break = -1;
};

TEST(MultiColumnSplit, ColumnBreaksBeyondThePagesColumnsStartTheNextPage) {
    const ColumnBreakPagingCase cases[] = {
        {"before", 50, 10},
        {"after", 50, 10, 500, true},
        {"in_order", 50, 10, 500, false, 1},
        {"several_pages", 110, 10},
        {"runs_of_seven", 56, 7},
        // Each run fills its column: the break after the last one is also where the page ends.
        {"full_columns", 50, 10, 100},
        {"in_block", 50, 10, 500, false, 0, true},
        {"in_block_in_order", 50, 10, 500, true, 1, true},
        // The columns of the part before a page break keep its column breaks.
        {"page_break", 60, 10, 500, false, 0, false, 30},
        {"page_break_in_order", 60, 10, 500, false, 1, false, 30},
    };
    const double column_left[] = {0, 103.333, 206.666};
    for (const ColumnBreakPagingCase& c : cases) {
        const Pt h = pt(c.h);
        std::vector<FlowableBox> children;
        for (int i = 0; i < c.count; ++i) {
            const bool breaks = i % c.every == 0;
            const bool next_breaks = (i + 1) % c.every == 0;
            const BreakValue before = i == c.page_break ? BreakValue::Page : BreakValue::Column;
            children.push_back(block("c" + std::to_string(i),
                                     hinted(10, !c.after && breaks ? before : BreakValue::Auto,
                                            c.after && next_breaks ? BreakValue::Column : BreakValue::Auto)));
        }
        ColumnStyle style = three_columns();
        style.column_fill = c.fill;
        FlowableBox rest = std::make_unique<MultiColumnFlowable>(style, std::move(children));
        if (c.in_block) rest = std::make_unique<ContainerFlowable>(container(boxes(std::move(rest))));
        std::vector<std::pair<std::string, std::string>> placed;
        std::vector<int> page_of;
        for (int page = 0; page < 10 && rest; ++page) {
            FlowableBox here = next_page(rest, h);
            ASSERT_TRUE(here) << c.name << " page " << page;
            EXPECT_LE(here->wrap(pt(300), h).height, h) << c.name << " page " << page;
            EXPECT_LE(here->wrap(pt(300), canvas::kPtUnbounded).height, h) << c.name << " page " << page;
            for (auto& drawn : drawn_metas(*here, Pt{}, Pt{}, pt(300), h)) {
                placed.push_back(std::move(drawn));
                page_of.push_back(page);
            }
        }
        EXPECT_FALSE(rest) << c.name;
        ASSERT_EQ(static_cast<int>(placed.size()), c.count) << c.name;
        for (int i = 0; i < c.count; ++i) {
            const int run = i / c.every;
            EXPECT_EQ(placed[i].first, "c" + std::to_string(i)) << c.name;
            EXPECT_EQ(page_of[i], run / 3) << c.name << " child " << i;
            EXPECT_EQ(placed[i].second, at(column_left[run % 3], 10.0 * (i % c.every), 93.333, 10))
                << c.name << " child " << i;
        }
    }
}

// Many children paged at H = 100 pt in two columns, each page's rest measured, asked for its
// footnotes and split as pagination does: every child is placed once, in order, the forced
// breaks still start pages and every footnote is found once; the questions about break values
// and footnotes grow with the children, not with the children times the pages (each page's
// rest once asked all it still held).
struct ColumnPagingCount {
    int placed = 0;
    bool in_order = true;
    bool breaks_start_pages = true;
    int footnotes_found = 0;
    int hint_calls = 0;
    int footnote_calls = 0;
};

// Pages of 100 pt, the rest measured before each at the page's height, or at `measured_at` (no
// height limit, as an automatic-height parent measures it).
ColumnPagingCount page_counted_columns(int count, int every, std::optional<Pt> measured_at) {
    const auto hints = std::make_shared<int>(0);
    const auto notes = std::make_shared<int>(0);
    std::vector<FlowableBox> children;
    for (int i = 0; i < count; ++i) {
        const bool breaks = every > 0 && i % every == every - 1;
        BlockKind::Settings settings = hinted(10, breaks ? BreakValue::Page : BreakValue::Auto, BreakValue::Auto);
        if (i % 50 == 7) settings.footnote_heights = {pt(1)};
        auto child = std::make_unique<BlockKind>("c" + std::to_string(i), settings);
        child->hint_calls = hints;
        child->footnote_calls = notes;
        children.push_back(std::move(child));
    }
    ColumnStyle style = three_columns();
    style.column_count = 2;
    FlowableBox rest = std::make_unique<MultiColumnFlowable>(style, std::move(children));
    const Pt h = pt(100);
    const TallestPageScope pages(h);
    ColumnPagingCount counted;
    for (int page = 0; page < 4 * count && rest; ++page) {
        const FlowableBox here = take_page(rest, h, measured_at.value_or(h));
        if (!here) break;
        counted.footnotes_found += static_cast<int>(here->footnotes().size());
        bool first_on_page = true;
        for (const auto& [label, box] : drawn_metas(*here, Pt{}, Pt{}, pt(300), h)) {
            const int i = counted.placed++;
            counted.in_order = counted.in_order && label == "c" + std::to_string(i);
            if (every > 0 && i % every == every - 1 && !first_on_page) counted.breaks_start_pages = false;
            first_on_page = false;
        }
        if (rest) rest->footnotes();
    }
    counted.hint_calls = *hints;
    counted.footnote_calls = *notes;
    return counted;
}

TEST(MultiColumnSplit, PagingAsksChildrenInLinearSteps) {
    for (const std::optional<Pt> measured_at : {std::optional<Pt>(), std::optional<Pt>(canvas::kPtUnbounded)}) {
        for (const int every : {0, 45}) {
            const ColumnPagingCount small = page_counted_columns(200, every, measured_at);
            const ColumnPagingCount large = page_counted_columns(800, every, measured_at);
            const std::string shape =
                "every " + std::to_string(every) + (measured_at ? " unbounded" : " at the page");
            for (const auto& [count, run] : {std::pair{200, small}, std::pair{800, large}}) {
                EXPECT_EQ(run.placed, count) << shape;
                EXPECT_TRUE(run.in_order) << shape;
                EXPECT_TRUE(run.breaks_start_pages) << shape;
                EXPECT_EQ(run.footnotes_found, count / 50) << shape;
            }
            // Four times the children: about four times the questions, where a walk of the rest
            // on every page makes it sixteen. A stretch before a forced break that is cut still
            // hands on copies of all the children after it, asked afresh.
            if (every == 0) {
                EXPECT_LE(large.hint_calls, 6 * small.hint_calls) << shape;
                EXPECT_LE(large.footnote_calls, 6 * small.footnote_calls) << shape;
            }
        }
    }
}

// The rests of content taller than any page's columns, measured in an unbounded height page
// after page as an automatic-height parent does: their share is the content still held, and
// each is measured without measuring or asking every child it holds again.
TEST(MultiColumnSplit, RestsBeyondAnyPageMeasureEachChildOnce) {
    const auto wraps = std::make_shared<int>(0);
    const auto hints = std::make_shared<int>(0);
    constexpr int kChildren = 400;
    std::vector<FlowableBox> children;
    for (int i = 0; i < kChildren; ++i) {
        BlockKind::Settings settings;
        settings.height = pt(400);
        auto child = std::make_unique<BlockKind>("c" + std::to_string(i), settings);
        child->wraps = wraps;
        child->hint_calls = hints;
        children.push_back(std::move(child));
    }
    ColumnStyle style = three_columns();
    style.column_count = 2;
    FlowableBox rest = std::make_unique<MultiColumnFlowable>(style, std::move(children));
    const Pt h = pt(1000);
    int placed = 0;
    int wraps_beyond = 0;
    int hints_beyond = 0;
    // 100 children of 400 pt are more than two columns of the largest page hold.
    while (rest && kChildren - placed > 100) {
        // The whole box is balanced; only the rests take their share.
        if (placed > 0) {
            const int wraps_before = *wraps;
            const int hints_before = *hints;
            const Pt share = rest->wrap(pt(300), canvas::kPtUnbounded).height;
            wraps_beyond += *wraps - wraps_before;
            hints_beyond += *hints - hints_before;
            EXPECT_EQ(share, pt(400.0 * (kChildren - placed) / 2)) << "after " << placed;
        }
        SplitResult parts = rest->split(pt(300), h);
        ASSERT_TRUE(parts);
        placed += static_cast<int>(drawn_metas(*parts->first, Pt{}, Pt{}, pt(300), h).size());
        rest = std::move(parts->rest);
    }
    EXPECT_EQ(placed, kChildren - 100);
    // Every child once for the running sum, and a few for each page's own answer.
    EXPECT_LE(wraps_beyond, 2 * kChildren);
    // Whether a child breaks a column is asked once for the list too.
    EXPECT_LE(hints_beyond, 2 * kChildren);
}

// The rest of a page cut measured at a height its columns cannot balance within, as a parent's
// cut measures it: as tall as a box of the same children not cut from a list, the children
// summed once for the list instead of measured again on every page. Uneven children with
// bottom margins, and children of lines that the cuts go through, two and three columns.
TEST(MultiColumnSplit, UnbalancedRestsMeasureAsTheirChildrenWithoutMeasuringThemAgain) {
    for (const std::uint32_t count : {2u, 3u}) {
        const auto wraps = std::make_shared<int>(0);
        constexpr int kChildren = 300;
        std::vector<FlowableBox> children;
        for (int i = 0; i < kChildren; ++i) {
            if (i % 5 == 2) {
                children.push_back(
                    std::make_unique<LinesKind>("l" + std::to_string(i), 0, 2 + i % 4, pt(5), lone_lines_allowed()));
                continue;
            }
            BlockKind::Settings settings;
            settings.height = pt(5 + (i * 7) % 23);
            if (i % 3 == 0) settings.margins = VerticalMargins{Pt{}, pt(4)};
            auto child = std::make_unique<BlockKind>("c" + std::to_string(i), settings);
            child->wraps = wraps;
            children.push_back(std::move(child));
        }
        ColumnStyle style = three_columns();
        style.column_count = count;
        std::set<const Flowable*> whole;
        for (const FlowableBox& child : children) whole.insert(child.get());
        FlowableBox rest = std::make_unique<MultiColumnFlowable>(style, std::move(children));
        const Pt h = pt(60);
        int wraps_measuring = 0;
        int rests_after_a_part = 0;
        for (int page = 0; rest && page < kChildren; ++page) {
            const int before = *wraps;
            const Pt measured = rest->wrap(pt(300), h).height;
            wraps_measuring += *wraps - before;
            if (!whole.contains(as_columns(rest).children().front().get())) ++rests_after_a_part;
            if (measured <= h) break;
            const MultiColumnFlowable fresh(style, as_columns(rest).children().copies());
            EXPECT_EQ(measured, fresh.wrap(pt(300), h).height) << count << " columns, page " << page;
            SplitResult parts = rest->split(pt(300), h);
            ASSERT_TRUE(parts);
            rest = std::move(parts->rest);
        }
        EXPECT_GT(rests_after_a_part, 0) << count << " columns";
        EXPECT_LE(wraps_measuring, 4 * kChildren) << count << " columns";
    }
}

// Lines of 10 pt; each cut lays out the lines of its first part again, counted in `laid_out`.
class RelaidLines final : public Flowable {
public:
    RelaidLines(std::int64_t first, std::int64_t count, std::shared_ptr<std::int64_t> laid_out)
        : first_(first), count_(count), laid_out_(std::move(laid_out)) {}
    FlowableBox clone_box() const override { return std::make_unique<RelaidLines>(*this); }
    std::string_view type_name() const override { return "test::RelaidLines"; }
    WrapSize wrap(Pt avail_w, Pt) const override { return WrapSize{avail_w, pt(10.0 * count_)}; }
    SplitResult split(Pt, Pt avail_h) const override {
        const std::int64_t fit = std::min(canvas::pt_to_milli(avail_h) / 10000, count_ - 1);
        if (fit <= 0) return std::nullopt;
        *laid_out_ += fit;
        return SplitPair{std::make_unique<RelaidLines>(first_, fit, laid_out_),
                         std::make_unique<RelaidLines>(first_ + fit, count_ - fit, laid_out_)};
    }
    void draw(Canvas& canvas, Pt x, Pt y, Pt, Pt) const override {
        for (std::int64_t i = 0; i < count_; ++i) {
            canvas::canvas_meta(canvas, "l" + std::to_string(first_ + i),
                                canvas::debug_text(canvas::Point{x, pt_add(y, pt(10.0 * i))}));
        }
    }

private:
    std::int64_t first_;
    std::int64_t count_;
    std::shared_ptr<std::int64_t> laid_out_;
};

struct RelaidLinePages {
    std::vector<std::string> pages;
    std::size_t lines_drawn = 0;
    std::int64_t laid_out = 0;
};

// One long child in two columns paged as an automatic-height parent pages it: the rest measured
// without a height limit, then cut at the page, 100 and 150 pt in turn.
RelaidLinePages page_relaid_lines(std::int64_t lines, std::optional<Pt> tallest) {
    const auto laid_out = std::make_shared<std::int64_t>(0);
    std::vector<FlowableBox> one;
    one.push_back(std::make_unique<RelaidLines>(0, lines, laid_out));
    ColumnStyle style = three_columns();
    style.column_count = 2;
    FlowableBox rest = std::make_unique<MultiColumnFlowable>(style, std::move(one));
    const TallestPageScope pages(tallest);
    RelaidLinePages run;
    for (std::int64_t page = 0; rest && page < lines; ++page) {
        const Pt h = pt(page % 2 == 0 ? 100 : 150);
        const FlowableBox here = take_page(rest, h, canvas::kPtUnbounded);
        if (!here) break;
        std::string drawn;
        for (const auto& [label, box] : drawn_metas(*here, Pt{}, Pt{}, pt(300), h)) {
            drawn += label + " " + box + "; ";
            ++run.lines_drawn;
        }
        run.pages.push_back(std::move(drawn));
    }
    EXPECT_FALSE(rest);
    run.laid_out = *laid_out;
    return run;
}

// A rest that the columns of no page could hold is not balanced over all it holds: knowing the
// tallest page, each page lays out about what it shows, where a balance of the rest lays out
// half of it again for every trial. The pages are the same as when every rest is balanced.
TEST(MultiColumnSplit, RestsMeasuredAgainstTheTallestPageLayOutLinearly) {
    const RelaidLinePages small = page_relaid_lines(400, pt(150));
    const RelaidLinePages large = page_relaid_lines(1600, pt(150));
    EXPECT_EQ(small.lines_drawn, 400u);
    EXPECT_EQ(large.lines_drawn, 1600u);
    EXPECT_EQ(small.pages, page_relaid_lines(400, std::nullopt).pages);
    EXPECT_EQ(large.pages, page_relaid_lines(1600, std::nullopt).pages);
    EXPECT_LE(large.laid_out, 6 * small.laid_out);
}

// Children whose bottom margins are so tall that each column holds one of them, paged as an
// automatic-height parent pages them: each rest, measured without a height limit, is shorter
// than the one it was cut from, across the rests beyond the page's columns, those the page
// leaves part of and the last, which it holds. A rest no shorter ends the pagination.
TEST(MultiColumnSplit, RestsShrinkPageAfterPageWhenEachColumnHoldsOneChild) {
    ColumnStyle style = three_columns();
    style.column_count = 2;
    const Pt h = pt(100);
    const TallestPageScope pages(h);
    constexpr int kChildren = 16;
    std::vector<FlowableBox> children;
    for (int i = 0; i < kChildren; ++i) {
        // 40 pt of content and a bottom margin of 90 pt.
        BlockKind::Settings settings;
        settings.height = pt(130);
        settings.margins = VerticalMargins{Pt{}, pt(90)};
        children.push_back(block("c" + std::to_string(i), settings));
    }
    FlowableBox rest = std::make_unique<MultiColumnFlowable>(style, std::move(children));
    std::optional<Pt> previous;
    std::vector<std::string> drawn;
    for (int page = 0; rest && page < kChildren; ++page) {
        const Pt measured = rest->wrap(pt(300), canvas::kPtUnbounded).height;
        if (previous) {
            EXPECT_LT(measured, *previous) << "page " << page;
        }
        previous = measured;
        // What no cut splits the page shows whole.
        SplitResult parts = rest->split(pt(300), h);
        const FlowableBox here = parts ? std::move(parts->first) : std::move(rest);
        rest = parts ? std::move(parts->rest) : nullptr;
        for (const auto& [label, where] : drawn_metas(*here, Pt{}, Pt{}, pt(300), h)) drawn.push_back(label);
    }
    EXPECT_FALSE(rest);
    std::vector<std::string> expected;
    for (int i = 0; i < kChildren; ++i) expected.push_back("c" + std::to_string(i));
    EXPECT_EQ(drawn, expected);
}

// A box of definite height taller than a page's columns, its content at its top, is cut on page
// after page: each slice it leaves is cut on as the box was, so every rest, measured without a
// height limit, is shorter than the one it was cut from, and each page takes its two columns' worth.
TEST(MultiColumnSplit, ABoxOfDefiniteHeightIsCutOnPageAfterPage) {
    ColumnStyle style = three_columns();
    style.column_count = 2;
    const Pt page = pt(100);
    const TallestPageScope pages(page);
    struct Case {
        double height;
        int pages;
    };
    for (const Case& test_case : {Case{450, 3}, Case{1000, 5}}) {
        ContainerFlowable tall = container(boxes(block("content", 40)));
        tall.record_mut().height = abs_len(test_case.height);
        std::vector<FlowableBox> children;
        children.push_back(std::make_unique<ContainerFlowable>(std::move(tall)));
        FlowableBox rest = std::make_unique<MultiColumnFlowable>(style, std::move(children));
        std::optional<Pt> previous;
        int cut_pages = 0;
        while (cut_pages < 2 * test_case.pages) {
            const Pt measured = rest->wrap(pt(300), kUnbounded).height;
            if (previous) {
                EXPECT_LT(measured, *previous) << test_case.height << " pt, page " << cut_pages;
            }
            previous = measured;
            SplitResult parts = rest->split(pt(300), page);
            if (!parts) break;
            EXPECT_EQ(as_columns(parts->first).column_assignments(), (Columns{0, 1})) << test_case.height;
            rest = std::move(parts->rest);
            ++cut_pages;
        }
        // The last page holds what is left.
        EXPECT_EQ(cut_pages + 1, test_case.pages) << test_case.height;
        EXPECT_LE(rest->wrap(pt(300), page).height, page) << test_case.height;
    }
}

// One child taller than the page is cut inside, so the box still splits.
TEST(MultiColumnSplit, SingleTallChildIsCut) {
    ColumnStyle style = three_columns();
    style.column_count = 2;
    std::vector<FlowableBox> one;
    one.push_back(std::make_unique<LinesKind>("p", 0, 100, pt(10)));
    SplitResult parts = MultiColumnFlowable(style, std::move(one)).split(pt(300), pt(200));
    ASSERT_TRUE(parts);
    EXPECT_EQ(as_columns(parts->first).column_assignments(), (Columns{0, 1}));
    EXPECT_EQ(parts->rest->wrap(pt(300), pt(10000)).height, pt(300));
}

TEST(MultiColumnSplit, VerticalContinuationAndNothing) {
    ColumnStyle vertical = three_columns();
    vertical.writing_mode = 2;
    EXPECT_FALSE(MultiColumnFlowable(vertical, blocks({10, 10, 10, 10})).split(pt(300), pt(5)));

    auto next = std::make_unique<MultiColumnFlowable>(three_columns(), blocks({10}), Columns{0}, nullptr);
    const MultiColumnFlowable chained(three_columns(), blocks({10, 10}), Columns{0, 1}, std::move(next));
    SplitResult parts = chained.split(pt(300), pt(500));
    ASSERT_TRUE(parts);
    EXPECT_FALSE(as_columns(parts->first).continuation());
    EXPECT_EQ(as_columns(parts->first).children().size(), 2u);
    EXPECT_EQ(as_columns(parts->rest).children().size(), 1u);
}

ColumnStyle in_order(std::uint32_t count) {
    ColumnStyle style = three_columns(20);
    style.column_count = count;
    style.column_fill = 1;
    return style;
}

// Three or more column sets: the sets after the first go on as plain content, so a set is
// never dropped with the chain it heads.
TEST(MultiColumnSplit, ColumnSetChainsLoseNothing) {
    std::vector<FlowableBox> children;
    for (int i = 0; i < 9; ++i) children.push_back(block("c" + std::to_string(i), 10));
    FlowableBox rest = std::make_unique<MultiColumnFlowable>(in_order(3), std::move(children));
    std::vector<std::string> placed;
    for (int page = 0; page < 5 && rest; ++page) {
        SplitResult parts = rest->split(pt(300), pt(15));
        FlowableBox here = parts ? std::move(parts->first) : std::move(rest);
        rest = parts ? std::move(parts->rest) : nullptr;
        EXPECT_LE(here->wrap(pt(300), pt(15)).height, pt(15));
        for (const auto& [label, box] : drawn_metas(*here, Pt{}, Pt{}, pt(300), pt(15))) placed.push_back(label);
    }
    EXPECT_FALSE(rest);
    EXPECT_EQ(placed, (std::vector<std::string>{"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8"}));
}

// A single child filled in order is cut into column sets like several children: what goes on to
// the next page stays in order there, the last ten lines in the first column, not balanced.
TEST(MultiColumnSplit, InOrderFillOfASingleChildStaysInOrderOnTheNextPage) {
    std::vector<FlowableBox> one;
    one.push_back(std::make_unique<LinesKind>("p", 0, 50, pt(10)));
    SplitResult parts = MultiColumnFlowable(in_order(2), std::move(one)).split(pt(300), pt(200));
    ASSERT_TRUE(parts);
    EXPECT_EQ(as_columns(parts->first).column_assignments(), (Columns{0, 1}));
    EXPECT_EQ(as_columns(parts->rest).column_assignments(), (Columns{0}));
    EXPECT_EQ(parts->rest->wrap(pt(300), canvas::kPtUnbounded).height, pt(100));
}

// An in-order fill is measured as drawn: all in the first column when it fits there.
TEST(MultiColumnWrap, InOrderFillMeasuredAsDrawn) {
    const MultiColumnFlowable box(in_order(3), blocks({10, 10, 10, 10, 10, 10}));
    EXPECT_EQ(box.wrap(pt(300), pt(500)).height, pt(60));
    const auto pieces = drawn_metas(box, Pt{}, Pt{}, pt(300), pt(500));
    ASSERT_EQ(pieces.size(), 6u);
    EXPECT_EQ(pieces[5].second, at(0, 50, 86.667, 10));
}

// Unbounded, a first column filled in order would take everything: the columns are balanced.
TEST(MultiColumnWrap, InOrderFillOfAnUnboundedHeightIsBalanced) {
    const MultiColumnFlowable box(in_order(3), blocks({10, 10, 10, 10, 10, 10}));
    EXPECT_EQ(box.wrap(pt(300), canvas::kPtUnbounded).height, pt(20));
    const auto pieces = drawn_metas(box, Pt{}, Pt{}, pt(300), canvas::kPtUnbounded);
    ASSERT_EQ(pieces.size(), 6u);
    EXPECT_EQ(pieces[5].second, at(213.334, 10, 86.667, 10));
}

TEST(MultiColumnDraw, PiecesInTheirColumns) {
    ColumnStyle style = three_columns(20);
    struct Case {
        Columns columns;
        std::uint8_t direction;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {{0, 1, 2}, 0, {at(10, 700, 100, 50), at(130, 700, 100, 40), at(250, 700, 100, 30)}},
        {{0, 0, 1}, 0, {at(10, 700, 100, 50), at(10, 750, 100, 40), at(130, 700, 100, 30)}},
        {{0, 2, 2}, 0, {at(10, 700, 100, 50), at(250, 700, 100, 40), at(250, 740, 100, 30)}},
        {{0, 1, 2}, 1, {at(250, 700, 100, 50), at(130, 700, 100, 40), at(10, 700, 100, 30)}},
        {{0, 0, 1}, 1, {at(250, 700, 100, 50), at(250, 750, 100, 40), at(130, 700, 100, 30)}},
    };
    for (const Case& c : cases) {
        style.direction = c.direction;
        const MultiColumnFlowable box(style, blocks({50, 40, 30}), c.columns, nullptr);
        std::vector<std::string> got;
        for (const auto& [label, rect] : drawn_metas(box, pt(10), pt(700), pt(340), pt(200))) got.push_back(rect);
        EXPECT_EQ(got, c.boxes);
    }
}

// A column break among balanced children starts the next column at its top, the columns as low
// as the breaks allow: eight children of 10 pt in three columns at H = 500 pt.
TEST(MultiColumnDraw, ColumnBreaksStartTheNextColumn) {
    struct Case {
        const char* name;
        int child;
        bool after;
        // Where the child after the break stands.
        std::string box;
    };
    const Case cases[] = {
        {"before", 5, false, at(206.666, 0, 93.333, 10)},
        {"after", 2, true, at(103.333, 0, 93.333, 10)},
        {"last_child", 7, false, at(206.666, 0, 93.333, 10)},
    };
    for (const Case& c : cases) {
        std::vector<FlowableBox> children;
        for (int i = 0; i < 8; ++i) {
            const BreakValue before = !c.after && i == c.child ? BreakValue::Column : BreakValue::Auto;
            const BreakValue after = c.after && i + 1 == c.child ? BreakValue::Column : BreakValue::Auto;
            children.push_back(block("c" + std::to_string(i), hinted(10, before, after)));
        }
        const auto pieces = drawn_metas(MultiColumnFlowable(three_columns(), std::move(children)), Pt{}, Pt{}, pt(300), pt(500));
        ASSERT_EQ(pieces.size(), 8u) << c.name;
        EXPECT_EQ(pieces[static_cast<std::size_t>(c.child)].second, c.box) << c.name;
    }
}

// Drawn at a height it cannot grow past (a box of definite height), content that column breaks
// move on past the last column goes on in columns beside the box, balanced or not: five runs of
// ten children of 10 pt in three columns at H = 500 pt, each run at the top of its own column.
TEST(MultiColumnDraw, ColumnBreaksPastTheLastColumnOfADefiniteHeightGoBesideIt) {
    for (const std::uint8_t fill : {std::uint8_t{0}, std::uint8_t{1}}) {
        std::vector<FlowableBox> children;
        for (int i = 0; i < 50; ++i) {
            children.push_back(block("c" + std::to_string(i),
                                     hinted(10, i % 10 == 0 ? BreakValue::Column : BreakValue::Auto, BreakValue::Auto)));
        }
        ColumnStyle style = three_columns();
        style.column_fill = fill;
        const auto pieces = drawn_metas(MultiColumnFlowable(style, std::move(children)), Pt{}, Pt{}, pt(300), pt(500));
        ASSERT_EQ(pieces.size(), 50u) << int{fill};
        const double column_left[] = {0, 103.333, 206.666, 309.999, 413.332};
        for (int i = 0; i < 50; ++i) {
            EXPECT_EQ(pieces[static_cast<std::size_t>(i)].second, at(column_left[i / 10], 10.0 * (i % 10), 93.333, 10))
                << int{fill} << " child " << i;
        }
    }
}

TEST(MultiColumnDraw, OddValuesStayOnTheGrid) {
    ColumnStyle style = three_columns(15.001);
    const MultiColumnFlowable box(style, blocks({10, 10, 10}), Columns{0, 1, 2}, nullptr);
    // 3 x 100.001 + 2 x 15.001.
    const auto pieces = drawn_metas(box, pt(10.001), Pt{}, pt(330.005), pt(100));
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[1].second, at(125.003, 0, 100.001, 10));
    EXPECT_EQ(pieces[2].second, at(240.005, 0, 100.001, 10));
}

TEST(MultiColumnDraw, ColumnSetsSideBySideWithoutRules) {
    for (std::uint8_t direction : {0, 1}) {
        ColumnStyle style = in_order(2);
        style.direction = direction;
        style.has_column_rule = true;
        style.column_rule_width = abs_len(2);
        const MultiColumnFlowable box(style, blocks({100, 100, 100, 100, 100, 100}));
        Canvas canvas = blank_canvas();
        box.draw(canvas, pt(10), Pt{}, pt(220), pt(100));
        std::vector<std::string> got;
        for (const auto& [label, rect] : metas(canvas.commands())) got.push_back(rect);
        const std::vector<double> xs =
            direction == 0 ? std::vector<double>{10, 130, 250, 370, 490, 610}
                           : std::vector<double>{130, 10, -110, -230, -350, -470};
        std::vector<std::string> expected;
        for (double x : xs) expected.push_back(at(x, 0, 100, 100));
        EXPECT_EQ(got, expected);
        EXPECT_TRUE(commands_of<canvas::DrawRect>(canvas.commands()).empty());
    }
}

ColumnStyle ruled(std::uint8_t rule_style, double width, double gap) {
    ColumnStyle style = three_columns(gap);
    style.has_column_rule = true;
    style.column_rule_style = rule_style;
    style.column_rule_width = abs_len(width);
    style.column_rule_color = canvas::Color{0, 0, 1};
    return style;
}

std::vector<canvas::CanvasCommand> rules_of(const ColumnStyle& style, std::optional<Columns> saved, Pt x, Pt h,
                                            const ColumnGeometry& geometry, Columns piece_columns) {
    const MultiColumnFlowable box(style, {}, std::move(saved), nullptr);
    std::vector<FlowableBox> owned;
    std::vector<const Flowable*> pieces;
    for (std::size_t i = 0; i < piece_columns.size(); ++i) {
        owned.push_back(block("p", 10));
        pieces.push_back(owned.back().get());
    }
    Canvas canvas = blank_canvas();
    box.draw_column_rules(canvas, x, pt(700), h, geometry, pieces, piece_columns);
    return canvas.commands();
}

canvas::DrawRect rect(double x, double y, double w, double h) { return canvas::DrawRect{pt(x), pt(y), pt(w), pt(h)}; }

TEST(ColumnRules, SolidAndDoubleBars) {
    const ColumnGeometry g{pt(100), 3, pt(20)};
    auto commands = rules_of(ruled(0, 2, 20), {}, pt(10), pt(200), g, {0, 1, 2});
    EXPECT_EQ(kind_names(commands), (std::vector<std::string>{"SetFillColor", "DrawRect", "DrawRect"}));
    EXPECT_EQ(commands_of<canvas::DrawRect>(commands), (std::vector<canvas::DrawRect>{rect(119, 700, 2, 200),
                                                                                       rect(239, 700, 2, 200)}));
    // Double 6 pt centred in a 20 pt gap after x 10 + 100: L = 117.
    commands = rules_of(ruled(3, 6, 20), {}, pt(10), pt(200), ColumnGeometry{pt(100), 2, pt(20)}, {0, 1});
    EXPECT_EQ(commands_of<canvas::DrawRect>(commands), (std::vector<canvas::DrawRect>{rect(117, 700, 2, 200),
                                                                                       rect(121, 700, 2, 200)}));
    commands = rules_of(ruled(3, 0.002, 20), {}, pt(10), pt(200), ColumnGeometry{pt(100), 2, pt(20)}, {0, 1});
    EXPECT_EQ(commands_of<canvas::DrawRect>(commands), (std::vector<canvas::DrawRect>{rect(119.999, 700, 0.002, 200)}));
}

// Drawn in an unbounded height (an auto-height parent), the rules end with the tallest column.
TEST(ColumnRules, AsHighAsTheContentInAnUnboundedHeight) {
    const MultiColumnFlowable box(ruled(0, 2, 20), blocks({10, 10, 10, 10, 10, 10}));
    Canvas canvas = blank_canvas();
    box.draw(canvas, pt(10), pt(700), pt(340), canvas::kPtUnbounded);
    EXPECT_EQ(commands_of<canvas::DrawRect>(canvas.commands()), (std::vector<canvas::DrawRect>{rect(119, 700, 2, 20),
                                                                                                rect(239, 700, 2, 20)}));
}

TEST(ColumnRules, CentredOnTheMilliGrid) {
    struct Case {
        double gap, rule, left;
    };
    for (const Case& c : {Case{15.002, 3.001, 116.001}, Case{15, 3.001, 116}, Case{3.001, 5, 109},
                          Case{0.001, 0.002, 109.999}}) {
        const auto rects = commands_of<canvas::DrawRect>(
            rules_of(ruled(0, c.rule, c.gap), {}, pt(10), pt(200), ColumnGeometry{pt(100), 2, pt(c.gap)}, {0, 1}));
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_EQ(rects[0].x, pt(c.left)) << c.gap << " " << c.rule;
    }
}

TEST(ColumnRules, DottedIsARoundCappedStroke) {
    const auto commands =
        rules_of(ruled(1, 6, 20), {}, pt(10), pt(200), ColumnGeometry{pt(100), 2, pt(20)}, {0, 1});
    EXPECT_EQ(kind_names(commands),
              (std::vector<std::string>{"SetFillColor", "SaveState", "SetStrokeColor", "SetLineWidth", "SetLineCap",
                                        "SetDash", "MoveTo", "LineTo", "Stroke", "RestoreState"}));
    EXPECT_EQ(commands_of<canvas::SetDash>(commands).front(), (canvas::SetDash{{Pt{}, pt(12)}, Pt{}}));
    EXPECT_EQ(commands_of<canvas::MoveTo>(commands).front(), (canvas::MoveTo{pt(120), pt(700)}));
    EXPECT_EQ(commands_of<canvas::LineTo>(commands).front(), (canvas::LineTo{pt(120), pt(900)}));
}

TEST(ColumnRules, DashedAreSnappedRectangles) {
    const ColumnGeometry g{pt(100), 2, pt(20)};
    auto rects = commands_of<canvas::DrawRect>(rules_of(ruled(2, 6, 20), {}, pt(10), pt(200), g, {0, 1}));
    ASSERT_EQ(rects.size(), 11u);
    EXPECT_EQ(rects[0], rect(117, 700, 6, 12));
    EXPECT_EQ(rects[1].y, pt(718.8));
    EXPECT_EQ(rects[10].y, pt(888));
    rects = commands_of<canvas::DrawRect>(rules_of(ruled(2, 6, 20), {}, pt(10), pt(100), g, {0, 1}));
    ASSERT_EQ(rects.size(), 5u);
    EXPECT_EQ(rects[1].y, pt(722));
    rects = commands_of<canvas::DrawRect>(rules_of(ruled(2, 1, 20), {}, pt(10), pt(100), g, {0, 1}));
    ASSERT_EQ(rects.size(), 33u);
    EXPECT_EQ(rects[0], rect(119.25, 700, 1.5, 2));
    EXPECT_EQ(rects[1].y, pt(703.063));
    EXPECT_EQ(rects[3].y, pt(709.188));
    EXPECT_EQ(rects[32].y, pt(798));
    for (auto [width, snapped] : {std::pair{0.5, 0.0}, {0.749, 0.75}, {0.751, 0.75}, {0.8, 1.5}, {1.501, 1.5},
                                  {2.6, 3.0}, {3.375, 3.0}, {5.0, 4.5}}) {
        rects = commands_of<canvas::DrawRect>(rules_of(ruled(2, width, 20), {}, pt(10), pt(100), g, {0, 1}));
        EXPECT_EQ(rects.front().width, pt(snapped)) << width;
    }
    rects = commands_of<canvas::DrawRect>(rules_of(ruled(2, 0.001, 20), {}, pt(10), pt(100), g, {0, 1}));
    EXPECT_EQ(rects.size(), 4096u);
    EXPECT_EQ(pt_add(rects.back().y, rects.back().height), pt(800));
    rects = commands_of<canvas::DrawRect>(rules_of(ruled(2, 2, 20), {}, pt(10), pt(3.999), g, {0, 1}));
    EXPECT_EQ(rects, (std::vector<canvas::DrawRect>{rect(119.25, 700, 1.5, 3.999)}));
}

TEST(ColumnRules, OnlyWhereTheContentSpreads) {
    const ColumnGeometry g{pt(100), 3, pt(20)};
    ColumnStyle spread = ruled(0, 2, 20);
    spread.rules_need_spread = true;
    EXPECT_TRUE(rules_of(spread, {}, pt(10), pt(200), g, {1, 1, 1}).empty());
    EXPECT_TRUE(rules_of(spread, {}, pt(10), pt(200), g, {}).empty());
    EXPECT_FALSE(rules_of(spread, {}, pt(10), pt(200), g, {1, 2}).empty());
    EXPECT_TRUE(rules_of(ruled(0, 2, 20), Columns{2, 2, 2}, pt(10), pt(200), g, {0, 1, 2}).empty());
    EXPECT_FALSE(rules_of(ruled(0, 2, 20), Columns{2, 2, 1}, pt(10), pt(200), g, {0, 1, 2}).empty());
    EXPECT_FALSE(rules_of(ruled(0, 2, 20), Columns{}, pt(10), pt(200), g, {0, 1, 2}).empty());
    EXPECT_TRUE(rules_of(ruled(0, 2, 20), {}, pt(10), Pt{}, g, {0, 1}).empty());
    EXPECT_TRUE(rules_of(ruled(0, 0, 20), {}, pt(10), pt(200), g, {0, 1}).empty());
    EXPECT_TRUE(rules_of(ruled(0, 2, 20), {}, pt(10), pt(200), ColumnGeometry{pt(300), 1, pt(20)}, {0}).empty());
}

TEST(VerticalColumns, BandsRulesAndChildren) {
    ColumnStyle style = ruled(0, 2, 10);
    style.column_count = 2;
    style.writing_mode = 1;
    std::vector<FlowableBox> children;
    for (double w : {50, 60, 70}) {
        BlockKind::Settings s;
        s.width = pt(w);
        s.height = pt(10);
        children.push_back(block("v", s));
    }
    const MultiColumnFlowable box(style, std::move(children));
    Canvas canvas = blank_canvas();
    box.draw(canvas, pt(10), pt(20), pt(300), pt(400));
    EXPECT_EQ(commands_of<canvas::DrawRect>(canvas.commands()), (std::vector<canvas::DrawRect>{rect(10, 219, 300, 2)}));
    EXPECT_EQ(kind_names(canvas.commands())[1], "DrawRect");
    std::vector<std::string> got;
    for (const auto& [label, r] : metas(canvas.commands())) got.push_back(r);
    EXPECT_EQ(got, (std::vector<std::string>{at(260, 20, 300, 10), at(200, 20, 300, 10), at(130, 20, 300, 10)}));

    std::vector<FlowableBox> four;
    for (double w : {50, 60, 70, 80}) {
        BlockKind::Settings s;
        s.width = pt(w);
        s.height = pt(10);
        four.push_back(block("v", s));
    }
    const MultiColumnFlowable saved(style, std::move(four), Columns{0, 1, 0, 1}, nullptr);
    got.clear();
    for (const auto& [label, r] : drawn_metas(saved, pt(10), pt(20), pt(300), pt(400))) got.push_back(r);
    EXPECT_EQ(got, (std::vector<std::string>{at(260, 20, 300, 10), at(250, 225, 300, 10), at(190, 20, 300, 10),
                                             at(170, 225, 300, 10)}));
}

TEST(MultiColumn, FootnotesOfTheChildrenReachPagination) {
    BlockKind::Settings with_note;
    with_note.height = pt(10);
    with_note.footnote_heights = {pt(4)};
    std::vector<FlowableBox> children;
    children.push_back(block("a", with_note));
    children.push_back(block("b", 10));
    children.push_back(block("c", with_note));
    EXPECT_EQ(MultiColumnFlowable(three_columns(), std::move(children)).footnotes().size(), 2u);
}

// A chain of column sets far longer than the stack could unwind recursively.
TEST(MultiColumn, LongChainsCopyAndDropIteratively) {
    std::unique_ptr<MultiColumnFlowable> chain;
    for (int i = 0; i < 200000; ++i) {
        chain = std::make_unique<MultiColumnFlowable>(three_columns(), std::vector<FlowableBox>{}, Columns{},
                                                      std::move(chain));
    }
    std::unique_ptr<MultiColumnFlowable> copy = chain->clone();
    EXPECT_EQ(copy->placement_cache(), chain->placement_cache());
    chain.reset();
    copy.reset();
}

TEST(MultiColumnFromStyle, FieldsFromTheComputedStyle) {
    style::ComputedStyle computed;
    computed.column_count = 0;
    computed.column_count_auto = false;
    computed.font_size = pt(12).value;
    computed.color = canvas::Color{0, 1, 0};
    computed.column_rule_style = css::BorderStyle::Dashed;
    computed.column_rule_style_set = true;
    EXPECT_EQ(MultiColumnFlowable::from_style(computed, {}, false)->style().column_count, 1u);
    computed.column_count = 1000;
    const auto box = MultiColumnFlowable::from_style(computed, blocks({10}), true);
    EXPECT_EQ(box->style().column_count, 256u);
    EXPECT_EQ(box->style().column_rule_color, (canvas::Color{0, 1, 0}));
    EXPECT_EQ(box->style().column_rule_style, 2);
    EXPECT_TRUE(box->style().has_column_rule);
    EXPECT_TRUE(box->style().rules_need_spread);
    EXPECT_FALSE(box->column_assignments());
    EXPECT_EQ(box->style().font_size, pt(12));

    // A replaced child asks for the spread test too, but only for a static box.
    BlockKind::Settings image;
    image.height = pt(10);
    image.replaced = true;
    std::vector<FlowableBox> run;
    run.push_back(block("img", image));
    EXPECT_TRUE(MultiColumnFlowable::from_style(computed, std::move(run), false)->style().rules_need_spread);
    computed.position = style::Position::Relative;
    EXPECT_FALSE(MultiColumnFlowable::from_style(computed, blocks({10}), true)->style().rules_need_spread);
    computed.column_rule_style = css::BorderStyle::None;
    computed.column_rule_style_set = false;
    EXPECT_FALSE(MultiColumnFlowable::from_style(computed, {}, false)->style().has_column_rule);
}

}  // namespace
}  // namespace qm::layout
