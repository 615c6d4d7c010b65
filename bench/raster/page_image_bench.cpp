// The fixed cost of a page image: painting onto a cleared page, unpremultiplying and encoding
// the PNG, beside the PNG encoding alone, for an A4 page at 150 DPI; and a document of such
// pages, whose pages are painted on the worker threads (QUILLMARK_THREADS sets how many).

#include <benchmark/benchmark.h>

#include "canvas/display_list.h"
#include "codec/png_encode.h"
#include "raster/page_images.h"

namespace {

using namespace qm;

canvas::Pt pt(std::int64_t v) { return canvas::pt_from_milli(v * 1000); }

// A page of filled and stroked boxes, like the rules and cells of a table.
canvas::Document boxes_page() {
    std::vector<canvas::CanvasCommand> commands;
    for (int row = 0; row < 40; ++row) {
        for (int col = 0; col < 4; ++col) {
            commands.push_back(canvas::SetFillColor{{0.9f, 0.9f, 0.95f}});
            commands.push_back(canvas::DrawRect{pt(40 + col * 130), pt(40 + row * 19), pt(128), pt(17)});
            commands.push_back(canvas::SetStrokeColor{{0.3f, 0.3f, 0.3f}});
            commands.push_back(canvas::MoveTo{pt(40 + col * 130), pt(40 + row * 19)});
            commands.push_back(canvas::LineTo{pt(168 + col * 130), pt(40 + row * 19)});
            commands.push_back(canvas::Stroke{});
        }
    }
    return canvas::document_from_page_commands(canvas::Size{pt(595), pt(842)}, {std::move(commands)});
}

void BM_EmptyPage(benchmark::State& state) {
    const canvas::Document doc = canvas::document_from_page_commands(canvas::Size{pt(595), pt(842)}, {{}});
    for (auto _ : state) benchmark::DoNotOptimize(raster::render_commands_to_png(doc, {150, false, true}, nullptr, nullptr));
}
BENCHMARK(BM_EmptyPage)->Unit(benchmark::kMillisecond);

void BM_BoxesPage(benchmark::State& state) {
    const canvas::Document doc = boxes_page();
    for (auto _ : state) benchmark::DoNotOptimize(raster::render_commands_to_png(doc, {150, false, true}, nullptr, nullptr));
}
BENCHMARK(BM_BoxesPage)->Unit(benchmark::kMillisecond);

void BM_BoxesDocument(benchmark::State& state) {
    const canvas::Document page = boxes_page();
    const std::vector<std::vector<canvas::CanvasCommand>> pages(16, page.pages.front().commands);
    const canvas::Document doc = canvas::document_from_page_commands(canvas::Size{pt(595), pt(842)}, pages);
    for (auto _ : state) benchmark::DoNotOptimize(raster::render_commands_to_png(doc, {150, false, true}, nullptr, nullptr));
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations() * pages.size()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BoxesDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PngEncodeWhitePage(benchmark::State& state) {
    const std::vector<std::uint8_t> white(std::size_t{1240} * 1754 * 4, 255);
    for (auto _ : state) benchmark::DoNotOptimize(codec::encode_png_rgba8(white, 1240, 1754));
}
BENCHMARK(BM_PngEncodeWhitePage)->Unit(benchmark::kMillisecond);

}  // namespace
