// 1,000 one-page invoices into one PDF: the HTML rendered one after another (Html/1) and through
// the parallel pipeline (HtmlPipeline/N), against a document compiled once outside the timing and
// rendered with the records bound to it: laid out anew per record on N workers
// (CompiledReflow/N, also with compact compression), with fixed geometry (CompiledBindings/1),
// and as plain copies (CompiledCopies/1, the upper bound). Every case reports invoices per second
// (items_per_second) and output MB/s. The run fails when CompiledReflow/1 and CompiledReflow/8
// give different bytes after the same calls; their label shows the output's SHA-256. The
// reflow cases also count the flow-program cache's hits and misses of the first call and of one
// call after the timed ones.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../support/bench_engine.h"
#include "base/sha256.h"
#include "base/parallel.h"
#include "batch/binding_batch.h"
#include "batch/binding_columns.h"
#include "batch/compiled_document.h"
#include "batch/document_batches.h"
#include "batch/parallel_pipeline.h"
#include "batch/reflow_batch.h"
#include "boundary/pipeline_document_renderer.h"
#include "engine/engine_build.h"
#include "trace/event_log.h"

namespace {

using namespace qm;

constexpr std::size_t kInvoices = 1000;

constexpr std::string_view kInvoiceCss =
    "@page { size: A4; margin: 18mm }\n"
    "body { font-family: \"DejaVu Sans\"; font-size: 10pt }\n"
    ".std { font-family: Helvetica }\n"
    "h1 { font-size: 18pt } table { width: 100%; border-collapse: collapse; table-layout: fixed }\n"
    "td, th { border-bottom: 0.5pt solid #999; padding: 3pt } td.n { text-align: right }\n"
    ".totals { margin-top: 12pt; text-align: right } footer { margin-top: 24pt; color: #555 }\n";

// The invoice with its slots: header, customer as text slots, the item rows as one HTML slot,
// the totals and a footer page number.
constexpr std::string_view kTemplate =
    "<h1>Invoice {{invoice_no}}</h1><p class='std'>{{date}}</p>"
    "<p>{{customer_name}}<br>{{customer_street}}<br>{{customer_city}}</p>"
    "<table><thead><tr><th>Article</th><th>Qty</th><th>Price</th><th>Amount</th></tr></thead>"
    "<tbody data-qm-bind-html=\"lines\"></tbody></table>"
    "<p class='totals'>Subtotal {{subtotal}}<br>VAT {{vat}}<br><b>Total {{total}}</b></p><footer>Page 1</footer>";

// The fixed-geometry variant: page-local slots only, no rows bound as HTML.
constexpr std::string_view kFixedTemplate =
    "<h1>Invoice {{invoice_no}}</h1><p class='std'>{{date}}</p>"
    "<p>{{customer_name}}<br>{{customer_street}}<br>{{customer_city}}</p>"
    "<p class='totals'>Subtotal {{subtotal}}<br>VAT {{vat}}<br><b>Total {{total}}</b></p><footer>Page 1</footer>";

using Record = std::map<std::string, std::string>;

// A fixed seed: the same invoices in every run. Rows of 3, 5 or 8 items whose texts differ only in
// digits; names of 5 to 40 letters; amounts of 1 to 7 digits.
std::vector<Record> records() {
    std::mt19937 random(20261218);
    std::uniform_int_distribution<int> amount(1, 9999999), name_length(5, 40), structure(0, 2);
    constexpr int kRows[] = {3, 5, 8};
    std::vector<Record> out;
    for (std::size_t i = 0; i < kInvoices; ++i) {
        Record record;
        std::string name;
        for (int c = name_length(random); c > 0; --c) name += static_cast<char>('a' + random() % 26);
        record["invoice_no"] = std::to_string(100000 + i);
        record["date"] = "2026-12-18";
        record["customer_name"] = name;
        record["customer_street"] = std::to_string(1 + i % 90) + " Harbour Street";
        record["customer_city"] = "Port Town";
        long total = 0;
        std::string lines;
        for (int line = kRows[structure(random)]; line > 0; --line) {
            const int value = amount(random);
            total += value;
            lines += "<tr><td>Article " + std::to_string(line) + "</td><td class='n'>" + std::to_string(line) +
                     "</td><td class='n'>" + std::to_string(value / 7) + "</td><td class='n'>" +
                     std::to_string(value) + "</td></tr>";
        }
        record["lines"] = lines;
        record["subtotal"] = std::to_string(total);
        record["vat"] = std::to_string(total / 5);
        record["total"] = std::to_string(total + total / 5);
        out.push_back(std::move(record));
    }
    return out;
}

const std::vector<Record>& invoice_records() {
    static const std::vector<Record> built = records();
    return built;
}

// The same invoices as HTML texts, the values written into the template.
std::vector<std::string> invoice_htmls() {
    std::vector<std::string> htmls;
    for (const Record& record : invoice_records()) {
        std::string html(kTemplate);
        for (const auto& [slot, value] : record) {
            const std::string placeholder = "{{" + slot + "}}";
            if (const auto at = html.find(placeholder); at != std::string::npos) html.replace(at, placeholder.size(), value);
        }
        const std::string bound = "data-qm-bind-html=\"lines\">";
        html.insert(html.find(bound) + bound.size(), record.at("lines"));
        htmls.push_back(std::move(html));
    }
    return htmls;
}

batch::Bindings bindings(std::span<const std::string> slots) {
    batch::Bindings out;
    for (const std::string& slot : slots)
        for (const Record& record : invoice_records()) out[slot].push_back(record.at(slot));
    return out;
}

const engine::PdfEngine& engine() { return bench::dejavu_engine(); }

std::shared_ptr<const batch::CompiledDocument> compile(std::string_view html) {
    return std::move(batch::compile_document(engine(), boundary::pipeline_prototype_renderer(engine()), html,
                                             kInvoiceCss))
        .value();
}

// Runs the operation into a memory buffer once per iteration; the rates and the last output.
template <typename Operation>
std::vector<std::uint8_t> measure(benchmark::State& state, Operation&& operation) {
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        bytes.clear();
        pdf::PdfBufferSink sink(bytes);
        auto written = operation(sink);
        if (written.is_err()) {
            state.SkipWithError(engine::display_text(written.error()).c_str());
            break;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(kInvoices) * state.iterations());
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes.size()) * state.iterations() / 1e6,
                                                benchmark::Counter::kIsRate);
    return bytes;
}

void Html(benchmark::State& state) {
    const std::vector<std::string> htmls = invoice_htmls();
    const WorkerCountOverride workers(1);
    measure(state, [&](pdf::PdfSink& sink) {
        return batch::render_many_to_writer(engine(), boundary::pipeline_document_renderer(engine()), htmls,
                                            kInvoiceCss, sink);
    });
}

void HtmlPipeline(benchmark::State& state) {
    const std::vector<std::string> htmls = invoice_htmls();
    const WorkerCountOverride workers(static_cast<std::uint32_t>(state.range(0)));
    measure(state, [&](pdf::PdfSink& sink) {
        return batch::run_parallel_pipeline(engine(), boundary::pipeline_document_renderer(engine()), htmls,
                                            kInvoiceCss, sink);
    });
}

struct CacheCounts {
    std::uint64_t hits = 0, misses = 0;
};

// Makes the call with a performance log of its own and counts the records its flow-program
// cache drew from a program (hits) and those it rendered anew (misses).
template <typename Call>
CacheCounts counting_cache(const batch::CompiledDocument& document, Call&& call) {
    std::string directory = (std::filesystem::temp_directory_path() / "qm_bench_cache_XXXXXX").string();
    if (mkdtemp(directory.data()) == nullptr) return {};
    const std::filesystem::path path = std::filesystem::path(directory) / "perf.jsonl";
    {
        batch::CompiledDocument logged = document;
        logged.perf_event_log = std::move(trace::EventLog::open(path.string(), trace::EventLogKind::Performance)).value();
        std::vector<std::uint8_t> bytes;
        pdf::PdfBufferSink sink(bytes);
        (void)call(logged, sink);
    }
    CacheCounts counts;
    std::ifstream lines(path);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("\"name\":\"compile.flow\"") == std::string::npos) continue;
        counts.hits += line.find("\"cache_hit\"") != std::string::npos;
        counts.misses += line.find("\"cache_miss\"") != std::string::npos;
    }
    std::filesystem::remove_all(directory);
    return counts;
}

// The digest of each worker count's reflow output, compared once both have run.
std::map<std::int64_t, Sha256Digest>& reflow_digests() {
    static std::map<std::int64_t, Sha256Digest> digests;
    return digests;
}

void CompiledReflow(benchmark::State& state) {
    const auto document = compile(kTemplate);
    const auto program = std::move(batch::check_reflow_capable(*document)).value();
    const pdf::SlotColumns columns =
        std::move(batch::check_binding_columns(program->slot_names, bindings(program->slot_names), batch::kNoReflowSlots))
            .value();
    const bool compact = state.range(1) != 0;
    const WorkerCountOverride workers(static_cast<std::uint32_t>(state.range(0)));
    const auto reflow_document = [&](const batch::CompiledDocument& compiled, pdf::PdfSink& sink) {
        return batch::run_compiled_reflow_batch(compiled, *program, columns, compact, sink);
    };
    const auto reflow = [&](pdf::PdfSink& sink) { return reflow_document(*document, sink); };
    // One call outside the timing, as a service rendering batch after batch makes it: later
    // calls start from the layouts and pages it leaves on the document.
    const CacheCounts first = counting_cache(*document, reflow_document);
    if (first.hits + first.misses != kInvoices) state.SkipWithError("the first reflow call failed");
    const auto bytes = measure(state, reflow);
    const CacheCounts later = counting_cache(*document, reflow_document);
    state.counters["first_hits"] = static_cast<double>(first.hits);
    state.counters["first_misses"] = static_cast<double>(first.misses);
    state.counters["hits"] = static_cast<double>(later.hits);
    state.counters["misses"] = static_cast<double>(later.misses);
    if (compact) return;
    auto& digests = reflow_digests();
    digests[state.range(0)] = sha256_digest(bytes);
    // The digest's start, to compare the output of one build with another's.
    state.SetLabel("sha256 " + sha256_hex(digests[state.range(0)]).substr(0, 16));
    if (digests.contains(1) && digests.contains(8) && digests.at(1) != digests.at(8))
        state.SkipWithError("CompiledReflow/1 and CompiledReflow/8 wrote different bytes");
}

void CompiledBindings(benchmark::State& state) {
    const auto document = compile(kFixedTemplate);
    const pdf::SlotColumns columns = std::move(batch::check_binding_columns(
                                                   document->compiled_slots, bindings(document->compiled_slots),
                                                   batch::kNoPageSlots))
                                         .value();
    measure(state, [&](pdf::PdfSink& sink) {
        return batch::run_compiled_binding_batch(*document, kInvoices, columns, sink);
    });
}

void CompiledCopies(benchmark::State& state) {
    const auto document = compile(kFixedTemplate);
    measure(state, [&](pdf::PdfSink& sink) { return batch::write_compiled_copies(*document, kInvoices, sink); });
}

BENCHMARK(Html)->Name("Html/1")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HtmlPipeline)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CompiledReflow)->Args({1, 0})->Args({8, 0})->Args({8, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CompiledBindings)->Name("CompiledBindings/1")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CompiledCopies)->Name("CompiledCopies/1")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
