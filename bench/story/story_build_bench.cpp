// Building the story of a 5,000-element report from its parsed DOM: headings, paragraphs with
// inline formatting, divs with classes, images and lists of links, styled by a stylesheet of the
// usual size. Reports microseconds and heap allocations per element; the parse is not timed.
// Also a nested list of 10,000 items (three levels, bullets, numbers and roman numerals), in items
// per second, and 2,000 inline svg icons five elements deep under 300 rules, in icons per second:
// what each icon inherits from the HTML around it.

#include <benchmark/benchmark.h>

#include <string>

#include "../support/allocation_counter.h"
#include "html/tokenizer.h"
#include "story/story_builder.h"
#include "story/standalone_styles.h"

namespace {

// The usual text defaults of a report, then its own rules.
constexpr std::string_view kAuthorCss =
    "h1{margin:.67em 0} h2{font-size:1.5em;margin:.83em 0} p{margin:1em 0} strong{font-weight:bold}"
    "i,em{font-style:italic} a{color:#00e;text-decoration:underline}"
    "body{font-family:Helvetica;font-size:10pt;line-height:1.4;counter-reset:section}"
    ".section{margin:12pt 0;padding:6pt;border-left:2pt solid #369}"
    ".section>h2{counter-increment:section} .section>h2::before{content:counter(section) '. '}"
    ".note{background:#ffe;padding:4pt;border:1px solid #cc9;border-radius:3pt}"
    ".figure img{width:120pt;height:80pt} .figure figcaption{font-size:8pt;color:#555}"
    ".lead{font-size:11pt} .muted{color:#777} .tag{background:#eef;padding:0 2px}"
    "table{width:100%} td{padding:2pt}";

// About 5,000 elements: 100 sections of a heading, paragraphs with inline formatting, a note, a
// figure and a short list.
std::string report_html() {
    std::string html = "<!doctype html><html><head><title>Report</title></head><body><h1>Annual report</h1>";
    for (int s = 0; s < 100; ++s) {
        html += "<div class=section id=s" + std::to_string(s) + "><h2>Section " + std::to_string(s) + "</h2>";
        for (int p = 0; p < 6; ++p) {
            html += "<p class='lead'>Revenue grew <b>" + std::to_string(p * 3 + s) +
                    "%</b> over the year, with <i>steady</i> margins and <a href='#s" + std::to_string(s) +
                    "'>details</a> in the <span class=tag>appendix</span>. The team shipped <em>new</em> products.</p>";
        }
        html += "<div class=note><p>Note: <span class=muted>figures are unaudited</span>.</p></div>";
        html += "<figure class=figure><img src='chart.png' alt='Chart'><figcaption>Figure " + std::to_string(s) +
                "</figcaption></figure>";
        html += "<ul><li>First <b>point</b></li><li>Second point</li><li>Third point</li></ul></div>";
    }
    return html + "</body></html>";
}

std::size_t element_count(const qm::html::NodeRef& document) {
    std::size_t count = 0;
    std::vector<qm::html::NodeRef> stack;
    qm::html::dom_seed_with_children(stack, document);
    while (auto node = qm::html::dom_descendants_next(stack))
        if ((*node)->is_element()) ++count;
    return count;
}

// 10,000 items: 400 top-level items, each with 4 items of 5 items each.
std::string nested_list_html() {
    std::string html = "<!doctype html><html><body><ol>";
    for (int a = 0; a < 400; ++a) {
        html += "<li>Part " + std::to_string(a) + "<ul>";
        for (int b = 0; b < 4; ++b) {
            html += "<li>Point " + std::to_string(b) + "<ol class=roman>";
            for (int c = 0; c < 5; ++c) html += "<li>Detail " + std::to_string(c) + "</li>";
            html += "</ol></li>";
        }
        html += "</ul></li>";
    }
    return html + "</ol></body></html>";
}

void BM_StoryBuildNestedList(benchmark::State& state) {
    const qm::html::NodeRef document = qm::html::parse_html_document(nested_list_html());
    const qm::story::StandaloneStyles styles(".roman{list-style-type:lower-roman}");
    const qm::story::BuildInputs inputs = styles.inputs();
    for (auto _ : state) {
        qm::story::Story story = qm::story::build_story_from_html(document, inputs);
        benchmark::DoNotOptimize(story);
    }
    state.counters["items_per_second"] =
        benchmark::Counter(10000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StoryBuildNestedList)->Unit(benchmark::kMillisecond);

// 2,000 icons, each an inline svg five elements deep (section, div, p, span, a), under 300 rules
// of which some paint the icons' ancestors.
std::string icons_html() {
    std::string html = "<!doctype html><html><body>";
    for (int i = 0; i < 2000; ++i)
        html += "<section class='s" + std::to_string(i % 7) + "'><div class='d" + std::to_string(i % 5) +
                "'><p><span class='icon'><a href='#'><svg width='12' height='12' viewBox='0 0 12 12'>"
                "<path d='M0 0h12v12H0z'/></svg></a></span></p></div></section>";
    return html + "</body></html>";
}

std::string icon_rules() {
    std::string css;
    for (int r = 0; r < 300; ++r) {
        css += ".r" + std::to_string(r) + " p{margin:" + std::to_string(r % 9) + "pt}";
        if (r % 10 == 0) css += ".s" + std::to_string(r % 7) + " .icon{fill:#" + std::to_string(100 + r) + "}";
    }
    return css + ".d1 a{stroke:red;stroke-width:2} .icon{fill-opacity:.8}";
}

void BM_StoryBuildInlineSvgIcons(benchmark::State& state) {
    const qm::html::NodeRef document = qm::html::parse_html_document(icons_html());
    const qm::story::StandaloneStyles styles(icon_rules());
    const qm::story::BuildInputs inputs = styles.inputs();
    for (auto _ : state) {
        qm::story::Story story = qm::story::build_story_from_html(document, inputs);
        benchmark::DoNotOptimize(story);
    }
    state.counters["icons_per_second"] =
        benchmark::Counter(2000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StoryBuildInlineSvgIcons)->Unit(benchmark::kMillisecond);

void BM_StoryBuildReport(benchmark::State& state) {
    const qm::html::NodeRef document = qm::html::parse_html_document(report_html());
    const std::size_t elements = element_count(document);
    const qm::story::StandaloneStyles styles(kAuthorCss);
    const qm::story::BuildInputs inputs = styles.inputs();
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const std::uint64_t before = qm::bench::allocations_so_far();
        qm::story::Story story = qm::story::build_story_from_html(document, inputs);
        allocations += qm::bench::allocations_so_far() - before;
        benchmark::DoNotOptimize(story);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["elements"] = static_cast<double>(elements);
    state.counters["us_per_element"] = benchmark::Counter(
        static_cast<double>(elements) * iterations, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
        benchmark::Counter::kIs1000);
    state.counters["allocations_per_element"] =
        static_cast<double>(allocations) / (iterations * static_cast<double>(elements));
}
BENCHMARK(BM_StoryBuildReport)->Unit(benchmark::kMillisecond);

}  // namespace
