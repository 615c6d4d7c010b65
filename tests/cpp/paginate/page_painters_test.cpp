#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "canvas/debug_text.h"
#include "paginate/canvas_background_painter.h"
#include "paginate/page_background_painter.h"
#include "paginate/printer_marks_painter.h"
#include "paginate_test_support.h"

namespace qm::paginate {
namespace {

using canvas::CanvasCommand;
using test::mpt;
using test::pts;

std::vector<CanvasCommand> paint(const PagePainter& painter, Canvas canvas = canvas::canvas_new(pts(100), pts(200))) {
    painter.paint(canvas, PageContext{});
    return canvas.commands();
}

TEST(PageBackgroundPainter, FillsThePageAndTheBleed) {
    struct Case {
        float alpha;
        std::int64_t extent;
        std::vector<CanvasCommand> expected;
    };
    const canvas::Color red{1, 0, 0};
    const std::vector<Case> cases = {
        {1.0f, 0, {canvas::SaveState{}, canvas::SetFillColor{red},
                   canvas::DrawRect{Pt{}, Pt{}, pts(595), pts(842)}, canvas::RestoreState{}}},
        {1.5f, 6, {canvas::SaveState{}, canvas::SetFillColor{red},
                   canvas::DrawRect{pts(-6), pts(-6), pts(607), pts(854)}, canvas::RestoreState{}}},
        {0.25f, 72, {canvas::SaveState{}, canvas::SetFillColor{red}, canvas::SetOpacity{0.25f, 0.25f},
                     canvas::DrawRect{pts(-72), pts(-72), pts(739), pts(986)}, canvas::RestoreState{}}},
        {std::numeric_limits<float>::quiet_NaN(), 0,
         {canvas::SaveState{}, canvas::SetFillColor{red},
          canvas::DrawRect{Pt{}, Pt{}, pts(595), pts(842)}, canvas::RestoreState{}}},
        {0.0f, 0, {}},
        {-1.0f, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        const PageBackgroundPainter painter(pts(c.extent), pts(595), pts(842), css::CssColor{1, 0, 0, c.alpha});
        EXPECT_EQ(paint(painter), c.expected);
    }
    // The canvas's fill colour already black: no SetFillColor.
    const PageBackgroundPainter black(Pt{}, pts(10), pts(10), css::CssColor{0, 0, 0, 1});
    EXPECT_EQ(paint(black).size(), 3u);
}

TEST(CanvasBackgroundPainter, BracketsItsFill) {
    struct Case {
        Rect rect;
        float alpha;
        Rect filled;
        std::optional<float> opacity;
    };
    const Case cases[] = {
        {Rect{Pt{}, Pt{}, pts(595), pts(842)}, 1.0f, Rect{Pt{}, Pt{}, pts(595), pts(842)}, std::nullopt},
        {Rect{pts(10), pts(20), pts(595), pts(842)}, 0.7f,
         Rect{pts(10), mpt(20001), pts(595), mpt(841999)}, 0.7f},
        {Rect{Pt{}, mpt(1), pts(5), mpt(2)}, -0.5f, Rect{Pt{}, mpt(2), pts(5), mpt(1)}, 0.0f},
        {Rect{Pt{}, mpt(1), pts(5), mpt(1)}, 0.0f, Rect{Pt{}, mpt(1), pts(5), mpt(1)}, 0.0f},
        {Rect{Pt{}, pts(-1), pts(-5), Pt{}}, 1.0f, Rect{Pt{}, pts(-1), pts(-5), Pt{}}, std::nullopt},
    };
    for (const Case& c : cases) {
        const CanvasBackgroundPainter painter(c.rect, css::CssColor{0, 0, 1, c.alpha},
                                              std::make_shared<PageBackgroundPainter>(
                                                  Pt{}, pts(1), pts(1), css::CssColor{1, 1, 1, 1}));
        const std::vector<CanvasCommand> commands = paint(painter);
        std::vector<CanvasCommand> expected = {
            canvas::SaveState{}, canvas::SetFillColor{canvas::Color{1, 1, 1}},
            canvas::DrawRect{Pt{}, Pt{}, pts(1), pts(1)}, canvas::RestoreState{},
            canvas::Meta{"__qm_html_canvas_background", "begin"}, canvas::SaveState{},
            canvas::SetFillColor{canvas::Color{0, 0, 1}}};
        if (c.opacity) expected.push_back(canvas::SetOpacity{*c.opacity, *c.opacity});
        expected.push_back(canvas::DrawRect{c.filled.x, c.filled.y, c.filled.width, c.filled.height});
        expected.push_back(canvas::RestoreState{});
        expected.push_back(canvas::Meta{"__qm_html_canvas_background", "end"});
        EXPECT_EQ(commands, expected);
    }
}

TEST(CanvasBackgroundPainter, InstalledOnFramedTemplateCopies) {
    std::vector<PageTemplate> templates;
    templates.push_back(test::frame_template(PageTemplateKind::Default, "Page"));
    templates.push_back(test::make_template(PageTemplateKind::First, "First", {}));
    templates[0].painter = std::make_shared<PageBackgroundPainter>(Pt{}, pts(1), pts(1), css::CssColor{});
    const auto copies = with_canvas_background(templates, css::CssColor{1, 1, 1, 1});
    EXPECT_NE(copies[0].painter, templates[0].painter);
    EXPECT_EQ(copies[1].painter, nullptr);
    const std::vector<CanvasCommand> commands = paint(*copies[0].painter);
    EXPECT_TRUE(commands.front().is<canvas::SaveState>());
    EXPECT_EQ(commands.back(), CanvasCommand(canvas::Meta{"__qm_html_canvas_background", "end"}));
}

TEST(PrinterMarksPainter, CropMarks) {
    const PrinterMarksPainter painter(nullptr, pts(6), pts(100), pts(200), true, false);
    auto seg = [](std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
        return std::vector<CanvasCommand>{canvas::MoveTo{pts(x1), pts(y1)},
                                          canvas::LineTo{pts(x2), pts(y2)}};
    };
    std::vector<CanvasCommand> expected = {canvas::SaveState{},
                                           canvas::BeginArtifact{std::string("Page")},
                                           canvas::SetLineWidth{mpt(750)}};
    for (const auto& part : {seg(-6, 0, -3, 0), seg(103, 0, 106, 0), seg(-6, 200, -3, 200),
                             seg(103, 200, 106, 200), seg(0, -6, 0, -3), seg(0, 203, 0, 206),
                             seg(100, -6, 100, -3), seg(100, 203, 100, 206)}) {
        expected.insert(expected.end(), part.begin(), part.end());
    }
    expected.push_back(canvas::Stroke{});
    expected.push_back(canvas::EndMarkedContent{});
    expected.push_back(canvas::RestoreState{});
    EXPECT_EQ(paint(painter), expected);
}

TEST(PrinterMarksPainter, RegistrationMarks) {
    const PrinterMarksPainter painter(nullptr, pts(10), pts(100), pts(200), false, true);
    const std::vector<CanvasCommand> commands = paint(painter);
    const std::vector<CanvasCommand> first_mark = {
        canvas::SetLineWidth{mpt(313)},
        canvas::MoveTo{mpt(51250), mpt(-7500)},
        canvas::CurveTo{mpt(51250), mpt(-6810), mpt(50690), mpt(-6250), pts(50), mpt(-6250)},
    };
    ASSERT_GT(commands.size(), 5u);
    EXPECT_EQ(std::vector<CanvasCommand>(commands.begin() + 2, commands.begin() + 5), first_mark);
    const std::vector<CanvasCommand> first_lines = {
        canvas::SetLineWidth{mpt(625)},  canvas::MoveTo{mpt(47500), mpt(-7500)},
        canvas::LineTo{mpt(52500), mpt(-7500)}, canvas::MoveTo{pts(50), pts(-10)},
        canvas::LineTo{pts(50), pts(-5)}, canvas::Stroke{}};
    EXPECT_EQ(std::vector<CanvasCommand>(commands.begin() + 10, commands.begin() + 16), first_lines);
    std::vector<canvas::MoveTo> circle_starts;
    for (const auto& command : commands) {
        if (const auto* move = command.get_if<canvas::MoveTo>()) circle_starts.push_back(*move);
    }
    ASSERT_EQ(circle_starts.size(), 12u);
    // Each mark starts at (cx + r, cy), r = 1.25.
    EXPECT_EQ(circle_starts[3], (canvas::MoveTo{mpt(51250), mpt(207500)}));
    EXPECT_EQ(circle_starts[6], (canvas::MoveTo{mpt(-6250), pts(100)}));
    EXPECT_EQ(circle_starts[7], (canvas::MoveTo{mpt(-7500), mpt(97500)}));
    EXPECT_EQ(circle_starts[9], (canvas::MoveTo{mpt(108750), pts(100)}));
}

TEST(PrinterMarksPainter, DerivedLengthsRoundFromTheOffset) {
    struct Case {
        std::int64_t offset_milli;
        std::int64_t width_milli;
        std::size_t index;  // of the command to check
        CanvasCommand expected;
    };
    const Case cases[] = {
        // half = 3.501 (3500.5 rounded away from zero).
        {7001, 100000, 4, canvas::LineTo{mpt(-3501), Pt{}}},
        // circle width L / 32 = 188.47 -> 0.188.
        {6031, 100000, 2, canvas::SetLineWidth{mpt(188)}},
        // centre offset L * 3 / 4 = 4501.5 -> 4.502; radius L / 8 = 750.25 -> 0.750.
        {6002, 100000, 3, canvas::MoveTo{mpt(50750), mpt(-4502)}},
        // W / 2 = 50.0005 -> 50.001; radius 6.010 / 8 = 0.751.
        {6010, 100001, 3, canvas::MoveTo{mpt(50001 + 751), mpt(-4508)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset_milli);
        const bool crop = c.offset_milli == 7001;
        const PrinterMarksPainter painter(nullptr, mpt(c.offset_milli), mpt(c.width_milli), pts(200),
                                          crop, !crop);
        const std::vector<CanvasCommand> commands = paint(painter);
        ASSERT_GT(commands.size(), c.index);
        EXPECT_EQ(commands[c.index], c.expected) << canvas::debug_text(commands[c.index]);
    }
}

TEST(PrinterMarksPainter, ResetsStrokeStateAndRunsPreviousFirst) {
    Canvas canvas = canvas::canvas_new(pts(100), pts(200));
    canvas::canvas_set_stroke_color(canvas, canvas::Color{1, 0, 0});
    canvas::canvas_set_line_cap(canvas, 1);
    canvas::canvas_set_line_join(canvas, 2);
    canvas::canvas_set_line_width(canvas, mpt(750));
    const std::size_t before = canvas.commands().size();
    const PrinterMarksPainter painter(
        std::make_shared<PageBackgroundPainter>(Pt{}, pts(1), pts(1), css::CssColor{0, 1, 0, 1}),
        pts(6), pts(100), pts(200), true, false);
    painter.paint(canvas, PageContext{});
    const auto& commands = canvas.commands();
    EXPECT_TRUE(commands[before + 4].is<canvas::SaveState>());
    EXPECT_EQ(commands[before + 6], CanvasCommand(canvas::SetStrokeColor{canvas::Color{0, 0, 0}}));
    EXPECT_EQ(commands[before + 7], CanvasCommand(canvas::SetLineCap{0}));
    EXPECT_EQ(commands[before + 8], CanvasCommand(canvas::SetLineJoin{0}));
    // The line width is already 0.75: the first segment follows at once.
    EXPECT_TRUE(commands[before + 9].is<canvas::MoveTo>());

    // Neither flag: only the frame of the painter.
    const PrinterMarksPainter none(nullptr, pts(6), pts(100), pts(200), false, false);
    EXPECT_EQ(paint(none), (std::vector<CanvasCommand>{canvas::SaveState{},
                                                        canvas::BeginArtifact{std::string("Page")},
                                                        canvas::EndMarkedContent{}, canvas::RestoreState{}}));
}

TEST(PrinterMarksPainter, ChainedOnlyWhenAsked) {
    PageTemplate plain = test::frame_template(PageTemplateKind::Default, "Page");
    EXPECT_EQ(add_printer_marks_painter(plain, pts(1), pts(1), pts(2), false, false).painter, nullptr);
    const PageTemplate marked = add_printer_marks_painter(plain, pts(100), pts(200), pts(-3), true, false);
    ASSERT_NE(marked.painter, nullptr);
    // A negative bleed gives the 6 pt offset.
    const std::vector<CanvasCommand> commands = paint(*marked.painter);
    EXPECT_EQ(commands[3], CanvasCommand(canvas::MoveTo{pts(-6), Pt{}}));
}

}  // namespace
}  // namespace qm::paginate
