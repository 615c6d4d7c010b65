// Parsing speed over a generated document of mixed markup: headings, paragraphs with inline
// formatting and references, lists, tables, inline SVG, comments and a script.
#include <benchmark/benchmark.h>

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

void parse(benchmark::State& state) {
    const std::string html = make_document(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        qm::html::NodeRef document = qm::html::parse_html_document(html);
        benchmark::DoNotOptimize(document.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(html.size()));
}

}  // namespace

BENCHMARK(parse)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
