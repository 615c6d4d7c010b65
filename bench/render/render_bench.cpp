// HTML to PDF end to end: the example report, generated reports of 10, 100 and 1,000 pages, a
// flex wrap of cards, a grid with spans and a 1 MB logo on each of 20 or 200 pages, on one core.
// Reports pages per second, time per page, the time of each stage (CSS preparation, story, layout
// and pagination, PDF writing) and the peak RSS of each case.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "../support/bench_engine.h"
#include "../support/peak_memory.h"
#include "base/base64.h"
#include "base/parallel.h"
#include "codec/png_encode.h"
#include "pdf/pdf_document_writer.h"
#include "pipeline/layout_stage.h"
#include "pipeline/prepared_document.h"

namespace {

using namespace qm;
using Clock = std::chrono::steady_clock;

std::string read_example(const char* name) {
    std::ifstream in(std::string(QM_EXAMPLES_DIR) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

constexpr std::string_view kParagraph =
    "<p>The survey of the harbour walls found that the eastern section needs repointing before the winter "
    "storms, while the western section, rebuilt in 1987, is sound apart from two drainage outlets that are "
    "blocked with silt and weed and should be cleared in the spring.</p>";

// About seven sections of a heading and three paragraphs fill two A4 pages.
std::string generated_report(int pages) {
    std::string html = "<!doctype html><html><body><h1>Generated report</h1>";
    for (int i = 0; i < pages * 7 / 2; ++i) {
        html += "<h2>Section " + std::to_string(i + 1) + "</h2>";
        for (int p = 0; p < 3; ++p) html += kParagraph;
    }
    return html + "</body></html>";
}

constexpr std::string_view kGeneratedCss =
    "@page { size: A4; margin: 20mm; @bottom-center { content: counter(page) } }\n"
    "html { font-family: \"DejaVu Serif\"; font-size: 11pt; line-height: 1.4 }\n"
    "h2 { font-family: \"DejaVu Sans\"; font-size: 14pt }\n";

const engine::PdfEngine& engine() { return bench::dejavu_engine(); }

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void render(benchmark::State& state, const std::string& html, std::string_view css) {
    // The PDF writer and deflate would otherwise spread over every core.
    const WorkerCountOverride one_core(1);
    bench::restart_peak_rss();
    double prepare_ms = 0, story_ms = 0, layout_ms = 0, write_ms = 0;
    std::size_t pages = 0;
    // Process-wide, so that no case or repetition finds the CSS of an earlier one in the cache.
    static std::uint64_t serial = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        // A new comment each time: every iteration prepares its CSS, as a first render does.
        const std::string text = std::string(css) + "/*" + std::to_string(serial++) + "*/";
        const auto prepared = pipeline::prepare_document(engine(), text, 0);
        prepare_ms += ms_since(start);
        auto laid_out = pipeline::run_layout_stage(engine(), 0, pipeline::DocumentSource{std::string_view(html)},
                                                   *prepared->page_templates, *prepared->styles, nullptr,
                                                   std::make_shared<assets::AssetTable>(
                                                       std::span<const assets::Asset>(), nullptr));
        if (laid_out.is_err()) {
            state.SkipWithError("render failed");
            return;
        }
        story_ms += laid_out.value().story_ms;
        layout_ms += laid_out.value().layout_ms;
        pages = laid_out.value().document.pages.size();
        const Clock::time_point write_start = Clock::now();
        std::vector<std::uint8_t> bytes;
        auto written = pdf::write_pdf_to_buffer(std::move(laid_out.value().document), engine().built.font_registry,
                                                engine().built.settings.document_options, bytes, nullptr, nullptr);
        if (written.is_err()) {
            state.SkipWithError("write failed");
            return;
        }
        write_ms += ms_since(write_start);
        benchmark::DoNotOptimize(bytes.data());
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["pages_per_second"] =
        benchmark::Counter(static_cast<double>(pages) * runs, benchmark::Counter::kIsRate);
    // From the benchmark's CPU time, like pages_per_second, so that a busy machine skews neither.
    state.counters["time_per_page"] = benchmark::Counter(static_cast<double>(pages) * runs,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["prepare_ms"] = prepare_ms / runs;
    state.counters["story_ms"] = story_ms / runs;
    state.counters["layout_ms"] = layout_ms / runs;
    state.counters["write_ms"] = write_ms / runs;
    state.counters["peak_rss_mib"] = bench::peak_rss_mib();
}

void BM_RenderExampleReport(benchmark::State& state) {
    static const std::string html = read_example("report.html");
    static const std::string css = read_example("report.css");
    render(state, html, css);
}

void BM_RenderGeneratedReport(benchmark::State& state) {
    const std::string html = generated_report(static_cast<int>(state.range(0)));
    render(state, html, kGeneratedCss);
}

// Cards of text and an image in a wrapping flex row: items laid out, split over pages and drawn.
void BM_RenderFlexCards(benchmark::State& state) {
    static constexpr std::string_view kImage = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEElEQVR4nGPQiFoARwzEcQDQAxIhSS2dPgAAAABJRU5ErkJggg==";
    std::string html = "<!doctype html><html><body><div class=cards>";
    for (std::int64_t i = 0; i < state.range(0); ++i)
        html += "<div class=card><img src='" + std::string(kImage) + "'><p>Card " + std::to_string(i) +
                " of the catalogue with a short description</p></div>";
    render(state, html + "</div></body></html>",
           "@page { size: A4; margin: 20mm } html { font-family: \"DejaVu Sans\"; font-size: 9pt }"
           ".cards { display: flex; flex-wrap: wrap; gap: 6pt } .card { width: 150pt; border: 1pt solid #999 }"
           ".card img { width: 40pt; height: 40pt }");
    state.counters["items_per_second"] = benchmark::Counter(static_cast<double>(state.range(0)) *
                                                                static_cast<double>(state.iterations()),
                                                            benchmark::Counter::kIsRate);
}

// A grid of 20 columns whose every seventh item spans two columns and every eleventh two rows.
void BM_RenderGridSpans(benchmark::State& state) {
    const std::int64_t items = state.range(0) * 20;
    std::string html = "<!doctype html><html><body><div class=grid>";
    for (std::int64_t i = 0; i < items; ++i) {
        const char* span = i % 7 == 0 ? " class=wide" : i % 11 == 0 ? " class=tall" : "";
        html += "<div" + std::string(span) + ">" + std::to_string(i) + "</div>";
    }
    render(state, html + "</div></body></html>",
           "@page { size: A4 landscape; margin: 10mm } html { font-family: \"DejaVu Sans\"; font-size: 7pt }"
           ".grid { display: grid; grid-template-columns: repeat(20, 1fr); gap: 2pt }"
           ".wide { grid-column: span 2 } .tall { grid-row: span 2 }");
    state.counters["items_per_second"] =
        benchmark::Counter(static_cast<double>(items) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// A logo of about 1 MB as a data URI, the background of each of 20 or 200 pages: the source text is
// held once, however many pages draw it.
void BM_RenderRepeatedLogo(benchmark::State& state) {
    constexpr std::uint32_t kSide = 440;
    std::vector<std::uint8_t> pixels(std::size_t{kSide} * kSide * 4);
    std::uint32_t noise = 2463534242u;
    for (std::uint8_t& byte : pixels) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        byte = static_cast<std::uint8_t>(noise);
    }
    const std::vector<std::uint8_t> png = std::move(codec::encode_png_rgba8(pixels, kSide, kSide)).value();
    const std::string logo = "data:image/png;base64," + base64_encode(png, kBase64Standard, true);
    std::string html = "<!doctype html><html><body>";
    for (int page = 0; page < state.range(0); ++page) html += "<div class=page>Page " + std::to_string(page + 1) + "</div>";
    render(state, html + "</body></html>",
           "@page { size: A4; margin: 20mm } html { font-family: \"DejaVu Sans\" }"
           ".page { break-after: page; height: 200pt; background: url(" + logo + ") no-repeat }");
    state.counters["logo_bytes"] = static_cast<double>(logo.size());
}

BENCHMARK(BM_RenderExampleReport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderGeneratedReport)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
// Twice the items should take twice the time.
BENCHMARK(BM_RenderFlexCards)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderGridSpans)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderRepeatedLogo)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
