// Flex and grid containers laid out, split over A4 pages and drawn: a wrapping row of cards and
// grids of ten columns, at several item counts. Items per second should stay flat as the count
// grows (the time linear in the items).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "canvas/canvas.h"
#include "layout/expanded_width_flowable.h"
#include "layout/flex/flex_flowable.h"
#include "layout/small_flowables.h"

namespace qm::layout {
namespace {

// A4 less 2 cm margins.
const Pt kFrameWidth = canvas::pt_from_milli(538'583);
const Pt kFrameHeight = canvas::pt_from_milli(785'197);

// A card of fixed content size that is never cut: its natural width, and a height of its own.
class Card final : public Flowable {
public:
    Card(Pt width, Pt height) : width_(width), height_(height) {}
    FlowableBox clone_box() const override { return std::make_unique<Card>(width_, height_); }
    std::string_view type_name() const override { return "bench::Card"; }
    WrapSize wrap(Pt avail_w, Pt) const override { return WrapSize{canvas::pt_min(width_, avail_w), height_}; }
    std::optional<Pt> natural_width() const override { return width_; }
    std::optional<Pt> max_content_width(Pt) const override { return width_; }
    std::optional<Pt> min_content_width(Pt) const override { return width_; }
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override {
        canvas::canvas_meta(canvas, "card", canvas::debug_text(Rect{x, y, w, h}));
    }

private:
    Pt width_;
    Pt height_;
};

Pt milli(std::int64_t value) { return canvas::pt_from_milli(value); }

std::unique_ptr<FlexFlowable> card_row(int count) {
    std::vector<FlexItemInput> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        // flex: 1 1 120pt
        items.push_back(FlexItemInput{CssLength::absolute(milli(120'000)),
                                      std::make_unique<Card>(milli(120'000), milli(60'000 + 10'000 * (i % 5))), 1.0f,
                                      1.0f, kAlignAuto});
    }
    return FlexFlowable::make(std::move(items), false, kDistributeStart, kAlignStretch, kDistributeStart,
                              CssLength::absolute(milli(8'000)), true, milli(12'000), milli(12'000));
}

constexpr std::uint32_t kColumns = 10;

// Ten fr columns, or ten auto columns under a header row spanning them all, which makes the
// whole grid size the columns.
std::unique_ptr<FlexFlowable> grid(int rows, bool header) {
    std::vector<FlexItemInput> items;
    items.reserve(static_cast<std::size_t>(rows + 1) * kColumns);
    if (header) {
        ExpandedWidthSettings spanning;
        spanning.multiplier = kColumns;
        spanning.column_span = kColumns;
        items.push_back(FlexItemInput{std::nullopt,
                                      std::make_unique<ExpandedWidthFlowable>(
                                          std::make_unique<Card>(milli(400'000), milli(20'000)), spanning),
                                      1.0f, 0.0f, kAlignAuto});
        for (std::uint32_t c = 1; c < kColumns; ++c) {
            items.push_back(FlexItemInput{std::nullopt, std::make_unique<Spacer>(BreakHints{}, Pt{}), 1.0f, 0.0f,
                                          kAlignAuto});
        }
    }
    for (int i = 0; i < rows * static_cast<int>(kColumns); ++i) {
        items.push_back(FlexItemInput{std::nullopt, std::make_unique<Card>(milli(30'000), milli(20'000 + 5'000 * (i % 3))),
                                      1.0f, 0.0f, kAlignAuto});
    }
    auto flex = FlexFlowable::make(std::move(items), false, kDistributeStart, kAlignStretch, kDistributeStart,
                                   CssLength::absolute(milli(4'000)), true, milli(12'000), milli(12'000));
    flex->set_grid_columns(kColumns);
    const css::TrackBreadth fr{css::TrackBreadth::Kind::Flex, CssLength{}, 1.0f};
    const GridTrackRecord track = header ? GridTrackRecord{css::TrackBreadth{}, css::TrackBreadth{}}
                                         : GridTrackRecord{css::TrackBreadth{}, fr};
    flex->set_column_tracks(std::vector<GridTrackRecord>(kColumns, track));
    return flex;
}

// Pagination's loop: wrap, cut off what fits, draw it, go on with the rest.
std::int64_t paginate(FlowableBox story) {
    std::int64_t pages = 0;
    canvas::Canvas canvas(kFrameWidth, kFrameHeight);
    while (story) {
        ++pages;
        if (story->wrap(kFrameWidth, kFrameHeight).height <= kFrameHeight) {
            story->draw(canvas, Pt{}, Pt{}, kFrameWidth, kFrameHeight);
            break;
        }
        SplitResult cut = story->split(kFrameWidth, kFrameHeight);
        if (!cut) break;
        cut->first->wrap(kFrameWidth, kFrameHeight);
        cut->first->draw(canvas, Pt{}, Pt{}, kFrameWidth, kFrameHeight);
        story = std::move(cut->rest);
    }
    benchmark::DoNotOptimize(canvas.commands().size());
    return pages;
}

void BM_CardRowOverPages(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::int64_t pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FlowableBox story = card_row(count);
        state.ResumeTiming();
        pages = paginate(std::move(story));
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_CardRowOverPages)->Arg(1'000)->Arg(2'000)->Arg(4'000)->Unit(benchmark::kMillisecond);

void grid_over_pages(benchmark::State& state, bool header) {
    const int rows = static_cast<int>(state.range(0));
    std::int64_t pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FlowableBox story = grid(rows, header);
        state.ResumeTiming();
        pages = paginate(std::move(story));
    }
    state.SetItemsProcessed(state.iterations() * rows * kColumns);
    state.counters["pages"] = static_cast<double>(pages);
}

void BM_GridOverPages(benchmark::State& state) { grid_over_pages(state, false); }
BENCHMARK(BM_GridOverPages)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

// The columns sized once by the whole grid stay pinned in every page's fragment.
void BM_AutoGridUnderAHeaderOverPages(benchmark::State& state) { grid_over_pages(state, true); }
BENCHMARK(BM_AutoGridUnderAHeaderOverPages)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm::layout
