// Transform and filter values at document scale: 100,000 typical `transform` values and
// 100,000 typical `filter` values through their parsers, plus one long transform list to show
// that the work stays linear in the value's length.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "css/value_filter.h"
#include "css/value_transform.h"

namespace {

using namespace qm::css;

template <std::size_t N>
std::vector<std::string> sample(const char* const (&samples)[N], std::size_t count) {
    std::vector<std::string> out;
    out.reserve(count);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        out.emplace_back(samples[(state >> 8) % N]);
    }
    return out;
}

constexpr const char* kTransforms[] = {
    "translate(-50%, -50%)",
    "rotate(45deg)",
    "translateX(10px) rotate(-3deg) scale(1.05)",
    "scale(0.5)",
    "matrix(1, 0, 0, 1, 10, 20)",
    "translate3d(0, 0, 0)",
    "rotate(0.25turn) skew(10deg, 5deg)",
    "perspective(500px) rotateY(30deg)",
    "translate(calc(100% - 2em), 0)",
    "none",
};

constexpr const char* kFilters[] = {
    "blur(4px)",
    "grayscale(100%)",
    "drop-shadow(2px 4px 6px rgba(0, 0, 0, 0.5))",
    "brightness(1.2) contrast(0.9) saturate(1.4)",
    "hue-rotate(90deg) invert(0.1) sepia(20%)",
    "opacity(50%) blur(1em)",
    "url(#noise) blur(2px)",
    "none",
};

void BM_ParseTransformValues(benchmark::State& state) {
    const auto values = sample(kTransforms, 100000);
    for (auto _ : state) {
        std::size_t functions = 0;
        for (const auto& v : values)
            if (auto list = parse_transform_list(v)) functions += list->size();
        benchmark::DoNotOptimize(functions);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 100000);
}
BENCHMARK(BM_ParseTransformValues)->Unit(benchmark::kMillisecond);

void BM_ParseFilterValues(benchmark::State& state) {
    const auto values = sample(kFilters, 100000);
    const I32F32 font{std::int64_t{12} << 32};
    for (auto _ : state) {
        std::size_t operations = 0;
        for (const auto& v : values)
            if (auto f = parse_filter_list(v, font, font)) operations += f->operations.size();
        benchmark::DoNotOptimize(operations);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 100000);
}
BENCHMARK(BM_ParseFilterValues)->Unit(benchmark::kMillisecond);

// One list of `range` functions: the time per function should not grow with the count.
void BM_ParseLongTransformList(benchmark::State& state) {
    std::string text;
    for (std::int64_t i = 0; i < state.range(0); ++i) text += "translate(1px, 2px) rotate(3deg) ";
    for (auto _ : state) benchmark::DoNotOptimize(parse_transform_list(text));
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_ParseLongTransformList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
