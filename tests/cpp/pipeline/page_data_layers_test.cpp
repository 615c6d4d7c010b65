#include "pipeline/page_data_layers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pipeline/watermark_layer.h"
#include "pipeline_assets_util.h"
#include "pipeline_log_util.h"
#include "pipeline_test_util.h"
#include "../page_analysis/display_list_points.h"

namespace qm::pipeline {
namespace {

using test::no_bundle;

using canvas::CanvasCommand;
using canvas::Pt;
using page_analysis::test::pt;
using test::LogFile;

using test::make_engine;

canvas::Document pages(std::size_t count) {
    canvas::Document document;
    document.page_size = {pt(600), pt(800)};
    document.pages.resize(count);
    return document;
}

std::vector<std::string> strings_of(const CommandList& commands) {
    std::vector<std::string> out;
    for (const CanvasCommand& command : commands)
        if (const auto* s = command.get_if<canvas::DrawString>()) out.push_back(s->text);
    return out;
}

engine::ResolvedWatermark text_watermark(std::string text, bool overlay) {
    engine::ResolvedWatermark watermark = engine::resolved_watermark_text(std::move(text));
    watermark.overlay = overlay;
    return watermark;
}

TEST(WatermarkLayer, PlacementMarksTurnsAndFades) {
    const canvas::Size page{pt(600), pt(800)};
    using K = canvas::CommandKind;
    const struct Case {
        std::uint8_t semantics;
        bool tagged;
        float rotation;
        std::vector<canvas::CommandKind> kinds;
    } cases[] = {
        {engine::kWatermarkSemanticsArtifact, false, 45.0f,
         {K::SaveState, K::BeginArtifact, K::SetOpacity, K::Translate, K::Rotate, K::Meta, K::EndMarkedContent,
          K::RestoreState}},
        {engine::kWatermarkSemanticsOptionalContent, false, 0.0f,
         {K::SaveState, K::BeginOptionalContent, K::SetOpacity, K::Translate, K::Meta, K::EndMarkedContent,
          K::RestoreState}},
        {engine::kWatermarkSemanticsVisual, false, 0.0f,
         {K::SaveState, K::SetOpacity, K::Translate, K::Meta, K::RestoreState}},
        // Tagged pages: every kind is a watermark artifact, inside the optional-content group.
        {engine::kWatermarkSemanticsArtifact, true, 0.0f,
         {K::SaveState, K::BeginArtifact, K::SetOpacity, K::Translate, K::Meta, K::EndMarkedContent,
          K::RestoreState}},
        {engine::kWatermarkSemanticsOptionalContent, true, 0.0f,
         {K::SaveState, K::BeginOptionalContent, K::BeginArtifact, K::SetOpacity, K::Translate, K::Meta,
          K::EndMarkedContent, K::EndMarkedContent, K::RestoreState}},
        {engine::kWatermarkSemanticsVisual, true, 0.0f,
         {K::SaveState, K::BeginArtifact, K::SetOpacity, K::Translate, K::Meta, K::EndMarkedContent,
          K::RestoreState}},
    };
    for (const Case& c : cases) {
        engine::ResolvedWatermark watermark = text_watermark("x", true);
        watermark.semantics = c.semantics;
        watermark.rotation_deg = c.rotation;
        watermark.opacity = 0.25f;
        WatermarkDrawing drawing;
        drawing.defines.push_back(canvas::DefineForm{"wm", pt(1), pt(1), {}});
        drawing.body.push_back(canvas::Meta{"body", ""});
        const CommandList placed = place_watermark(watermark, page, std::move(drawing), c.tagged);
        ASSERT_EQ(placed.size(), c.kinds.size() + 1) << int(c.semantics) << " tagged " << c.tagged;
        EXPECT_TRUE(placed[0].is<canvas::DefineForm>());
        for (std::size_t i = 0; i < c.kinds.size(); ++i) {
            EXPECT_EQ(placed[i + 1].kind(), c.kinds[i]) << i;
            if (c.kinds[i] == K::SetOpacity) {
                EXPECT_EQ(placed[i + 1], CanvasCommand(canvas::SetOpacity{0.25f, 0.25f}));
            }
            if (c.kinds[i] == K::BeginArtifact) {
                EXPECT_EQ(placed[i + 1], CanvasCommand(canvas::BeginArtifact{std::string("Watermark")}));
            }
        }
    }
    // Counter-clockwise as seen is a negative turn of the canvas; the page centre is the pivot.
    engine::ResolvedWatermark turned = text_watermark("x", true);
    turned.rotation_deg = 90.0f;
    const CommandList placed = place_watermark(turned, page, {}, false);
    EXPECT_EQ(placed[3], CanvasCommand(canvas::Translate{pt(300), pt(-400)}));
    EXPECT_FLOAT_EQ(placed[4].get<canvas::Rotate>().angle, -1.5707964f);
}

TEST(WatermarkLayer, TextIsCentredOnTheLocalOrigin) {
    engine::ResolvedWatermark watermark = text_watermark("DRAFT", true);
    watermark.font_size = pt(30);
    const WatermarkDrawing drawing = text_watermark_drawing(watermark, {pt(600), pt(800)}, pt(100), "DRAFT");
    ASSERT_EQ(drawing.body.size(), 4u);
    // The baseline a third of the size below the centre (local y = page height).
    EXPECT_EQ(drawing.body[3], CanvasCommand(canvas::DrawString{pt(-50), pt(780), "DRAFT"}));
    EXPECT_EQ(drawing.body[1], CanvasCommand(canvas::SetFontName{"Helvetica"}));
}

TEST(PageDataLayers, WatermarkBehindTheContentUnlessABodyBackgroundHidesIt) {
    engine::PdfEngine engine = make_engine();
    const auto prepared = prepare_document(engine, "", 0);
    engine.built.settings.watermark = text_watermark("Page {page} of {pages}", false);

    const PageLayers behind = add_page_data_layers(engine, pages(2), *prepared->styles, nullptr, nullptr, no_bundle());
    EXPECT_FALSE(behind.overlay.has_value());
    ASSERT_TRUE(behind.background.has_value());
    ASSERT_EQ(behind.background->size(), 2u);
    EXPECT_EQ(strings_of((*behind.background)[0]), std::vector<std::string>{"Page 1 of 2"});
    EXPECT_EQ(strings_of((*behind.background)[1]), std::vector<std::string>{"Page 2 of 2"});

    LogFile log;
    engine.built.jit_log = log.log();
    engine::TextBand footer;
    footer.text = "footer";
    engine.built.settings.footer_text = footer;
    canvas::Document filled = pages(2);
    filled.pages[1].commands = {canvas::DrawRect{Pt{}, Pt{}, pt(600), pt(800)}};
    const PageLayers over = add_page_data_layers(engine, filled, *prepared->styles, nullptr, nullptr, no_bundle());
    EXPECT_FALSE(over.background.has_value());
    ASSERT_TRUE(over.overlay.has_value());
    // The watermark comes first, the footer text after it.
    EXPECT_EQ(strings_of((*over.overlay)[0]), (std::vector<std::string>{"Page 1 of 2", "footer"}));
    engine.built.jit_log.reset();
    const std::vector<std::string> lines = log.close_and_read();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         R"({"type":"jit.watermark","layer":"background","fallback":"overlay","reason":"body_background"})"),
              1);
}

TEST(PageDataLayers, NothingConfiguredAndNothingToDraw) {
    engine::PdfEngine engine = make_engine();
    const auto prepared = prepare_document(engine, "", 0);
    const PageLayers none = add_page_data_layers(engine, pages(1), *prepared->styles, nullptr, nullptr, no_bundle());
    EXPECT_FALSE(none.overlay.has_value());
    EXPECT_FALSE(none.background.has_value());

    // An image that does not resolve draws nothing, but the lists still match the pages.
    engine.built.settings.watermark = engine::resolved_watermark_image("missing.png");
    const PageLayers unresolved = add_page_data_layers(engine, pages(2),
                                                       *prepared->styles, nullptr, nullptr, no_bundle());
    ASSERT_TRUE(unresolved.overlay.has_value());
    EXPECT_EQ(*unresolved.overlay, (std::vector<CommandList>{{}, {}}));
}

}  // namespace
}  // namespace qm::pipeline
