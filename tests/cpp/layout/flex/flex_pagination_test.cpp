#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "layout/flex/flex_layout.h"
#include "flex_test_kinds.h"

// Long wrapping rows and grids paginated over many pages. Fragments of whole lines read their
// container's items and laid-out lines instead of copies; every fragment must still answer as a
// container built afresh from the same items does, and the work must not grow with what is left
// on every page.

namespace qm::layout::test {
namespace {

const Pt kWidth = pts(400);
const Pt kPage = pts(200);

// The same settings and items in a list of its own, with an empty cache: laid out from scratch.
std::unique_ptr<FlexFlowable> rebuilt(const FlowableBox& box) {
    const FlexFlowable& flex = as_flex(box);
    return FlexFlowable::from_parts(flex, std::vector<FlexItem>(flex.items.begin(), flex.items.end()));
}

std::vector<std::string> drawing(const Flowable& flowable) {
    canvas::Canvas canvas(kWidth, kPage);
    flowable.draw(canvas, Pt{}, pts(7), kWidth, kPage);
    return drawn(canvas);
}

// Card i: its width, its height in milli-points (not on the CSS pixel grid, so a grid's row
// snapping shows) and a forced break after every `break_every`-th card.
TestBox::Settings card(int i, bool fill, int break_every, std::shared_ptr<BoxCalls> = {}) {
    TestBox::Settings settings{.label = std::to_string(i),
                               .width = pts(40 + 13 * (i % 5)),
                               .height = mpt(10'300 + 6'700 * (i % 7)),
                               .fill = fill,
                               .natural = pts(40 + 13 * (i % 5))};
    if (break_every > 0 && i % break_every == break_every - 1) settings.hints.break_after = BreakValue::Page;
    return settings;
}

struct Shape {
    const char* name;
    int items;
    // 0: a wrapping flex row; else the grid's column count.
    std::uint32_t columns = 0;
    int break_every = 0;
    // Grids: a fixed row track on every third row (a track per row), else none.
    bool row_tracks = false;
    // Grids: a length column and a percentage column, which the items do not size, instead of
    // fr columns.
    bool length_columns = false;
    // Grids: every such item spans two rows (0: none).
    int row_span_every = 0;
};

// A column track of exactly this length.
GridTrackRecord length_track(CssLength length) {
    const TrackBreadth breadth{TrackBreadth::Kind::Length, length, 0.0f};
    return GridTrackRecord{breadth, breadth};
}

std::unique_ptr<FlexFlowable> build(const Shape& shape, const std::shared_ptr<BoxCalls>& calls) {
    const std::vector<CssLength> column_lengths = {CssLength::absolute(pts(130)), CssLength::percent(0.6f)};
    std::vector<FlexItemInput> items;
    for (int i = 0; i < shape.items; ++i) {
        TestBox::Settings settings = card(i, shape.columns > 0, shape.break_every);
        if (shape.row_span_every > 0 && i % shape.row_span_every == shape.row_span_every - 1) {
            settings.row_span = 2;
            settings.height = canvas::pt_add(settings.height, pts(31));
        }
        std::optional<CssLength> basis;
        float grow = shape.columns > 0 || i % 3 == 0 ? 1.0f : 0.0f;
        if (shape.length_columns) {
            basis = column_lengths[static_cast<std::size_t>(i) % shape.columns];
            grow = 0.0f;
        }
        items.push_back(FlexItemInput{basis, std::make_unique<TestBox>(std::move(settings), calls), grow, 1.0f,
                                      kAlignAuto});
    }
    auto flex = make_container(std::move(items), {.multi_line = true, .align_items = kAlignStretch,
                                                  .gap = CssLength::absolute(mpt(6'500))});
    if (shape.columns > 0) {
        flex->set_grid_columns(shape.columns);
        std::vector<GridTrackRecord> tracks(shape.columns, fr_track(1));
        if (shape.length_columns) {
            for (std::size_t c = 0; c < tracks.size(); ++c) {
                tracks[c] = length_track(column_lengths[c % column_lengths.size()]);
            }
        }
        flex->set_column_tracks(std::move(tracks));
    }
    if (shape.row_tracks) {
        std::vector<GridTrackRecord> tracks;
        const int rows = (shape.items + static_cast<int>(shape.columns) - 1) / static_cast<int>(shape.columns);
        for (int r = 0; r < rows; ++r) tracks.push_back(r % 3 == 1 ? fixed_track(25 + r % 4) : auto_track());
        flex->set_row_tracks(std::move(tracks));
    }
    return flex;
}

struct Pages {
    std::vector<std::vector<std::string>> labels;
    std::vector<std::string> drawing;
};

// Pagination's loop: wrap, gather the footnotes, cut off what fits, draw it, go on with the rest.
// With `check`, every container on the way is compared with its rebuilt twin: wrap, split point,
// fragment wraps and drawings.
Pages paginate(FlowableBox story, bool check) {
    Pages pages;
    while (story) {
        const std::unique_ptr<FlexFlowable> twin = check ? rebuilt(story) : nullptr;
        const WrapSize size = story->wrap(kWidth, kPage);
        EXPECT_TRUE(story->footnotes().empty());
        if (twin) {
            EXPECT_EQ(size, twin->wrap(kWidth, kPage)) << "page " << pages.labels.size();
        }
        FlowableBox page;
        SplitResult cut;
        if (size.height > kPage) cut = story->split(kWidth, kPage);
        if (twin && size.height > kPage) {
            const SplitResult twin_cut = twin->split(kWidth, kPage);
            EXPECT_EQ(cut.has_value(), twin_cut.has_value()) << "page " << pages.labels.size();
            if (cut && twin_cut) {
                EXPECT_EQ(labels(cut->first), labels(twin_cut->first)) << "page " << pages.labels.size();
                EXPECT_EQ(cut->rest->wrap(kWidth, kPage), rebuilt(cut->rest)->wrap(kWidth, kPage));
            }
        }
        page = cut ? std::move(cut->first) : std::move(story);
        const WrapSize page_size = page->wrap(kWidth, kPage);
        const std::vector<std::string> drawn_page = drawing(*page);
        if (check) {
            EXPECT_EQ(page_size, rebuilt(page)->wrap(kWidth, kPage)) << "page " << pages.labels.size();
            EXPECT_EQ(drawn_page, drawing(*rebuilt(page))) << "page " << pages.labels.size();
        }
        pages.labels.push_back(labels(page));
        pages.drawing.insert(pages.drawing.end(), drawn_page.begin(), drawn_page.end());
        story = cut ? std::move(cut->rest) : nullptr;
    }
    return pages;
}

const std::vector<Shape> kShapes = {
    {.name = "wrapping row", .items = 240},
    {.name = "wrapping row with forced breaks", .items = 240, .break_every = 37},
    {.name = "grid of fr columns", .items = 240, .columns = 4},
    {.name = "grid with a track per row", .items = 240, .columns = 3, .row_tracks = true},
    {.name = "grid of a length and a percentage column", .items = 240, .columns = 2, .length_columns = true},
    {.name = "grid of length columns with forced breaks", .items = 240, .columns = 2, .break_every = 41,
     .length_columns = true},
    {.name = "grid of length columns with items spanning rows", .items = 240, .columns = 2, .length_columns = true,
     .row_span_every = 9},
    {.name = "grid of fr columns with items spanning rows", .items = 240, .columns = 3, .row_span_every = 7},
};

TEST(FlexPagination, FragmentsAnswerAsContainersBuiltAfresh) {
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        const Pages pages = paginate(build(shape, std::make_shared<BoxCalls>()), true);
        EXPECT_GT(pages.labels.size(), 5u);
        // Every item on exactly one page, in order.
        int next = 0;
        for (const std::vector<std::string>& page : pages.labels) {
            for (const std::string& label : page) EXPECT_EQ(label, std::to_string(next++));
        }
        EXPECT_EQ(next, shape.items);
    }
}

TEST(FlexPagination, FragmentsShareTheItemsAndLinesOfTheirContainer) {
    const FlowableBox flex = build(kShapes[0], std::make_shared<BoxCalls>());
    const std::shared_ptr<const FlexLayout> whole = flex_layout_cached(as_flex(flex), kWidth, kPage);
    const SplitResult cut = flex->split(kWidth, kPage);
    ASSERT_TRUE(cut.has_value());
    const FlexFlowable& first = as_flex(cut->first);
    const FlexFlowable& rest = as_flex(cut->rest);
    EXPECT_EQ(&first.items[0], &as_flex(flex).items[0]);
    EXPECT_EQ(&rest.items[0], &as_flex(flex).items[first.items.size()]);
    const auto& rows = std::get<WrappedRows>(whole->shape);
    const auto& rest_rows = std::get<WrappedRows>(flex_layout_cached(rest, kWidth, kPage)->shape);
    EXPECT_EQ(rest_rows.store, rows.store);
    EXPECT_EQ(rest_rows.first + rest_rows.count, rows.count);

    const FlowableBox grid = build(kShapes[3], std::make_shared<BoxCalls>());
    const SplitResult grid_cut = grid->split(kWidth, kPage);
    ASSERT_TRUE(grid_cut.has_value());
    EXPECT_EQ(&as_flex(grid_cut->rest).row_tracks.records(), &as_flex(grid).row_tracks.records());
}

// Items asked (wraps, break hints and footnotes) over a whole pagination: at most a few times per
// item and per page, however many pages the container takes.
TEST(FlexPagination, WorkGrowsWithItemsAndPagesOnly) {
    for (const Shape& base : kShapes) {
        SCOPED_TRACE(base.name);
        Shape shape = base;
        shape.items = 2'400;
        const auto calls = std::make_shared<BoxCalls>();
        const Pages pages = paginate(build(shape, calls), false);
        const auto n = static_cast<std::size_t>(shape.items);
        EXPECT_GT(pages.labels.size(), 50u);
        EXPECT_LE(static_cast<std::size_t>(calls->wraps + calls->break_hints + calls->footnotes),
                  10 * (n + pages.labels.size()));
    }
}

}  // namespace
}  // namespace qm::layout::test
