// The cost of the forwarding wrappers: 10,000 story items, each a leaf inside a chain of the
// wrappers the story builders stack (metadata, clear, expanded width, relative position, CSS
// pixel height), measured and drawn in a 400 pt column; the bare leaves are the peer. Every
// forwarded question must be answered without an allocation: the "allocs/item" counter of the
// measuring run counts them (global operator new).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "../support/allocation_counter.h"
#include "canvas/canvas.h"
#include "layout/clear_float_flowables.h"
#include "layout/css_line_box_flowables.h"
#include "layout/expanded_width_flowable.h"
#include "layout/meta_flowable.h"
#include "layout/positioned_flowables.h"

namespace qm::layout {
namespace {

using canvas::Pt;

constexpr int kItems = 10'000;

Pt pts(std::int64_t points) { return canvas::pt_from_milli(points * 1000); }

// An inline run of text: a fixed box with a baseline, drawn as one rectangle.
class Leaf final : public Flowable {
public:
    explicit Leaf(Pt width) : width_(width) {}
    FlowableBox clone_box() const override { return std::make_unique<Leaf>(width_); }
    std::string_view type_name() const override { return "bench::Leaf"; }
    WrapSize wrap(Pt avail_w, Pt) const override { return WrapSize{canvas::pt_min(width_, avail_w), pts(14)}; }
    std::optional<Pt> natural_width() const override { return width_; }
    std::optional<Pt> last_baseline(Pt) const override { return pts(11); }
    void draw(Canvas& canvas, Pt x, Pt y, Pt w, Pt h) const override { canvas::canvas_fill_rect(canvas, x, y, w, h); }

private:
    Pt width_;
};

std::vector<FlowableBox> story(bool wrapped) {
    std::vector<FlowableBox> items;
    items.reserve(kItems);
    for (int i = 0; i < kItems; ++i) {
        FlowableBox item = std::make_unique<Leaf>(pts(20 + i % 60));
        if (wrapped) {
            item = std::make_unique<CssPixelHeightFlowable>(std::move(item));
            RelativePositionedSettings relative;
            relative.insets.top = css::CssLength::absolute(pts(1));
            item = std::make_unique<RelativePositionedFlowable>(std::move(item), relative);
            item = std::make_unique<ExpandedWidthFlowable>(std::move(item), ExpandedWidthSettings{});
            item = std::make_unique<ClearFlowable>(std::move(item), ClearSide::Both);
            item = std::make_unique<MetaFlowable>(std::move(item),
                                                  MetadataPairs{{"qm.reading.layout", "inline"}});
        }
        items.push_back(std::move(item));
    }
    return items;
}

void measure(benchmark::State& state, bool wrapped) {
    const std::vector<FlowableBox> items = story(wrapped);
    const Pt column = pts(400);
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const std::uint64_t before = qm::bench::allocations_so_far();
        Pt x;
        Pt height;
        for (const FlowableBox& item : items) {
            const WrapSize size = item->wrap(column, canvas::kPtUnbounded);
            benchmark::DoNotOptimize(item->last_baseline(column));
            benchmark::DoNotOptimize(item->natural_width());
            x = canvas::pt_add(x, size.width);
            if (x > column) {
                x = size.width;
                height = canvas::pt_add(height, size.height);
            }
        }
        benchmark::DoNotOptimize(height);
        allocations += qm::bench::allocations_so_far() - before;
    }
    state.SetItemsProcessed(state.iterations() * kItems);
    state.counters["allocs/item"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * kItems);
}

void draw(benchmark::State& state, bool wrapped) {
    const std::vector<FlowableBox> items = story(wrapped);
    const Pt column = pts(400);
    for (auto _ : state) {
        Canvas canvas = canvas::canvas_new(pts(595), pts(842));
        Pt x;
        Pt y;
        for (const FlowableBox& item : items) {
            const WrapSize size = item->wrap(column, canvas::kPtUnbounded);
            if (canvas::pt_add(x, size.width) > column) {
                x = Pt{};
                y = canvas::pt_add(y, size.height);
            }
            item->draw(canvas, x, y, size.width, size.height);
            x = canvas::pt_add(x, size.width);
        }
        benchmark::DoNotOptimize(canvas.commands().size());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_MeasureBareLeaves(benchmark::State& state) { measure(state, false); }
void BM_MeasureWrappedItems(benchmark::State& state) { measure(state, true); }
void BM_DrawBareLeaves(benchmark::State& state) { draw(state, false); }
void BM_DrawWrappedItems(benchmark::State& state) { draw(state, true); }

BENCHMARK(BM_MeasureBareLeaves);
BENCHMARK(BM_MeasureWrappedItems);
BENCHMARK(BM_DrawBareLeaves);
BENCHMARK(BM_DrawWrappedItems);

}  // namespace
}  // namespace qm::layout
