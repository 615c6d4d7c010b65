// Sibling combinator chains matched against the last of n siblings whose records share one list,
// as the story builds them: the time per match grows linearly with n for a chain that holds and
// for one whose every prefix fails, also when the chained siblings count or search their row.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "css/selector_matcher.h"
#include "css/selector_parser.h"

namespace {

using namespace qm::css;

// An h1 followed by n - 1 p elements; the last one's record lists the others as a slice of one
// shared list, whose own records carry no siblings.
ElementInfo last_of_siblings(std::size_t n, ElementInfoList& shared) {
    std::vector<ElementInfo> records(n);
    for (std::size_t i = 0; i < n; ++i) {
        records[i].tag = i == 0 ? "h1" : "p";
        records[i].child_position = static_cast<std::uint32_t>(i + 1);
        records[i].child_count = static_cast<std::uint32_t>(n);
    }
    ElementInfo last = records.back();
    shared = ElementInfoList(std::move(records));
    last.preceding_siblings = shared.slice(0, n - 1);
    return last;
}

void run_chain(benchmark::State& state, const char* text, bool expected) {
    const auto n = static_cast<std::size_t>(state.range(0));
    ElementInfoList shared;
    const ElementInfo last = last_of_siblings(n, shared);
    const ComplexSelector selector = parse_complex_selector(text).value();
    for (auto _ : state) {
        const bool matched = match_selector_entry(last, selector, {}, PseudoElement::None);
        if (matched != expected) state.SkipWithError("unexpected match result");
        benchmark::DoNotOptimize(matched);
    }
    state.SetComplexityN(static_cast<std::int64_t>(n));
}

void BM_SubsequentSiblingChainHolds(benchmark::State& state) { run_chain(state, "h1 ~ p ~ p ~ p ~ p", true); }
BENCHMARK(BM_SubsequentSiblingChainHolds)->RangeMultiplier(10)->Range(100, 100000)->Complexity();

// Every p fails the chain's head: without remembering the failed prefixes this is n^2 per step.
void BM_SubsequentSiblingChainFails(benchmark::State& state) {
    run_chain(state, "h2 ~ p ~ p ~ p ~ p ~ p ~ p ~ p ~ p", false);
}
BENCHMARK(BM_SubsequentSiblingChainFails)->RangeMultiplier(10)->Range(100, 100000)->Complexity();

void BM_NextSiblingChain(benchmark::State& state) { run_chain(state, "h1 + p + p", false); }
BENCHMARK(BM_NextSiblingChain)->RangeMultiplier(10)->Range(100, 100000)->Complexity();

// Each candidate counts the siblings before it: n^2 unless the counts are shared along the row.
void BM_NthChildOfOnChainedSiblings(benchmark::State& state) {
    run_chain(state, "h2 ~ p:nth-child(odd of p) ~ p ~ p", false);
}
BENCHMARK(BM_NthChildOfOnChainedSiblings)->RangeMultiplier(10)->Range(100, 100000)->Complexity();

// Each candidate searches the siblings after it: n^2 unless the row is scanned once.
void BM_HasLaterSiblingOnChainedSiblings(benchmark::State& state) { run_chain(state, "p:has(~ h2) ~ p", false); }
BENCHMARK(BM_HasLaterSiblingOnChainedSiblings)->RangeMultiplier(10)->Range(100, 100000)->Complexity();

}  // namespace
