// A 1,000-page text document written to memory and to a file, with 1 and 8 workers: MB/s,
// pages/s, and the process's peak resident memory beside the display lists' size. The display
// lists are built synthetically: one subset font, some images and forms.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#include "base/base64.h"
#include "base/parallel.h"
#include "codec/png_encode.h"
#include "pdf/pdf_document_writer.h"

namespace {

using namespace qm;
using namespace qm::canvas;

constexpr int kPages = 1000;
constexpr const char* kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// A 64 x 64 RGBA PNG with a translucent gradient, as a data URI.
std::string image_uri() {
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 64; ++x)
            pixels.insert(pixels.end(), {static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 4), 128,
                                         static_cast<std::uint8_t>(128 + x)});
    return "data:image/png;base64," +
           base64_encode(codec::encode_png_rgba8(pixels, 64, 64).value(),
                         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", true);
}

Pt pt(double v) { return pt_from_milli(static_cast<std::int64_t>(v * 1000)); }

std::shared_ptr<fonts::FontRegistry> registry() {
    static const auto shared = [] {
        auto r = std::make_shared<fonts::FontRegistry>();
        std::ifstream in(kFace, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!bytes.empty()) (void)fonts::register_font_data(*r, std::move(bytes), "DejaVu Sans", fonts::FontSourceKind::FontAsset);
        return r;
    }();
    return shared;
}

const Document& document() {
    static const Document doc = [] {
        std::vector<std::vector<CanvasCommand>> pages;
        const std::string image = image_uri();
        const std::string words = "The quick brown fox jumps over the lazy dog while the writer streams pages ";
        for (int p = 0; p < kPages; ++p) {
            std::vector<CanvasCommand> c{SetFontName{"DejaVu Sans"}, SetFontSize{pt(10)},
                                         DefineForm{"rule", pt(500), pt(2), {DrawRect{pt(0), pt(0), pt(500), pt(1)}}}};
            for (int line = 0; line < 60; ++line) {
                c.push_back(DrawString{pt(50), pt(50 + line * 12), words + std::to_string(p * 60 + line)});
                if (line % 15 == 0) c.push_back(DrawForm{pt(50), pt(48 + line * 12), pt(500), pt(2), "rule"});
            }
            if (p % 10 == 0) c.push_back(DrawImage{pt(400), pt(760), pt(40), pt(40), SharedString(image), false, std::nullopt});
            c.push_back(SetFillColor{{0.2f, 0.3f, 0.8f}});
            c.push_back(DrawRect{pt(50), pt(770), pt(200), pt(4)});
            pages.push_back(std::move(c));
        }
        return document_from_page_commands({pt(612), pt(792)}, std::move(pages));
    }();
    return doc;
}

std::size_t display_list_bytes(const Document& doc) {
    std::size_t total = 0;
    for (const Page& page : doc.pages) {
        total += page.commands.capacity() * sizeof(CanvasCommand);
        for (const CanvasCommand& command : page.commands)
            if (const auto* text = command.get_if<DrawString>()) total += text->text.capacity();
    }
    return total;
}

double peak_rss_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void report(benchmark::State& state, std::uint64_t bytes) {
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["pages/s"] = benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["peak_rss_MB"] = peak_rss_mb();
    state.counters["display_lists_MB"] = static_cast<double>(display_list_bytes(document())) / 1e6;
}

void BM_WriteToMemory(benchmark::State& state) {
    WorkerCountOverride workers(static_cast<std::uint32_t>(state.range(0)));
    const Document& doc = document();
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        // The writer takes its document; the copy is not the writer's work.
        state.PauseTiming();
        Document taken = doc;
        state.ResumeTiming();
        std::vector<std::uint8_t> out;
        auto written = pdf::write_pdf_to_buffer(std::move(taken), registry(), {}, out, nullptr, nullptr);
        if (written.is_err()) state.SkipWithError(written.error().message.c_str());
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    report(state, bytes);
}

void BM_WriteToFile(benchmark::State& state) {
    WorkerCountOverride workers(static_cast<std::uint32_t>(state.range(0)));
    const Document& doc = document();
    const std::string path = "/tmp/qm_pdf_bench_" + std::to_string(::getpid()) + ".pdf";
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Document taken = doc;
        state.ResumeTiming();
        auto sink = pdf::PdfFileSink::create(path);
        auto written = pdf::write_pdf_to_file(std::move(taken), registry(), {}, sink.value(), nullptr, nullptr);
        if (written.is_err() || sink->flush().is_err()) state.SkipWithError("file write failed");
        bytes = written.is_ok() ? written.value() : 0;
    }
    ::unlink(path.c_str());
    report(state, bytes);
}

}  // namespace

BENCHMARK(BM_WriteToMemory)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteToFile)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
