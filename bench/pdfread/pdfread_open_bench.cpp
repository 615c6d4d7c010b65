// Opening a 1,000-page PDF and walking its pages, with and without decoding every content
// stream: the writer's own output (one classic table) and the same file with object streams and a
// cross-reference stream (made by qpdf). pikepdf, qpdf's C++ core under Python, reads the same
// files in the same run as the peer: its pages/s are what a Python caller gets today.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "../support/text_pages_pdf.h"
#include "pdfread/document.h"
#include "pdfread/filters.h"
#include "pdfread/page_tree.h"
#include "pdfread/resolve.h"

namespace {

using namespace qm;

constexpr int kPages = 1000;

std::string temp_path(const char* name) { return bench::bench_temp_path(name); }

struct BenchFiles {
    std::string own = temp_path("own.pdf");
    std::string packed = temp_path("packed.pdf");
    BenchFiles() {
        bench::write_file(own, bench::text_pages_pdf(kPages));
        const std::string command = "qpdf --object-streams=generate " + own + " " + packed;
        if (std::system(command.c_str()) != 0) packed.clear();
    }
    ~BenchFiles() {
        ::unlink(own.c_str());
        if (!packed.empty()) ::unlink(packed.c_str());
    }
};

const BenchFiles& files() {
    static const BenchFiles shared;
    return shared;
}

const std::string& file_for(std::int64_t which) { return which == 0 ? files().own : files().packed; }

double peak_rss_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::size_t decode_contents(const pdfread::PdfDocument& document, pdfread::PdfObjectId page) {
    using namespace qm::pdfread;
    const PdfDictionary* dict = document.objects.at(page).dictionary_or_stream_dictionary();
    const PdfObject* contents = dict ? dictionary_get(*dict, "Contents") : nullptr;
    if (contents == nullptr) return 0;
    auto resolved = pdf_resolve_reference(document.objects, *contents);
    if (resolved.is_err()) return 0;
    std::size_t bytes = 0;
    const auto decode = [&](const PdfObject& part) {
        auto stream = pdf_resolve_reference(document.objects, part);
        if (stream.is_ok() && stream.value()->as_stream() != nullptr) {
            auto data = pdf_decode_stream(*stream.value()->as_stream());
            if (data.is_ok()) bytes += data.value().size();
        }
    };
    if (const PdfArray* parts = resolved.value()->as_array()) {
        for (const PdfObject& part : *parts) decode(part);
    } else {
        decode(*resolved.value());
    }
    return bytes;
}

// Arguments: the file (0 own, 1 with object streams) and whether content is decoded.
void BM_OpenWalkPages(benchmark::State& state) {
    const std::string& path = file_for(state.range(0));
    if (path.empty()) {
        state.SkipWithError("qpdf is not installed");
        return;
    }
    const auto bytes = bench::read_file(path);
    for (auto _ : state) {
        auto document = pdfread::PdfDocument::parse(bytes);
        if (document.is_err()) {
            state.SkipWithError(document.error().display().c_str());
            return;
        }
        const auto pages = pdfread::pdf_collect_pages(document.value());
        if (pages.size() != kPages) state.SkipWithError("wrong page count");
        std::size_t decoded = 0;
        if (state.range(1) != 0) {
            for (const auto& [number, id] : pages) decoded += decode_contents(document.value(), id);
        }
        benchmark::DoNotOptimize(decoded);
    }
    state.counters["pages/s"] = benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
    state.counters["peak_rss_MB"] = peak_rss_mb();
}

// The peer: pikepdf opens the file, lists the pages and (with decoding) reads every content
// stream, timed inside Python so that starting the interpreter does not count.
void BM_PikepdfOpenWalkPages(benchmark::State& state) {
    const std::string& path = file_for(state.range(0));
    const char* decode = state.range(1) != 0 ? "1" : "0";
    const std::string script =
        "import sys, time, pikepdf\n"
        "path, decode = sys.argv[1], sys.argv[2] == '1'\n"
        "start = time.perf_counter()\n"
        "with pikepdf.open(path) as pdf:\n"
        "    pages = list(pdf.pages)\n"
        "    if decode:\n"
        "        for page in pages:\n"
        "            contents = page.obj.get('/Contents')\n"
        "            parts = contents if isinstance(contents, pikepdf.Array) else [contents]\n"
        "            for part in parts: part.read_bytes()\n"
        "print(time.perf_counter() - start)\n";
    const std::string script_path = temp_path("peer.py");
    std::ofstream(script_path) << script;
    const std::string command = "python3 " + script_path + " " + path + " " + decode;
    for (auto _ : state) {
        FILE* pipe = ::popen(command.c_str(), "r");
        double seconds = 0;
        if (pipe == nullptr || std::fscanf(pipe, "%lf", &seconds) != 1) {
            if (pipe != nullptr) ::pclose(pipe);
            state.SkipWithError("pikepdf is not installed");
            break;
        }
        ::pclose(pipe);
        state.SetIterationTime(seconds);
    }
    ::unlink(script_path.c_str());
    state.counters["pages/s"] = benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_OpenWalkPages)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PikepdfOpenWalkPages)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
