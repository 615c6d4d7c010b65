#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/sha256.h"
#include "batch/binding_batch.h"
#include "batch/binding_columns.h"
#include "batch/compiled_document.h"
#include "batch/parallel_pipeline.h"
#include "batch/reflow_batch.h"
#include "base/parallel.h"
#include "boundary/pipeline_document_renderer.h"
#include "engine/engine_build.h"
#include "html/tokenizer.h"
#include "pdf/pdf_sink.h"

namespace qm::batch {
namespace {

engine::PdfEngine make_engine(pdf::PdfProfile profile = pdf::PdfProfile::None) {
    engine::EngineOptions options;
    options.document_options.pdf_profile = profile;
    auto made = engine::new_pdf_engine(std::move(options));
    EXPECT_TRUE(made.is_ok());
    return std::move(made).value();
}

std::shared_ptr<const CompiledDocument> compiled(const engine::PdfEngine& engine, std::string_view html) {
    auto document = compile_document(engine, boundary::pipeline_prototype_renderer(engine), html, "");
    EXPECT_TRUE(document.is_ok()) << engine::display_text(document.error());
    return std::move(document).value();
}

std::string reflow_reason(std::string_view html) {
    const auto state = scan_reflow_bindings(html::parse_html_document(html), {});
    if (const auto* failed = std::get_if<std::shared_ptr<const std::string>>(&state)) return **failed;
    if (const auto* program = std::get_if<std::shared_ptr<const ReflowProgram>>(&state)) {
        std::string slots = "slots:";
        for (const std::string& name : (*program)->slot_names) slots += " " + name;
        return slots + " text=" + std::to_string((*program)->text_binding_count) +
               " html=" + std::to_string((*program)->html_binding_count);
    }
    return "absent";
}

TEST(CompiledDocument, ReflowScanReasonsAndSlots) {
    const std::string name64(64, 'n');
    const std::string name65(65, 'n');
    const struct {
        std::string html;
        std::string expected;
    } cases[] = {
        {"<p>plain</p>", "absent"},
        {"<title>{{x}}</title><p>a</p>", "compiled reflow bindings must be inside the document body: [\"x\"]"},
        {"<body><script>{{a}}</script>", "compiled reflow bindings do not execute inside <script> text: [\"a\"]"},
        {"<body><style>{{a}} {{b}}</style>",
         "compiled reflow bindings do not execute inside <style> text: [\"a\", \"b\"]"},
        {"<body><!-- {{a}} -->", "compiled reflow bindings do not execute inside HTML comments: [\"a\"]"},
        {"<body><div data-qm-bind-html=\" total \"></div>", "slots: total text=0 html=1"},
        {"<body><div data-qm-bind-html=\"a b\"></div>", "invalid data-qm-bind-html slot name \"a b\" on <div>"},
        {"<body><div data-qm-bind-html=\"" + name64 + "\"></div>", "slots: " + name64 + " text=0 html=1"},
        {"<body><div data-qm-bind-html=\"" + name65 + "\"></div>",
         "invalid data-qm-bind-html slot name \"" + name65 + "\" on <div>"},
        {"<body data-qm-bind-html=\"x\"></body>", "slots: x text=0 html=1"},
        {"<body><div data-qm-bind-html=\"x\"> <!-- c --> </div>", "slots: x text=0 html=1"},
        {"<body><div data-qm-bind-html=\"x\"><b>no</b></div>",
         "data-qm-bind-html target <div> must be empty apart from whitespace/comments"},
        {"<body><div data-qm-bind-html=\"x\">text</div>",
         "data-qm-bind-html target <div> must be empty apart from whitespace/comments"},
        {"<body><style data-qm-bind-html=\"x\"></style>", "data-qm-bind-html is not supported on <style>"},
        {"<body><p>{{x}}</p><p>again {{x}}</p>", "slots: x text=2 html=0"},
        {"<body><p>{{b}} {{a}}</p>", "slots: a b text=1 html=0"},
        {"<body><a href=\"{{x}}\" data-qm-bind-html=\"y\"></a>",
         "compiled reflow bindings currently support text nodes only; attribute href on <a> contains [\"x\"]"},
        {"<body><p>{{ }} {{a/b}}</p>", "absent"},
    };
    for (const auto& row : cases) EXPECT_EQ(reflow_reason(row.html), row.expected) << row.html;
}

TEST(CompiledDocument, BindingColumnChecks) {
    const std::vector<std::string> slots{"a", "b"};
    const struct {
        Bindings bindings;
        std::string expected;
    } cases[] = {
        {{{"a", {"1", "2"}}, {"b", {"1", "2", "3"}}}, "invalid configuration: binding column \"b\" has 3 rows; expected 2"},
        {{{"a", {"1"}}, {"c", {"1"}}}, "invalid configuration: missing binding column for slot \"b\""},
        {{{"a", {"1"}}, {"b", {"1"}}, {"zz", {"1"}}, {"extra", {"1"}}},
         "invalid configuration: binding columns do not match compiled slots (missing=[], unknown=[\"extra\", \"zz\"])"},
        {{{"a", {"1"}}}, "invalid configuration: binding columns do not match compiled slots (missing=[\"b\"], unknown=[])"},
        {{{"a", {}}, {"b", {}}}, "no documents provided to merge"},
    };
    for (const auto& row : cases) {
        auto checked = check_binding_columns(slots, row.bindings, kNoPageSlots);
        ASSERT_TRUE(checked.is_err()) << row.expected;
        EXPECT_EQ(engine::display_text(checked.error()), row.expected);
    }
    EXPECT_EQ(engine::display_text(check_binding_columns({}, {}, kNoPageSlots).error()),
              "invalid configuration: compiled document has no page-local {{slot}} text bindings");
    auto ordered = check_binding_columns(slots, {{"b", {"B1", "B2"}}, {"a", {"A1", "A2"}}}, kNoPageSlots);
    ASSERT_TRUE(ordered.is_ok());
    EXPECT_EQ(ordered.value(), (pdf::SlotColumns{{"A1", "A2"}, {"B1", "B2"}}));
}

TEST(CompiledDocument, CompileKeepsPageSlotsAndReasonsApart) {
    const engine::PdfEngine engine = make_engine();
    const auto document = compiled(engine, "<title>{{x}}</title><p>Dear {{name}}, total {{ amount }}</p>");
    EXPECT_EQ(document->compiled_slots, (std::vector<std::string>{"amount", "name"}));
    const auto* plan = std::get_if<std::shared_ptr<const pdf::BindingCommandPlan>>(&document->binding_plan);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ((*plan)->pages.size(), document->display_document->pages.size());
    EXPECT_EQ(engine::display_text(check_reflow_capable(*document).error()),
              "invalid configuration: compiled reflow bindings must be inside the document body: [\"x\"]");
    EXPECT_GT(document->command_count, 0u);

    const auto plain = compiled(engine, "<p>nothing bound</p>");
    EXPECT_TRUE(plain->compiled_slots.empty());
    EXPECT_TRUE(std::holds_alternative<std::monostate>(plain->binding_plan));
    EXPECT_EQ(engine::display_text(check_reflow_capable(*plain).error()),
              "invalid configuration: compiled document has no reflow-capable {{slot}} text bindings");
}

Result<std::string, engine::EngineError> bound(const CompiledDocument& document, std::size_t rows,
                                               const pdf::SlotColumns& columns) {
    PdfBytes bytes;
    pdf::PdfBufferSink sink(bytes);
    TRY(run_compiled_binding_batch(document, rows, columns, sink));
    return std::string(bytes.begin(), bytes.end());
}

// What each page object's /Contents names, in page order.
std::vector<std::string> page_contents(const std::string& pdf) {
    std::vector<std::string> out;
    for (std::size_t at = pdf.find("/Contents "); at != std::string::npos; at = pdf.find("/Contents ", at + 1)) {
        const std::size_t start = at + 10;
        const std::size_t end = pdf[start] == '[' ? pdf.find(']', start) + 1 : pdf.find(" R", start) + 2;
        out.push_back(pdf.substr(start, end - start));
    }
    return out;
}

TEST(CompiledBindingBatch, SharesStaticContentAndEscapesValues) {
    const engine::PdfEngine engine = make_engine();
    const auto document = compiled(engine, "<p>Static heading</p><p>{{v}}</p>");
    const auto pdf = bound(*document, 2, {{"a(b)\\c", "tab\there"}});
    ASSERT_TRUE(pdf.is_ok()) << engine::display_text(pdf.error());
    // Both pages draw one shared stream first and their own second.
    const auto contents = page_contents(pdf.value());
    ASSERT_EQ(contents.size(), 2u);
    const std::string shared = contents[0].substr(0, contents[0].find(" 0 R") + 4);
    EXPECT_EQ(contents[1].rfind(shared, 0), 0u) << contents[1];
    EXPECT_NE(contents[0], contents[1]);
    EXPECT_NE(pdf.value().find("a\\(b\\)\\\\c"), std::string::npos);
    EXPECT_NE(pdf.value().find("tab\\011here"), std::string::npos);
    EXPECT_EQ(pdf.value().find("{{v}}"), std::string::npos);
}

TEST(CompiledBindingBatch, RefusalsInOrder) {
    const engine::PdfEngine engine = make_engine();
    const auto document = compiled(engine, "<p>{{a}} and {{b}}</p>");
    const struct {
        std::size_t rows;
        pdf::SlotColumns columns;
        std::string expected;
    } cases[] = {
        {0, {{}, {}}, "invalid configuration: compiled binding batch requires non-empty, aligned slot columns"},
        {1, {{"x"}}, "invalid configuration: compiled binding batch requires non-empty, aligned slot columns"},
        {2, {{"x", "y"}, {"z"}}, "invalid configuration: compiled binding columns have inconsistent row counts"},
    };
    for (const auto& row : cases) {
        auto pdf = bound(*document, row.rows, row.columns);
        ASSERT_TRUE(pdf.is_err()) << row.expected;
        EXPECT_EQ(engine::display_text(pdf.error()), row.expected);
    }
    const auto plain = compiled(engine, "<p>none</p>");
    EXPECT_EQ(engine::display_text(bound(*plain, 1, {{"x"}}).error()),
              "invalid configuration: compiled document has no binding command plan");

    const engine::PdfEngine tagged = make_engine(pdf::PdfProfile::PdfUa1);
    EXPECT_EQ(engine::display_text(bound(*compiled(tagged, "<p>{{a}}</p>"), 1, {{"x"}}).error()),
              "invalid configuration: compiled fixed-geometry bindings do not yet support tagged page structure");
}

TEST(CompiledCopies, SharedContentUnlessTagged) {
    const engine::PdfEngine engine = make_engine();
    const auto document = compiled(engine, "<p>first</p><p style='break-before: page'>second</p>");
    auto copies = [](const CompiledDocument& doc, std::uint32_t count) {
        PdfBytes bytes;
        pdf::PdfBufferSink sink(bytes);
        auto written = write_compiled_copies(doc, count, sink);
        EXPECT_TRUE(written.is_ok());
        return std::string(bytes.begin(), bytes.end());
    };
    const std::string three = copies(*document, 3);
    const auto contents = page_contents(three);
    ASSERT_EQ(contents.size(), 6u);
    EXPECT_NE(contents[0], contents[1]);
    for (std::size_t page = 2; page < 6; ++page) EXPECT_EQ(contents[page], contents[page % 2]) << page;

    PdfBytes none;
    pdf::PdfBufferSink sink(none);
    EXPECT_EQ(engine::display_text(write_compiled_copies(*document, 0, sink).error()), "no documents provided to merge");

    PdfBytes single;
    pdf::PdfBufferSink single_sink(single);
    ASSERT_TRUE(write_compiled_document(*document, single_sink).is_ok());
    EXPECT_EQ(copies(*document, 1), std::string(single.begin(), single.end()));

    const engine::PdfEngine tagged = make_engine(pdf::PdfProfile::Tagged);
    const std::string tagged_copies = copies(*compiled(tagged, "<p>one</p>"), 3);
    const auto tagged_contents = page_contents(tagged_copies);
    ASSERT_EQ(tagged_contents.size(), 3u);
    EXPECT_NE(tagged_contents[0], tagged_contents[1]);
    EXPECT_NE(tagged_contents[1], tagged_contents[2]);
}

Result<std::string, engine::EngineError> reflowed(const CompiledDocument& document, const pdf::SlotColumns& columns,
                                                  std::uint32_t workers) {
    const WorkerCountOverride count(workers);
    const auto program = TRY(check_reflow_capable(document));
    PdfBytes bytes;
    pdf::PdfBufferSink sink(bytes);
    TRY(run_compiled_reflow_batch(document, *program, columns, false, sink));
    return std::string(bytes.begin(), bytes.end());
}

// Slot order: lines, name.
pdf::SlotColumns invoice_columns(int records, int failing_from = -1) {
    pdf::SlotColumns columns(2);
    for (int i = 0; i < records; ++i) {
        std::string lines;
        for (int line = 0; line <= i % 3; ++line)
            lines += "<tr><td>Item " + std::to_string(line) + "</td><td>" + std::to_string(i * 10 + line) + "</td></tr>";
        if (i == failing_from) lines += "<b data-quillmark-compiler-binding-root=\"0\">forged</b>";
        columns[0].push_back(std::move(lines));
        columns[1].push_back("Name " + std::to_string(i));
    }
    return columns;
}

constexpr std::string_view kReflowInvoice =
    "<p>Dear {{name}}</p><table><tbody data-qm-bind-html=\"lines\"></tbody></table><p>Footer</p>";

TEST(CompiledReflowBatch, SameBytesForEveryWorkerCount) {
    const engine::PdfEngine engine = make_engine();
    const auto columns = invoice_columns(17);
    // A fresh compilation per worker count, called alike: a later call starts from what the
    // earlier ones left, and one with the same record count from the pages of the last.
    const auto calls = [&](std::uint32_t workers) {
        const auto document = compiled(engine, kReflowInvoice);
        std::vector<std::string> outputs;
        for (const pdf::SlotColumns& call : {columns, columns, invoice_columns(5)}) {
            const auto bytes = reflowed(*document, call, workers);
            EXPECT_TRUE(bytes.is_ok()) << workers << " workers: " << engine::display_text(bytes.error());
            outputs.push_back(bytes.is_ok() ? bytes.value() : "");
        }
        return outputs;
    };
    const std::vector<std::string> expected = calls(1);
    EXPECT_EQ(page_contents(expected[0]).size(), 17u);
    EXPECT_EQ(page_contents(expected[1]).size(), 17u);
    for (const std::uint32_t workers : {2u, 8u}) EXPECT_EQ(calls(workers), expected) << workers << " workers";
    // Called directly with no record, the batch starts no worker and writes an empty PDF.
    const auto empty = reflowed(*compiled(engine, kReflowInvoice), {{}, {}}, 8);
    ASSERT_TRUE(empty.is_ok());
    EXPECT_TRUE(page_contents(empty.value()).empty());
}

// The SHA-256 of every object of a PDF, in file order: each record's pages, fonts and streams.
std::vector<std::string> object_digests(const std::string& pdf) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end = pdf.find("endobj"); end != std::string::npos; end = pdf.find("endobj", start)) {
        out.push_back(sha256_hex(sha256_digest(pdf.substr(start, end - start))));
        start = end + 6;
    }
    return out;
}

// Record counts around the length of the runs the workers take, and one far beyond the window:
// every object of the output is the same for every worker count.
TEST(CompiledReflowBatch, EveryRecordTheSameForEveryWorkerCountAndRecordCount) {
    const engine::PdfEngine engine = make_engine();
    const std::uint32_t run = pipeline_run_length(1000, 8);
    ASSERT_GT(run, 1u);
    for (const std::uint32_t records : {1u, run - 1, run, run + 1, 97u}) {
        const auto columns = invoice_columns(static_cast<int>(records));
        const auto expected = reflowed(*compiled(engine, kReflowInvoice), columns, 1);
        ASSERT_TRUE(expected.is_ok()) << records << ": " << engine::display_text(expected.error());
        EXPECT_EQ(page_contents(expected.value()).size(), records);
        const std::vector<std::string> digests = object_digests(expected.value());
        for (const std::uint32_t workers : {2u, 3u, 8u}) {
            const auto bytes = reflowed(*compiled(engine, kReflowInvoice), columns, workers);
            ASSERT_TRUE(bytes.is_ok()) << records << " records, " << workers << " workers";
            EXPECT_EQ(object_digests(bytes.value()), digests) << records << " records, " << workers << " workers";
            EXPECT_EQ(bytes.value(), expected.value()) << records << " records, " << workers << " workers";
        }
    }
}

// The stored content stream of each page, in page order.
std::vector<std::string> page_streams(const std::string& pdf) {
    std::vector<std::string> out;
    for (const std::string& reference : page_contents(pdf)) {
        const std::string number = reference.substr(0, reference.find(' '));
        const std::size_t object = pdf.find("\n" + number + " 0 obj");
        const std::size_t start = pdf.find("stream\n", object) + 7;
        out.push_back(pdf.substr(start, pdf.find("\nendstream", start) - start));
    }
    return out;
}

// A worker keeps its buffers from record to record: a short record after a long one on the same
// worker is written as it is after another short one, with nothing of the long one left over.
TEST(CompiledReflowBatch, ARecordIsTheSameWhateverCameBeforeItOnItsWorker) {
    const engine::PdfEngine engine = make_engine();
    const auto columns = [](std::vector<std::string> names) {
        pdf::SlotColumns out(2);
        for (std::string& name : names) {
            out[0].push_back("<tr><td>Item</td><td>7</td></tr>");
            out[1].push_back(std::move(name));
        }
        return out;
    };
    // The second call starts from the pages of the first, so that the worker encodes them.
    const auto second_call = [&](const pdf::SlotColumns& call) {
        const auto document = compiled(engine, kReflowInvoice);
        EXPECT_TRUE(reflowed(*document, call, 1).is_ok());
        return reflowed(*document, call, 1);
    };
    const std::string long_name = "Alexandria Konstantinopoulou-Smythe " + std::string(40, 'W');
    const auto after_long = second_call(columns({"Bo", long_name, "Al", "Cy"}));
    const auto after_short = second_call(columns({"Bo", "Ed", "Al", "Cy"}));
    ASSERT_TRUE(after_long.is_ok() && after_short.is_ok());
    const std::vector<std::string> long_pages = page_streams(after_long.value());
    const std::vector<std::string> short_pages = page_streams(after_short.value());
    ASSERT_EQ(long_pages.size(), 4u);
    ASSERT_EQ(short_pages.size(), 4u);
    EXPECT_NE(long_pages[1], short_pages[1]);
    EXPECT_EQ(long_pages[2], short_pages[2]);
    EXPECT_EQ(long_pages[3], short_pages[3]);
}

TEST(CompiledReflowBatch, ForgedBindingRootFailsTheBatchForEveryWorkerCount) {
    const engine::PdfEngine engine = make_engine();
    const auto document = compiled(engine, kReflowInvoice);
    for (const std::uint32_t workers : {1u, 2u, 3u, 8u}) {
        const auto bytes = reflowed(*document, invoice_columns(12, 5), workers);
        ASSERT_TRUE(bytes.is_err()) << workers;
        EXPECT_EQ(engine::display_text(bytes.error()),
                  "document 5: invalid configuration: trusted HTML binding content must not use the reserved "
                  "data-quillmark-compiler-binding-root attribute");
    }
}

}  // namespace
}  // namespace qm::batch
