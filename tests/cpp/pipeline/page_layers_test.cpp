#include "pipeline/page_layers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/siphash.h"
#include "pipeline_test_util.h"

namespace qm::pipeline {
namespace {

using canvas::Pt;

using test::milli;
using test::points;

using Texts = std::optional<std::string>;

std::string shown(std::optional<std::string_view> text) { return text ? std::string(*text) : "-"; }

TEST(PageLayerTexts, HeaderAndFooterChoiceByPage) {
    const struct Case {
        Texts first, each, last;
        std::uint32_t page, pages;
        const char* header;
        const char* footer;
    } cases[] = {
        // One page: headers take first, else last, never each; footers last, else first, else each.
        {"F", "E", "L", 1, 1, "F", "L"},
        {{}, "E", "L", 1, 1, "L", "L"},
        {{}, "E", {}, 1, 1, "-", "E"},
        {"F", "E", {}, 1, 1, "F", "F"},
        // First of several: first only for headers, first else each for footers.
        {"F", "E", "L", 1, 3, "F", "F"},
        {{}, "E", "L", 1, 3, "-", "E"},
        // Last of several: last, else each.
        {"F", "E", "L", 3, 3, "L", "L"},
        {"F", "E", {}, 3, 3, "E", "E"},
        // Middle pages: each.
        {"F", "E", "L", 2, 3, "E", "E"},
        {"F", {}, "L", 2, 3, "-", "-"},
    };
    for (const Case& c : cases) {
        const BandTexts texts{c.first, c.each, c.last};
        EXPECT_EQ(shown(header_text_for_page(texts, c.page, c.pages)), c.header) << c.page << "/" << c.pages;
        EXPECT_EQ(shown(footer_text_for_page(texts, c.page, c.pages)), c.footer) << c.page << "/" << c.pages;
    }
}

TEST(PageLayerTexts, FooterTopIsClampedToThePage) {
    EXPECT_EQ(footer_text_top(points(800), points(20), points(10)), points(770));
    EXPECT_EQ(footer_text_top(milli(800500), milli(20250), milli(9750)), milli(770500));
    EXPECT_EQ(footer_text_top(points(100), points(95), points(10)), Pt{});
}

TEST(PageLayerTexts, TextBandCommands) {
    engine::TextBand band;
    band.font_name = "Courier";
    band.font_size = points(9);
    band.color = {0.25f, 0.5f, 1.0f};
    CommandList commands;
    append_text_band(commands, band, points(36), points(20), "Page 2 of 5", std::nullopt);
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[0], canvas::CanvasCommand(canvas::SetFillColor{canvas::Color{0.25f, 0.5f, 1.0f}}));
    EXPECT_EQ(commands[1], canvas::CanvasCommand(canvas::SetFontName{"Courier"}));
    EXPECT_EQ(commands[2], canvas::CanvasCommand(canvas::SetFontSize{points(9)}));
    EXPECT_EQ(commands[3], canvas::CanvasCommand(canvas::DrawString{points(36), points(20), "Page 2 of 5"}));

    // Tagged pages: the same drawing as one footer artifact.
    CommandList marked;
    append_text_band(marked, band, points(36), points(20), "Page 2 of 5", std::string("Footer"));
    ASSERT_EQ(marked.size(), 6u);
    EXPECT_EQ(marked.front(), canvas::CanvasCommand(canvas::BeginArtifact{std::string("Footer")}));
    EXPECT_TRUE(std::equal(commands.begin(), commands.end(), marked.begin() + 1));
    EXPECT_TRUE(marked.back().is<canvas::EndMarkedContent>());
}

TEST(PageLayerTexts, HeaderFormIdAndPlacement) {
    const std::string id = header_form_id("<p>Page 1</p>");
    ASSERT_EQ(id.size(), 20u);
    EXPECT_EQ(id.substr(0, 4), "hdr-");
    EXPECT_EQ(std::stoull(id.substr(4), nullptr, 16), hash_str_siphash13("<p>Page 1</p>"));
    EXPECT_EQ(header_form_id("<p>Page 1</p>"), id);
    EXPECT_NE(header_form_id("<p>Page 2</p>"), id);

    engine::HtmlBand band;
    band.x = points(10);
    band.y = points(5);
    band.width = points(300);
    band.height = points(40);
    CommandList commands;
    append_header_form(commands, band, id, {canvas::SaveState{}, canvas::RestoreState{}}, std::nullopt);
    ASSERT_EQ(commands.size(), 6u);
    const auto& form = commands[0].get<canvas::DefineForm>();
    EXPECT_EQ(form.resource_id, id);
    EXPECT_EQ(form.width, points(300));
    EXPECT_EQ(form.commands.size(), 2u);
    EXPECT_EQ(commands[2], canvas::CanvasCommand(canvas::Translate{points(10), points(5)}));
    EXPECT_EQ(commands[3], canvas::CanvasCommand(canvas::ClipRect{Pt{}, Pt{}, points(300), points(40)}));
    EXPECT_EQ(commands[4], canvas::CanvasCommand(canvas::DrawForm{Pt{}, Pt{}, points(300), points(40), id}));
    EXPECT_EQ(commands[5], canvas::CanvasCommand(canvas::RestoreState{}));

    // Tagged pages: the form is defined outside the artifact and drawn inside a header artifact.
    CommandList marked;
    append_header_form(marked, band, id, {canvas::SaveState{}, canvas::RestoreState{}}, std::string("Header"));
    ASSERT_EQ(marked.size(), 8u);
    EXPECT_TRUE(marked[0].is<canvas::DefineForm>());
    EXPECT_EQ(marked[1], canvas::CanvasCommand(canvas::BeginArtifact{std::string("Header")}));
    EXPECT_TRUE(std::equal(commands.begin() + 1, commands.end(), marked.begin() + 2));
    EXPECT_TRUE(marked[7].is<canvas::EndMarkedContent>());
}

TEST(PageLayerTexts, BodyBackground) {
    const struct Case {
        const char* name;
        canvas::DrawRect rect;
        bool found;
    } cases[] = {
        {"whole page", {Pt{}, Pt{}, points(600), points(800)}, true},
        {"at 20 pt covering 85%", {points(20), points(20), points(510), points(680)}, true},
        {"at 20.5 pt", {milli(20500), Pt{}, points(600), points(800)}, false},
        {"too narrow", {Pt{}, Pt{}, points(509), points(800)}, false},
        {"too low", {Pt{}, Pt{}, points(600), points(679)}, false},
    };
    for (const Case& c : cases) {
        canvas::Document document;
        document.page_size = {points(600), points(800)};
        document.pages.resize(2);
        document.pages[1].commands = {canvas::SaveState{}, c.rect};
        EXPECT_EQ(has_body_background(document), c.found) << c.name;
    }
    // Only a top-level fill counts.
    canvas::Document nested;
    nested.page_size = {points(600), points(800)};
    nested.pages.resize(1);
    nested.pages[0].commands = {
        canvas::DefineForm{"f", points(600), points(800), {canvas::DrawRect{Pt{}, Pt{}, points(600), points(800)}}}};
    EXPECT_FALSE(has_body_background(nested));
}

}  // namespace
}  // namespace qm::pipeline
