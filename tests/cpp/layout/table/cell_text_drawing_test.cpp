// Vertical alignment and line placement of cell text, and fragments whose ranges run past
// the rows.

#include "layout/table/cell_text_drawing.h"

#include <gtest/gtest.h>

#include "canvas/canvas.h"
#include "canvas/debug_text.h"
#include "table_test_support.h"

namespace qm::layout {
namespace {

using namespace table_test;

// Middle text sits exactly halfway through the free space, as block content does, whatever
// its wrapping: a row of one-line cells keeps them level.
TEST(CellTextAlignment, VerticalOffsets) {
    struct Case {
        const char* name;
        InlineAlignKind kind;
        double content_height;
        bool no_wrap;
        double text_y;
    };
    const std::vector<Case> cases = {
        {"top", InlineAlignKind::Top, 56, false, 5011},
        {"baseline", InlineAlignKind::Baseline, 56, false, 5011},
        {"bottom", InlineAlignKind::Bottom, 56, false, 5025},
        {"middle", InlineAlignKind::Middle, 56, false, 5018},
        {"middle, half a point", InlineAlignKind::Middle, 56.5, false, 5018.25},
        {"middle, rounded away", InlineAlignKind::Middle, 56.001, false, 5018.001},
        {"middle, no free space", InlineAlignKind::Middle, 42, false, 5011},
        {"bottom, taller text", InlineAlignKind::Bottom, 36, false, 5005},
        {"middle, taller text", InlineAlignKind::Middle, 36, false, 5008},
        {"middle, no-wrap taller text", InlineAlignKind::Middle, 36, true, 5008},
        {"middle, no-wrap", InlineAlignKind::Middle, 56, true, 5018},
        {"middle, one milli-point short", InlineAlignKind::Middle, 41.999, false, 5010.999},
    };
    const TableFlowable table = TableFlowable::make({});
    for (const Case& c : cases) {
        TableCell cell = text_cell("a\nb\nc");
        cell.line_height = pt(14);
        cell.vertical_align = CellVerticalAlign{c.kind, Pt{}};
        cell.no_wrap = c.no_wrap;
        const CellContentBox box{pt(1000), pt(5011), pt(200), pt(c.content_height)};
        const AlignedCellText text = align_cell_text(table, cell, 0, 0, box, nullptr);
        EXPECT_EQ(points(text.text_height), 42) << c.name;
        EXPECT_EQ(points(text.text_y), c.text_y) << c.name;
    }
}

// Cells aligned by their baseline move down to their row's baseline; the values that do not
// apply to cells align them there too, while top, middle and bottom keep to the content box.
TEST(CellTextAlignment, BaselineCellsMoveToTheRowsBaseline) {
    struct Case {
        const char* name;
        InlineAlignKind kind;
        double text_y;
    };
    const std::vector<Case> cases = {
        {"baseline", InlineAlignKind::Baseline, 5020},
        {"length", InlineAlignKind::BaselineShift, 5020},
        {"text-top", InlineAlignKind::TextTop, 5020},
        {"text-bottom", InlineAlignKind::TextBottom, 5020},
        {"top", InlineAlignKind::Top, 5011},
        {"bottom", InlineAlignKind::Bottom, 5025},
        {"middle", InlineAlignKind::Middle, 5018},
    };
    const TableFlowable table = TableFlowable::make({});
    for (const Case& c : cases) {
        TableCell cell = text_cell("a\nb\nc");
        cell.line_height = pt(14);
        cell.vertical_align = CellVerticalAlign{c.kind, Pt{}};
        const CellContentBox box{pt(1000), pt(5011), pt(200), pt(56)};
        const AlignedCellText text = align_cell_text(table, cell, 0, 0, box, nullptr, pt(9));
        EXPECT_EQ(points(text.text_y), c.text_y) << c.name;
    }
}

TEST(CellTextPlacement, BaselinesOnTheCssPixelGrid) {
    struct Case {
        double line_height;
        bool css_pixels;
        double baseline;
    };
    const std::vector<Case> cases = {
        {14.4, false, 60.8}, {14.4, true, 60.5}, {13.5, true, 59.75}, {15.0, true, 60.5}, {14.25, true, 60.5}};
    for (const Case& c : cases) {
        TableCell cell = text_cell("x", 12);
        restyle(cell, [&](text::ParagraphStyle& s) {
            s.css_derived = c.css_pixels;
            s.line_height = pt(c.line_height);
        });
        cell.line_height = pt(c.line_height);
        const text::ParagraphLine line{"x", pt(7.2), pt(7.2), Pt{}, 0, 0};
        const CellTextLinePosition placed = place_cell_text_line(cell, pt(100), pt(10), pt(50), line, false);
        EXPECT_EQ(points(placed.baseline), c.baseline) << c.line_height << " " << c.css_pixels;
        EXPECT_EQ(points(placed.draw_y), c.baseline - 12) << c.line_height;
    }
}

// Copies of one cell share its style record while they take other line heights, or styles of
// their own: each places its text as a cell with a record of its own does.
TEST(CellTextPlacement, CopiesSharingARecordPlaceAsCellsOfTheirOwn) {
    struct Case {
        const char* name;
        double line_height;
        bool css_pixels;
    };
    const std::vector<Case> cases = {
        {"as the first", 14.4, true},  {"shorter line", 13.5, true}, {"taller line", 15.0, true},
        {"other style", 14.4, false},  {"other style, taller", 15.0, false}, {"as the first again", 14.4, true},
    };
    auto styled = [](TableCell& cell, double line_height, bool css_pixels) {
        restyle(cell, [&](text::ParagraphStyle& s) {
            s.css_derived = css_pixels;
            s.line_height = pt(line_height);
        });
        cell.line_height = pt(line_height);
    };
    TableCell first = text_cell("x", 12);
    styled(first, 14.4, true);
    const TableFlowable table = TableFlowable::make({});
    const text::ParagraphLine line{"x", pt(7.2), pt(7.2), Pt{}, 0, 0};
    const CellContentBox box{pt(10), pt(50), pt(100), pt(41)};
    for (const Case& c : cases) {
        TableCell copy = first.clone();
        if (c.css_pixels) copy.line_height = pt(c.line_height);
        else styled(copy, c.line_height, false);
        TableCell alone = text_cell("x", 12);
        styled(alone, c.line_height, c.css_pixels);
        for (TableCell* cell : {&copy, &alone}) cell->vertical_align = CellVerticalAlign{InlineAlignKind::Middle, Pt{}};
        const AlignedCellText copy_text = align_cell_text(table, copy, 0, 0, box, nullptr);
        const AlignedCellText alone_text = align_cell_text(table, alone, 0, 0, box, nullptr);
        EXPECT_EQ(points(copy_text.text_y), points(alone_text.text_y)) << c.name;
        EXPECT_EQ(points(place_cell_text_line(copy, pt(100), pt(10), pt(50), line, false).baseline),
                  points(place_cell_text_line(alone, pt(100), pt(10), pt(50), line, false).baseline))
            << c.name;
    }
}

TEST(CellTextPlacement, HorizontalAlignment) {
    TableCell cell = text_cell("x", 12);
    const text::ParagraphLine line{"x", pt(40), pt(40), Pt{}, 0, 0};
    const std::vector<std::pair<std::uint8_t, double>> cases = {{0, 10}, {1, 40}, {2, 70}, {3, 10}};
    for (const auto& [align, x] : cases) {
        cell.text_align = align;
        EXPECT_EQ(points(place_cell_text_line(cell, pt(100), pt(10), pt(50), line, false).x), x) << int{align};
    }
    // A line wider than the box is clamped to it and starts at the left.
    const text::ParagraphLine wide{"x", pt(140), pt(140), Pt{}, 0, 0};
    cell.text_align = 2;
    const CellTextLinePosition placed = place_cell_text_line(cell, pt(100), pt(10), pt(50), wide, false);
    EXPECT_EQ(points(placed.x), 10);
    EXPECT_EQ(points(placed.width), 100);
}

TEST(CellTextPlacement, NoWrapTopCellsRiseAQuarterPointWhenCentred) {
    TableCell cell = text_cell("x", 12);
    cell.no_wrap = true;
    cell.vertical_align = CellVerticalAlign{InlineAlignKind::Top, Pt{}};
    const text::ParagraphLine line{"x", pt(7.2), pt(7.2), Pt{}, 0, 0};
    const Pt plain = place_cell_text_line(cell, pt(100), pt(10), pt(50), line, false).baseline;
    EXPECT_EQ(points(place_cell_text_line(cell, pt(100), pt(10), pt(50), line, true).baseline), points(plain) - 0.25);
    cell.vertical_align = CellVerticalAlign{InlineAlignKind::Middle, Pt{}};
    EXPECT_EQ(place_cell_text_line(cell, pt(100), pt(10), pt(50), line, true).baseline, plain);
}

TEST(CellText, DrawnAsOneStringWithoutARegistry) {
    TableCell cell = text_cell("");
    canvas::Canvas canvas = canvas::canvas_new(pt(600), pt(800));
    draw_table_cell_text(cell_text_paragraph(cell), canvas, pt(10), pt(20), "a\tb");
    std::vector<double> xs;
    for (const canvas::CanvasCommand& command : canvas.commands())
        if (const auto* s = command.get_if<canvas::DrawString>()) xs.push_back(points(s->x));
    // "a" at the line's x, "b" at the first tab stop (8 spaces of 6 pt).
    EXPECT_EQ(xs, (std::vector<double>{10, 58}));
}

// A face the registry does not hold is drawn character by character with its letter spacing,
// as it is measured: Courier 6 pt per character at 10 pt, plus 1 pt.
TEST(CellText, UnregisteredFacesAreSpacedAsMeasured) {
    TableCell cell = text_cell("");
    cell.font_registry = std::make_shared<const fonts::FontRegistry>();
    restyle(cell, [](text::ParagraphStyle& s) { s.letter_spacing = pt(1); });
    canvas::Canvas canvas = canvas::canvas_new(pt(600), pt(800));
    draw_table_cell_text(cell_text_paragraph(cell), canvas, pt(10), pt(20), "abc");
    std::vector<double> xs;
    for (const canvas::CanvasCommand& command : canvas.commands())
        if (const auto* s = command.get_if<canvas::DrawString>()) xs.push_back(points(s->x));
    EXPECT_EQ(xs, (std::vector<double>{10, 17, 24}));
    EXPECT_EQ(points(cell.text_width("abc")), 6 + 1 + 6 + 1 + 6);
}

// The commands of a cell's text drawn in a content box at (10, 20).
std::string drawn_cell_text(const TableCell& cell) {
    const TableFlowable table = TableFlowable::make({});
    const CellContentBox box{pt(10), pt(20), pt(200), pt(40)};
    const AlignedCellText text = align_cell_text(table, cell, 0, 0, box, nullptr);
    canvas::Canvas canvas = canvas::canvas_new(pt(600), pt(800));
    draw_cell_text(canvas, table, cell, text, CellTextFrame{pt(20), pt(40), Pt{}, Pt{}, box});
    return canvas::debug_text(canvas.commands());
}

// The cells of one style record draw through what the record keeps for its style; a copy
// given another style or registry after the record was first drawn with draws as a cell of
// its own record would, not in the record's style.
TEST(CellText, ACellRestyledAwayFromItsRecordDrawsInItsOwnStyle) {
    struct Case {
        const char* name;
        void (*change)(TableCell&);
    };
    const std::vector<Case> cases = {
        {"bold", [](TableCell& c) { restyle(c, [](text::ParagraphStyle& s) { s.font_weight = 700; }); }},
        {"family", [](TableCell& c) {
             restyle(c, [](text::ParagraphStyle& s) { s.font_name = text::SharedString(std::string("Times")); });
         }},
        {"letter spacing", [](TableCell& c) { restyle(c, [](text::ParagraphStyle& s) { s.letter_spacing = pt(2); }); }},
        {"no registry", [](TableCell& c) { c.font_registry = nullptr; }},
    };
    // Drawn character by character: a face the registry does not hold, letter spaced.
    auto spaced_cell = [] {
        TableCell cell = text_cell("abc");
        cell.font_registry = std::make_shared<const fonts::FontRegistry>();
        restyle(cell, [](text::ParagraphStyle& s) { s.letter_spacing = pt(1); });
        return cell;
    };
    for (const Case& c : cases) {
        const TableCell first = spaced_cell();
        TableCell copy = first.clone();
        c.change(copy);
        TableCell alone = spaced_cell();
        c.change(alone);
        const std::string first_drawn = drawn_cell_text(first);
        EXPECT_EQ(drawn_cell_text(copy), drawn_cell_text(alone)) << c.name;
        EXPECT_NE(drawn_cell_text(copy), first_drawn) << c.name;
        EXPECT_EQ(drawn_cell_text(first), first_drawn) << c.name;
    }
}

TEST(TableRanges, FragmentsPastTheRowsAreClamped) {
    TableFlowable table = table_of_heights({10, 20});
    table.body_range = {1, 6};
    table.footer_range = {6, 9};
    EXPECT_EQ(points(table.wrap(pt(100), pt(1000)).height), 20);
    canvas::Canvas canvas = canvas::canvas_new(pt(600), pt(800));
    table.draw(canvas, Pt{}, Pt{}, pt(100), pt(1000));
    const std::optional<SplitPair> parts = table.split(pt(100), pt(5));
    EXPECT_FALSE(parts.has_value());
    table.separate_borders = false;
    EXPECT_EQ(points(table.wrap(pt(100), pt(1000)).height), 20);
    table.draw(canvas, Pt{}, Pt{}, pt(100), pt(1000));
}

}  // namespace
}  // namespace qm::layout
