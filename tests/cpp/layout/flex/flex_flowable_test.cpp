#include <gtest/gtest.h>

#include <cmath>

#include "layout/flex/flex_layout.h"
#include "flex_test_kinds.h"

namespace qm::layout::test {
namespace {

TEST(FlexFlowable, ConstructorFloorsFactorsAndSetsDefaults) {
    std::vector<FlexItemInput> items;
    items.push_back(flex_input({}, -1.0f, std::nanf("")));
    items.push_back(flex_input({}, 0.0f, 2.5f));
    items.back().order = -3;
    items.back().justify_self = kAlignEnd;
    auto flex = make_container(std::move(items), {.gap = CssLength::absolute(pts(10))});
    EXPECT_EQ(flex->items[0].grow, 0.0f);
    EXPECT_EQ(flex->items[0].shrink, 0.0f);
    EXPECT_EQ(flex->items[1].shrink, 2.5f);
    EXPECT_EQ(flex->vertical_gap, CssLength::absolute(pts(10)));
    EXPECT_EQ(flex->horizontal_gap, CssLength::absolute(pts(10)));
    EXPECT_EQ(flex->justify_items, kAlignStretch);
    EXPECT_EQ(flex->items[0].justify_self, kAlignAuto);
    EXPECT_EQ(flex->items[0].order, 0);
    EXPECT_EQ(flex->items[1].order, -3);
    EXPECT_EQ(flex->items[1].justify_self, kAlignEnd);
    EXPECT_FALSE(flex->grid_columns.has_value());
    EXPECT_EQ(flex->type_name(), "quillmark::flowable::FlexFlowable");
    EXPECT_TRUE(flex->fills_given_height());
}

TEST(FlexItems, SlicesAndJoinsReadAsOneList) {
    std::vector<FlexItemInput> inputs;
    for (const char* label : {"a", "b", "c", "d", "e"}) inputs.push_back(flex_input({.label = label}));
    const FlowableBox flex = make_container(std::move(inputs));
    const FlexItems& all = as_flex(flex).items;
    const auto labels_of = [](const FlexItems& items) {
        std::string out;
        for (const FlexItem& item : items) out += box_of(item).settings().label;
        for (std::size_t i = 0; i < items.size(); ++i) out += box_of(items[i]).settings().label;
        return out;
    };
    const FlexItems joined = FlexItems(std::vector{all[4]}).followed_by(all.slice(1, 3)).followed_by(all.slice(0, 1));
    struct Case {
        const char* name;
        FlexItems items;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"whole", all, "abcdeabcde"},
        {"middle", all.slice(1, 4), "bcdbcd"},
        {"empty", all.slice(2, 2), ""},
        {"slices joined back", all.slice(0, 2).followed_by(all.slice(2, 5)), "abcdeabcde"},
        {"joined runs", joined, "ebcaebca"},
        {"slice across runs", joined.slice(1, 4), "bcabca"},
    };
    for (const Case& c : cases) EXPECT_EQ(labels_of(c.items), c.expected) << c.name;
}

TEST(FlexItems, ChangingACopysItemLeavesTheOriginal) {
    std::vector<FlexItemInput> inputs;
    for (int i = 0; i < 3; ++i) inputs.push_back(flex_input({}));
    auto flex = make_container(std::move(inputs));
    std::unique_ptr<FlexFlowable> copy = flex->clone();
    copy->set_item_order(1, 7);
    copy->set_item_align_self(2, kAlignEnd);
    EXPECT_EQ(flex->items[1].order, 0);
    EXPECT_EQ(flex->items[2].align_self, kAlignAuto);
    EXPECT_EQ(copy->items[1].order, 7);
    EXPECT_EQ(copy->items[2].align_self, kAlignEnd);
    // A fragment's slice is copied before it changes too.
    FlexItems slice = flex->items.slice(1, 3);
    slice.edit(0).order = 3;
    EXPECT_EQ(flex->items[1].order, 0);
    EXPECT_EQ(slice[0].order, 3);
}

TEST(FlexFlowable, CacheIsSharedWithClonesAndKeyedOnTheMilliPoint) {
    auto calls = std::make_shared<BoxCalls>();
    std::vector<FlexItemInput> items;
    items.push_back(FlexItemInput{
        std::nullopt, std::make_unique<TestBox>(TestBox::Settings{.height = pts(10), .natural = pts(40)}, calls), 0.0f,
        0.0f, kAlignAuto});
    auto flex = make_container(std::move(items));
    const int per_layout = [&] {
        (void)flex->wrap(pts(500), canvas::kPtUnbounded);
        return calls->wraps;
    }();
    ASSERT_GT(per_layout, 0);
    (void)flex->wrap(pts(500), canvas::kPtUnbounded);
    const FlowableBox copy = flex->clone_box();
    (void)copy->wrap(pts(500), canvas::kPtUnbounded);
    EXPECT_EQ(calls->wraps, per_layout);
    const FlowableBox definite = flex->variant_copy_f();
    (void)definite->wrap(pts(500), canvas::kPtUnbounded);
    EXPECT_EQ(calls->wraps, 2 * per_layout);

    // An auto-height container lays out against an unbounded height whatever it is offered.
    calls->wraps = 0;
    for (std::int64_t h : {700, 701, 700}) (void)flex->wrap(pts(500), pts(h));
    EXPECT_EQ(calls->wraps, 0);

    // A definite one: heights 700, 701, 700 make two layouts (both are kept); less than half a
    // milli-point apart, one.
    flex->set_definite_height(true);
    for (std::int64_t h : {700, 701, 700}) (void)flex->wrap(pts(500), pts(h));
    EXPECT_EQ(calls->wraps, 2 * per_layout);
    (void)flex->wrap(pts(500), Pt::from_raw(pts(700).raw() + 1000));
    EXPECT_EQ(calls->wraps, 2 * per_layout);
    (void)flex->wrap(pts(501), pts(700));
    EXPECT_EQ(calls->wraps, 3 * per_layout);
}

TEST(FlexFlowable, SettersInstallAFreshCache) {
    auto flex = make_container({});
    (void)flex->wrap(pts(500), canvas::kPtUnbounded);
    const auto before = flex->layout_cache;
    flex->set_justify_items(kAlignStart);
    EXPECT_NE(flex->layout_cache, before);
    EXPECT_EQ(flex->layout_cache->entries.find(500'000, flex_cache_key_milli(canvas::kPtUnbounded)), nullptr);
}

TEST(FlexFlowable, DefiniteCopyFillsTheGivenHeight) {
    std::vector<FlexItemInput> items;
    items.push_back(flex_input({.width = pts(20), .height = pts(30)}));
    auto flex = make_container(std::move(items));
    EXPECT_EQ(flex->wrap(pts(500), pts(200)).height, pts(30));
    EXPECT_EQ(flex->variant_copy_f()->wrap(pts(500), pts(200)).height, pts(200));
}

TEST(FlexFlowable, GridWithZeroColumnsLaysOutOneItemPerRow) {
    std::vector<FlexItemInput> items;
    for (int i = 0; i < 3; ++i) items.push_back(flex_input({.height = pts(10), .fill = true}));
    auto flex = make_container(std::move(items), {.multi_line = true});
    flex->set_grid_columns(0);
    EXPECT_EQ(flex_layout_cached(*flex, pts(100), canvas::kPtUnbounded)->line_count, 3u);
}

// repeat(auto-fill | auto-fit, 80pt) with a 10pt gap, counted at the width the grid is laid out at.
TEST(FlexFlowable, AutoColumnsAreCountedAtTheLayoutWidth) {
    struct Case {
        bool auto_fit;
        std::int64_t width;
        std::uint32_t columns;
        std::size_t items;
        std::uint32_t rows;
    } cases[] = {
        {false, 280, 3, 6, 2},
        {false, 79, 1, 5, 5},
        {false, 170, 2, 6, 3},
        {false, 1000, 11, 11, 1},
        {true, 1000, 5, 5, 1},
        {true, 280, 3, 6, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << (c.auto_fit ? " auto-fit" : " auto-fill"));
        std::vector<FlexItemInput> items;
        for (int i = 0; i < 5; ++i) items.push_back(flex_input({.height = pts(10), .fill = true}));
        auto flex = make_container(std::move(items), {.multi_line = true, .gap = CssLength::absolute(pts(10))});
        flex->grid_columns = 1;
        flex->column_tracks = std::vector<GridTrackRecord>{fixed_track(80)};
        const GridAutoTrack track{fixed_track(80), CssLength::absolute(pts(80)), CssLength::absolute(pts(80)), 0.0f};
        flex->auto_columns = GridAutoColumns{{}, {track}, {}, c.auto_fit, 5};
        const FlexFlowable& grid = flex->at_width(pts(c.width));
        EXPECT_EQ(grid.grid_columns, c.columns);
        EXPECT_EQ(grid.items.size(), c.items);
        EXPECT_EQ(grid.column_tracks.size(), c.columns);
        EXPECT_EQ(flex_layout_cached(grid, pts(c.width), canvas::kPtUnbounded)->line_count, c.rows);
        EXPECT_EQ(flex->wrap(pts(c.width), canvas::kPtUnbounded).height, grid.wrap(pts(c.width), canvas::kPtUnbounded).height);
        // One grid per count, kept with the cache; intrinsic widths take one repetition.
        EXPECT_EQ(&flex->at_width(pts(c.width)), &grid);
        EXPECT_EQ(&flex->at_width(canvas::kPtUnbounded), flex.get());
    }
}

// 100pt repeat(auto-fill | auto-fit, 50pt 20pt) 40pt with a 10pt gap, built with one repetition
// and its last row completed by spacers: the listed tracks and a gap each come off the width
// first; the items before those spacers and the ones completing the new last row take the basis
// of their columns.
TEST(FlexFlowable, AutoColumnsBesideListedTracksAreCountedAtTheLayoutWidth) {
    struct Case {
        bool auto_fit;
        std::int64_t width;
        std::size_t items;
        std::size_t built;
        std::vector<std::int64_t> columns;
    } cases[] = {
        {false, 400, 3, 4, {100, 50, 20, 50, 20, 40}},
        {false, 500, 7, 8, {100, 50, 20, 50, 20, 50, 20, 40}},
        {true, 500, 4, 8, {100, 50, 20, 50, 40}},
        {true, 500, 2, 4, {100, 50, 40}},
        {true, 500, 1, 4, {100, 40}},
    };
    const auto track = [](std::int64_t breadth) {
        return GridAutoTrack{fixed_track(breadth), CssLength::absolute(pts(breadth)), CssLength::absolute(pts(breadth)),
                             0.0f};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " " << c.items << (c.auto_fit ? " auto-fit" : " auto-fill"));
        std::vector<FlexItemInput> items;
        for (std::size_t i = 0; i < c.built; ++i) items.push_back(flex_input({.height = pts(10), .fill = true}));
        auto flex = make_container(std::move(items), {.multi_line = true, .gap = CssLength::absolute(pts(10))});
        flex->grid_columns = 4;
        flex->column_tracks = std::vector<GridTrackRecord>{fixed_track(100), fixed_track(50), fixed_track(20), fixed_track(40)};
        flex->auto_columns = GridAutoColumns{{track(100)}, {track(50), track(20)}, {track(40)}, c.auto_fit, c.items};
        const FlexFlowable& grid = flex->at_width(pts(c.width));
        const std::size_t columns = c.columns.size();
        ASSERT_EQ(grid.grid_columns, columns);
        ASSERT_EQ(grid.column_tracks.size(), columns);
        ASSERT_EQ(grid.items.size(), (c.items + columns - 1) / columns * columns);
        for (std::size_t i = 0; i < grid.items.size(); ++i) {
            EXPECT_EQ(grid.column_tracks.records().at(i % columns), fixed_track(c.columns[i % columns])) << i;
            EXPECT_EQ(grid.items[i].basis, CssLength::absolute(pts(c.columns[i % columns]))) << i;
        }
    }
}

TEST(FlexFlowable, CannotSplitAnswersNoFragment) {
    std::vector<FlexItemInput> items;
    items.push_back(flex_input({.height = pts(100)}));
    items.push_back(flex_input({.height = pts(100)}));
    auto flex = make_container(std::move(items));
    EXPECT_EQ(flex->split_grid_row_fragment(pts(100), pts(50)).state, FragmentState::NoCut);
}

// A nested row inside a row shrinks to its content instead of taking the whole line.
TEST(FlexFlowable, NaturalWidthIsTheMaxContentWidth) {
    std::vector<FlexItemInput> inner;
    inner.push_back(flex_input({.max_content = pts(40)}));
    inner.push_back(flex_input({.max_content = pts(60)}));
    auto nested = make_container(std::move(inner), {.gap = CssLength::absolute(pts(10))});
    EXPECT_EQ(nested->natural_width(), pts(110));
    nested->set_horizontal_gap(CssLength::percent(0.1f));
    EXPECT_EQ(nested->natural_width(), std::nullopt);
}

}  // namespace
}  // namespace qm::layout::test
