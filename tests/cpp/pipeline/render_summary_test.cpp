#include "pipeline/render_summary.h"

#include <gtest/gtest.h>

#include <vector>

#include "pipeline_log_util.h"

namespace qm::pipeline {
namespace {

using canvas::CanvasCommand;
using canvas::Pt;

CanvasCommand define(const char* id, std::vector<CanvasCommand> commands = {}) {
    return canvas::DefineForm{id, Pt{}, Pt{}, std::move(commands)};
}
CanvasCommand draw(const char* id) { return canvas::DrawForm{Pt{}, Pt{}, Pt{}, Pt{}, id}; }

TEST(CountFormCommands, TopLevelOnlyWithSvgPrefix) {
    struct Case {
        const char* name;
        std::vector<CanvasCommand> commands;
        FormCounts counts;
    } cases[] = {
        {"nested forms are not entered", {define("outer", {define("inner"), draw("inner")})}, {1, 0, 0, 0}},
        {"svg: prefix", {define("svg:"), draw("svg:1"), define("svg"), draw("svgx")}, {2, 2, 1, 1}},
        {"isolated and filtered forms",
         {canvas::DefineIsolatedForm{"svg:a", Pt{}, Pt{}, {}}, canvas::DrawFilteredForm{Pt{}, Pt{}, Pt{}, Pt{}, "b", {}, false}},
         {1, 1, 1, 0}},
        {"masked draws are not counted", {canvas::DrawMaskedForm{}}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(count_form_commands(c.commands), c.counts) << c.name;
}

TEST(SummarizePageCommands, WritesSettingsTimingsAndCounts) {
    test::LogFile file;
    std::vector<canvas::Page> pages(2);
    pages[0].commands = {define("f"), draw("f"), canvas::SaveState{}};
    pages[1].commands = {draw("svg:x")};
    const std::vector<std::vector<CanvasCommand>> overlay = {{draw("hdr")}, {define("hdr"), canvas::RestoreState{}}};

    RenderSummary summary;
    summary.jit_mode = engine::JitMode::Replay;
    summary.pdf_version = pdf::PdfVersion::V2_0;
    summary.pdf_profile = pdf::PdfProfile::PdfUa1;
    summary.doc_id = 3;
    summary.timings = {1.25, 2.0, 0.0005, std::nullopt};
    summary.pages = pages;
    summary.overlay = &overlay;
    summary.compiled = CompiledOutputCounts{7, 9};
    summary.page_data_entries = 4;
    summarize_page_commands(*file.log(), summary);

    summary.overlay = nullptr;
    summary.compiled.reset();
    summary.timings.finalize_ms = 12.3456;
    summary.jit_mode = engine::JitMode::Off;
    summarize_page_commands(*file.log(), summary);

    const auto lines = file.close_and_read();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              R"({"type":"jit.metrics","doc_id":3,"mode":"replay","pdf_version":"2.0","pdf_profile":"pdfua1",)"
              R"("timing_ms":{"story":1.250,"layout":2.000,"plan":0.001,"finalize":null},)"
              R"("counts":{"pages":2,"commands":4,"overlay_commands":3,"form_defs":2,"form_draws":3,)"
              R"("svg_form_defs":0,"svg_form_draws":1,"paintables":7,"placements":9,"page_data_entries":4}})");
    EXPECT_EQ(lines[1],
              R"({"type":"jit.metrics","doc_id":3,"mode":"off","pdf_version":"2.0","pdf_profile":"pdfua1",)"
              R"("timing_ms":{"story":1.250,"layout":2.000,"plan":0.001,"finalize":12.346},)"
              R"("counts":{"pages":2,"commands":4,"overlay_commands":0,"form_defs":1,"form_draws":2,)"
              R"("svg_form_defs":0,"svg_form_draws":1,"paintables":0,"placements":0,"page_data_entries":4}})");
}

TEST(SummarizePageCommands, CountsFlattenedElementsOnlyWhenThereAreSome) {
    struct Case {
        std::uint64_t flattened;
        const char* counts_end;
    } cases[] = {{0, R"("page_data_entries":0}})"}, {3, R"("page_data_entries":0,"flattened_elements":3}})"}};
    for (const Case& c : cases) {
        test::LogFile file;
        RenderSummary summary;
        summary.flattened_elements = c.flattened;
        summarize_page_commands(*file.log(), summary);
        const auto lines = file.close_and_read();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].ends_with(c.counts_end)) << lines[0];
    }
}

TEST(WriteDebugSummary, DrainsCountersSortedByName) {
    test::LogFile file;
    file.log()->add_count("b.x", 2);
    file.log()->add_count("a.b", 0);
    file.log()->add_count("a", 18446744073709551615ull);
    file.log()->add_count("quote\"d", 1);
    write_debug_summary(file.log().get(), "render_to_buffer");
    write_debug_summary(file.log().get(), "say \"x\"");
    write_debug_summary(nullptr, "nothing");
    const auto lines = file.close_and_read();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              R"({"type":"debug.summary","context":"render_to_buffer","counts":{"a":18446744073709551615,"a.b":0,)"
              R"("b.x":2,"quote\"d":1}})");
    EXPECT_EQ(lines[1], R"({"type":"debug.summary","context":"say \"x\"","counts":{}})");
}

}  // namespace
}  // namespace qm::pipeline
