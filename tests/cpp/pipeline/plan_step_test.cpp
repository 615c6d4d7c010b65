#include "pipeline/plan_step.h"

#include <gtest/gtest.h>

#include "pipeline_log_util.h"

namespace qm::pipeline {
namespace {

using canvas::CanvasCommand;

CanvasCommand marker(const char* key) { return canvas::Meta{key, ""}; }

canvas::Document two_pages() {
    canvas::Document document;
    document.pages.resize(2);
    document.pages[0].commands = {marker("p1")};
    document.pages[1].commands = {marker("p2a"), marker("p2b")};
    return document;
}

std::vector<std::string> keys(const canvas::Page& page) {
    std::vector<std::string> out;
    for (const CanvasCommand& command : page.commands) out.push_back(std::string(command.get<canvas::Meta>().key.view()));
    return out;
}

TEST(MergePageLayers, BackgroundFirstOverlayLast) {
    struct Case {
        const char* name;
        PageLayers layers;
        std::vector<std::string> page1, page2;
    } cases[] = {
        {"no layers", {}, {"p1"}, {"p2a", "p2b"}},
        {"both kinds",
         {std::vector<CommandList>{{marker("o1")}, {marker("o2")}},
          std::vector<CommandList>{{marker("b1"), marker("b1'")}, {}}},
         {"b1", "b1'", "p1", "o1"},
         {"p2a", "p2b", "o2"}},
        {"a count that differs leaves that kind out",
         {std::vector<CommandList>{{marker("o1")}}, std::vector<CommandList>{{marker("b1")}, {marker("b2")}}},
         {"b1", "p1"},
         {"b2", "p2a", "p2b"}},
    };
    for (const auto& c : cases) {
        canvas::Document document = two_pages();
        merge_page_layers(document, c.layers);
        EXPECT_EQ(keys(document.pages[0]), c.page1) << c.name;
        EXPECT_EQ(keys(document.pages[1]), c.page2) << c.name;
    }
}

engine::PdfEngine engine_in(engine::JitMode mode, const std::shared_ptr<trace::EventLog>& log) {
    auto made = engine::new_pdf_engine({});
    EXPECT_TRUE(made.is_ok());
    engine::PdfEngine engine = std::move(made).value();
    engine.built.settings.jit_mode = mode;
    engine.built.jit_log = log;
    return engine;
}

TEST(RunPlanStep, EveryModeGivesTheSamePages) {
    const PageLayers layers{std::vector<CommandList>{{marker("o1")}, {marker("o2")}},
                            std::vector<CommandList>{{marker("b1")}, {}}};
    const std::vector<std::string> page1 = {"b1", "p1", "o1"}, page2 = {"p2a", "p2b", "o2"};
    for (const engine::JitMode mode : {engine::JitMode::Off, engine::JitMode::Plan, engine::JitMode::Replay}) {
        test::LogFile log;
        const engine::PdfEngine engine = engine_in(mode, log.log());
        const canvas::Document document = run_plan_step(engine, 7, two_pages(), layers, nullptr, std::nullopt);
        ASSERT_EQ(document.pages.size(), 2u);
        EXPECT_EQ(keys(document.pages[0]), page1) << static_cast<int>(mode);
        EXPECT_EQ(keys(document.pages[1]), page2) << static_cast<int>(mode);
    }
}

TEST(RunPlanStep, ReplayPaintsFromTheCompiledOutputAlone) {
    test::LogFile log;
    {
        const engine::PdfEngine engine = engine_in(engine::JitMode::Replay, log.log());
        const PageLayers layers{std::vector<CommandList>{{marker("o1")}, {}}, std::nullopt};
        JitPlan compiled = emit_jit_events(7, two_pages(), {nullptr, &*layers.overlay}, nullptr, nullptr, nullptr);
        compiled.paintables[0] = {marker("compiled")};
        const canvas::Document document = run_plan_step(engine, 7, two_pages(), layers, nullptr, std::move(compiled));
        EXPECT_EQ(keys(document.pages[0]), (std::vector<std::string>{"compiled", "o1"}));
    }
    const std::vector<std::string> lines = log.close_and_read();
    EXPECT_EQ(lines, (std::vector<std::string>{R"({"type":"jit.paint","doc_id":7,"page":1,"commands":2})",
                                               R"({"type":"jit.paint","doc_id":7,"page":2,"commands":2})"}));
}

}  // namespace
}  // namespace qm::pipeline
