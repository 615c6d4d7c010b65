// Decoration lines, ink gaps, skip-ink and the text-decoration geometry, with worked values.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../canvas/canvas_test_util.h"
#include "shaping_fonts.h"
#include "text/decoration_gaps.h"
#include "text/decoration_line.h"
#include "text/shaper.h"
#include "text/text_decorations.h"
#include "text/underline_skip_ink.h"

namespace qm::text {
namespace {

using canvas::CanvasCommand;
using canvas::mpt;
using canvas::Pt;
using canvas::pts;
using Commands = std::vector<CanvasCommand>;

canvas::Canvas blank_canvas() { return canvas::Canvas(pts(600), pts(800)); }

Commands recorded(const canvas::Canvas& c) { return c.commands(); }

TEST(DecorationLine, SolidDoubleDottedDashed) {
    struct Case {
        const char* name;
        DecorationStyle style;
        std::int64_t thickness_milli;
        Commands expected;
    } cases[] = {
        {"SolidWidthAlreadySet", DecorationStyle::Solid, 1500,
         {canvas::SetDash{{}, Pt{}}, canvas::MoveTo{pts(10), pts(20)}, canvas::LineTo{pts(60), pts(20)}, canvas::Stroke{}}},
        {"Double", DecorationStyle::Double, 1500,
         {canvas::SetDash{{}, Pt{}}, canvas::MoveTo{pts(10), pts(17)}, canvas::LineTo{pts(60), pts(17)}, canvas::Stroke{},
          canvas::SetDash{{}, Pt{}}, canvas::MoveTo{pts(10), pts(23)}, canvas::LineTo{pts(60), pts(23)}, canvas::Stroke{}}},
        {"DoubleThinKeepsOnePoint", DecorationStyle::Double, 300,
         {canvas::SetDash{{}, Pt{}}, canvas::SetLineWidth{mpt(300)}, canvas::MoveTo{pts(10), pts(19)},
          canvas::LineTo{pts(60), pts(19)}, canvas::Stroke{}, canvas::SetDash{{}, Pt{}}, canvas::MoveTo{pts(10), pts(21)},
          canvas::LineTo{pts(60), pts(21)}, canvas::Stroke{}}},
        {"Dotted", DecorationStyle::Dotted, 1500,
         {canvas::SetLineCap{1}, canvas::SetDash{{mpt(15), pts(3)}, Pt{}}, canvas::MoveTo{pts(10), pts(20)},
          canvas::LineTo{pts(60), pts(20)}, canvas::Stroke{}, canvas::SetDash{{}, Pt{}}, canvas::SetLineCap{0}}},
        {"Dashed", DecorationStyle::Dashed, 1500,
         {canvas::SetDash{{mpt(4500), pts(3)}, Pt{}}, canvas::MoveTo{pts(10), pts(20)}, canvas::LineTo{pts(60), pts(20)},
          canvas::Stroke{}, canvas::SetDash{{}, Pt{}}}},
        {"ZeroThicknessDrawsNothing", DecorationStyle::Dashed, 0, {}},
        {"NegativeThicknessDrawsNothing", DecorationStyle::Solid, -500, {}},
    };
    for (const Case& c : cases) {
        canvas::Canvas canvas = blank_canvas();
        canvas::canvas_set_line_width(canvas, mpt(1500));
        const std::size_t before = canvas.commands().size();
        draw_decoration_line(c.style, canvas, pts(10), pts(20), pts(50), mpt(c.thickness_milli));
        const Commands all = recorded(canvas);
        EXPECT_EQ(Commands(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), c.expected) << c.name;
    }
}

TEST(DecorationLine, WavyHalfWaves) {
    canvas::Canvas canvas = blank_canvas();
    draw_decoration_line(DecorationStyle::Wavy, canvas, pts(10), pts(20), pts(50), mpt(1500));
    std::vector<canvas::CurveTo> curves;
    for (const CanvasCommand& c : canvas.commands())
        if (const auto* curve = c.get_if<canvas::CurveTo>()) curves.push_back(*curve);
    ASSERT_EQ(curves.size(), 12u);  // eleven full half waves and a short last one
    EXPECT_EQ(curves.front(), (canvas::CurveTo{mpt(12250), mpt(18125), mpt(12250), mpt(18125), mpt(14500), pts(20)}));
    EXPECT_EQ(curves.back(), (canvas::CurveTo{pts(60), mpt(21875), mpt(59500), mpt(21875), pts(60), pts(20)}));

    canvas::Canvas shorter = blank_canvas();
    draw_decoration_line(DecorationStyle::Wavy, shorter, pts(10), pts(20), pts(48), mpt(1500));
    const auto* last = shorter.commands()[shorter.commands().size() - 2].get_if<canvas::CurveTo>();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->x1, mpt(57250));
    EXPECT_EQ(last->x2, mpt(55750));

    canvas::Canvas empty = blank_canvas();
    draw_decoration_line(DecorationStyle::Wavy, empty, pts(10), pts(20), Pt{}, mpt(1500));
    EXPECT_TRUE(empty.commands().empty());
}

// A closed box contour (100, -200)..(500, 700) in font units, its closing edge drawn as outline
// readers write it.
fonts::ShapedGlyphOutline box_glyph(std::int32_t advance = 600) {
    fonts::ShapedGlyphOutline g;
    g.segments = {fonts::GlyphOutlineSegment::move_to(100, -200), fonts::GlyphOutlineSegment::line_to(500, -200),
                  fonts::GlyphOutlineSegment::line_to(500, 700), fonts::GlyphOutlineSegment::line_to(100, 700),
                  fonts::GlyphOutlineSegment::line_to(100, -200), fonts::GlyphOutlineSegment{fonts::SegmentKind::Close, {}}};
    g.x_advance = advance;
    g.units_per_em = 1000;
    return g;
}

fonts::ShapedGlyphOutline arch(fonts::GlyphOutlineSegment curve) {
    fonts::ShapedGlyphOutline g;
    g.segments = {fonts::GlyphOutlineSegment::move_to(0, 0), curve, fonts::GlyphOutlineSegment::line_to(0, 0),
                  fonts::GlyphOutlineSegment{fonts::SegmentKind::Close, {}}};
    g.units_per_em = 1000;
    return g;
}

TEST(DecorationGaps, InkExtentsInTheBand) {
    struct Case {
        const char* name;
        std::vector<fonts::ShapedGlyphOutline> glyphs;
        float skew;
        std::int64_t band_top, band_bottom, stroke;
        std::vector<DecorationGap> expected;
    } cases[] = {
        {"TwoBoxes", {box_glyph(), box_glyph()}, 0, -1000, 1000, 0, {{pts(21), pts(25)}, {pts(27), pts(31)}}},
        {"BoldStrokeWidens", {box_glyph()}, 0, -1000, 1000, 2000, {{pts(20), pts(26)}}},
        {"NegativeStrokeNarrows", {box_glyph()}, 0, -1000, 1000, -2000, {{pts(22), pts(24)}}},
        {"Skew", {box_glyph()}, 0.25f, -1000, 1000, 0, {{mpt(20750), mpt(25250)}}},
        {"QuadraticCrossings", {arch(fonts::GlyphOutlineSegment::quad_to(500, 1000, 1000, 0))}, 0, -3000, -1000, 0,
         {{mpt(20528), mpt(29472)}}},
        {"CubicCrossings", {arch(fonts::GlyphOutlineSegment::curve_to(0, 1000, 1000, 1000, 1000, 0))}, 0, -3000, -1000, 0,
         {{mpt(20035), mpt(29965)}}},
        {"InvertedBandStillCrosses", {box_glyph()}, 0, 1000, -1000, 0, {{pts(21), pts(25)}}},
    };
    for (const Case& c : cases) {
        std::vector<DecorationGap> gaps;
        position_decoration_gaps(gaps, c.glyphs, c.skew, pts(10), pts(20), mpt(c.band_top), mpt(c.band_bottom), mpt(c.stroke));
        EXPECT_EQ(gaps, c.expected) << c.name;
    }
}

// A registry with the shaping test font, shaped by our shaper.
const fonts::FontRegistry& shaping_registry() {
    static const fonts::FontRegistry* registry = [] {
        auto* r = new fonts::FontRegistry();
        (void)fonts::register_font_data(*r, test::shaping_test_font(), "Shaping Test", fonts::FontSourceKind::FontAsset);
        r->shape_text_run = shape_text_run;
        return r;
    }();
    return *registry;
}

ResolvedFonts shaping_fonts() {
    ResolvedFonts resolved;
    resolved.primary = std::make_shared<const std::string>("Shaping Test");
    resolved.families = std::make_shared<const fonts::FamilyCandidates>(
        fonts::resolve_family_candidates(shaping_registry(), resolved.primary, {}));
    return resolved;
}

TEST(UnderlineSkipInk, GapsAcrossGlyphsAreWidenedAndMerged) {
    ParagraphStyle style;
    style.font_size = pts(12);
    // Box glyphs reach 2.4 pt below the baseline, through the band of an underline 1.8 pt below.
    auto gaps = measure_underline_ink_gaps(&shaping_registry(), style, shaping_fonts(), "ab", pts(50), mpt(1800), mpt(960));
    EXPECT_EQ(gaps, (std::vector<DecorationGap>{{Pt{}, mpt(12480)}}));
    // Letter spacing cuts the text into pieces placed 1 pt further apart each (the space glyph
    // of this font has ink too).
    style.letter_spacing = pts(1);
    gaps = measure_underline_ink_gaps(&shaping_registry(), style, shaping_fonts(), "a b", pts(50), mpt(1800), mpt(960));
    EXPECT_EQ(gaps, (std::vector<DecorationGap>{{Pt{}, mpt(6360)}, {mpt(6640), mpt(10360)}, {mpt(10640), mpt(17480)}}));
    // Skip-ink off, a thin line, no registry, vertical text: no gaps.
    ParagraphStyle none = style;
    none.text_decoration_skip_ink = style::TextDecorationSkipInk::None;
    EXPECT_TRUE(measure_underline_ink_gaps(&shaping_registry(), none, shaping_fonts(), "ab", pts(50), mpt(1800), mpt(960)).empty());
    EXPECT_TRUE(measure_underline_ink_gaps(&shaping_registry(), style, shaping_fonts(), "ab", pts(50), mpt(1800), mpt(751)).empty());
    EXPECT_TRUE(measure_underline_ink_gaps(nullptr, style, shaping_fonts(), "ab", pts(50), mpt(1800), mpt(960)).empty());
    ParagraphStyle vertical = style;
    vertical.writing_mode = style::WritingMode::VerticalRl;
    EXPECT_TRUE(measure_underline_ink_gaps(&shaping_registry(), vertical, shaping_fonts(), "ab", pts(50), mpt(1800), mpt(960)).empty());
}

TEST(UnderlineSkipInk, EvenOddClipRectangles) {
    canvas::Canvas canvas = blank_canvas();
    clip_underline_gaps(canvas, pts(100), mpt(213800), pts(50), mpt(480), {{mpt(40), mpt(2960)}});
    const Commands& c = canvas.commands();
    ASSERT_EQ(c.size(), 11u);
    EXPECT_EQ(c[0], CanvasCommand(canvas::MoveTo{pts(28), mpt(141800)}));
    EXPECT_EQ(c[2], CanvasCommand(canvas::LineTo{pts(222), mpt(285800)}));
    EXPECT_EQ(c[5], CanvasCommand(canvas::MoveTo{mpt(100040), mpt(212945)}));
    EXPECT_EQ(c[7], CanvasCommand(canvas::LineTo{mpt(102960), mpt(214655)}));
    EXPECT_EQ(c[10], CanvasCommand(canvas::ClipPath{true}));
}

struct GeometryCase {
    const char* name;
    bool css;
    std::int64_t size_milli;
    std::int64_t overline, underline, line_through;  // centres at y 200
    std::int64_t thickness;
};

TEST(TextDecorations, GeometryByRuleSet) {
    const GeometryCase cases[] = {
        {"Metric12", false, 12000, 201200, 213200, 208400, 600},
        {"Metric10", false, 10000, 201000, 211000, 207000, 500},
        {"Metric20", false, 20000, 202000, 222000, 214000, 1000},
        {"Css12", true, 12000, 200120, 212750, 208400, 750},
    };
    for (const GeometryCase& c : cases) {
        ParagraphStyle style;
        style.css_derived = c.css;
        style.font_size = mpt(c.size_milli);
        const DecorationGeometry g = decoration_geometry(nullptr, style, {});
        const Pt baseline = canvas::pt_add(pts(200), style.font_size);
        EXPECT_EQ(canvas::pt_add(baseline, g.overline_offset), mpt(c.overline)) << c.name;
        EXPECT_EQ(canvas::pt_add(baseline, g.underline_offset), mpt(c.underline)) << c.name;
        EXPECT_EQ(canvas::pt_add(baseline, g.line_through_offset), mpt(c.line_through)) << c.name;
        EXPECT_EQ(g.underline_thickness, mpt(c.thickness)) << c.name;
        EXPECT_EQ(g.overline_thickness, mpt(c.thickness)) << c.name;
    }
}

TEST(TextDecorations, CssAutomaticThicknessAndExplicitValues) {
    const std::pair<std::int64_t, std::int64_t> by_size[] = {{7000, 750}, {12000, 750}, {16000, 1500}, {22490, 1500},
                                                             {22500, 2250}, {30000, 3000}, {40000, 3750}};
    for (const auto& [size, thickness] : by_size) {
        ParagraphStyle style;
        style.css_derived = true;
        style.font_size = mpt(size);
        EXPECT_EQ(decoration_geometry(nullptr, style, {}).underline_thickness, mpt(thickness)) << size;
    }
    struct Explicit {
        const char* name;
        bool css;
        css::CssLength length;
        std::int64_t thickness;
    } explicit_cases[] = {
        {"Percent3", false, css::CssLength::percent(0.03f), 500},
        {"Percent50", false, css::CssLength::percent(0.5f), 6000},
        {"EmMetric", false, css::CssLength::em(0.01f), 120},
        {"EmCss", true, css::CssLength::em(0.01f), 750},
        {"NegativeAbsoluteMetric", false, css::CssLength::absolute(pts(-1)), 0},
        {"NegativeAbsoluteCss", true, css::CssLength::absolute(pts(-1)), 750},
    };
    for (const Explicit& c : explicit_cases) {
        ParagraphStyle style;
        style.css_derived = c.css;
        style.font_size = pts(12);
        style.text_decoration_thickness = c.length;
        EXPECT_EQ(decoration_geometry(nullptr, style, {}).line_through_thickness, mpt(c.thickness)) << c.name;
    }
    // Keyword under (metric rules only) and an explicit offset to the line's top edge.
    ParagraphStyle under;
    under.font_size = pts(12);
    under.text_underline_position.vertical = 2;
    EXPECT_EQ(decoration_geometry(nullptr, under, {}).underline_offset, mpt(3360));
    under.css_derived = true;
    EXPECT_EQ(decoration_geometry(nullptr, under, {}).underline_offset, mpt(750));
    ParagraphStyle offset;
    offset.font_size = pts(12);
    offset.text_underline_offset = css::CssLength::absolute(pts(-2));
    EXPECT_EQ(decoration_geometry(nullptr, offset, {}).underline_offset, canvas::pt_sub(mpt(300), pts(2)));
}

TEST(TextDecorations, PassesAndColour) {
    ParagraphStyle style;
    style.line_through = true;
    style.text_decoration_color = canvas::Color{1.0f, 0.0f, 0.0f};
    canvas::Canvas canvas = blank_canvas();
    draw_text_decorations(nullptr, style, {}, canvas, pts(100), pts(200), pts(50), std::nullopt, false);
    EXPECT_TRUE(canvas.commands().empty());  // a line-through has nothing beneath the text
    canvas::Canvas after = blank_canvas();
    draw_text_decorations(nullptr, style, {}, after, pts(100), pts(200), pts(50), std::nullopt, true);
    ASSERT_GE(after.commands().size(), 7u);
    EXPECT_EQ(after.commands()[3], CanvasCommand(canvas::SetLineWidth{mpt(600)}));
    EXPECT_EQ(after.commands()[4], CanvasCommand(canvas::MoveTo{pts(100), mpt(208400)}));
    canvas::Canvas nothing = blank_canvas();
    draw_text_decorations(nullptr, style, {}, nothing, pts(100), pts(200), Pt{}, std::nullopt, true);
    EXPECT_TRUE(nothing.commands().empty());
}

// The stroke colours a pass sets, in order.
std::vector<canvas::Color> stroke_colours(const canvas::Canvas& canvas) {
    std::vector<canvas::Color> colours;
    for (const CanvasCommand& command : canvas.commands())
        if (const auto* set = command.get_if<canvas::SetStrokeColor>()) colours.push_back(set->color);
    return colours;
}

TEST(TextDecorations, OuterDecorationsArePaintedOutermostFirstInTheirPasses) {
    const canvas::Color red{1.0f, 0.0f, 0.0f}, green{0.0f, 1.0f, 0.0f}, blue{0.0f, 0.0f, 1.0f};
    auto outermost = std::make_shared<const style::PropagatedDecoration>(
        style::PropagatedDecoration{{true, false, false}, blue, style::TextDecorationStyle::Solid, {}, {}, {}, nullptr});
    ParagraphStyle style;
    style.underline = true;
    style.text_decoration_color = red;
    style.outer_decorations = std::make_shared<const style::PropagatedDecoration>(
        style::PropagatedDecoration{{false, false, true}, green, style::TextDecorationStyle::Solid, {}, {}, {}, outermost});
    canvas::Canvas before = blank_canvas();
    draw_text_decorations(nullptr, style, {}, before, pts(100), pts(200), pts(50), std::nullopt, false);
    EXPECT_EQ(stroke_colours(before), (std::vector<canvas::Color>{blue, red}));
    canvas::Canvas after = blank_canvas();
    draw_text_decorations(nullptr, style, {}, after, pts(100), pts(200), pts(50), std::nullopt, true);
    EXPECT_EQ(stroke_colours(after), (std::vector<canvas::Color>{green}));
}

// Text in another size draws an outer box's decoration as that box's own text would: from the
// same baseline, at the box's offset and thickness.
TEST(TextDecorations, AnOuterDecorationIsPlacedAndSizedByItsBoxsFont) {
    const struct Case {
        const char* name;
        style::TextDecorationLines lines;
        style::DecorationThickness thickness;
        std::optional<css::CssLength> underline_offset;
    } cases[] = {
        {"underline", {true, false, false}, style::AutoKeyword{}, std::nullopt},
        {"overline", {false, true, false}, style::AutoKeyword{}, std::nullopt},
        {"underline offset and em thickness", {true, false, false}, css::CssLength::em(0.2f),
         css::CssLength::em(0.5f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParagraphStyle box;
        box.css_derived = true;
        box.font_size = pts(12);
        box.underline = c.lines.underline;
        box.overline = c.lines.overline;
        box.text_decoration_thickness = c.thickness;
        box.text_underline_offset = c.underline_offset;
        ParagraphStyle big;
        big.css_derived = true;
        big.font_size = pts(30);
        big.text_underline_offset = css::CssLength::absolute(pts(9));
        big.outer_decorations = std::make_shared<const style::PropagatedDecoration>(style::PropagatedDecoration{
            c.lines, {}, style::TextDecorationStyle::Solid, c.thickness, pts(12).value, c.underline_offset, nullptr});
        // Both baselines at 212 pt.
        canvas::Canvas own = blank_canvas();
        draw_text_decorations(nullptr, box, {}, own, pts(100), pts(200), pts(50), std::nullopt, false);
        canvas::Canvas outer = blank_canvas();
        draw_text_decorations(nullptr, big, {}, outer, pts(100), pts(182), pts(50), std::nullopt, false);
        ASSERT_FALSE(own.commands().empty());
        EXPECT_EQ(outer.commands(), own.commands());
    }
}

TEST(TextDecorations, UnderlineWithInkGapsIsClipped) {
    ParagraphStyle style;
    style.underline = true;
    style.css_derived = true;
    style.font_size = pts(20);  // a 1.5 pt underline 1.5 pt below the baseline
    canvas::Canvas canvas = blank_canvas();
    draw_text_decorations(&shaping_registry(), style, shaping_fonts(), canvas, pts(100), pts(200), pts(50), "ab", false);
    std::size_t clips = 0, strokes = 0;
    for (const CanvasCommand& c : canvas.commands()) {
        clips += c.get_if<canvas::ClipPath>() != nullptr;
        strokes += c.get_if<canvas::Stroke>() != nullptr;
    }
    EXPECT_EQ(clips, 1u);
    EXPECT_EQ(strokes, 1u);
}

}  // namespace
}  // namespace qm::text
