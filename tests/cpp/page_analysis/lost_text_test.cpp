#include "page_analysis/lost_text.h"

#include <gtest/gtest.h>

#include <vector>

#include "display_list_points.h"

namespace qm::page_analysis {
namespace {

using canvas::CanvasCommand;
using test::pt;

canvas::DrawGlyphRun run_at(double x, double y, double width) {
    canvas::DrawGlyphRun run;
    run.x = pt(x);
    run.y = pt(y);
    run.glyph_ids = {1, 2};
    run.advances = {{pt(width / 2), canvas::Pt{}}, {pt(width / 2), canvas::Pt{}}};
    return run;
}

TEST(LostText, RunsPastThePageOrTheClipInForce) {
    const struct Case {
        const char* name;
        std::vector<CanvasCommand> commands;
        LostText lost;
    } cases[] = {
        {"inside", {canvas::SetFontSize{pt(10)}, run_at(10, 10, 100)}, {}},
        {"past the right edge", {canvas::SetFontSize{pt(10)}, run_at(150, 10, 100)}, {1, 0}},
        {"below the bottom", {canvas::SetFontSize{pt(10)}, run_at(10, 197, 20)}, {1, 0}},
        {"moved off the page", {canvas::Translate{pt(-300), canvas::Pt{}}, run_at(10, 10, 20)}, {1, 0}},
        {"cut by a clip", {canvas::ClipRect{pt(0), pt(0), pt(50), pt(50)}, run_at(10, 10, 100)}, {0, 1}},
        {"cut by a clip path",
         {canvas::MoveTo{pt(0), pt(0)}, canvas::LineTo{pt(40), pt(0)}, canvas::LineTo{pt(40), pt(15)}, canvas::ClipPath{},
          canvas::SetFontSize{pt(10)}, run_at(10, 30, 10)},
         {0, 1}},
        // An ascender standing out of a tight box by less than half the font size loses nothing.
        {"within the tolerance",
         {canvas::SetFontSize{pt(10)}, canvas::ClipRect{pt(0), pt(12), pt(200), pt(8)}, run_at(10, 10, 20)}, {}},
        {"restore lifts the clip",
         {canvas::SaveState{}, canvas::ClipRect{pt(0), pt(0), pt(5), pt(5)}, canvas::RestoreState{}, run_at(10, 10, 20)},
         {}},
        {"invisible text", {canvas::SetTextRenderingMode{3}, run_at(150, 10, 100)}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lost_text_of_page(c.commands, canvas::Size{pt(200), pt(200)}, nullptr), c.lost) << c.name;
}

}  // namespace
}  // namespace qm::page_analysis
