#include <gtest/gtest.h>

#include "layout/container_flowable.h"
#include "layout/flex/flex_layout.h"
#include "layout/flex/flex_row_split.h"
#include "layout/flex/flex_split.h"
#include "flex_test_kinds.h"

namespace qm::layout::test {
namespace {

TestBox::Settings boxed(std::string label, std::int64_t height) {
    return TestBox::Settings{.label = std::move(label), .height = pts(height), .fill = true};
}

std::unique_ptr<FlexFlowable> column_of(std::vector<TestBox::Settings> boxes) {
    std::vector<FlexItemInput> items;
    for (TestBox::Settings& settings : boxes) items.push_back(flex_input(std::move(settings)));
    return make_container(std::move(items), {.vertical = true, .gap = CssLength::absolute(pts(5))});
}

// A container that the ordinary split cannot cut on a 100 pt page, and its cut at the top of one.
struct PageTopCut {
    const char* name;
    std::unique_ptr<FlexFlowable> flex;
    std::vector<std::string> first;
    std::vector<std::string> rest;
};

template <std::size_t N>
void expect_page_top_cuts(const PageTopCut (&cases)[N]) {
    for (const PageTopCut& c : cases) {
        EXPECT_FALSE(flex_split(*c.flex, pts(100), pts(100)).has_value()) << c.name;
        const SplitResult parts = flex_split_overflowing_first(*c.flex, pts(100), pts(100));
        ASSERT_TRUE(parts.has_value()) << c.name;
        EXPECT_EQ(labels(parts->first), c.first) << c.name;
        EXPECT_EQ(labels(parts->rest), c.rest) << c.name;
        EXPECT_LE(parts->first->wrap(pts(100), pts(100)).height, pts(100)) << c.name;
    }
}

TEST(FlexSplit, NothingToCutAtAZeroHeight) {
    auto flex = column_of({boxed("a", 30), boxed("b", 30)});
    EXPECT_FALSE(flex_split(*flex, pts(100), Pt{}).has_value());
}

TEST(FlexSplit, ColumnPlacesItemsWhileTheyFit) {
    auto flex = column_of({boxed("a", 30), boxed("b", 30), boxed("c", 30), boxed("d", 30)});
    const SplitResult parts = flex_split(*flex, pts(100), pts(100));
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(labels(parts->first), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(labels(parts->rest), (std::vector<std::string>{"d"}));
}

TEST(FlexSplit, ColumnCutsTheItemThatDoesNotFit) {
    TestBox::Settings cut = boxed("b", 80);
    cut.splits_from = pts(10);
    auto flex = column_of({boxed("a", 30), cut, boxed("c", 30)});
    flex->items.edit(1).basis = CssLength::absolute(pts(80));
    const SplitResult parts = flex_split(*flex, pts(100), pts(100));
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(labels(parts->first), (std::vector<std::string>{"a", "b first"}));
    EXPECT_EQ(labels(parts->rest), (std::vector<std::string>{"b rest", "c"}));
    EXPECT_FALSE(as_flex(parts->first).items[1].basis.has_value());
    EXPECT_FALSE(as_flex(parts->rest).items[0].basis.has_value());
}

TEST(FlexSplit, ColumnThatFitsOrCannotStartCannotSplit) {
    EXPECT_FALSE(flex_split(*column_of({boxed("a", 30), boxed("b", 30)}), pts(100), pts(100)).has_value());
    EXPECT_FALSE(flex_split(*column_of({boxed("a", 300), boxed("b", 30)}), pts(100), pts(100)).has_value());
}

TEST(FlexSplit, ForcedBreakBeforeTheSecondItemSplits) {
    TestBox::Settings first = boxed("a", 10);
    first.hints.break_before = BreakValue::Page;
    TestBox::Settings second = boxed("b", 10);
    second.hints.break_before = BreakValue::Page;
    const SplitResult parts = flex_split(*column_of({first, second, boxed("c", 10)}), pts(100), pts(500));
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(labels(parts->first), (std::vector<std::string>{"a"}));
    EXPECT_EQ(labels(parts->rest), (std::vector<std::string>{"b", "c"}));
}

TEST(FlexSplit, FragmentsResetTheirBreaksAndCaches) {
    auto flex = column_of({boxed("a", 60), boxed("b", 60)});
    flex->hints.break_before = BreakValue::Page;
    flex->hints.break_after = BreakValue::Page;
    (void)flex_layout_cached(*flex, pts(100), pts(100));
    const SplitResult parts = flex_split(*flex, pts(100), pts(100));
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->first->break_hints().break_before, BreakValue::Auto);
    EXPECT_EQ(parts->first->break_hints().break_after, BreakValue::Auto);
    EXPECT_EQ(parts->rest->break_hints().break_before, BreakValue::Auto);
    EXPECT_EQ(parts->rest->break_hints().break_after, BreakValue::Page);
    EXPECT_NE(as_flex(parts->first).layout_cache, flex->layout_cache);
    for (const Pt h : {pts(100), canvas::kPtUnbounded})
        EXPECT_EQ(as_flex(parts->rest).layout_cache->entries.find(100'000, flex_cache_key_milli(h)), nullptr);
}

TEST(FlexSplit, SingleItemRowCutsItsItem) {
    TestBox::Settings tall = boxed("a", 2000);
    tall.splits_from = pts(1);
    std::vector<FlexItemInput> items;
    items.push_back(flex_input(tall));
    auto flex = make_container(std::move(items));
    const SplitResult parts = flex_split(*flex, pts(100), pts(700));
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(labels(parts->first), (std::vector<std::string>{"a first"}));
    EXPECT_EQ(parts->first->wrap(pts(100), pts(700)).height, pts(700));
}

// Containers 60 pt tall at most, items of them 30 pt tall and 40 pt wide, "o" overflowing its
// own height down to 150 pt below its top: it is cut where the 100 pt space ends below its top,
// whole in the first fragment beside every other item, its overflow in the second, which keeps
// the other items of its line as empty boxes as wide as they were.
TEST(FlexSplit, AnItemOverflowingPastTheSpaceIsCutWhereItStands) {
    const auto box = [](std::string label) {
        TestBox::Settings settings = boxed(std::move(label), 30);
        settings.width = pts(40);
        settings.fill = false;
        return settings;
    };
    TestBox::Settings overflowing = box("o");
    overflowing.overflow_end = pts(150);
    overflowing.splits_from = pts(1);
    const auto container = [](std::vector<TestBox::Settings> boxes, const ContainerSpec& spec) {
        std::vector<FlexItemInput> items;
        for (TestBox::Settings& settings : boxes) items.push_back(flex_input(std::move(settings)));
        return make_container(std::move(items), spec);
    };
    // The rest's items: a test box by its label, an empty box by its width.
    const auto rest_items = [](const FlowableBox& rest) {
        std::vector<std::string> out;
        for (const FlexItem& item : as_flex(rest).items) {
            const auto* test_box = dynamic_cast<const TestBox*>(item.child.get());
            out.push_back(test_box != nullptr ? test_box->settings().label
                                              : "empty " + canvas::debug_text(item.basis->absolute_value()));
        }
        return out;
    };
    struct Case {
        const char* name;
        std::unique_ptr<FlexFlowable> flex;
        // The container's overflow end: none where the container reaches as far.
        std::optional<Pt> end;
        std::int64_t cut;
        std::vector<std::string> first;
        std::vector<std::string> rest;
        std::uint32_t rest_row_track;
    };
    TestBox::Settings tall = boxed("t", 200);
    tall.splits_from = pts(1);
    const std::string empty = "empty " + canvas::debug_text(pts(40));
    const ContainerSpec column{.vertical = true, .gap = CssLength::absolute(pts(5))};
    Case cases[] = {
        {"row", container({box("a"), overflowing, box("b")}, {}), pts(150), 100, {"a", "o first", "b"},
         {empty, "o rest", empty}, 0},
        {"column", container({box("a"), overflowing, box("b")}, column), pts(185), 65, {"a", "o first", "b"}, {"o rest"},
         0},
        {"column cut below the item", container({overflowing, tall}, column), std::nullopt, 100, {"o first", "t first"},
         {"o rest", "t rest"}, 0},
        {"second line of a wrapping row", container({box("a"), box("b"), overflowing}, {.multi_line = true}), pts(180),
         70, {"a", "b", "o first"}, {"o rest"}, 1},
        {"wrapping row cut below the line", container({box("a"), box("b"), overflowing, tall}, {.multi_line = true}),
         std::nullopt, 70, {"a", "b", "o first"}, {"o rest", "t"}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.flex->overflow_end(pts(100), pts(100)), c.end) << c.name;
        const SplitResult parts = flex_split(*c.flex, pts(100), pts(100));
        ASSERT_TRUE(parts.has_value()) << c.name;
        EXPECT_EQ(labels(parts->first), c.first) << c.name;
        EXPECT_EQ(rest_items(parts->rest), c.rest) << c.name;
        EXPECT_EQ(as_flex(parts->rest).row_track_offset, c.rest_row_track) << c.name;
        for (const FlexItem& item : as_flex(parts->first).items) {
            if (box_of(item).settings().label == "o first") EXPECT_EQ(box_of(item).settings().height, pts(c.cut)) << c.name;
        }
    }
    // Overflow ending within the space is no cut.
    TestBox::Settings short_overflow = box("o");
    short_overflow.overflow_end = pts(90);
    short_overflow.splits_from = pts(1);
    const auto row = container({box("a"), short_overflow}, {});
    EXPECT_EQ(row->overflow_end(pts(100), pts(100)), pts(90));
    EXPECT_FALSE(flex_split(*row, pts(100), pts(100)).has_value());
}

// An auto-height box around a tall single-item row is cut: the row answers its content height
// to the box's bounded wrap, so the box splits it instead of placing it whole.
TEST(FlexSplit, AutoHeightRowAnswersItsContentHeightToABoundedWrap) {
    TestBox::Settings tall = boxed("a", 2000);
    tall.splits_from = pts(1);
    std::vector<FlexItemInput> items;
    items.push_back(flex_input(tall));
    auto flex = make_container(std::move(items));
    EXPECT_EQ(flex->wrap(pts(500), pts(700)).height, pts(2000));
    flex->set_definite_height(true);
    EXPECT_EQ(flex->wrap(pts(500), pts(700)).height, pts(700));
}

std::unique_ptr<FlexFlowable> grid_of(std::vector<TestBox::Settings> boxes, std::uint32_t columns) {
    std::vector<FlexItemInput> items;
    for (TestBox::Settings& settings : boxes) items.push_back(flex_input(std::move(settings)));
    auto flex = make_container(std::move(items), {.multi_line = true, .gap = CssLength::absolute(pts(5))});
    flex->set_grid_columns(columns);
    return flex;
}

TEST(FlexSplit, FixedRowTrackCountsItsOwnHeight) {
    auto flex = grid_of({boxed("a", 50), boxed("b", 50), boxed("c", 50)}, 1);
    flex->set_row_tracks({fixed_track(20), fixed_track(20), fixed_track(20)});
    // 20 + 5 + 20 fits in 46, the third row does not.
    const SplitResult parts = flex_split(*flex, pts(100), pts(46));
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(labels(parts->first), (std::vector<std::string>{"a", "b"}));
}

TEST(FlexSplit, GridRowWithAFixedTrackMovesWhole) {
    auto flex = grid_of({boxed("a", 10), boxed("b", 10), boxed("c", 50), boxed("d", 50)}, 2);
    flex->set_row_tracks({GridTrackRecord::empty(), fixed_track(50)});
    const SplitResult later = flex_split(*flex, pts(100), pts(40));
    ASSERT_TRUE(later.has_value());
    EXPECT_EQ(labels(later->first), (std::vector<std::string>{"a", "b"}));
    flex->set_row_tracks({fixed_track(50)});
    EXPECT_FALSE(flex_split(*flex, pts(100), pts(40)).has_value());
}

// The continuation's first row is row i of the grid: it keeps that row's track.
TEST(FlexSplit, ContinuationStartsAtTheRowTrackOfItsFirstRow) {
    auto flex = grid_of({boxed("a", 10), boxed("b", 10), boxed("c", 10), boxed("d", 10)}, 1);
    flex->set_row_tracks({fixed_track(100), fixed_track(60), GridTrackRecord::empty(), fixed_track(40)});
    const SplitResult parts = flex_split(*flex, pts(100), pts(170));
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(labels(parts->first), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(as_flex(parts->rest).row_track_offset, 2u);
    EXPECT_EQ(parts->rest->wrap(pts(100), pts(500)).height, pts(55));
}

// Whole lines of an auto-height row carry their layout into the fragments: wrapping them lays
// nothing out again, and gives what a fresh layout gives.
TEST(FlexSplit, FragmentsOfWholeLinesKeepTheirLayout) {
    auto calls = std::make_shared<BoxCalls>();
    std::vector<FlexItemInput> items;
    for (int i = 0; i < 12; ++i) {
        items.push_back(FlexItemInput{std::nullopt,
                                      std::make_unique<TestBox>(TestBox::Settings{.label = std::to_string(i),
                                                                                  .width = pts(30),
                                                                                  .height = pts(10 + i),
                                                                                  .natural = pts(30)},
                                                                calls),
                                      0.0f, 0.0f, kAlignAuto});
    }
    auto flex = make_container(std::move(items), {.multi_line = true, .gap = CssLength::absolute(pts(4))});
    const WrapSize whole = flex->wrap(pts(100), pts(60));
    const SplitResult parts = flex_split(*flex, pts(100), pts(60));
    ASSERT_TRUE(parts.has_value());
    calls->wraps = 0;
    const WrapSize first = parts->first->wrap(pts(100), pts(60));
    const WrapSize rest = parts->rest->wrap(pts(100), pts(700));
    EXPECT_EQ(calls->wraps, 0);
    const FlexFlowable& fresh_first = as_flex(parts->first);
    const std::unique_ptr<FlexFlowable> fresh = FlexFlowable::from_parts(fresh_first, fresh_first.items);
    EXPECT_EQ(fresh->wrap(pts(100), pts(60)), first);
    const FlexFlowable& fresh_rest = as_flex(parts->rest);
    EXPECT_EQ(FlexFlowable::from_parts(fresh_rest, fresh_rest.items)->wrap(pts(100), pts(700)), rest);
    EXPECT_EQ(canvas::pt_add(canvas::pt_add(first.height, pts(4)), rest.height), whole.height);
}

// Columns that the whole grid sizes (a spanning item over auto columns) stay put in both
// fragments, though the rows of the second alone would size them narrower.
TEST(FlexSplit, FragmentsOfWholeRowsPinTheGridsColumnWidths) {
    std::vector<FlexItemInput> items;
    items.push_back(flex_input({.label = "head", .height = pts(20), .fill = true, .span_max_content = pts(100),
                                .column_span = 2},
                               1.0f));
    items.push_back(flex_input({.label = "covered", .fill = true, .spacer = true}, 1.0f));
    for (int i = 0; i < 6; ++i) {
        items.push_back(flex_input({.label = std::to_string(i), .height = pts(20), .fill = true, .max_content = pts(10)},
                                   1.0f));
    }
    auto flex = make_container(std::move(items), {.multi_line = true, .gap = CssLength::absolute(pts(5))});
    flex->set_grid_columns(2);
    flex->set_column_tracks({auto_track(), auto_track()});
    // Content 195: the header raises the second column to 100, the cells give the first 10,
    // and the 85 left over are shared.
    const std::vector<Pt> widths = milli({52'500, 142'500});
    ASSERT_EQ(flex_line_context(*flex, pts(200)).grid_widths, widths);

    for (const bool definite : {false, true}) {
        flex->set_definite_height(definite);
        flex->wrap(pts(200), canvas::kPtUnbounded);
        const SplitResult parts = flex_split(*flex, pts(200), pts(50));
        ASSERT_TRUE(parts.has_value());
        EXPECT_EQ(labels(parts->first), (std::vector<std::string>{"head", "covered", "0", "1"}));
        for (const FlowableBox* part : {&parts->first, &parts->rest}) {
            const FlexFlowable& fragment = as_flex(*part);
            EXPECT_EQ(fragment.column_widths, widths) << definite;
            // Laid out afresh, the fragment's rows keep the columns.
            const auto fresh = FlexFlowable::from_parts(fragment, fragment.items);
            const auto& rows = std::get<WrappedRows>(flex_layout_cached(*fresh, pts(200), canvas::kPtUnbounded)->shape);
            for (std::size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(rows.line(k).main_sizes, widths) << definite;
        }
    }
}

TEST(FlexSplit, GridRowFragmentsOnlyWhenAnItemWasReallyCut) {
    struct Case {
        const char* name;
        FragmentState first_state;
        FragmentState second_state;
        std::vector<std::string> first;
    };
    const std::vector<Case> cases = {
        {"both cut", FragmentState::Cut, FragmentState::Cut, {"a", "b", "c first", "d first"}},
        {"one moved, one cut", FragmentState::ContentMoved, FragmentState::Cut, {"a", "b", "c first", "d first"}},
        {"all moved: split before the row", FragmentState::ContentMoved, FragmentState::ContentMoved, {"a", "b"}},
        {"one cannot fragment: split before the row", FragmentState::Cut, FragmentState::NoCut, {"a", "b"}},
    };
    for (const Case& c : cases) {
        TestBox::Settings third = boxed("c", 50);
        third.fragment_state = c.first_state;
        TestBox::Settings fourth = boxed("d", 50);
        fourth.fragment_state = c.second_state;
        auto flex = grid_of({boxed("a", 10), boxed("b", 10), third, fourth}, 2);
        const SplitResult parts = flex_split(*flex, pts(100), pts(40));
        ASSERT_TRUE(parts.has_value()) << c.name;
        EXPECT_EQ(labels(parts->first), c.first) << c.name;
    }
}

// An empty cell beside a cut item (an empty slot, or an item whose content an earlier page
// took) cannot be cut itself; it stands in both parts instead of keeping the row whole.
TEST(FlexSplit, EmptyCellBesideACutItemGoesIntoBothParts) {
    TestBox::Settings tall = boxed("c", 50);
    tall.fragment_state = FragmentState::Cut;
    auto flex = grid_of({boxed("a", 10), boxed("b", 10), tall, boxed("empty", 0)}, 2);
    const SplitResult parts = flex_split(*flex, pts(100), pts(40));
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(labels(parts->first), (std::vector<std::string>{"a", "b", "c first", "empty"}));
    EXPECT_EQ(labels(parts->rest), (std::vector<std::string>{"c rest", "empty"}));

    // A cell with content that cannot be cut still moves the row whole.
    auto blocked = grid_of({boxed("a", 10), boxed("b", 10), tall, boxed("d", 1)}, 2);
    const SplitResult before = flex_split(*blocked, pts(100), pts(40));
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(labels(before->first), (std::vector<std::string>{"a", "b"}));
}

// Rows that a spanning item sizes go to a page together: here the block of the item's two rows
// does not fit below the first row, so it moves on whole rather than leaving the item's lower
// part past the page's end.
// At the top of a page too short for its first part, an item whose top edge is taller than
// the page is cut inside it in every shape of row; the items beside it that fit keep their
// content in the first fragment.
TEST(FlexSplit, TopEdgeTallerThanThePageIsCutInsideItInEveryRow) {
    TestBox::Settings tall = boxed("a", 300);
    tall.top_edge = pts(250);
    tall.fragment_state = FragmentState::ContentMoved;
    TestBox::Settings short_item = boxed("b", 10);
    short_item.fragment_state = FragmentState::Cut;
    TestBox::Settings tall_too = tall;
    tall_too.label = "b";
    const auto row_of = [](std::vector<TestBox::Settings> boxes) {
        std::vector<FlexItemInput> items;
        for (TestBox::Settings& settings : boxes) items.push_back(flex_input(std::move(settings)));
        return make_container(std::move(items));
    };
    PageTopCut cases[] = {
        {"grid item", grid_of({tall}, 1), {"a edge"}, {"a rest"}},
        {"grid row", grid_of({tall, tall_too}, 2), {"a edge", "b edge"}, {"a rest", "b rest"}},
        {"flex row", row_of({tall, short_item}), {"a edge", "b first"}, {"a rest", "b rest"}},
        {"flex row, two tall", row_of({tall, tall_too}), {"a edge", "b edge"}, {"a rest", "b rest"}},
    };
    expect_page_top_cuts(cases);
}

// At the top of a page, the items of a flex row, or of a wrapping row's first line, taller than
// the page are cut side by side: an empty item (one whose content went on an earlier page) stands
// in both fragments, and the later lines follow the rests.
TEST(FlexSplit, TallItemsOfAFlexLineAreCutSideBySide) {
    const auto tall = [](std::string label) {
        TestBox::Settings settings = boxed(std::move(label), 300);
        settings.width = pts(50);
        settings.fragment_state = FragmentState::Cut;
        return settings;
    };
    TestBox::Settings empty = boxed("e", 0);
    const auto line_of = [](std::vector<TestBox::Settings> boxes, bool wraps) {
        std::vector<FlexItemInput> items;
        for (TestBox::Settings& settings : boxes) {
            items.push_back(flex_input(std::move(settings), 0.0f, 0.0f, CssLength::absolute(pts(50))));
        }
        return make_container(std::move(items), {.multi_line = wraps});
    };
    TestBox::Settings next_line = boxed("c", 10);
    PageTopCut cases[] = {
        {"row with an empty item", line_of({tall("a"), empty}, false), {"a first", "e"}, {"a rest", "e"}},
        {"first line of a wrapping row", line_of({tall("a"), tall("b"), next_line}, true), {"a first", "b first"},
         {"a rest", "b rest", "c"}},
    };
    expect_page_top_cuts(cases);
}

TEST(FlexSplit, RowsSizedByASpanningItemMoveOnTogether) {
    TestBox::Settings side = boxed("side", 150);
    side.row_span = 2;
    TestBox::Settings spacer = boxed("spacer", 0);
    spacer.spacer = true;
    auto flex = grid_of({boxed("t1", 10), boxed("t2", 10), boxed("a", 10), side, boxed("b", 10), spacer}, 2);
    const SplitResult parts = flex_split(*flex, pts(100), pts(100));
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(labels(parts->first), (std::vector<std::string>{"t1", "t2"}));
    EXPECT_EQ(labels(parts->rest), (std::vector<std::string>{"a", "side", "b", "spacer"}));
}

// A definite-height grid walks the rows its layout sizes, as an auto-height one does: the item
// spanning the first two rows shares its height between them (72.5 pt each), so four rows fit
// 190 pt; counted in its first row alone they would not.
TEST(FlexSplit, DefiniteAndAutoHeightGridsCutTheirRowsAlike) {
    TestBox::Settings side = boxed("side", 150);
    side.row_span = 2;
    TestBox::Settings spacer = boxed("spacer", 0);
    spacer.spacer = true;
    auto flex = grid_of({boxed("a", 10), side, boxed("b", 10), spacer, boxed("c", 10), boxed("c", 10), boxed("d", 10),
                         boxed("d", 10), boxed("e", 10), boxed("e", 10)},
                        2);
    for (const bool definite : {false, true}) {
        SCOPED_TRACE(definite);
        flex->set_definite_height(definite);
        const SplitResult parts = flex_split(*flex, pts(100), pts(190));
        ASSERT_TRUE(parts.has_value());
        EXPECT_EQ(labels(parts->first), (std::vector<std::string>{"a", "side", "b", "spacer", "c", "c", "d", "d"}));
        EXPECT_EQ(labels(parts->rest), (std::vector<std::string>{"e", "e"}));
    }
}

TEST(FlexSplit, OneColumnGridCutsARowSpanningBlock) {
    TestBox::Settings spanning = boxed("a", 100);
    spanning.row_span = 3;
    spanning.splits_from = pts(1);
    TestBox::Settings spacer = boxed("spacer", 0);
    spacer.spacer = true;
    auto flex = grid_of({spanning, spacer, spacer, boxed("z", 10)}, 1);
    flex->set_row_tracks({fixed_track(20), fixed_track(30), fixed_track(40)});
    const SplitResult cut = flex_split(*flex, pts(100), pts(99));
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(labels(cut->first), (std::vector<std::string>{"a first"}));
    EXPECT_EQ(labels(cut->rest), (std::vector<std::string>{"a rest", "z"}));
    EXPECT_EQ(as_flex(cut->first).row_tracks.records(), (std::vector<GridTrackRecord>{fixed_track(99)}));
    EXPECT_EQ(as_flex(cut->rest).row_tracks.records(), (std::vector<GridTrackRecord>{fixed_track(1)}));

    // At 100 the block fits and the rows are placed one by one: the fourth row moves.
    const SplitResult placed = flex_split(*flex, pts(100), pts(100));
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(labels(placed->first), (std::vector<std::string>{"a", "spacer", "spacer"}));
}

TEST(FlexSplit, EmptyCellInAFixedRowIsHandedOnAsTwoCopies) {
    auto flex = grid_of({boxed("a", 10), boxed("empty", 0)}, 1);
    flex->set_row_tracks({fixed_track(10), fixed_track(50)});
    const SplitResult parts = flex_split(*flex, pts(100), pts(30));
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(labels(parts->first), (std::vector<std::string>{"a", "empty"}));
    EXPECT_EQ(labels(parts->rest), (std::vector<std::string>{"empty"}));
    EXPECT_EQ(as_flex(parts->first).row_tracks.records(), (std::vector<GridTrackRecord>{fixed_track(10), fixed_track(15)}));
}

TEST(FlexRowSplit, BuildersRefuseBadInput) {
    auto flex = grid_of({boxed("a", 10), boxed("b", 10), boxed("c", 10), boxed("d", 10), boxed("e", 10), boxed("f", 10)}, 2);
    std::vector<FlowableBox> firsts;
    firsts.push_back(test_box(boxed("x", 1)));
    firsts.push_back(test_box(boxed("y", 1)));
    std::vector<FlowableBox> rests;
    rests.push_back(test_box(boxed("x", 1)));
    rests.push_back(test_box(boxed("y", 1)));
    EXPECT_FALSE(flex_split_rows(*flex, pts(100), {3, 5}, 1, {}, std::move(firsts), std::move(rests), pts(10)));
    EXPECT_FALSE(flex_split_row_items(*flex, pts(100), 0, 0, 1, test_box(boxed("x", 1)), test_box(boxed("y", 1)), Pt{},
                                      pts(5)));
}

TEST(FlexRowSplit, SpanningStretchItemFillsBothFragments) {
    TestBox::Settings spanning = boxed("a", 0);
    spanning.auto_height = true;
    std::vector<FlexItemInput> items;
    items.push_back(flex_input(spanning));
    auto flex = make_container(std::move(items), {.multi_line = true, .align_items = kAlignStretch});
    flex->set_grid_columns(1);
    const SplitResult parts = flex_split_row_items(*flex, pts(100), 0, 0, 2, test_box(boxed("p", 30)),
                                                   test_box(boxed("q", 20)), pts(40), pts(25));
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(labels(parts->first), (std::vector<std::string>{"p +" + canvas::debug_text(pts(15))}));
    EXPECT_EQ(labels(parts->rest), (std::vector<std::string>{"q +" + canvas::debug_text(pts(15))}));
}

TEST(FlexRowSplit, FragmentsKeepTheColumnWidthsOfTheWholeGrid) {
    auto flex = grid_of({boxed("a", 10), boxed("b", 10), boxed("c", 10)}, 3);
    const auto split = [&](std::vector<Pt> widths) {
        std::vector<FlowableBox> firsts;
        std::vector<FlowableBox> rests;
        for (int i = 0; i < 3; ++i) {
            firsts.push_back(test_box(boxed("x", 1)));
            rests.push_back(test_box(boxed("y", 1)));
        }
        return flex_split_rows(*flex, pts(100), {0, 1, 2}, 0, std::move(widths), std::move(firsts), std::move(rests),
                               pts(10));
    };
    const SplitResult three = split({pts(10), pts(20), pts(30)});
    ASSERT_TRUE(three.has_value());
    EXPECT_EQ(as_flex(three->rest).column_widths, (std::vector<Pt>{pts(10), pts(20), pts(30)}));
    EXPECT_EQ(as_flex(three->rest).row_tracks.records(), (std::vector<GridTrackRecord>{GridTrackRecord::empty()}));
    const SplitResult two = split({pts(10), pts(20)});
    ASSERT_TRUE(two.has_value());
    EXPECT_FALSE(as_flex(two->first).column_widths.has_value());
}

}  // namespace
}  // namespace qm::layout::test

namespace qm::layout::test {
namespace {

// An auto-height box holding a single-item row 2,000 pt tall on a 700 pt page: the box splits,
// cutting the row through its item, and its first part fills the page.
TEST(FlexInBlock, TallRowInAnAutoHeightBoxIsCutAcrossPages) {
    TestBox::Settings tall = boxed("a", 2000);
    tall.splits_from = pts(1);
    std::vector<FlexItemInput> items;
    items.push_back(flex_input(tall));
    std::vector<FlowableBox> children;
    children.push_back(make_container(std::move(items)));
    const ContainerFlowable box(std::move(children), pts(12), pts(12));
    EXPECT_EQ(box.wrap(pts(500), canvas::kPtUnbounded).height, pts(2000));
    const SplitResult parts = box.split(pts(500), pts(700));
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->first->wrap(pts(500), pts(700)).height, pts(700));
    EXPECT_EQ(parts->rest->wrap(pts(500), canvas::kPtUnbounded).height, pts(1300));
}

}  // namespace
}  // namespace qm::layout::test
