// Inline formatting speed: 10,000 inline items (text runs of one or two words, collapsible
// spaces, inline images and inline-blocks holding a word) in one inline-block layout, laid out
// into the line boxes of a 400 pt column and drawn. Figure: items per second. The layout runs
// use freshly built items every iteration (building them is not timed), so every text run is
// measured; the cached run draws from the layout that wrapping at the same width left behind,
// as pagination does. Font: DejaVu Sans from the Debian package.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "fonts/registry.h"
#include "layout/collapsible_space_flowable.h"
#include "layout/container_flowable.h"
#include "layout/image_flowable.h"
#include "layout/inline_block_layout_flowable.h"
#include "layout/paragraph_flowable.h"

namespace qm::layout {
namespace {

using canvas::Pt;

constexpr int kItems = 10'000;
const Pt kColumn = canvas::pt_from_milli(400'000);

std::shared_ptr<const fonts::FontRegistry> bench_fonts() {
    static const std::shared_ptr<const fonts::FontRegistry> registry = [] {
        auto r = std::make_shared<fonts::FontRegistry>();
        const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        if (std::filesystem::exists(path)) fonts::register_font_file(*r, path, fonts::FontSourceKind::ConfiguredFontFile);
        return std::shared_ptr<const fonts::FontRegistry>(std::move(r));
    }();
    return registry;
}

text::ParagraphStyle bench_style() {
    text::ParagraphStyle s;
    s.font_name = text::SharedString(std::string("DejaVu Sans"));
    return s;
}

FlowableBox text_run(const std::string& text) {
    return std::make_unique<ParagraphFlowable>(text::Paragraph::from_text(text, bench_style()).with_font_registry(bench_fonts()));
}

FlowableBox inline_image(int i) {
    ImageSettings settings;
    settings.source = SharedString("chart.png");
    settings.natural_size = canvas::Size{canvas::pt_from_milli(12'000 + (i % 5) * 1'000), canvas::pt_from_milli(10'000)};
    return std::make_unique<ImageFlowable>(std::move(settings));
}

FlowableBox inline_box(const std::string& word) {
    std::vector<FlowableBox> children;
    children.push_back(text_run(word));
    return std::make_unique<ContainerFlowable>(std::move(children), canvas::pt_from_milli(12'000),
                                               canvas::pt_from_milli(12'000));
}

// Text runs, spaces, images and inline-blocks in a fixed mix: per ten items six runs, two
// spaces, one image and one inline-block.
InlineBlockLayoutFlowable inline_items() {
    static const char* kWords[] = {"inline", "items", "share", "lines", "with", "their", "neighbours", "and", "a"};
    const SpaceLineMetrics space = measure_space_line_metrics(bench_style(), bench_fonts());
    InlineRun run;
    run.items.reserve(kItems);
    for (int i = 0; i < kItems; ++i) {
        const std::string word = kWords[i % std::size(kWords)];
        FlowableBox item;
        switch (i % 10) {
            case 3:
            case 7: item = std::make_unique<CollapsibleSpaceFlowable>(space); break;
            case 5: item = inline_image(i); break;
            case 9: item = inline_box(word); break;
            default: item = text_run(i % 2 == 0 ? word : word + " " + kWords[(i + 1) % std::size(kWords)]);
        }
        const InlineVerticalAlign align =
            i % 10 == 9 ? InlineVerticalAlign{InlineAlignKind::Middle, Pt{}} : InlineVerticalAlign{};
        run.items.push_back(InlineItem{std::move(item), align});
    }
    return InlineBlockLayoutFlowable(std::move(run));
}

void report(benchmark::State& state) {
    state.counters["items/s"] =
        benchmark::Counter(static_cast<double>(kItems) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_InlineItemsLayout(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const InlineBlockLayoutFlowable block = inline_items();
        state.ResumeTiming();
        benchmark::DoNotOptimize(block.wrap(kColumn, canvas::kPtUnbounded));
    }
    report(state);
}
BENCHMARK(BM_InlineItemsLayout)->Unit(benchmark::kMillisecond);

void BM_InlineItemsLayoutAndDraw(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const InlineBlockLayoutFlowable block = inline_items();
        state.ResumeTiming();
        const WrapSize size = block.wrap(kColumn, canvas::kPtUnbounded);
        Canvas canvas = canvas::canvas_new(kColumn, size.height);
        block.draw(canvas, Pt{}, Pt{}, kColumn, size.height);
        benchmark::DoNotOptimize(canvas.commands().size());
    }
    report(state);
}
BENCHMARK(BM_InlineItemsLayoutAndDraw)->Unit(benchmark::kMillisecond);

// Pagination wraps and then draws at the same width: the draw reads the cached layout.
void BM_InlineItemsDrawCached(benchmark::State& state) {
    const InlineBlockLayoutFlowable block = inline_items();
    const WrapSize size = block.wrap(kColumn, canvas::kPtUnbounded);
    for (auto _ : state) {
        Canvas canvas = canvas::canvas_new(kColumn, size.height);
        block.draw(canvas, Pt{}, Pt{}, kColumn, size.height);
        benchmark::DoNotOptimize(canvas.commands().size());
    }
    report(state);
}
BENCHMARK(BM_InlineItemsDrawCached)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm::layout
