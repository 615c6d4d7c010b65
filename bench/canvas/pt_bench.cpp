// Pt arithmetic sits in every layout and painting loop; these measure its per-call cost.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "canvas/pt.h"

namespace {

using qm::canvas::Pt;

constexpr std::size_t kValues = 4096;

// Lengths spread over a page-sized range, with some negatives and off-grid raw values.
std::vector<Pt> sample_lengths() {
    std::vector<Pt> values;
    values.reserve(kValues);
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (std::size_t i = 0; i < kValues; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const std::int64_t raw = static_cast<std::int64_t>(state >> 20) - (std::int64_t{1} << 43);
        values.push_back(Pt::from_raw(raw));
    }
    return values;
}

void BM_PtAdd(benchmark::State& state) {
    const std::vector<Pt> values = sample_lengths();
    for (auto _ : state) {
        Pt sum{};
        for (const Pt v : values) sum = qm::canvas::pt_add(sum, v);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_PtAdd);

void BM_PtMulDiv(benchmark::State& state) {
    const std::vector<Pt> values = sample_lengths();
    for (auto _ : state) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            const auto den = static_cast<std::int32_t>(i % 7) + 1;
            benchmark::DoNotOptimize(qm::canvas::pt_mul_div(values[i], 2, den));
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_PtMulDiv);

void BM_PtFromF32(benchmark::State& state) {
    std::vector<float> inputs;
    inputs.reserve(kValues);
    for (std::size_t i = 0; i < kValues; ++i) inputs.push_back(static_cast<float>(i) * 0.37f - 500.0f);
    for (auto _ : state) {
        for (const float f : inputs) benchmark::DoNotOptimize(qm::canvas::pt_from_f32(f));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * inputs.size()));
}
BENCHMARK(BM_PtFromF32);

}  // namespace
