#include "layout/paragraph_line_marks.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>

#include "test_points.h"

namespace qm::layout::test {
namespace {

// Lines 10 pt apart from `first` down, each reaching 9 pt below its top.
MarkedParagraph paragraph(double first, int lines, std::uint32_t orphans = 3, std::uint32_t widows = 3) {
    MarkedParagraph out{orphans, widows, {}, {}};
    for (int i = 0; i < lines; ++i) {
        out.line_tops.push_back(pt(first + 10.0 * i));
        out.line_bottoms.push_back(pt(first + 10.0 * i + 9));
    }
    return out;
}

struct KeptCut {
    const char* name;
    std::vector<MarkedParagraph> paragraphs;
    double window_top;
    double cut;
    double kept;
    // How far down the lines an earlier fragment showed reach.
    std::optional<double> shown_before = std::nullopt;
};

void expect_kept(std::span<const KeptCut> cases, Pt (MarkedParagraphs::*keep)(const WindowStart&, Pt) const) {
    for (const KeptCut& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowStart window{pt(c.window_top), c.shown_before ? std::optional(pt(*c.shown_before)) : std::nullopt};
        EXPECT_EQ((MarkedParagraphs(c.paragraphs).*keep)(window, pt(c.cut)), pt(c.kept));
    }
}

TEST(ParagraphLineMarks, CutKeepsOrphansAndWidows) {
    const KeptCut cases[] = {
        {"parts none", {paragraph(0, 10)}, 0, 200, 200},
        {"above the paragraph", {paragraph(100, 10)}, 0, 100, 100},
        {"leaves enough on both sides", {paragraph(0, 10)}, 0, 50, 50},
        {"one orphan: the paragraph moves on", {paragraph(0, 10)}, 0, 10, 0},
        {"two orphans", {paragraph(0, 10)}, 0, 20, 0},
        {"two widows: a line moves on with them", {paragraph(0, 10)}, 0, 80, 70},
        {"one widow", {paragraph(0, 10)}, 0, 90, 70},
        {"too short to part", {paragraph(5, 5)}, 0, 35, 5},
        {"lines above the window are not orphans", {paragraph(0, 20)}, 100, 120, 100},
        {"and count for neither side", {paragraph(0, 20)}, 100, 130, 130},
        {"orphans 1 widows 1", {paragraph(0, 10, 1, 1)}, 0, 10, 10},
        {"the higher of two paragraphs' cuts", {paragraph(0, 10), paragraph(3, 4, 2, 2)}, 0, 25, 23},
        {"a paragraph moved on leaves another too few", {paragraph(0, 10, 4, 3), paragraph(25, 3, 1, 3)}, 0, 40, 0},
        {"paragraphs wholly above or below the window part at none",
         {paragraph(0, 3), paragraph(100, 10), paragraph(300, 5)}, 100, 150, 150},
        {"a paragraph beside, higher but drawn later", {paragraph(100, 10), paragraph(95, 4)}, 100, 120, 100},
        {"lines shown before are no orphans", {paragraph(0, 20)}, 0, 50, 30, 29},
        {"the window's own lines are", {paragraph(0, 20)}, 0, 60, 60, 29},
        {"shown before a paragraph beside", {paragraph(0, 20), paragraph(4, 20)}, 0, 50, 30, 33},
    };
    expect_kept(cases, &MarkedParagraphs::cut_keeping_orphans_and_widows);
}

// Parted by how far down the lines reach, a line stays where its foot lies at or above the point.
TEST(ParagraphLineMarks, PartingByLineFeetKeepsOrphansAndWidows) {
    const KeptCut cases[] = {
        {"parts none", {paragraph(0, 10)}, 0, 200, 200},
        {"leaves enough on both sides", {paragraph(0, 10)}, 0, 49, 49},
        {"a line whose foot is at the point stays", {paragraph(0, 10)}, 0, 39, 39},
        {"one orphan: the paragraph moves on", {paragraph(0, 10)}, 0, 9, 8.999},
        {"two widows: a line moves on with them", {paragraph(0, 10)}, 0, 79, 78.999},
        {"a cell short of widows moves lines beside it on", {paragraph(0, 10), paragraph(4, 10, 2, 2)}, 0, 95, 78.999},
        {"lines shown before are no orphans", {paragraph(0, 20)}, 0, 49, 38.999, 29},
        {"the window's own lines are", {paragraph(0, 20)}, 0, 59, 59, 29},
    };
    expect_kept(cases, &MarkedParagraphs::parting_keeping_orphans_and_widows);
}

TEST(ParagraphLineMarks, MarksAreTakenOutWhereTheyStood) {
    Canvas canvas = canvas::canvas_new(pt(100), pt(100));
    canvas::canvas_fill_rect(canvas, pt(0), pt(0), pt(1), pt(1));
    begin_paragraph_lines(canvas, 4, 5);
    EXPECT_EQ(canvas.commands().size(), 1u) << "a canvas that does not ask records no marks";

    canvas::canvas_mark_paragraph_lines(canvas);
    begin_paragraph_lines(canvas, 4, 5);
    mark_paragraph_line(canvas);
    canvas::canvas_fill_rect(canvas, pt(0), pt(10), pt(1), pt(1));
    mark_paragraph_line(canvas);
    end_paragraph_lines(canvas);
    canvas::canvas_fill_rect(canvas, pt(0), pt(20), pt(1), pt(1));
    std::vector<canvas::CanvasCommand> commands = canvas.commands();

    const std::vector<ParagraphLineMark> marks = take_paragraph_line_marks(commands);
    using Kind = ParagraphLineMark::Kind;
    ASSERT_EQ(marks.size(), 4u);
    EXPECT_EQ(commands.size(), 3u);
    const std::pair<Kind, std::size_t> expected[] = {{Kind::Begin, 1}, {Kind::Line, 1}, {Kind::Line, 2},
                                                    {Kind::End, 2}};
    for (std::size_t i = 0; i < marks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(marks[i].kind, expected[i].first);
        EXPECT_EQ(marks[i].before, expected[i].second);
    }
    EXPECT_EQ(marks[0].orphans, 4u);
    EXPECT_EQ(marks[0].widows, 5u);
}

}  // namespace
}  // namespace qm::layout::test
