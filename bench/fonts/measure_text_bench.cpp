// measure_text_width over about 1 MB of text in a real face: the width cache, the advance
// table path, and the cache-free fast path.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "fonts/registry.h"
#include "fonts/text_width.h"

namespace {

using namespace qm::fonts;

const FontRegistry& bench_registry() {
    static const FontRegistry* registry = [] {
        auto* r = new FontRegistry();
        register_font_file(*r, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", FontSourceKind::ConfiguredFontFile);
        return r;
    }();
    return *registry;
}

// About 1 MB of Latin-1 text cut into words, as line layout measures it.
const std::vector<std::string>& bench_words() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> out;
        const char* samples[] = {"The", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "caf\xC3\xA9",
                                 "na\xC3\xAFve", "AVATAR", "Typography,", "kerning.", "WAVE", "fjord"};
        std::size_t bytes = 0;
        for (std::size_t i = 0; bytes < (1u << 20); ++i) {
            std::string w = samples[i % std::size(samples)];
            w += std::to_string(i % 1000);  // many distinct words, so the cache sees misses too
            bytes += w.size() + 1;
            out.push_back(std::move(w));
        }
        return out;
    }();
    return words;
}

void BM_MeasureTextWidthWords(benchmark::State& state) {
    const FontRegistry& registry = bench_registry();
    const auto& words = bench_words();
    const qm::canvas::Pt size = qm::canvas::pt_from_milli(11000);
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& w : words) {
            benchmark::DoNotOptimize(measure_text_width(registry, "DejaVu Sans", size, w));
            bytes += w.size();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_MeasureTextWidthWords)->Unit(benchmark::kMillisecond);

void BM_MeasureTextWidthFastWords(benchmark::State& state) {
    const FontRegistry& registry = bench_registry();
    const auto& words = bench_words();
    const qm::canvas::Pt size = qm::canvas::pt_from_milli(11000);
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& w : words) {
            benchmark::DoNotOptimize(measure_text_width_fast(registry, "DejaVu Sans", size, w));
            bytes += w.size();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_MeasureTextWidthFastWords)->Unit(benchmark::kMillisecond);

void BM_MeasureTextWidthOneMegabyte(benchmark::State& state) {
    const FontRegistry& registry = bench_registry();
    std::string text;
    for (const auto& w : bench_words()) text += w + " ";
    const qm::canvas::Pt size = qm::canvas::pt_from_milli(11000);
    for (auto _ : state) {
        // Each iteration measures a text the cache has not seen (the size changes).
        benchmark::DoNotOptimize(measure_text_width_fast(registry, "DejaVu Sans", size, text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_MeasureTextWidthOneMegabyte)->Unit(benchmark::kMillisecond);

}  // namespace
