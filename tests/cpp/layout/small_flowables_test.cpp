#include "layout/small_flowables.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "../canvas/canvas_test_util.h"
#include "canvas/canvas.h"
#include "layout/collapsible_space_flowable.h"
#include "text/line_decorations.h"
#include "text/run_drawing.h"

namespace qm::layout {
namespace {

using canvas::pts;

std::vector<canvas::CanvasCommand> drawn(const Flowable& f) {
    Canvas canvas = canvas::canvas_new(pts(100), pts(100));
    f.draw(canvas, pts(1), pts(2), pts(3), pts(4));
    return canvas.commands();
}

TEST(SmallFlowables, SpacerTakesTheWidthAndItsHeight) {
    BreakHints hints;
    hints.orphans = 4;
    const Spacer spacer(hints, pts(7));
    EXPECT_EQ(spacer.wrap(pts(50), pts(1)), (WrapSize{pts(50), pts(7)}));
    EXPECT_EQ(Spacer({}, pts(-3)).wrap(pts(50), pts(1)), (WrapSize{pts(50), Pt{}}));
    EXPECT_EQ(spacer.break_hints(), hints);
    EXPECT_TRUE(spacer.is_spacer());
    EXPECT_TRUE(drawn(spacer).empty());
}

// An empty spacer lets the margins around it collapse through; one with a height keeps them apart.
TEST(SmallFlowables, OnlyASpacerOfNoHeightCollapsesThrough) {
    EXPECT_EQ(Spacer({}, Pt{}).vertical_margins(pts(50)), (VerticalMargins{Pt{}, Pt{}, true}));
    EXPECT_EQ(Spacer({}, pts(-3)).vertical_margins(pts(50)), (VerticalMargins{Pt{}, Pt{}, true}));
    EXPECT_EQ(Spacer({}, canvas::pt_from_milli(10)).vertical_margins(pts(50)), std::nullopt);
}

TEST(SmallFlowables, ScreenReaderTextIsAnActualTextSpan) {
    const ScreenReaderTextFlowable text({}, std::make_shared<const std::string>(" hidden text "));
    EXPECT_EQ(text.wrap(pts(50), pts(50)), (WrapSize{Pt{}, Pt{}}));
    const std::vector<canvas::CanvasCommand> commands = drawn(text);
    ASSERT_EQ(commands.size(), 2u);
    const auto* begin = commands[0].get_if<canvas::BeginTagActualText>();
    ASSERT_NE(begin, nullptr);
    EXPECT_EQ(begin->role, "Span");
    EXPECT_EQ(begin->actual_text, " hidden text ");
    EXPECT_TRUE(commands[1].is<canvas::EndTag>());
    EXPECT_TRUE(drawn(ScreenReaderTextFlowable({}, std::make_shared<const std::string>(" \n "))).empty());
}

TEST(SmallFlowables, ForcedLineBreakAndCollapsibleSpace) {
    const ForcedLineBreakFlowable br(pts(14));
    EXPECT_EQ(br.wrap(pts(50), pts(1)), (WrapSize{Pt{}, pts(14)}));
    EXPECT_EQ(br.forced_line_break_height(), pts(14));

    SpaceLineMetrics metrics;
    metrics.width = pts(3);
    metrics.height = pts(12);
    metrics.first_baseline = pts(9);
    const CollapsibleSpaceFlowable space(metrics);
    EXPECT_EQ(space.wrap(pts(50), pts(1)), (WrapSize{pts(3), pts(12)}));
    EXPECT_TRUE(space.is_collapsible_space());
    const std::vector<canvas::CanvasCommand> commands = drawn(space);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], canvas::CanvasCommand(canvas::Meta{"qm.reading.text", " "}));
}

// What a space draws for a tagged page before its lines: its glyph in a Span of its own.
void draw_tagged_space(Canvas& canvas, const text::Paragraph& space, Pt x, Pt text_y) {
    canvas::canvas_begin_tag(canvas, "Span", std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt, false);
    canvas::canvas_set_fill_color(canvas, space.style->color);
    canvas::canvas_set_font_size(canvas, space.style->font_size);
    text::draw_runs_with_font_fallback(canvas, space, x, text_y, " ", text::DrawDirection::None);
    canvas::canvas_end_tag(canvas);
}

// Tagged text is read without its geometry: on a page that draws word spaces, a visible space
// between two inline items draws a space glyph where it stands, in a Span, so the words on each
// side stay apart. Another page, and a hidden space, keep only the marker.
TEST(SmallFlowables, WhereWordSpacesAreDrawnAVisibleSpaceDrawsItsGlyph) {
    struct Case {
        bool tagged;
        bool visible;
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}}) {
        text::ParagraphStyle style;
        style.font_size = pts(10);
        style.visible = c.visible;
        const auto text = std::make_shared<const text::Paragraph>(text::Paragraph::from_text(" ", style));
        SpaceLineMetrics metrics;
        metrics.width = pts(3);
        metrics.first_baseline = pts(9);
        Canvas canvas = canvas::canvas_new(pts(100), pts(100));
        if (c.tagged) canvas::canvas_draw_word_spaces(canvas);
        CollapsibleSpaceFlowable(metrics, text).draw(canvas, pts(1), pts(2), pts(3), pts(4));
        Canvas expected = canvas::canvas_new(pts(100), pts(100));
        canvas::canvas_meta(expected, "qm.reading.text", " ");
        // The glyph's em box top sits a font size above the baseline, 9 pt below the space's top.
        if (c.tagged && c.visible) draw_tagged_space(expected, *text, pts(1), pts(1));
        EXPECT_EQ(canvas.commands(), expected.commands()) << c.tagged << c.visible;
        const std::vector<canvas::CanvasCommand>& commands = canvas.commands();
        const auto glyphs = std::count_if(commands.begin(), commands.end(), [](const canvas::CanvasCommand& command) {
            const auto* string = command.get_if<canvas::DrawString>();
            return string != nullptr && string->text == " " && string->x == pts(1);
        });
        EXPECT_EQ(glyphs, c.tagged && c.visible ? 1 : 0);
    }
}

// A forced break draws its space glyph past the end of the line it ends, on the line's baseline:
// to the right of a left-to-right line, to the left of a right-to-left one. A hidden break, or one
// without a space, draws nothing.
TEST(SmallFlowables, AForcedBreakDrawsItsSpaceAtItsLinesEnd) {
    struct Case {
        bool with_space;
        bool visible;
        bool rtl;
    };
    for (const Case c : {Case{true, true, false}, Case{true, true, true}, Case{true, false, false},
                         Case{false, true, false}}) {
        text::ParagraphStyle style;
        style.font_size = pts(10);
        style.visible = c.visible;
        const auto text = std::make_shared<const text::Paragraph>(text::Paragraph::from_text(" ", style));
        const ForcedLineBreakFlowable br(pts(14), c.with_space ? text : nullptr);
        Canvas canvas = canvas::canvas_new(pts(100), pts(100));
        br.draw_line_end_space(canvas, pts(40), pts(20), c.rtl);
        std::vector<const canvas::DrawString*> strings;
        for (const canvas::CanvasCommand& command : canvas.commands())
            if (const auto* string = command.get_if<canvas::DrawString>()) strings.push_back(string);
        if (!c.with_space || !c.visible) {
            EXPECT_TRUE(canvas.commands().empty()) << c.with_space << c.visible;
            continue;
        }
        ASSERT_EQ(strings.size(), 1u) << c.rtl;
        const Pt x = strings.front()->x;
        if (c.rtl) {
            EXPECT_LT(x, pts(40));
        } else {
            EXPECT_EQ(x, pts(40));
        }
        Canvas expected = canvas::canvas_new(pts(100), pts(100));
        draw_tagged_space(expected, *text, x, pts(10));
        EXPECT_EQ(canvas.commands(), expected.commands()) << c.rtl;
    }
}

// A space in decorated text draws the text's lines across its width, as far as it is widened,
// from the baseline of the words beside it: 9 pt below its top.
TEST(SmallFlowables, ADecoratedSpaceDrawsTheLinesOfItsText) {
    text::ParagraphStyle style;
    style.underline = true;
    style.line_through = true;
    style.font_size = pts(10);
    const auto decorated = std::make_shared<const text::Paragraph>(text::Paragraph::from_text(" ", style));
    SpaceLineMetrics metrics;
    metrics.width = pts(3);
    metrics.height = pts(12);
    metrics.first_baseline = pts(9);
    const CollapsibleSpaceFlowable space(metrics, decorated);
    for (const Pt extra : {Pt{}, pts(2)}) {
        Canvas expected = canvas::canvas_new(pts(100), pts(100));
        canvas::canvas_meta(expected, "qm.reading.text", " ");
        const Pt width = canvas::pt_add(pts(3), extra);
        text::draw_line_decorations(expected, *decorated, style, pts(1), pts(1), width, " ", false);
        text::draw_line_decorations(expected, *decorated, style, pts(1), pts(1), width, " ", true);
        ASSERT_GT(expected.commands().size(), 1u);
        EXPECT_EQ(drawn(*space.with_wider_spaces(extra)), expected.commands());
    }
}

}  // namespace
}  // namespace qm::layout
