#include "pipeline/jit_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pipeline_log_util.h"
#include "../page_analysis/display_list_points.h"

namespace qm::pipeline {
namespace {

using canvas::CanvasCommand;
using canvas::Pt;
using page_analysis::test::pt;
using test::LogFile;

CanvasCommand rect(double x, double y, double w, double h) { return canvas::DrawRect{pt(x), pt(y), pt(w), pt(h)}; }

canvas::Document document_of(std::vector<CommandList> pages) {
    return canvas::document_from_page_commands({pt(600), pt(800)}, std::move(pages));
}

std::vector<std::string> placements(const JitPlanPage& page) {
    std::vector<std::string> out;
    for (const JitPlacement& p : page.placements) {
        out.push_back(std::to_string(static_cast<int>(p.layer)) + "#" + std::to_string(p.paintable));
    }
    return out;
}

TEST(JitPlan, PlacementsByLayerAndPaintablesInBuildOrder) {
    const canvas::Document document = document_of({{rect(1, 1, 1, 1)}, {}, {rect(3, 3, 3, 3)}});
    const std::vector<CommandList> background = {{rect(0, 0, 600, 800)}, {}};
    const std::vector<CommandList> overlay = {{}, {rect(5, 5, 5, 5)}, {rect(6, 6, 6, 6)}, {rect(7, 7, 7, 7)}};
    const JitPlan plan = emit_jit_events(4, document, {&background, &overlay}, nullptr, nullptr, nullptr);
    ASSERT_EQ(plan.pages.size(), 3u);
    // Page 1: content is built first (paintable 0), the background second, but painted first.
    EXPECT_EQ(placements(plan.pages[0]), (std::vector<std::string>{"0#1", "1#0"}));
    EXPECT_EQ(placements(plan.pages[1]), (std::vector<std::string>{"2#2"}));
    EXPECT_EQ(placements(plan.pages[2]), (std::vector<std::string>{"1#3", "2#4"}));
    EXPECT_EQ(plan.paintables.size(), 5u);
    // Without a log every box is the whole page.
    const canvas::Rect whole{Pt{}, Pt{}, pt(600), pt(800)};
    for (const JitPlanPage& page : plan.pages)
        for (const JitPlacement& placement : page.placements) EXPECT_EQ(placement.box, whole);

    const canvas::Document replayed = replay_jit_plan(plan);
    EXPECT_EQ(replayed.page_size, document.page_size);
    ASSERT_EQ(replayed.pages.size(), 3u);
    EXPECT_EQ(replayed.pages[0].commands, (CommandList{rect(0, 0, 600, 800), rect(1, 1, 1, 1)}));
    EXPECT_EQ(replayed.pages[1].commands, (CommandList{rect(5, 5, 5, 5)}));
    EXPECT_EQ(replayed.pages[2].commands, (CommandList{rect(3, 3, 3, 3), rect(6, 6, 6, 6)}));
}

TEST(JitPlan, EventLines) {
    LogFile log;
    CommandList page_one = {canvas::Meta{"__qm_page_size", "300000,400500"}, rect(10, 20, 30, 40)};
    const canvas::Document document = document_of({page_one, {canvas::SetFillColor{}}, {}});
    const std::vector<CommandList> background = {{rect(-5, 0, 10, 10)}};
    paginate::PageDataTotals data;
    data.per_page.resize(2);
    data.per_page[0]["n"] = paginate::CountTotal{3};
    data.per_page[0]["Zeta"] = paginate::SumTotal{0, -7};
    data.per_page[0]["items"] = paginate::EveryTotal{{"a\"b", "tab\there", "\x01"}};
    const JitPlan plan = emit_jit_events(2, document, {&background, nullptr}, &data, log.log(), nullptr);
    EXPECT_FALSE(plan.pages[2].data.has_value());

    const std::vector<std::string> lines = log.close_and_read();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              R"({"type":"jit.plan","doc_id":2,"pages":3,"paintables":3,"overlay_pages":0,"background_pages":1,)"
              R"("page_data":true,"page_bounds":[{"x":-5.000,"y":0.000,"w":45.000,"h":60.000},)"
              R"({"x":0.000,"y":0.000,"w":600.000,"h":800.000},null]})");
    EXPECT_EQ(lines[1],
              R"({"type":"jit.docplan","doc_id":2,"page_size":{"w":600.000,"h":800.000},"page_count":3,"font_use":0,)"
              R"("pages":[{"n":1,"page_count":3,"page_size":{"w":300.000,"h":400.500},"placements":[)"
              R"({"id":1,"layer":"bg","bbox":{"x":-5.000,"y":0.000,"w":10.000,"h":10.000}},)"
              R"({"id":0,"layer":"content","bbox":{"x":10.000,"y":20.000,"w":30.000,"h":40.000}}],)"
              R"("data":{"Zeta":{"sum":-7,"scale":0},"items":{"every":["a\"b","tab\there","\u0001"]},"n":{"count":3}}},)"
              R"({"n":2,"page_count":3,"page_size":{"w":600.000,"h":800.000},"placements":[)"
              R"({"id":2,"layer":"content","bbox":{"x":0.000,"y":0.000,"w":600.000,"h":800.000}}],"data":{}},)"
              R"({"n":3,"page_count":3,"page_size":{"w":600.000,"h":800.000},"placements":[]}]})");
}

TEST(JitPlan, EmptyDocumentAndLongEveryLists) {
    LogFile log;
    (void)emit_jit_events(0, document_of({}), {}, nullptr, log.log(), nullptr);
    paginate::PageDataTotals data;
    data.per_page.resize(1);
    for (const std::size_t count : {200u, 201u}) {
        std::vector<std::string> texts(count, "x");
        data.per_page[0]["k"] = paginate::EveryTotal{texts};
        (void)emit_jit_events(1, document_of({{}}), {}, &data, log.log(), nullptr);
    }
    const std::vector<std::string> lines = log.close_and_read();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], R"({"type":"jit.plan","doc_id":0,"pages":0,"paintables":0,"overlay_pages":0,)"
                        R"("background_pages":0,"page_data":false,"page_bounds":[]})");
    EXPECT_EQ(lines[1], R"({"type":"jit.docplan","doc_id":0,"page_size":{"w":600.000,"h":800.000},)"
                        R"("page_count":0,"font_use":0,"pages":[]})");
    EXPECT_EQ(lines[3].find("truncated"), std::string::npos);
    EXPECT_NE(lines[5].find(R"("x"],"truncated":true,"total":201}})"), std::string::npos);
    std::size_t shown = 0;
    for (std::size_t at = lines[5].find("\"x\""); at != std::string::npos; at = lines[5].find("\"x\"", at + 1)) ++shown;
    EXPECT_EQ(shown, 200u);
}

}  // namespace
}  // namespace qm::pipeline
