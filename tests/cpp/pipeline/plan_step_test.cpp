#include "pipeline/plan_step.h"

#include <gtest/gtest.h>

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
    for (const CanvasCommand& command : page.commands) out.push_back(command.get<canvas::Meta>().key);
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

}  // namespace
}  // namespace qm::pipeline
