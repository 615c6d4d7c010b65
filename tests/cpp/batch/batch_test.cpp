#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <variant>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/parallel.h"
#include "base/stop_request.h"
#include "batch/document_batches.h"
#include "batch/document_writing.h"
#include "batch/parallel_pipeline.h"
#include "boundary/pipeline_document_renderer.h"
#include "engine/engine_build.h"
#include "pdf/pdf_sink.h"

namespace qm::batch {
namespace {

engine::PdfEngine plain_engine() {
    auto made = engine::new_pdf_engine({});
    EXPECT_TRUE(made.is_ok());
    return std::move(made).value();
}

// Documents of one, two and three pages with distinct text.
std::vector<std::string> numbered_documents(int count) {
    std::vector<std::string> htmls;
    for (int i = 0; i < count; ++i) {
        std::string html = "<h1>Document " + std::to_string(i) + "</h1>";
        for (int page = 0; page < i % 3; ++page) html += "<p style='break-before: page'>more of " + std::to_string(i) + "</p>";
        htmls.push_back(std::move(html));
    }
    return htmls;
}

// With feature bindings and no default template, a page must name exactly one feature: a
// document with both fails, and so does a document with none, with another message.
engine::PdfEngine feature_bound_engine() {
    engine::PdfEngine engine = plain_engine();
    engine::TemplateBindingConfig config;
    config.by_feature = {{"a", "t1"}, {"b", "t2"}};
    engine.built.settings.template_binding = config;
    return engine;
}
constexpr std::string_view kBound = "<p data-qm='qm.feature.a=1'>bound</p>";
constexpr std::string_view kAmbiguous = "<p data-qm='qm.feature.a=1; qm.feature.b=1'>both</p>";
constexpr std::string_view kUnbound = "<p>none</p>";
constexpr std::string_view kAmbiguousError =
    "invalid configuration: ambiguous feature bindings on page 1: features=[\"a\", \"b\"] template_ids={\"t1\", "
    "\"t2\"}";

PdfBytes streamed(const engine::PdfEngine& engine, const std::vector<std::string>& htmls, std::string_view css = "") {
    const DocumentRenderer renderer = boundary::pipeline_document_renderer(engine);
    PdfBytes bytes;
    pdf::PdfBufferSink sink(bytes);
    EXPECT_TRUE(render_many_to_writer(engine, renderer, htmls, css, sink).is_ok());
    return bytes;
}

Result<PdfBytes, engine::EngineError> piped(const engine::PdfEngine& engine, const std::vector<std::string>& htmls,
                                            std::uint32_t workers, std::string_view css = "") {
    WorkerCountOverride count(workers);
    const DocumentRenderer renderer = boundary::pipeline_document_renderer(engine);
    PdfBytes bytes;
    pdf::PdfBufferSink sink(bytes);
    TRY(run_parallel_pipeline(engine, renderer, htmls, css, sink));
    return bytes;
}

// Text in an embedded face is shaped by the workers ahead of the writer.
engine::PdfEngine dejavu_engine() {
    engine::EngineOptions options;
    options.font_dirs = {"/usr/share/fonts/truetype/dejavu"};
    auto made = engine::new_pdf_engine(std::move(options));
    EXPECT_TRUE(made.is_ok());
    return std::move(made).value();
}

struct BatchFontCase {
    const char* name;
    engine::PdfEngine engine;
    std::string_view css;
};

std::vector<BatchFontCase> standard_and_embedded_fonts() {
    std::vector<BatchFontCase> cases;
    cases.push_back({"standard fonts", plain_engine(), ""});
    cases.push_back({"embedded DejaVu", dejavu_engine(), "body { font-family: 'DejaVu Sans' }"});
    return cases;
}

constexpr std::string_view kOnePixelImage =
    "<img style='width: 20pt' src='data:image/png;base64,"
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg=='>";

TEST(ParallelPipeline, SameBytesAsOneDocumentAfterAnotherForEveryWorkerCount) {
    const auto htmls = numbered_documents(13);
    for (const auto& [name, engine, css] : standard_and_embedded_fonts()) {
        const PdfBytes expected = streamed(engine, htmls, css);
        ASSERT_FALSE(expected.empty()) << name;
        const bool composite = std::string(expected.begin(), expected.end()).find("/Subtype /Type0") != std::string::npos;
        EXPECT_EQ(composite, !css.empty()) << name;
        for (const std::uint32_t workers : {1u, 2u, 3u, 8u, 40u}) {
            auto bytes = piped(engine, htmls, workers, css);
            ASSERT_TRUE(bytes.is_ok()) << name << ", " << workers;
            EXPECT_EQ(bytes.value(), expected) << name << ", " << workers << " workers";
        }
    }
}

TEST(ParallelPipeline, SmallestFailingDocumentDecidesForEveryWorkerCount) {
    const engine::PdfEngine engine = feature_bound_engine();
    const DocumentRenderer renderer = boundary::pipeline_document_renderer(engine);
    // Failures at 2 and 5 (different messages), and a long tail for the workers to run ahead on.
    std::vector<std::string> htmls(40, std::string(kBound));
    htmls[2] = kAmbiguous;
    htmls[5] = kUnbound;
    const std::string first_failure = "document 2: " + std::string(kAmbiguousError);
    for (const std::uint32_t workers : {1u, 2u, 4u, 8u}) {
        auto piped_result = piped(engine, htmls, workers);
        ASSERT_TRUE(piped_result.is_err()) << workers;
        EXPECT_EQ(engine::display_text(piped_result.error()), first_failure) << workers;
        WorkerCountOverride count(workers);
        auto parallel = render_documents_parallel(engine, renderer, htmls, "");
        ASSERT_TRUE(parallel.is_err()) << workers;
        EXPECT_EQ(engine::display_text(parallel.error()), first_failure) << workers;
    }
    // Only the later failure left: it is the one reported.
    htmls[2] = kBound;
    WorkerCountOverride count(8);
    EXPECT_EQ(engine::display_text(piped(engine, htmls, 8).error()).rfind("document 5: invalid configuration: no template binding", 0),
              0u);
}

TEST(ParallelPipeline, EmptyListFailsAfterTheHeader) {
    const engine::PdfEngine engine = plain_engine();
    const DocumentRenderer renderer = boundary::pipeline_document_renderer(engine);
    PdfBytes bytes;
    pdf::PdfBufferSink sink(bytes);
    auto result = run_parallel_pipeline(engine, renderer, {}, "", sink);
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(engine::display_text(result.error()), "no documents provided to merge");
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "%PDF-");
}

TEST(ParallelPipeline, BufferCapacityAndTimingUnits) {
    struct Capacity {
        std::uint32_t workers, capacity;
    } capacities[] = {{1, 4}, {2, 8}, {63, 252}, {64, 256}, {256, 256}};
    for (const auto& c : capacities) EXPECT_EQ(pipeline_buffer_capacity(c.workers), c.capacity) << c.workers;
    struct Duration {
        std::uint64_t ns;
        const char* text;
    } durations[] = {{7, "7.00ns"},         {999, "999.00ns"},    {1000, "1.00\u00b5s"}, {12000, "12.00\u00b5s"},
                     {1500000, "1.50ms"}, {999999999, "1000.00ms"}, {2500000000, "2.50s"}};
    for (const auto& d : durations) EXPECT_EQ(format_pipeline_duration(d.ns), d.text) << d.ns;
}

// What write_in_order did with a list of one-page documents whose render is `render`: the runs the
// workers took (in the order they took them), the renders of each document and the outcome.
struct OrderedCall {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
    std::vector<std::atomic<int>> renders;
    Result<OrderedRun, engine::EngineError> outcome = make_err(engine::EngineError{engine::NoDocuments{}});
    PdfBytes bytes;
    explicit OrderedCall(std::uint32_t count) : renders(count) {}
};

using TestRender = std::function<Result<RenderedDocument, engine::EngineError>(std::uint32_t)>;

void run_ordered(OrderedCall& call, std::uint32_t workers, const TestRender& render) {
    static const engine::PdfEngine engine = plain_engine();
    const canvas::Size size{canvas::pt_from_milli(612000), canvas::pt_from_milli(792000)};
    pdf::PdfBufferSink sink(call.bytes);
    auto writer = StreamingWriter::begin(engine, sink, size);
    ASSERT_TRUE(writer.is_ok());
    const WorkerCountOverride override_count(workers);
    std::mutex runs_mutex;
    const auto count = static_cast<std::uint32_t>(call.renders.size());
    call.outcome = write_in_order(writer.value(), count, [&]() -> WorkerRender {
        return {[&](std::uint32_t index) -> Result<RenderedDocument, engine::EngineError> {
                    ++call.renders[index];
                    return render(index);
                },
                [&](std::uint32_t first, std::uint32_t end) {
                    const std::lock_guard lock(runs_mutex);
                    call.runs.emplace_back(first, end);
                }};
    }, nullptr);
    if (call.outcome.is_ok()) {
        EXPECT_TRUE(std::move(writer.value()).finish().is_ok());
    }
}

Result<RenderedDocument, engine::EngineError> one_page(std::uint32_t index) {
    RenderedDocument rendered;
    rendered.document.page_size = {canvas::pt_from_milli(612000), canvas::pt_from_milli(792000)};
    canvas::Page page;
    page.commands.push_back(canvas::CanvasCommand(canvas::Meta{"doc", std::to_string(index)}));
    rendered.document.pages.push_back(std::move(page));
    return rendered;
}

// Runs cover the list back to back, and every document is rendered and written once, for list
// lengths around a run's length and one much longer than the window.
TEST(WriteInOrder, RunsCoverEveryDocumentOnceInOrder) {
    for (const std::uint32_t workers : {1u, 2u, 3u, 8u}) {
        const std::uint32_t run = pipeline_run_length(1000, workers);
        for (const std::uint32_t count : {1u, run - 1, run, run + 1, 4 * workers * run + 1, 1000u}) {
            if (count == 0) continue;
            OrderedCall call(count);
            run_ordered(call, workers, one_page);
            ASSERT_TRUE(call.outcome.is_ok()) << workers << " workers, " << count;
            EXPECT_EQ(call.outcome.value().pages, count) << workers << " workers, " << count;
            // Workers are told of their runs each on its own thread, in any order.
            std::sort(call.runs.begin(), call.runs.end());
            std::uint32_t next = 0;
            for (const auto& [first, end] : call.runs) {
                EXPECT_EQ(first, next) << workers << " workers, " << count;
                EXPECT_LT(first, end);
                EXPECT_LE(end - first, pipeline_run_length(count, workers));
                next = end;
            }
            EXPECT_EQ(next, count) << workers << " workers, " << count;
            for (std::uint32_t index = 0; index < count; ++index)
                EXPECT_EQ(call.renders[index].load(), 1) << workers << " workers, document " << index;
        }
    }
}

TEST(WriteInOrder, RunLengthsFollowTheListAndTheWindow) {
    struct Case {
        std::uint32_t count, workers, length;
    } cases[] = {{1, 1, 1},  {11, 1, 1},  {1000, 1, 1}, {1000, 2, 2},
                   {17, 8, 1}, {64, 8, 2},  {1000, 8, 3}, {100000, 256, 1}};
    for (const auto& c : cases) EXPECT_EQ(pipeline_run_length(c.count, c.workers), c.length) << c.count << ", " << c.workers;
}

// A failing document ends the run with its own error; documents before it are written and none
// is rendered twice, whichever worker meets the failure first.
TEST(WriteInOrder, FailuresEndTheRunWithTheSmallestFailingDocument) {
    for (const std::uint32_t workers : {1u, 2u, 3u, 8u}) {
        OrderedCall call(200);
        run_ordered(call, workers, [](std::uint32_t index) -> Result<RenderedDocument, engine::EngineError> {
            if (index == 37 || index == 41) return make_err(engine::invalid_configuration("record " + std::to_string(index)));
            return one_page(index);
        });
        ASSERT_TRUE(call.outcome.is_err()) << workers;
        EXPECT_EQ(engine::display_text(call.outcome.error()), "document 37: invalid configuration: record 37") << workers;
        for (std::uint32_t index = 0; index < 200; ++index) {
            EXPECT_LE(call.renders[index].load(), 1) << workers << " workers, document " << index;
            if (index <= 37) {
                EXPECT_EQ(call.renders[index].load(), 1) << workers << " workers, document " << index;
            }
        }
    }
}

// A worker that throws stops the others; the call panics once every worker has ended, and no
// document was rendered twice.
TEST(WriteInOrder, ThrowingWorkerPanicsAfterTheJoin) {
    for (const std::uint32_t workers : {1u, 2u, 3u, 8u}) {
        OrderedCall call(300);
        try {
            run_ordered(call, workers, [](std::uint32_t index) -> Result<RenderedDocument, engine::EngineError> {
                if (index == 150) throw std::runtime_error("render failed");
                return one_page(index);
            });
            ADD_FAILURE() << workers << " workers: no panic";
        } catch (const Panic& panic) {
            EXPECT_STREQ(panic.what(), "a scoped thread panicked") << workers;
        }
        EXPECT_EQ(call.renders[150].load(), 1) << workers;
        for (std::uint32_t index = 0; index < 300; ++index)
            EXPECT_LE(call.renders[index].load(), 1) << workers << " workers, document " << index;
    }
}

// Runs drawn in several documents, in standard and in embedded fonts: the chunked batches
// give the bytes of one document after another, on every worker count, and those of the
// documents streamed.
TEST(DocumentBatches, ParallelAndSequentialBuffersAgree) {
    auto htmls = numbered_documents(7);
    for (std::string& html : htmls) html += "<p>Total due</p>";
    for (const auto& [name, engine, css] : standard_and_embedded_fonts()) {
        const DocumentRenderer renderer = boundary::pipeline_document_renderer(engine);
        auto sequential = render_many_to_buffer(engine, renderer, htmls, css);
        ASSERT_TRUE(sequential.is_ok()) << name;
        // The merged pages, formatted apart from the writer's shaping cache, against the
        // documents streamed one by one through it.
        PdfBytes streamed;
        pdf::PdfBufferSink streamed_sink(streamed);
        ASSERT_TRUE(render_many_to_writer(engine, renderer, htmls, css, streamed_sink).is_ok()) << name;
        EXPECT_EQ(streamed, sequential.value()) << name;
        for (const std::uint32_t workers : {1u, 3u, 8u}) {
            WorkerCountOverride count(workers);
            auto parallel = render_documents_parallel(engine, renderer, htmls, css);
            ASSERT_TRUE(parallel.is_ok()) << name;
            EXPECT_EQ(parallel.value(), sequential.value()) << name << ", " << workers << " workers";
            PdfBytes page_data_bytes;
            pdf::PdfBufferSink sink(page_data_bytes);
            auto with_page_data = write_documents_parallel_with_page_data(engine, renderer, htmls, css, sink);
            ASSERT_TRUE(with_page_data.is_ok()) << name;
            EXPECT_EQ(page_data_bytes, sequential.value()) << name << ", " << workers << " workers";
        }
    }
}

// Each document's images come from its own asset table, which the parallel batch lets go on the
// thread that rendered it once the file is written.
TEST(DocumentBatches, ParallelBuffersDrawTheImagesOfEveryDocument) {
    auto htmls = numbered_documents(9);
    for (std::size_t i = 1; i < htmls.size(); i += 2) htmls[i] += std::string(kOnePixelImage);
    const engine::PdfEngine engine = plain_engine();
    const DocumentRenderer renderer = boundary::pipeline_document_renderer(engine);
    auto sequential = render_many_to_buffer(engine, renderer, htmls, "");
    ASSERT_TRUE(sequential.is_ok());
    const std::string text(sequential.value().begin(), sequential.value().end());
    EXPECT_NE(text.find("/Subtype /Image"), std::string::npos);
    for (const std::uint32_t workers : {1u, 3u, 8u}) {
        WorkerCountOverride count(workers);
        auto parallel = render_documents_parallel(engine, renderer, htmls, "");
        ASSERT_TRUE(parallel.is_ok()) << workers;
        EXPECT_EQ(parallel.value(), sequential.value()) << workers << " workers";
    }
}

TEST(DocumentBatches, EmptyLists) {
    const engine::PdfEngine engine = plain_engine();
    const DocumentRenderer renderer = boundary::pipeline_document_renderer(engine);
    EXPECT_EQ(engine::display_text(render_many_to_buffer(engine, renderer, {}, "").error()),
              "no documents provided to merge");
    EXPECT_EQ(engine::display_text(render_documents_parallel(engine, renderer, {}, "").error()),
              "no documents provided to merge");
    EXPECT_EQ(engine::display_text(render_many_with_css_to_buffer(engine, renderer, {}).error()),
              "no documents provided to merge");
    PdfBytes bytes;
    pdf::PdfBufferSink sink(bytes);
    EXPECT_TRUE(render_many_to_writer(engine, renderer, {}, "", sink).is_ok());
    PdfBytes pairs_bytes;
    pdf::PdfBufferSink pairs_sink(pairs_bytes);
    EXPECT_TRUE(render_many_with_css_to_writer(engine, renderer, {}, pairs_sink).is_ok());

}

// A stop request ends every batch before its next document.
TEST(DocumentBatches, AStopRequestCancelsEveryVariant) {
    const engine::PdfEngine engine = plain_engine();
    const DocumentRenderer renderer = boundary::pipeline_document_renderer(engine);
    const auto htmls = numbered_documents(3);
    const std::vector<HtmlCssPair> pairs = {{htmls[0], ""}, {htmls[1], ""}};
    const auto cancelled = [](const auto& result) {
        return result.is_err() && std::holds_alternative<engine::Cancelled>(result.error().value);
    };
    StopRequest stop;
    stop.request();
    const StopScope scope(&stop);
    PdfBytes bytes;
    pdf::PdfBufferSink sink(bytes);
    EXPECT_TRUE(cancelled(render_many_to_buffer(engine, renderer, htmls, "")));
    EXPECT_TRUE(cancelled(render_documents_parallel(engine, renderer, htmls, "")));
    EXPECT_TRUE(cancelled(render_many_with_css_to_buffer(engine, renderer, pairs)));
    EXPECT_TRUE(cancelled(render_many_to_writer(engine, renderer, htmls, "", sink)));
    EXPECT_TRUE(cancelled(render_many_with_css_to_writer(engine, renderer, pairs, sink)));
    EXPECT_TRUE(cancelled(run_parallel_pipeline(engine, renderer, htmls, "", sink)));
}

TEST(DocumentWriting, MergeKeepsOrderAndRequiresOneExactPageSize) {
    const canvas::Size size{canvas::pt_from_milli(612000), canvas::pt_from_milli(792000)};
    const canvas::Size near{canvas::pt_from_milli(612005), canvas::pt_from_milli(792000)};
    auto page = [](std::string text) {
        canvas::Page p;
        p.commands.push_back(canvas::CanvasCommand(canvas::Meta{"doc", std::move(text)}));
        return p;
    };
    canvas::Document first{size, {page("a"), page("b")}};
    canvas::Document second{size, {page("c")}};
    auto merged = merge_rendered_documents({first, second});
    ASSERT_TRUE(merged.is_ok());
    ASSERT_EQ(merged.value().pages.size(), 3u);
    EXPECT_EQ(merged.value().pages[2], page("c"));
    EXPECT_EQ(engine::display_text(merge_rendered_documents({}).error()), "no documents provided to merge");
    EXPECT_EQ(engine::display_text(merge_rendered_documents({first, canvas::Document{near, {}}}).error()),
              "document 1: documents have inconsistent page sizes");
}

}  // namespace
}  // namespace qm::batch
