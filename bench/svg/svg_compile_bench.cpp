// SVG speed: parse and compile a 1 MB drawing (paths, groups, gradients, text) in MB/s, draw
// the compiled drawing at 100 sizes as scaled forms in draws per second, and read the same
// text with our XML reader beside libxml2's (an oracle only) for the reader's ratio.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <string>

#include "canvas/canvas.h"
#include "svg/compiled.h"
#include "svg/xml.h"

namespace {

using qm::canvas::pt_from_f32;

std::string make_drawing(std::size_t target_bytes) {
    std::string text =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1000 1000\"><style>.a{stroke:#336;stroke-width:2}"
        " g.t text{font-size:12px}</style><defs>";
    for (int i = 0; i < 20; ++i)
        text += "<linearGradient id=\"g" + std::to_string(i) + "\" x2=\"0.5\"><stop offset=\"0\" stop-color=\"#" +
                std::to_string(100000 + i * 1111) + "\"/><stop offset=\"1\" stop-color=\"rgb(10,20," +
                std::to_string(i * 10) + ")\"/></linearGradient>";
    text += "</defs>";
    int n = 0;
    while (text.size() < target_bytes) {
        const std::string k = std::to_string(n % 1000);
        text += "<g class=\"t\" transform=\"translate(" + k + " " + std::to_string((n * 7) % 1000) + ") rotate(" +
                std::to_string(n % 90) + ")\">";
        text += "<path class=\"a\" fill=\"url(#g" + std::to_string(n % 20) +
                ")\" d=\"M0 0 L20 0 C25 5 25 15 20 20 Q10 30 0 20 A10 10 0 0 1 0 0 Z\"/>";
        text += "<rect x=\"1\" y=\"2\" width=\"8\" height=\"5\" fill=\"#fa0\" opacity=\"0.5\"/>";
        text += "<text x=\"2\" y=\"12\">label " + k + "</text></g>";
        ++n;
    }
    return text + "</svg>";
}

const std::string& drawing() {
    static const std::string text = make_drawing(1 << 20);
    return text;
}

void BM_SvgParseAndCompile(benchmark::State& state) {
    const std::string& text = drawing();
    for (auto _ : state) {
        auto compiled = qm::svg::compile_svg_shared(text, pt_from_f32(500), pt_from_f32(500));
        benchmark::DoNotOptimize(compiled);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SvgParseAndCompile)->Unit(benchmark::kMillisecond);

void BM_SvgDrawAtHundredSizes(benchmark::State& state) {
    const std::string& text = drawing();
    const auto compiled = qm::svg::compile_svg_shared(text, pt_from_f32(500), pt_from_f32(500));
    for (auto _ : state) {
        qm::canvas::Canvas canvas = qm::canvas::canvas_new(pt_from_f32(2000), pt_from_f32(2000));
        for (int i = 0; i < 100; ++i) {
            const auto size = pt_from_f32(100.0f + static_cast<float>(i) * 10.0f);
            auto form = qm::svg::svg_form_definition(false, *compiled, false);
            qm::canvas::canvas_define_form(canvas, form.resource_id, compiled->width, compiled->height,
                                           std::move(form.commands));
            qm::canvas::canvas_draw_form(canvas, qm::canvas::Pt{}, qm::canvas::Pt{}, size, size, form.resource_id);
        }
        benchmark::DoNotOptimize(canvas);
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_SvgDrawAtHundredSizes)->Unit(benchmark::kMillisecond);

void BM_XmlReaderOurs(benchmark::State& state) {
    const std::string& text = drawing();
    for (auto _ : state) {
        auto doc = qm::svg::parse_xml_document(text);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_XmlReaderOurs)->Unit(benchmark::kMillisecond);

void BM_XmlReaderLibxml2(benchmark::State& state) {
    const std::string& text = drawing();
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "bench.svg", nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_HUGE);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_XmlReaderLibxml2)->Unit(benchmark::kMillisecond);

}  // namespace
