#include "pipeline/render_pipeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/dom_arena.h"
#include "pipeline_assets_util.h"
#include "pipeline_test_util.h"

namespace qm::pipeline {
namespace {

using test::no_bundle;

bool draws(const canvas::Document& document, std::string_view text) {
    for (const canvas::Page& page : document.pages)
        for (const canvas::CanvasCommand& command : page.commands)
            if (const auto* s = command.get_if<canvas::DrawString>(); s != nullptr && s->text == text) return true;
    return false;
}

engine::PdfEngine banded_engine(engine::JitMode mode) {
    auto made = engine::new_pdf_engine({});
    EXPECT_TRUE(made.is_ok());
    engine::PdfEngine engine = std::move(made).value();
    engine::TextBand footer;
    footer.text = "footer";
    engine.built.settings.footer_text = footer;
    engine::TemplateBindingConfig bindings;
    bindings.default_template_id = "tpl";
    engine.built.settings.template_binding = bindings;
    engine.built.settings.jit_mode = mode;
    return engine;
}

const std::string_view kTwoPages = "<p style='break-after: page'>one</p><p>two</p>";

TEST(RenderPipeline, LayersJoinThePagesAndBindingsComeBack) {
    const engine::PdfEngine engine = banded_engine(engine::JitMode::Off);
    const auto prepared = prepare_document(engine, "", 0);
    auto rendered = render_document_pipeline(engine, 0, DocumentSource{kTwoPages}, *prepared, nullptr, no_bundle());
    ASSERT_TRUE(rendered.is_ok());
    EXPECT_EQ(rendered.value().document.pages.size(), 2u);
    EXPECT_TRUE(draws(rendered.value().document, "footer"));
    ASSERT_TRUE(rendered.value().template_bindings.has_value());
    EXPECT_EQ(rendered.value().template_bindings->size(), 2u);
}

TEST(RenderPipeline, TemplateBindingRenderHandsTheStagesOverUnmerged) {
    const engine::PdfEngine engine = banded_engine(engine::JitMode::Plan);
    const auto prepared = prepare_document(engine, "", 0);
    auto rendered = render_with_template_bindings(engine, 3, DocumentSource{kTwoPages},
                                                  *prepared, nullptr, no_bundle());
    ASSERT_TRUE(rendered.is_ok());
    const TemplateBindingRender& render = rendered.value();
    EXPECT_FALSE(draws(render.document, "footer"));
    ASSERT_TRUE(render.layers.overlay.has_value());
    EXPECT_EQ(render.layers.overlay->size(), 2u);
    ASSERT_TRUE(render.template_bindings.has_value());
    EXPECT_EQ((*render.template_bindings)[1].template_id, "tpl");
    ASSERT_TRUE(render.compiled_output.has_value());
    EXPECT_EQ(render.compiled_output->doc_id, 3u);
    EXPECT_EQ(render.compiled_output->paintables.size(), 4u);

    const engine::PdfEngine unbound = [] {
        engine::PdfEngine e = banded_engine(engine::JitMode::Off);
        e.built.settings.template_binding->default_template_id.reset();
        return e;
    }();
    auto failed = render_with_template_bindings(unbound, 0, DocumentSource{kTwoPages}, *prepared, nullptr, no_bundle());
    ASSERT_TRUE(failed.is_err());
    EXPECT_TRUE(engine::display_text(failed.error()).starts_with("invalid configuration: no template binding for page 1"));
}

// A long document's DOM pool chunks are freed once it is laid out rather than kept for the next
// parse beside the pages being written; a short one's stay for the next parse. Both trees are
// large enough for full-size chunks, most of them hidden so that the page count is the one given.
TEST(RenderPipeline, LongDocumentsLetTheirCachedParseChunksGo) {
    struct Case {
        const char* name;
        int pages;
        bool chunks_kept;
    };
    const Case cases[] = {{"one page", 1, true}, {"twenty pages", 20, false}};
    const engine::PdfEngine engine = test::make_engine();
    const auto prepared = prepare_document(engine, ".hidden { display: none }", 0);
    std::string hidden = "<div class=hidden>";
    for (int i = 0; i < 8000; ++i) hidden += "<span class=x>hidden text " + std::to_string(i) + "</span>";
    hidden += "</div>";
    for (const Case& c : cases) {
        std::string html = hidden;
        for (int page = 0; page < c.pages; ++page) html += "<p style='break-after: page'>page</p>";
        (void)html::NodeArena::release_cached_chunks();
        auto rendered = render_document_pipeline(engine, 0, DocumentSource{html}, *prepared, nullptr, no_bundle());
        ASSERT_TRUE(rendered.is_ok()) << c.name;
        EXPECT_EQ(rendered.value().document.pages.size(), static_cast<std::size_t>(c.pages)) << c.name;
        EXPECT_EQ(html::NodeArena::release_cached_chunks() > 0, c.chunks_kept) << c.name;
    }
}

}  // namespace
}  // namespace qm::pipeline
