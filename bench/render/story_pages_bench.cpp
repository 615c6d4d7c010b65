// Shapes of document whose cost once grew with the square of their size, through the path a
// render takes (document CSS prepared once, then HTML to story, then story to pages):
// - SiblingSelectors: n sibling paragraphs under a stylesheet with a sibling combinator, so
//   every element's identity record lists its siblings.
// - NestedDivs: divs nested n deep under the same stylesheet, so every record lists a subtree.
// - FacingPages: n paragraphs over pages whose :left and :right margins differ (the content
//   width alternates page by page), beside the same story with equal margins.
// The time per element, paragraph or page should stay flat as n grows.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "engine/engine_build.h"
#include "paginate/pagination.h"
#include "pipeline/prepared_document.h"
#include "story/story_builder.h"

namespace {

using namespace qm;

const engine::PdfEngine& default_engine() {
    static const engine::PdfEngine built = [] {
        auto made = engine::new_pdf_engine({});
        if (!made.is_ok()) std::abort();
        return std::move(made).value();
    }();
    return built;
}

story::BuildInputs story_inputs(const pipeline::PreparedDocument& prepared) {
    story::BuildInputs inputs;
    inputs.cascade = &prepared.styles->cascade;
    inputs.fonts = prepared.styles->font_registry;
    return inputs;
}

constexpr std::string_view kSiblingCss = "h1 + p { color: red } p { margin: 2pt 0 }";

void run_story(benchmark::State& state, const std::string& html, std::int64_t elements) {
    const auto prepared = pipeline::prepare_document(default_engine(), kSiblingCss, std::nullopt);
    const story::BuildInputs inputs = story_inputs(*prepared);
    for (auto _ : state) benchmark::DoNotOptimize(story::parse_html_and_build_story(html, inputs));
    state.SetItemsProcessed(state.iterations() * elements);
    state.counters["time_per_element"] =
        benchmark::Counter(static_cast<double>(elements), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SiblingSelectors(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    std::string html = "<!doctype html><html><body><div><h1>Title</h1>";
    for (std::int64_t i = 0; i < n; ++i) html += "<p>x</p>";
    run_story(state, html + "</div></body></html>", n);
}
BENCHMARK(BM_SiblingSelectors)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_NestedDivs(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    std::string html = "<!doctype html><html><body>";
    for (std::int64_t i = 0; i < n; ++i) html += "<div>";
    html += "<h1>x</h1><p>y</p>";
    for (std::int64_t i = 0; i < n; ++i) html += "</div>";
    run_story(state, html + "</body></html>", n);
}
BENCHMARK(BM_NestedDivs)->Arg(125)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);

constexpr std::string_view kParagraph =
    "<p>The survey of the harbour walls found that the eastern section needs repointing before the "
    "winter storms, while the western section is sound apart from two blocked drainage outlets.</p>";

// Builds the story of `html` and flows it onto pages, timing the flow only; `items` is what the
// time is counted per.
void run_pages(benchmark::State& state, const std::string& css, const std::string& html, std::int64_t items) {
    const auto prepared = pipeline::prepare_document(default_engine(), css, std::nullopt);
    const story::BuildInputs inputs = story_inputs(*prepared);
    std::size_t pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        paginate::PaginationInput input;
        input.page_templates = *prepared->page_templates;
        input.story = story::parse_html_and_build_story(html, inputs);
        state.ResumeTiming();
        auto result = paginate::run_pagination(std::move(input));
        if (!result) {
            state.SkipWithError("pagination failed");
            return;
        }
        pages = result->document.pages.size();
    }
    state.SetItemsProcessed(state.iterations() * items);
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["pages_per_second"] =
        benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["time_per_page"] = benchmark::Counter(
        static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Arguments: the paragraph count, and 1 for facing pages with different margins (0: equal).
void BM_FacingPages(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    const std::string css = state.range(1) != 0 ? "@page { size: A4; margin: 20mm }"
                                                  "@page :left { margin-left: 40mm; margin-right: 15mm }"
                                                  "@page :right { margin-left: 15mm; margin-right: 25mm }"
                                                : "@page { size: A4; margin: 20mm }";
    std::string html = "<!doctype html><html><body>";
    for (std::int64_t i = 0; i < n; ++i) html += kParagraph;
    run_pages(state, css, html + "</body></html>", n);
}
// 1,600 and 16,000 paragraphs fill about 100 and 1,000 pages.
BENCHMARK(BM_FacingPages)
    ->ArgsProduct({{250, 500, 1000, 1600, 2000, 16000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// One paragraph of n lines across many pages, in three shapes: preformatted lines, lines ended
// by <br> and one long run of words. Each split of a paragraph across a page leaves a rest that
// is laid out again, so the time per line shows whether that rest costs its whole length again
// on every page: at 4n lines it should stay within 5 times the time at n.
void BM_LongText(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    std::string html = "<!doctype html><html><body>";
    switch (state.range(1)) {
        case 0:
            html += "<pre>";
            for (std::int64_t i = 0; i < n; ++i) html += "line\n";
            html += "</pre>";
            break;
        case 1:
            html += "<p>";
            for (std::int64_t i = 0; i < n; ++i) html += "line<br>";
            html += "</p>";
            break;
        default:
            html += "<p>";
            for (std::int64_t i = 0; i < n * 12; ++i) html += "w ";
            html += "</p>";
            break;
    }
    run_pages(state, "@page { size: A4; margin: 20mm }", html + "</body></html>", n);
}
// Second argument: 0 preformatted lines, 1 forced breaks, 2 one paragraph of words.
BENCHMARK(BM_LongText)->ArgsProduct({{2500, 10000}, {0, 1, 2}})->Unit(benchmark::kMillisecond)->Iterations(1);

// Lists nested n deep, each item with three lines, across pages: a list item asks its body for
// its baseline, so without kept measurements the time grew exponentially with the depth.
void BM_NestedListsAcrossPages(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    std::string html = "<!doctype html><html><body>";
    for (std::int64_t i = 0; i < n; ++i) html += "<ul><li>a<br>b<br>c";
    run_pages(state, "@page { size: 300pt 300pt; margin: 10pt }", html + "</body></html>", n);
}
BENCHMARK(BM_NestedListsAcrossPages)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
