// Pagination throughput: pages per second and the process's peak memory.
// - Text: a story of headings and paragraphs (blocks that cut at whole 14.4 pt lines) over the
//   templates of A4 @page rules whose margin boxes show a running header captured in the flow
//   and "Page n of N", laid out as paragraphs in the margin pass; 250 to 8,000 pages, so that
//   the time per page shows it does not grow with the page count.
// - Floats and footnotes: 200 pages of paragraphs with footnotes under a height limit (some
//   carried to continuation pages), images that move whole, and page-level boxes repeated on
//   every page.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>
#include <string>
#include <vector>

#include "../../tests/cpp/paginate/test_flowables.h"
#include "css/page_rules.h"
#include "paginate/page_fitting.h"
#include "paginate/page_template_builder.h"
#include "paginate/pagination.h"

namespace {

using qm::canvas::Canvas;
using qm::paginate::PageTemplate;
using qm::paginate::test::BlockSpec;
using qm::paginate::test::mpt;
using qm::paginate::test::pts;

// A chapter heading that leaves a running element: a form and its marker.
class ChapterMarker final : public qm::layout::Flowable {
public:
    explicit ChapterMarker(int chapter) : chapter_(chapter) {}
    qm::layout::FlowableBox clone_box() const override { return std::make_unique<ChapterMarker>(chapter_); }
    void draw(Canvas& canvas, qm::canvas::Pt, qm::canvas::Pt, qm::canvas::Pt, qm::canvas::Pt) const override {
        const std::string id = "css-running-" + std::to_string(chapter_);
        qm::canvas::canvas_define_form(canvas, id, pts(300), pts(20),
                                       {qm::canvas::DrawString{{}, {}, "Chapter " + std::to_string(chapter_)}});
        qm::canvas::canvas_meta(canvas, "__qm_running_element:chapter", id);
    }
    std::string_view type_name() const override { return "bench::ChapterMarker"; }

private:
    int chapter_;
};

std::vector<PageTemplate> templates() {
    const qm::css::PageRules rules = qm::css::parse_page_rules(
        "@page { size: A4; margin: 1in;"
        "  @top-center { content: element(chapter, start) }"
        "  @bottom-center { content: 'Page ' counter(page) ' of ' counter(pages); font-size: 9pt } }"
        "@page :first { @top-center { content: none } }",
        std::nullopt, nullptr);
    qm::paginate::PageTemplateDefaults defaults;
    defaults.page_width = mpt(595276);
    defaults.page_height = mpt(841890);
    defaults.margins = {pts(36), pts(36), pts(36), pts(36)};
    return qm::paginate::build_page_templates(defaults, {}, false, rules);
}

// About 48 lines of 14.4 pt per page: a heading, then paragraphs of 3 to 14 lines.
std::vector<qm::layout::FlowableBox> text_story(std::int64_t pages) {
    std::vector<qm::layout::FlowableBox> story;
    const std::int64_t lines = pages * 48;
    std::int64_t placed = 0;
    for (int index = 0; placed < lines; ++index) {
        if (index % 40 == 0) {
            story.push_back(std::make_unique<ChapterMarker>(index / 40));
            BlockSpec heading;
            heading.label = "h";
            heading.height = pts(30);
            heading.hints.break_before = qm::layout::BreakValue::Page;
            story.push_back(qm::paginate::test::block(std::move(heading)));
            placed += 2;
        }
        const std::int64_t paragraph = 3 + (index * 7) % 12;
        BlockSpec spec;
        spec.label = "p";
        spec.height = mpt(paragraph * 14400);
        spec.line = mpt(14400);
        story.push_back(qm::paginate::test::block(std::move(spec)));
        placed += paragraph;
    }
    return story;
}

std::vector<qm::layout::FlowableBox> notes_story(std::int64_t pages) {
    std::vector<qm::layout::FlowableBox> story;
    BlockSpec header;
    header.label = "fixed";
    header.height = pts(10);
    header.fixed = true;
    story.push_back(qm::paginate::test::block(std::move(header)));
    const std::int64_t lines = pages * 40;
    std::int64_t placed = 0;
    for (int index = 0; placed < lines; ++index) {
        BlockSpec spec;
        spec.label = "p";
        const std::int64_t paragraph = 4 + (index * 5) % 9;
        spec.height = mpt(paragraph * 14400);
        spec.line = mpt(14400);
        if (index % 3 == 0) spec.notes.push_back({pts(24), pts(60)});
        if (index % 7 == 0) spec.notes.push_back({pts(40), pts(60)});
        story.push_back(qm::paginate::test::block(std::move(spec)));
        placed += paragraph;
        if (index % 5 == 0) {
            BlockSpec image;
            image.label = "img";
            image.height = pts(180);
            image.replaced = true;
            story.push_back(qm::paginate::test::block(std::move(image)));
            placed += 12;
        }
    }
    return story;
}

double peak_rss_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void run(benchmark::State& state, std::vector<qm::layout::FlowableBox> (*make)(std::int64_t)) {
    const std::vector<PageTemplate> pages_templates = templates();
    std::size_t pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        qm::paginate::PaginationInput input;
        input.page_templates = pages_templates;
        input.story = make(state.range(0));
        state.ResumeTiming();
        auto result = qm::paginate::run_pagination(std::move(input));
        qm::paginate::fit_html_pages_to_page_area(result->document);
        qm::paginate::paint_margin_boxes(result->document, pages_templates, result->timings);
        pages = result->document.pages.size();
        benchmark::DoNotOptimize(result->document.pages.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pages));
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["us_per_page"] = benchmark::Counter(
        static_cast<double>(state.iterations() * pages), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["peak_rss_mib"] = peak_rss_mib();
}

void BM_TextPages(benchmark::State& state) { run(state, text_story); }
void BM_FootnotePages(benchmark::State& state) { run(state, notes_story); }

BENCHMARK(BM_TextPages)->Arg(250)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FootnotePages)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
