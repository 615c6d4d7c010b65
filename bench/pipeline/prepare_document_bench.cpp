// Document preparation of the example report's stylesheet and of a 2,000-rule stylesheet: a
// miss (parse, compile, page setup and root style; each iteration's text differs by a trailing
// comment) and a hit of the engine's CSS cache.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "pipeline/prepared_document.h"

namespace {

using namespace qm;

std::string example_css() {
    std::ifstream in(QM_EXAMPLES_DIR "/report.css");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string large_css() {
    std::string css = "@page { size: a4; margin: 20mm; @bottom-center { content: counter(page) } }\n";
    for (int i = 0; i < 2000; ++i) {
        css += ".c" + std::to_string(i) + " > p:nth-child(2n+1), #id" + std::to_string(i) +
               " { margin: 0 0 " + std::to_string(i % 9) + "pt 0; color: #" + std::to_string(100 + i % 800) +
               "; font-size: " + std::to_string(8 + i % 6) + "pt }\n";
    }
    return css;
}

const engine::PdfEngine& engine() {
    static const engine::PdfEngine built = std::move(engine::new_pdf_engine(engine::EngineOptions{})).value();
    return built;
}

void prepare_miss(benchmark::State& state, const std::string& css) {
    std::uint64_t serial = 0;
    for (auto _ : state) {
        const std::string text = css + "/*" + std::to_string(serial++) + "*/";
        benchmark::DoNotOptimize(pipeline::prepare_document(engine(), text, 0));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * css.size()));
}

void BM_PrepareExampleMiss(benchmark::State& state) { prepare_miss(state, example_css()); }
void BM_PrepareLargeMiss(benchmark::State& state) { prepare_miss(state, large_css()); }

void BM_PrepareCacheHit(benchmark::State& state) {
    const std::string css = example_css();
    (void)pipeline::prepare_document(engine(), css, 0);
    for (auto _ : state) benchmark::DoNotOptimize(pipeline::prepare_document(engine(), css, 0));
}

BENCHMARK(BM_PrepareExampleMiss)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrepareLargeMiss)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareCacheHit)->Unit(benchmark::kMicrosecond);

}  // namespace
