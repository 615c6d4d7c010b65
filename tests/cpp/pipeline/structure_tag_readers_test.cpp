#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "pdf/pdf_document_writer.h"
#include "pipeline/render_pipeline.h"
#include "pipeline_assets_util.h"
#include "pipeline_log_util.h"

namespace qm::pipeline {
namespace {

using test::no_bundle;

// Headings, nested lists, a link, an image, an SVG drawing, a raised child, an opacity group and
// a filter (forms keyed by the page's command count), and a table long enough that its header
// repeats as an artifact, with header references and a row span.
std::string tagged_fixture() {
    std::string html =
        "<h1>Title</h1><p>Intro with <a href='https://example.com/'>a link</a>.</p>"
        "<ul><li>one</li><li>two<ol><li>nested</li></ol></li></ul>"
        "<img alt='dot' src='data:image/png;base64,"
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=='>"
        "<svg width='20' height='20'><rect width='20' height='20' fill='red'/></svg>"
        "<div style='position:relative'><p style='position:absolute;z-index:2;top:0'>raised</p>"
        "<p style='opacity:.5'>faded</p><p style='filter:blur(1px)'>blurred</p></div>"
        "<table><thead><tr><th id=h scope=col>Head</th><th>Other</th></tr></thead><tbody>"
        "<tr><td rowspan=2 headers=h>spanning</td><td>b</td></tr><tr><td>c</td></tr>";
    for (int row = 0; row < 90; ++row)
        html += "<tr><td headers=h>cell " + std::to_string(row) + "</td><td>more</td></tr>";
    return html + "</tbody></table><h2>After</h2><p style='opacity:.5'>faded again</p>";
}

bool is_structure_tag(const canvas::CanvasCommand& command) {
    return command.is<canvas::BeginTag>() || command.is<canvas::BeginTagActualText>() ||
           command.is<canvas::EndTag>();
}

canvas::Document without_structure_tags(canvas::Document document) {
    for (canvas::Page& page : document.pages) std::erase_if(page.commands, is_structure_tag);
    return document;
}

std::set<std::string> roles(const canvas::Document& document) {
    std::set<std::string> out;
    for (const canvas::Page& page : document.pages)
        for (const canvas::CanvasCommand& command : page.commands)
            if (const auto* tag = command.get_if<canvas::BeginTag>()) out.insert(tag->role);
    return out;
}

std::size_t artifacts(const canvas::Document& document) {
    std::size_t count = 0;
    for (const canvas::Page& page : document.pages)
        for (const canvas::CanvasCommand& command : page.commands) count += command.is<canvas::BeginArtifact>();
    return count;
}

canvas::Document render(const engine::PdfEngine& engine, PageReaders readers) {
    const auto prepared = prepare_document(engine, "", 0);
    const std::string html = tagged_fixture();
    auto rendered = render_document_pipeline(engine, 0, DocumentSource{std::string_view(html)}, *prepared, nullptr,
                                             no_bundle(), readers);
    EXPECT_TRUE(rendered.is_ok());
    return std::move(rendered).value().document;
}

std::vector<std::uint8_t> pdf_of(const engine::PdfEngine& engine, canvas::Document document) {
    std::vector<std::uint8_t> pdf;
    auto written = pdf::write_pdf_to_buffer(std::move(document), engine.built.font_registry,
                                            engine.built.settings.document_options, pdf, nullptr, nullptr);
    EXPECT_TRUE(written.is_ok());
    return pdf;
}

engine::PdfEngine engine_with(pdf::PdfProfile profile) {
    auto made = engine::new_pdf_engine({});
    EXPECT_TRUE(made.is_ok());
    engine::PdfEngine engine = std::move(made).value();
    engine.built.settings.document_options.pdf_profile = profile;
    return engine;
}

TEST(StructureTagReaders, UntaggedWriterPagesAreTheTaggedPagesWithoutTheTagsAndWriteTheSameBytes) {
    const engine::PdfEngine engine = engine_with(pdf::PdfProfile::None);
    const canvas::Document recorded = render(engine, PageReaders::Any);
    const canvas::Document left_out = render(engine, PageReaders::PdfWriter);
    ASSERT_GT(recorded.pages.size(), 1u);
    for (const char* role : {"H1", "H2", "P", "L", "LI", "LBody", "Figure", "Table", "THead", "TBody", "TR", "TH", "TD"})
        EXPECT_TRUE(roles(recorded).contains(role)) << role;
    EXPECT_TRUE(roles(left_out).empty());
    EXPECT_GT(artifacts(left_out), 0u);
    EXPECT_EQ(artifacts(left_out), artifacts(recorded));
    EXPECT_EQ(left_out, without_structure_tags(recorded));
    EXPECT_EQ(pdf_of(engine, left_out), pdf_of(engine, recorded));
}

// Table ids count the tables of the process, so two renders' tags differ there; the bytes do not.
TEST(StructureTagReaders, TaggedWriterPagesKeepTheirTags) {
    const engine::PdfEngine engine = engine_with(pdf::PdfProfile::Tagged);
    const canvas::Document recorded = render(engine, PageReaders::Any);
    const canvas::Document for_writer = render(engine, PageReaders::PdfWriter);
    EXPECT_EQ(roles(for_writer), roles(recorded));
    EXPECT_EQ(without_structure_tags(for_writer), without_structure_tags(recorded));
    EXPECT_EQ(pdf_of(engine, for_writer), pdf_of(engine, recorded));
}

TEST(StructureTagReaders, OnlyAnUntaggedWriterWithNothingElseReadingLeavesThemOut) {
    const test::LogFile log;
    struct Case {
        const char* name;
        std::function<void(engine::PdfEngine&)> configure;
        PageReaders readers;
        bool read;
    };
    const Case cases[] = {
        {"untagged writer", [](engine::PdfEngine&) {}, PageReaders::PdfWriter, false},
        {"any reader", [](engine::PdfEngine&) {}, PageReaders::Any, true},
        {"tagged profile",
         [](engine::PdfEngine& e) { e.built.settings.document_options.pdf_profile = pdf::PdfProfile::PdfUa1; },
         PageReaders::PdfWriter, true},
        {"JIT log", [&](engine::PdfEngine& e) { e.built.jit_log = log.log(); },
         PageReaders::PdfWriter, true},
        {"performance log", [&](engine::PdfEngine& e) { e.built.perf_log = log.log(); },
         PageReaders::PdfWriter, true},
        {"lazy layout", [](engine::PdfEngine& e) { e.built.settings.layout_lazy = true; }, PageReaders::PdfWriter,
         true},
        {"compiled output", [](engine::PdfEngine& e) { e.built.settings.jit_mode = engine::JitMode::Plan; },
         PageReaders::PdfWriter, true},
    };
    for (const Case& c : cases) {
        engine::PdfEngine engine = engine_with(pdf::PdfProfile::None);
        c.configure(engine);
        EXPECT_EQ(reads_structure_tags(engine, c.readers), c.read) << c.name;
    }
}

}  // namespace
}  // namespace qm::pipeline
