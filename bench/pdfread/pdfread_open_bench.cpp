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

#include "pdf/pdf_document_writer.h"
#include "pdfread/document.h"
#include "pdfread/filters.h"
#include "pdfread/page_tree.h"
#include "pdfread/resolve.h"

namespace {

using namespace qm;
using namespace qm::canvas;

constexpr int kPages = 1000;
constexpr const char* kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

Pt pt(double v) { return pt_from_milli(static_cast<std::int64_t>(v * 1000)); }

std::shared_ptr<fonts::FontRegistry> registry() {
    auto r = std::make_shared<fonts::FontRegistry>();
    std::ifstream in(kFace, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!bytes.empty()) (void)fonts::register_font_data(*r, std::move(bytes), "DejaVu Sans", fonts::FontSourceKind::FontAsset);
    return r;
}

std::vector<std::uint8_t> own_pdf() {
    std::vector<std::vector<CanvasCommand>> pages;
    for (int p = 0; p < kPages; ++p) {
        std::vector<CanvasCommand> c{SetFontName{"DejaVu Sans"}, SetFontSize{pt(10)}};
        for (int line = 0; line < 50; ++line) {
            c.push_back(DrawString{pt(50), pt(50 + line * 14), "Line " + std::to_string(line) + " of page " + std::to_string(p)});
        }
        c.push_back(DrawRect{pt(50), pt(770), pt(200), pt(4)});
        pages.push_back(std::move(c));
    }
    const Document doc = document_from_page_commands({pt(612), pt(792)}, std::move(pages));
    std::vector<std::uint8_t> out;
    if (pdf::write_pdf_to_buffer(doc, registry(), {}, out, nullptr, nullptr).is_err()) out.clear();
    return out;
}

std::string temp_path(const char* name) { return "/tmp/qm_pdfread_bench_" + std::to_string(::getpid()) + "_" + name; }

struct BenchFiles {
    std::string own = temp_path("own.pdf");
    std::string packed = temp_path("packed.pdf");
    BenchFiles() {
        const auto bytes = own_pdf();
        std::ofstream(own, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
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

std::vector<std::uint8_t> read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
    const auto bytes = read_all(path);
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
