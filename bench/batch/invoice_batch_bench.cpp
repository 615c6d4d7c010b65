// Batches of one-page invoices into one PDF file: one after another on the calling thread
// (Html/1), through the parallel pipeline with 1, 2, 4 and 8 workers (HtmlPipeline/N), and as
// chunked in-memory batches (HtmlChunks/N). Reports documents per second, output MB/s and the
// peak RSS of each case; HtmlPipelineLong renders 1,000 and 20,000 invoices to show that the
// pipeline's memory does not grow with the batch. bench/batch/process_baseline.py gives the
// same documents rendered by separate processes, for the ratio.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "../support/bench_engine.h"
#include "../support/peak_memory.h"
#include "base/parallel.h"
#include "batch/document_batches.h"
#include "batch/parallel_pipeline.h"
#include "boundary/pipeline_document_renderer.h"
#include "engine/engine_build.h"
#include "pipeline/render_operations.h"

namespace {

using namespace qm;

constexpr std::string_view kInvoiceCss =
    "@page { size: A4; margin: 18mm }\n"
    "body { font-family: \"DejaVu Sans\"; font-size: 10pt }\n"
    "h1 { font-size: 18pt } table { width: 100%; border-collapse: collapse; table-layout: fixed }\n"
    "td, th { border-bottom: 0.5pt solid #999; padding: 3pt } td.n { text-align: right }\n"
    ".totals { margin-top: 12pt; text-align: right } footer { margin-top: 24pt; color: #555 }\n";

// A fixed seed: the same 20,000 invoices in every run.
std::vector<std::string> invoices(std::size_t count) {
    std::mt19937 random(20261218);
    std::uniform_int_distribution<int> lines(3, 8), amount(1, 9999999), name_length(5, 40);
    std::vector<std::string> htmls;
    htmls.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string name;
        for (int c = name_length(random); c > 0; --c) name += static_cast<char>('a' + random() % 26);
        std::string html = "<h1>Invoice " + std::to_string(100000 + i) + "</h1><p>2026-12-18</p><p>" + name +
                           "<br>1 Harbour Street<br>Port Town</p><table><thead><tr><th>Article</th><th>Qty</th>"
                           "<th>Price</th><th>Amount</th></tr></thead><tbody>";
        long total = 0;
        for (int line = lines(random); line > 0; --line) {
            const int value = amount(random);
            total += value;
            html += "<tr><td>Article " + std::to_string(line) + "</td><td class='n'>" + std::to_string(line) +
                    "</td><td class='n'>" + std::to_string(value / 7) + "</td><td class='n'>" + std::to_string(value) +
                    "</td></tr>";
        }
        html += "</tbody></table><p class='totals'>Subtotal " + std::to_string(total) + "<br>VAT " +
                std::to_string(total / 5) + "<br><b>Total " + std::to_string(total + total / 5) +
                "</b></p><footer>Page 1</footer>";
        htmls.push_back(std::move(html));
    }
    return htmls;
}

const engine::PdfEngine& engine() { return bench::dejavu_engine(); }

std::string output_path() { return "/tmp/qm_bench_batch_" + std::to_string(::getpid()) + ".pdf"; }

using SinkOperation = Result<std::uint64_t, engine::EngineError> (*)(const engine::PdfEngine&,
                                                                    const batch::DocumentRenderer&,
                                                                    std::span<const std::string>, std::string_view,
                                                                    pdf::PdfSink&);

void run_to_file(benchmark::State& state, SinkOperation operation, std::size_t count) {
    const std::vector<std::string> htmls = invoices(count);
    const WorkerCountOverride workers(static_cast<std::uint32_t>(state.range(0)));
    const std::string path = output_path();
    bench::restart_peak_rss();
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        auto written = pipeline::write_replacing_file(
            path, [&](pdf::PdfFileSink& sink) {
                return operation(engine(), boundary::pipeline_document_renderer(engine()), htmls, kInvoiceCss, sink);
            });
        if (written.is_err()) {
            state.SkipWithError(engine::display_text(written.error()).c_str());
            break;
        }
        bytes = written.value();
    }
    std::remove(path.c_str());
    const double runs = static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<std::int64_t>(count) * state.iterations());
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes) * runs / 1e6, benchmark::Counter::kIsRate);
    state.counters["peak_rss_mib"] = bench::peak_rss_mib();
}

void Html(benchmark::State& state) { run_to_file(state, batch::render_many_to_writer, 1000); }
void HtmlPipeline(benchmark::State& state) { run_to_file(state, batch::run_parallel_pipeline, 1000); }
void HtmlPipelineLong(benchmark::State& state) {
    run_to_file(state, batch::run_parallel_pipeline, static_cast<std::size_t>(state.range(1)));
}

void HtmlChunks(benchmark::State& state) {
    const std::vector<std::string> htmls = invoices(1000);
    const WorkerCountOverride workers(static_cast<std::uint32_t>(state.range(0)));
    bench::restart_peak_rss();
    for (auto _ : state) {
        auto pdf = batch::render_documents_parallel(engine(), boundary::pipeline_document_renderer(engine()), htmls,
                                                    kInvoiceCss);
        if (pdf.is_err()) {
            state.SkipWithError(engine::display_text(pdf.error()).c_str());
            break;
        }
        benchmark::DoNotOptimize(pdf.value().data());
    }
    state.SetItemsProcessed(1000 * state.iterations());
    state.counters["peak_rss_mib"] = bench::peak_rss_mib();
}

BENCHMARK(Html)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(HtmlPipeline)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(HtmlChunks)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(HtmlPipelineLong)
    ->Args({8, 1000})
    ->Args({8, 20000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
