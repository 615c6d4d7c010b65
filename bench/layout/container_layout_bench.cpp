// Wrapping and splitting a story of 10,000 nested block containers over A4 pages, for nesting
// depths up to 64: the time per block should not grow with the depth. Each block holds three
// short paragraphs (a stand-in of fixed line height that splits between its lines). Also: a
// re-wrap at the same size, which the layout cache answers.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "bench_lines.h"
#include "layout/container_flowable.h"

namespace qm::layout {
namespace {

constexpr int kBlocks = 10'000;
// A4 less 2 cm margins.
const Pt kFrameWidth = canvas::pt_from_milli(538'583);
const Pt kFrameHeight = canvas::pt_from_milli(785'197);

using bench::Lines;

// kBlocks containers in chains of `depth` nested blocks; each block: three paragraphs, then the
// next block of its chain.
FlowableBox make_story(int depth) {
    std::vector<FlowableBox> chains;
    for (int built = 0; built < kBlocks; built += depth) {
        FlowableBox chain;
        for (int level = 0; level < depth; ++level) {
            std::vector<FlowableBox> children;
            for (int p = 0; p < 3; ++p) children.push_back(std::make_unique<Lines>(3 + (level + p) % 4));
            if (chain) children.push_back(std::move(chain));
            ContainerFlowable block(std::move(children), canvas::pt_from_milli(12'000), canvas::pt_from_milli(12'000));
            ContainerRecord& record = block.record_mut();
            record.margin = zero_lengths<4>();
            record.margin[0] = CssLength::absolute(canvas::pt_from_milli(6'000));
            record.padding[3] = CssLength::absolute(canvas::pt_from_milli(1'000));
            chain = std::make_unique<ContainerFlowable>(std::move(block));
        }
        chains.push_back(std::move(chain));
    }
    return std::make_unique<ContainerFlowable>(std::move(chains), canvas::pt_from_milli(12'000),
                                               canvas::pt_from_milli(12'000));
}

double peak_memory_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Pagination's loop: the whole story when it fits, else its first fragment and the rest later.
void BM_WrapAndSplitOverA4(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    std::int64_t pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FlowableBox story = make_story(depth);
        state.ResumeTiming();
        pages = 0;
        while (story) {
            ++pages;
            if (story->wrap(kFrameWidth, kFrameHeight).height <= kFrameHeight) break;
            SplitResult cut = story->split(kFrameWidth, kFrameHeight);
            if (!cut) break;
            benchmark::DoNotOptimize(cut->first->wrap(kFrameWidth, kFrameHeight));
            story = std::move(cut->rest);
        }
        state.PauseTiming();
        story.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBlocks);
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["peak_MiB"] = peak_memory_mib();
}
BENCHMARK(BM_WrapAndSplitOverA4)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

// A second wrap at the same size is answered from the layout cache.
void BM_RewrapSameWidth(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    FlowableBox story = make_story(depth);
    story->wrap(kFrameWidth, canvas::kPtUnbounded);
    for (auto _ : state) benchmark::DoNotOptimize(story->wrap(kFrameWidth, canvas::kPtUnbounded));
    state.counters["peak_MiB"] = peak_memory_mib();
}
BENCHMARK(BM_RewrapSameWidth)->Arg(64);

// The first wrap of a fresh story, for comparison with the cached one.
void BM_FirstWrap(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        FlowableBox story = make_story(depth);
        state.ResumeTiming();
        benchmark::DoNotOptimize(story->wrap(kFrameWidth, canvas::kPtUnbounded));
        state.PauseTiming();
        story.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_FirstWrap)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm::layout
