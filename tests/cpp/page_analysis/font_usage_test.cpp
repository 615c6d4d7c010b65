#include "page_analysis/font_usage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display_list_points.h"

namespace qm::page_analysis {
namespace {

using canvas::CanvasCommand;
using test::pt;

canvas::Page page(std::vector<CanvasCommand> commands) { return canvas::Page{std::move(commands)}; }

canvas::DefineForm form(std::string id, std::vector<CanvasCommand> commands) {
    return canvas::DefineForm{std::move(id), pt(10), pt(10), std::move(commands)};
}

canvas::DrawForm draw(std::string id) { return canvas::DrawForm{pt(0), pt(0), pt(10), pt(10), std::move(id)}; }

canvas::DrawString text(std::string content) { return canvas::DrawString{pt(0), pt(0), std::move(content)}; }

FontUsageKey key(std::string requested, std::string resolved, std::optional<std::string> reason = std::nullopt) {
    return {std::move(requested), std::move(resolved), std::move(reason)};
}

TEST(FontUsage, MarkersApplyToTheNextDrawOnly) {
    const std::vector<canvas::Page> pages = {page({
        text("   "),
        canvas::Meta{"font.requested_name", "Arial"},
        canvas::Meta{"font.fallback_reason", "unregistered_primary_fallback"},
        canvas::SetFontName{"DejaVu Sans"},
        text("  first words  "),
        text("second"),
        canvas::DrawStringTransformed{pt(0), pt(0), "turned"},
        canvas::DrawGlyphRun{pt(0), pt(0), {1}, {}},
    })};
    const FontUsage usage = collect_font_usage(pages);
    ASSERT_EQ(usage.fonts.size(), 3u);
    auto it = usage.fonts.begin();
    // Keys sort bytewise: "Arial" < "DejaVu Sans" < "Helvetica".
    EXPECT_EQ(it->first, key("Arial", "DejaVu Sans", "unregistered_primary_fallback"));
    EXPECT_EQ(it->second.text_draw_count, 1u);
    EXPECT_EQ(it->second.sample_text, "first words");
    ++it;
    EXPECT_EQ(it->first, key("DejaVu Sans", "DejaVu Sans"));
    EXPECT_EQ(it->second.text_draw_count, 1u);
    EXPECT_EQ(it->second.transformed_text_draw_count, 1u);
    EXPECT_EQ(it->second.glyph_run_count, 1u);
    EXPECT_EQ(it->second.sample_text, "second");
    ++it;
    // Every page starts in Helvetica; a blank string leaves no sample.
    EXPECT_EQ(it->first, key("Helvetica", "Helvetica"));
    EXPECT_EQ(it->second.sample_text, std::nullopt);
    EXPECT_EQ(usage.visited_commands, 8u);
    EXPECT_FALSE(usage.budget_exhausted);
}

TEST(FontUsage, AbsentReasonSortsBeforeAPresentOne) {
    const std::vector<canvas::Page> pages = {page({
        canvas::Meta{"font.fallback_reason", "glyph_fallback"},
        text("a"),
        text("b"),
    })};
    const FontUsage usage = collect_font_usage(pages);
    ASSERT_EQ(usage.fonts.size(), 2u);
    EXPECT_EQ(usage.fonts.begin()->first, key("Helvetica", "Helvetica"));
    EXPECT_EQ(std::next(usage.fonts.begin())->first, key("Helvetica", "Helvetica", "glyph_fallback"));
}

TEST(FontUsage, FormsAreFollowedOnTheirPageWithACopyOfTheFontState) {
    const std::vector<canvas::Page> pages = {
        page({
            form("f", {canvas::SetFontName{"Courier"}, text("in form"),
                       form("nested", {text("nested")}), draw("nested"), draw("f")}),
            canvas::Meta{"font.requested_name", "Wanted"},
            draw("f"),
            draw("f"),
            draw("undefined"),
            text("after"),
        }),
        // A form defined on another page is not followed.
        page({draw("f")}),
    };
    const FontUsage usage = collect_font_usage(pages);
    ASSERT_EQ(usage.fonts.size(), 3u);
    // Each draw walks the form with a copy of the pending request: what it consumes inside is
    // still pending outside, and the font it sets does not leak out.
    EXPECT_EQ(usage.fonts.at(key("Wanted", "Courier")).text_draw_count, 2u);
    EXPECT_EQ(usage.fonts.at(key("Wanted", "Helvetica")).text_draw_count, 1u);
    // "nested" once per draw of the form, in the default face a form starts from, not in the
    // Courier of the form that draws it; the form's draw of itself is not entered.
    EXPECT_EQ(usage.fonts.at(key("Helvetica", "Helvetica")).text_draw_count, 2u);
    EXPECT_EQ(usage.fonts.count(key("Courier", "Courier")), 0u);
}

TEST(FontUsage, FanOutStopsAtTheCommandBudget) {
    // Each level draws the one below it four times: 4^8 text draws without a budget.
    std::vector<CanvasCommand> commands = {form("l0", {text("x")})};
    for (int level = 1; level <= 8; ++level) {
        const std::string below = "l" + std::to_string(level - 1);
        commands.push_back(form("l" + std::to_string(level), {draw(below), draw(below), draw(below), draw(below)}));
    }
    commands.push_back(draw("l8"));
    const std::vector<canvas::Page> pages = {page(std::move(commands)), page({canvas::SetFontName{"Other"}, text("later page")})};
    const FontUsage usage = collect_font_usage(pages, 1000);
    EXPECT_TRUE(usage.budget_exhausted);
    EXPECT_EQ(usage.visited_commands, 1000u);
    const std::uint32_t drawn = usage.fonts.at(key("Helvetica", "Helvetica")).text_draw_count;
    EXPECT_GT(drawn, 0u);
    EXPECT_LT(drawn, 1000u);
    EXPECT_EQ(usage.fonts.size(), 1u);
}

TEST(FontUsage, PdfTargetsOfUnregisteredNames) {
    struct Case {
        FontUsageKey key;
        PdfFontOutcome outcome;
        std::string requested, resolved;
    };
    const Case cases[] = {
        {key("Arial", "helvetica"), PdfFontOutcome::Base14Fallback, "Arial", "helvetica"},
        {key("Helvetica", "Helvetica"), PdfFontOutcome::Base14, "Helvetica", "Helvetica"},
        // The table ignores case; the comparison of the two names does not.
        {key("helvetica", "Helvetica"), PdfFontOutcome::Base14Fallback, "helvetica", "Helvetica"},
        {key("'Times-Roman'", " 'Times-Roman' "), PdfFontOutcome::Base14, "Times-Roman", "Times-Roman"},
        {key(" \"ZapfDingbats\"", "ZapfDingbats"), PdfFontOutcome::Base14, "ZapfDingbats", "ZapfDingbats"},
        {key("Fancy", "Fancy Sans"), PdfFontOutcome::ViewerFallback, "Fancy", "Fancy Sans"},
        {key("Times", "Times"), PdfFontOutcome::ViewerFallback, "Times", "Times"},
    };
    for (const Case& c : cases) {
        const PdfFontTarget target = pdf_font_target(nullptr, c.key);
        EXPECT_EQ(target.outcome, c.outcome) << c.key.resolved_name;
        EXPECT_EQ(target.requested_name, c.requested);
        EXPECT_EQ(target.resolved_name, c.resolved);
        EXPECT_FALSE(target.face.has_value());
    }
}

}  // namespace
}  // namespace qm::page_analysis
