// Reading the text of every page of a 1,000-page PDF, stamping 1,000 overlay pages onto it and
// composing 1,000 pages from a one-page template and it, each beside a peer in the same run: mutool
// (mupdf's command line) for the text, pikepdf (qpdf's C++ core under Python, timed inside
// Python) for stamping and composing with its page overlays.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../support/text_pages_pdf.h"
#include "pdfread/compose.h"
#include "pdfread/stamp.h"
#include "pdfread/page_text.h"

namespace {

using namespace qm;

constexpr int kPages = 1000;

struct BenchFiles {
    std::string pages = bench::bench_temp_path("pages.pdf");
    std::string single = bench::bench_temp_path("single.pdf");
    std::string out = bench::bench_temp_path("out.pdf");
    BenchFiles() {
        bench::write_file(pages, bench::text_pages_pdf(kPages));
        bench::write_file(single, bench::text_pages_pdf(1));
    }
    ~BenchFiles() {
        for (const std::string* path : {&pages, &single, &out}) ::unlink(path->c_str());
    }
};

const BenchFiles& files() {
    static const BenchFiles shared;
    return shared;
}

// Runs a peer command that prints its own time in seconds, or times the whole command.
bool run_peer(benchmark::State& state, const std::string& command, bool prints_time) {
    const auto start = std::chrono::steady_clock::now();
    FILE* pipe = ::popen(command.c_str(), "r");
    double seconds = 0;
    const bool read = pipe != nullptr && (!prints_time || std::fscanf(pipe, "%lf", &seconds) == 1);
    const int status = pipe != nullptr ? ::pclose(pipe) : -1;
    if (!read || status != 0) {
        state.SkipWithError(("peer failed: " + command).c_str());
        return false;
    }
    if (!prints_time) seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    return true;
}

void BM_PageText(benchmark::State& state) {
    const auto bytes = bench::read_file(files().pages);
    std::size_t characters = 0;
    for (auto _ : state) {
        auto document = pdfread::PdfDocument::parse(bytes);
        if (document.is_err()) {
            state.SkipWithError(document.error().display().c_str());
            return;
        }
        const auto pages = pdfread::pdf_collect_pages(document.value());
        characters = 0;
        for (const auto& [number, id] : pages) {
            for (const auto& entry : pdfread::pdf_extract_page_text(document.value(), number, &pages)) {
                if (const auto* run = std::get_if<std::string>(&entry)) characters += run->size();
            }
        }
        benchmark::DoNotOptimize(characters);
    }
    state.counters["pages/s"] = benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["chars"] = static_cast<double>(characters);
}

void BM_MutoolPageText(benchmark::State& state) {
    const std::string command = "mutool draw -q -F txt -o /dev/null " + files().pages + " 2>/dev/null";
    for (auto _ : state) {
        if (!run_peer(state, command, false)) break;
    }
    state.counters["pages/s"] = benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Stamp(benchmark::State& state) {
    for (auto _ : state) {
        auto stamped = pdfread::stamp_pdf_overlay(files().pages, files().pages, files().out, std::nullopt, 10, 20);
        if (stamped.is_err()) {
            state.SkipWithError(stamped.error().text.c_str());
            return;
        }
    }
    state.counters["pages/s"] = benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Compose(benchmark::State& state) {
    const pdfread::ComposeCatalog catalog{{"t", {files().single, std::nullopt}}};
    std::vector<pdfread::ComposePlanItem> plan;
    for (std::uint32_t i = 0; i < kPages; ++i) plan.push_back({"t", 0, i, 10, 20});
    for (auto _ : state) {
        auto composed = pdfread::compose_template_pages(catalog, files().pages, files().out, plan,
                                                         pdfread::AnnotationMode::LinkOnly);
        if (composed.is_err()) {
            state.SkipWithError(composed.error().text.c_str());
            return;
        }
    }
    state.counters["pages/s"] = benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate);
}

// The peer of both: each output page is a page of the first file with a page of the second drawn
// over it as a form (Page.add_overlay), then the file is saved.
void BM_PikepdfOverlay(benchmark::State& state) {
    const bool compose = state.range(0) != 0;
    const std::string script =
        "import sys, time, pikepdf\n"
        "base, over, out, compose = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == '1'\n"
        "start = time.perf_counter()\n"
        "with pikepdf.open(base) as template, pikepdf.open(over) as source:\n"
        "    target = pikepdf.new() if compose else template\n"
        "    for i, page in enumerate(source.pages):\n"
        "        if compose:\n"
        "            target.pages.append(template.pages[0])\n"
        "            placed = target.pages[-1]\n"
        "        else:\n"
        "            placed = target.pages[i]\n"
        "        placed.add_overlay(page, pikepdf.Rectangle(10, 20, 622, 812))\n"
        "    target.save(out)\n"
        "print(time.perf_counter() - start)\n";
    const std::string script_path = bench::bench_temp_path("overlay.py");
    std::ofstream(script_path) << script;
    const std::string base = compose ? files().single : files().pages;
    const std::string command = "python3 " + script_path + " " + base + " " + files().pages + " " + files().out +
                                (compose ? " 1" : " 0");
    for (auto _ : state) {
        if (!run_peer(state, command, true)) break;
    }
    ::unlink(script_path.c_str());
    state.counters["pages/s"] = benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_PageText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MutoolPageText)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_Stamp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Compose)->Unit(benchmark::kMillisecond)->UseRealTime();
// 0: stamping, 1: composing.
BENCHMARK(BM_PikepdfOverlay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
