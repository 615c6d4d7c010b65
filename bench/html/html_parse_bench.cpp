// Parsing speed over a generated document of mixed markup (headings, paragraphs with inline
// formatting and references, lists, tables, inline SVG, comments and a script), and over
// hostile shapes that once made the tree builder quadratic: many distinct formatting elements,
// with paragraphs, links and table cells, text fostered before a table, a large attribute on a
// re-opened element, and list items under a full stack of open elements. Compare the MB/s
// with the ordinary document and with short_paragraphs, plain markup of the same density.
// The peer_ runs parse the same texts with libxml2's HTML parser, for the ratio.
#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>

#include <cstddef>
#include <string>

#include "html/dom.h"
#include "html/tokenizer.h"

namespace {

std::string make_document(std::size_t target_bytes) {
    std::string html = "<!DOCTYPE html>\n<html><head><title>Report &amp; summary</title>"
                       "<style>body { font: 10pt serif; } td { padding: 2pt; }</style></head><body>\n";
    std::size_t section = 0;
    while (html.size() < target_bytes) {
        const std::string n = std::to_string(section++);
        html += "<section id=\"s" + n + "\" class=\"chapter\"><h2>Section " + n + "</h2>\n";
        html += "<p class=\"lead\">Lorem ipsum <b>dolor</b> sit amet, <i>consectetur</i> adipiscing elit &mdash; "
                "sed do <a href=\"#s" + n + "\">eiusmod</a> tempor incididunt ut labore et dolore magna aliqua.\n";
        html += "<p>Ut enim ad minim veniam, quis nostrud exercitation &lt;ullamco&gt; laboris nisi ut aliquip "
                "ex ea commodo consequat.<br>Duis aute irure dolor in <span class=\"x\">reprehenderit</span>.</p>\n";
        html += "<ul><li>First item<li>Second <em>item</em><li>Third &#8212; item</ul>\n";
        html += "<table class=\"data\"><thead><tr><th>Name<th>Value<th>Note</thead>";
        for (int row = 0; row < 4; ++row)
            html += "<tr><td>Row " + std::to_string(row) + "</td><td class=num>" + std::to_string(row * 37 + 11) +
                    "</td><td>&copy; text</td></tr>";
        html += "</table>\n<!-- section " + n + " end -->\n";
        html += "<svg viewBox=\"0 0 10 10\" width=\"20\"><lineargradient id=\"g" + n +
                "\"><stop offset=\"0\"/></lineargradient><circle cx=\"5\" cy=\"5\" r=\"4\"/></svg>\n";
        if (section % 8 == 0) html += "<script>var x = a < b && c > d; // " + n + "</script>\n";
        html += "</section>\n";
    }
    html += "</body></html>\n";
    return html;
}

void peer_parse_text(benchmark::State& state, const std::string& html) {
    for (auto _ : state) {
        htmlDocPtr document =
            htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                           HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
        benchmark::DoNotOptimize(document);
        xmlFreeDoc(document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(html.size()));
}

void peer_parse(benchmark::State& state) {
    peer_parse_text(state, make_document(static_cast<std::size_t>(state.range(0))));
}

void parse(benchmark::State& state) {
    const std::string html = make_document(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        qm::html::NodeRef document = qm::html::parse_html_document(html);
        benchmark::DoNotOptimize(document.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(html.size()));
}

// About 1 MB of each hostile shape (the issue-sized mix of bold runs and paragraphs excepted).
std::string make_hostile(const std::string& shape) {
    constexpr std::size_t kTarget = 1 << 20;
    std::string html;
    auto fill = [&](auto&& piece) {
        for (std::size_t i = 0; html.size() < kTarget; ++i) html += piece(std::to_string(i));
    };
    // Not hostile: the same density of tiny elements without formatting, the floor of the rest.
    if (shape == "short_paragraphs") fill([](const std::string&) { return std::string("<p>x"); });
    if (shape == "distinct_bold_runs") fill([](const std::string& n) { return "<b id=" + n + ">x"; });
    if (shape == "distinct_font_runs") fill([](const std::string& n) { return "<font color=" + n + ">x"; });
    if (shape == "distinct_bold_then_paragraphs") {
        for (int i = 0; i < 32000; ++i) html += "<b id=" + std::to_string(i) + ">";
        for (int i = 0; i < 100000; ++i) html += "<p>x";
    }
    if (shape == "links_bold_and_paragraphs")
        fill([](const std::string& n) { return "<a href=" + n + "><b id=" + n + "><i class=" + n + ">x<p>y"; });
    if (shape == "formatting_in_table_cells") {
        html = "<table><tr>";
        fill([](const std::string& n) { return "<td><b id=" + n + "><s id=" + n + ">x"; });
    }
    if (shape == "text_fostered_before_table") {
        html = "<table>";
        fill([](const std::string&) { return std::string("<input>x"); });
    }
    if (shape == "large_attribute_reopened") {
        html = "<b title=\"" + std::string(64 * 1024, 'a') + "\">";
        fill([](const std::string&) { return std::string("<p>x"); });
    }
    if (shape == "list_items_under_full_stack") {
        for (int i = 0; i < 600; ++i) html += "<span>";
        fill([](const std::string&) { return std::string("<li>x<dd>y<h2>z"); });
    }
    return html;
}

void parse_hostile(benchmark::State& state, const std::string& shape) {
    const std::string html = make_hostile(shape);
    for (auto _ : state) {
        qm::html::NodeRef document = qm::html::parse_html_document(html);
        benchmark::DoNotOptimize(document.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(html.size()));
}

void peer_parse_hostile(benchmark::State& state, const std::string& shape) { peer_parse_text(state, make_hostile(shape)); }

}  // namespace

BENCHMARK(peer_parse)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(parse)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parse_hostile, short_paragraphs, "short_paragraphs")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parse_hostile, distinct_bold_runs, "distinct_bold_runs")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parse_hostile, distinct_font_runs, "distinct_font_runs")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parse_hostile, distinct_bold_then_paragraphs, "distinct_bold_then_paragraphs")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parse_hostile, links_bold_and_paragraphs, "links_bold_and_paragraphs")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parse_hostile, formatting_in_table_cells, "formatting_in_table_cells")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parse_hostile, text_fostered_before_table, "text_fostered_before_table")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parse_hostile, large_attribute_reopened, "large_attribute_reopened")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parse_hostile, list_items_under_full_stack, "list_items_under_full_stack")
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(peer_parse_hostile, short_paragraphs, "short_paragraphs")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(peer_parse_hostile, distinct_bold_runs, "distinct_bold_runs")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(peer_parse_hostile, distinct_font_runs, "distinct_font_runs")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(peer_parse_hostile, distinct_bold_then_paragraphs, "distinct_bold_then_paragraphs")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(peer_parse_hostile, links_bold_and_paragraphs, "links_bold_and_paragraphs")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(peer_parse_hostile, formatting_in_table_cells, "formatting_in_table_cells")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(peer_parse_hostile, text_fostered_before_table, "text_fostered_before_table")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(peer_parse_hostile, large_attribute_reopened, "large_attribute_reopened")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(peer_parse_hostile, list_items_under_full_stack, "list_items_under_full_stack")->Unit(benchmark::kMillisecond);
