#include "pipeline/layout_stage.h"

#include <gtest/gtest.h>

#include "pipeline_test_util.h"
#include "pipeline/prepared_document.h"

namespace qm::pipeline {
namespace {

TEST(LayoutPassLimit, ByStrategyAndTargetCounters) {
    const struct Case {
        bool lazy;
        std::uint32_t max_passes;
        bool targets;
        std::uint32_t limit;
    } cases[] = {
        {false, 4, false, 1}, {false, 4, true, 4}, {true, 0, false, 1}, {true, 3, false, 3},
        {true, 3, true, 4},   {true, 8, true, 8},  {true, 5, true, 5},
    };
    for (const Case& c : cases) {
        engine::EngineSettings settings;
        settings.layout_lazy = c.lazy;
        settings.layout_max_passes = c.max_passes;
        EXPECT_EQ(layout_pass_limit(settings, c.targets), c.limit) << c.lazy << " " << c.max_passes << " " << c.targets;
    }
}

TEST(LayoutStage, PaginationErrorsKeepTheirMessages) {
    using Kind = paginate::PaginationError::Kind;
    const struct Case {
        paginate::PaginationError error;
        std::string text;
    } cases[] = {
        {{Kind::NoPageTemplate, {}}, "no page template available"},
        {{Kind::FlowableTooLarge, "test::Block size=600x12pt frame=600x0pt"},
         "flowable cannot fit on any page: test::Block size=600x12pt frame=600x0pt"},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::display_text(engine_error(c.error)), c.text);
}

TEST(LayoutSignature, FollowsEveryField) {
    canvas::Document a;
    a.page_size = {canvas::pt_from_milli(100000), canvas::pt_from_milli(200000)};
    a.pages.resize(1);
    a.pages[0].commands = {canvas::DrawString{canvas::Pt{}, canvas::Pt{}, "x"}};
    canvas::Document b = a;
    EXPECT_EQ(layout_signature(a), layout_signature(b));
    b.pages[0].commands[0].get<canvas::DrawString>().x = canvas::pt_from_milli(1);
    EXPECT_NE(layout_signature(a), layout_signature(b));
    canvas::Document c = a;
    c.page_size.width = canvas::pt_from_milli(100001);
    EXPECT_NE(layout_signature(a), layout_signature(c));
}

TEST(LayoutSignature, ImageSourcesCountByText) {
    const auto with_image = [](std::string source) {
        canvas::Document document;
        document.pages.resize(2);
        for (canvas::Page& page : document.pages)
            page.commands = {canvas::DrawImage{canvas::Pt{}, canvas::Pt{}, canvas::Pt{}, canvas::Pt{}, SharedString(source), false, std::nullopt}};
        return document;
    };
    EXPECT_EQ(layout_signature(with_image("data:a")), layout_signature(with_image("data:a")));
    EXPECT_NE(layout_signature(with_image("data:a")), layout_signature(with_image("data:b")));
}

// The workers of a batch render with one engine's registry: the copies the boxes of a render
// hold count on the render's own holder, not on the count every worker would write, and the
// holder keeps the registry alive.
TEST(StoryBuildInputs, TheRenderCountsItsRegistryCopiesApart) {
    const engine::PdfEngine engine = test::make_engine();
    const std::shared_ptr<const PreparedDocument> prepared = prepare_document(engine, "p { color: red }", 0);
    const std::shared_ptr<const fonts::FontRegistry>& shared = prepared->styles->font_registry;
    ASSERT_NE(shared, nullptr);
    const long engine_count = shared.use_count();
    const story::BuildInputs inputs = story_build_inputs(engine, *prepared->styles, nullptr, 0, nullptr);
    EXPECT_EQ(inputs.fonts.get(), shared.get());
    EXPECT_EQ(shared.use_count(), engine_count + 1);
    std::vector<std::shared_ptr<const fonts::FontRegistry>> box_copies(8, inputs.fonts);
    EXPECT_EQ(shared.use_count(), engine_count + 1);
    EXPECT_EQ(inputs.fonts.use_count(), 9);
}

}  // namespace
}  // namespace qm::pipeline
