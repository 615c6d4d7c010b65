// Glyph runs of East Asian fallback text, synthetic bold and oblique runs, and SVG paths.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../canvas/canvas_test_util.h"
#include "shaping_fonts.h"
#include "text/glyph_run_recording.h"
#include "text/shaper.h"
#include "text/synthetic_style_run.h"

namespace qm::text {
namespace {

using canvas::CanvasCommand;
using canvas::mpt;
using canvas::Pt;
using canvas::pts;
using Commands = std::vector<CanvasCommand>;

const fonts::FontRegistry& painting_registry() {
    static const fonts::FontRegistry* registry = [] {
        auto* r = new fonts::FontRegistry();
        (void)fonts::register_font_data(*r, test::shaping_test_font(), "Shaping Test", fonts::FontSourceKind::FontAsset);
        (void)fonts::register_font_data(*r, test::read_fixture("fonts/shaping/cjk_cff.otf"), "Cjk Cff Test",
                                        fonts::FontSourceKind::FontAsset);
        r->shape_text_run = shape_text_run;
        return r;
    }();
    return *registry;
}

// Records what the string painter was asked to draw.
struct PainterLog {
    std::vector<std::string> texts;
    StringRunPainter painter() {
        return [this](canvas::Canvas& canvas, Pt x, Pt y, std::string_view text) {
            texts.emplace_back(text);
            canvas::canvas_push_command(canvas, canvas::DrawString{x, y, std::string(text)});
        };
    }
};

TEST(GlyphRunRecording, EastAsianTextInACffFallbackFace) {
    ParagraphStyle style;
    style.css_derived = true;
    style.font_size = pts(10);
    PainterLog log;
    canvas::Canvas canvas(pts(600), pts(800));
    const std::string text = "\xE6\xBC\xA2\xE5\xAD\x97";  // U+6F22 U+5B57
    record_glyph_run(painting_registry(), canvas, style, "Cjk Cff Test", "Shaping Test", pts(5), pts(20), text, log.painter());
    const Commands& c = canvas.commands();
    ASSERT_EQ(c.size(), 6u);
    const auto* run = c[0].get_if<canvas::DrawGlyphRun>();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->glyph_ids, (std::vector<std::uint16_t>{1, 2}));
    EXPECT_EQ(run->advances, (std::vector<canvas::PtPair>{{pts(10), Pt{}}, {pts(10), Pt{}}}));
    EXPECT_EQ(run->x, pts(5));
    EXPECT_EQ(run->y, pts(30));
    EXPECT_EQ(c[1], CanvasCommand(canvas::SaveState{}));
    EXPECT_EQ(c[2], CanvasCommand(canvas::SetTextRenderingMode{3}));
    EXPECT_EQ(c[3], CanvasCommand(canvas::DrawString{pts(5), pts(20), text}));
    EXPECT_EQ(c[4], CanvasCommand(canvas::RestoreState{}));
    EXPECT_EQ(c[5], CanvasCommand(canvas::SetTextRenderingMode{0}));  // the restore re-records the mode
}

TEST(GlyphRunRecording, OtherRunsGoToTheStringPainter) {
    struct Case {
        const char* name;
        bool css;
        const char* font;
        std::string text;
    } cases[] = {
        {"NotFromCss", false, "Cjk Cff Test", "\xE6\xBC\xA2"},
        {"PrimaryFont", true, "Shaping Test", "\xE6\xBC\xA2"},
        {"MixedText", true, "Cjk Cff Test", "\xE6\xBC\xA2" "a"},
        {"GlyphWithoutOutline", true, "Cjk Cff Test", "\xE6\xBC\xA2\xE3\x80\x80"},
        {"UnmappedCharacter", true, "Cjk Cff Test", "\xE4\xB8\xAD"},
        {"TrueTypeFace", true, "Shaping Test", "\xE6\xBC\xA2"},
        {"Empty", true, "Cjk Cff Test", ""},
    };
    for (const Case& c : cases) {
        ParagraphStyle style;
        style.css_derived = c.css;
        PainterLog log;
        canvas::Canvas canvas(pts(600), pts(800));
        const char* primary = std::string(c.name) == "TrueTypeFace" ? "Other" : "Shaping Test";
        record_glyph_run(painting_registry(), canvas, style, c.font, primary, pts(5), pts(20), c.text, log.painter());
        EXPECT_EQ(canvas.commands(), (Commands{canvas::DrawString{pts(5), pts(20), c.text}})) << c.name;
    }
}

TEST(SyntheticStyleRun, BoldGlyphRunAndSizeBand) {
    // "AV": advances 520 (kerned) and 600 units; at 12 pt 6.24 pt and 7.2 pt.
    canvas::Canvas canvas(pts(600), pts(800));
    canvas::canvas_set_fill_color(canvas, canvas::Color{0.0f, 0.0f, 1.0f});
    ASSERT_TRUE(draw_synthetic_style_run(painting_registry(), canvas, 0.0f, pts(12), false, "Shaping Test", pts(10),
                                         pts(20), "AV", mpt(375)));
    const Commands& c = canvas.commands();
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c[1], CanvasCommand(canvas::SaveState{}));
    EXPECT_EQ(c[2], CanvasCommand(canvas::SetStrokeColor{canvas::Color{0.0f, 0.0f, 1.0f}}));
    const auto* run = c[3].get_if<canvas::DrawSyntheticBoldGlyphRun>();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->glyph_ids, (std::vector<std::uint16_t>{test::kA, test::kV}));
    EXPECT_EQ(run->advances, (std::vector<canvas::PtPair>{{mpt(6240), Pt{}}, {mpt(7200), Pt{}}}));
    EXPECT_EQ(run->y, pts(32));
    EXPECT_EQ(run->stroke_width, mpt(375));
    EXPECT_EQ(c[4], CanvasCommand(canvas::RestoreState{}));

    struct Band {
        std::int64_t size;
        bool small_text;
        std::int64_t y;
        std::int64_t stroke;
    } bands[] = {{9000, false, 29120, 0}, {9001, false, 29001, 375}, {30000, false, 50120, 375},
                 {8000, true, 28000, 375}, {40000, true, 60120, 375}};
    for (const Band& b : bands) {
        canvas::Canvas banded(pts(600), pts(800));
        ASSERT_TRUE(draw_synthetic_style_run(painting_registry(), banded, 0.0f, mpt(b.size), b.small_text, "Shaping Test",
                                             pts(10), pts(20), "A", mpt(375)));
        const auto* r = banded.commands()[1].get_if<canvas::DrawSyntheticBoldGlyphRun>();
        ASSERT_NE(r, nullptr) << b.size;
        EXPECT_EQ(r->y, mpt(b.y)) << b.size;
        EXPECT_EQ(r->stroke_width, mpt(b.stroke)) << b.size;
    }
}

TEST(SyntheticStyleRun, UnregisteredFaceAndEmptyRun) {
    canvas::Canvas canvas(pts(600), pts(800));
    EXPECT_FALSE(draw_synthetic_style_run(painting_registry(), canvas, 0.0f, pts(12), false, "Nope", pts(10), pts(20), "A",
                                          mpt(375)));
    EXPECT_TRUE(draw_synthetic_style_run(painting_registry(), canvas, 0.25f, pts(12), false, "Shaping Test", pts(10),
                                         pts(20), "", mpt(375)));
    EXPECT_TRUE(canvas.commands().empty());
}

TEST(SyntheticStyleRun, ObliqueOutlinesAreShearedFilledAndStroked) {
    const OutlinePlacement placement{mpt(9875), mpt(31825), 0.012f, 0.25f};
    EXPECT_EQ(place_outline_point(placement, 10, 20), (canvas::Point{mpt(10055), mpt(31585)}));

    canvas::Canvas canvas(pts(600), pts(800));
    ASSERT_TRUE(draw_synthetic_style_run(painting_registry(), canvas, 0.25f, pts(12), false, "Shaping Test", pts(10),
                                         pts(20), "a", mpt(375)));
    const Commands& c = canvas.commands();
    // SaveState, SetLineWidth, a box contour (move, four lines, close), FillStroke, RestoreState.
    ASSERT_EQ(c.size(), 10u);
    EXPECT_EQ(c[1], CanvasCommand(canvas::SetLineWidth{mpt(375)}));
    // The pen starts at (10, 32); the 12 pt inset is (0.125, 0.175): origin (9.875, 31.825).
    // The box corner (50, -200) goes to x 9.875 + 0.6 - 0.6 (shear of 2.4 pt) = 9.875, y 34.225.
    EXPECT_EQ(c[2], CanvasCommand(canvas::MoveTo{mpt(9875), mpt(34225)}));
    EXPECT_EQ(c[8], CanvasCommand(canvas::FillStroke{}));
}

}  // namespace
}  // namespace qm::text
