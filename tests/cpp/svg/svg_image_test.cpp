#include "svg/svg_image.h"

#include <gtest/gtest.h>

#include "svg_test_support.h"

namespace qm::svg {
namespace {

using canvas::CanvasCommand;
using canvas::pt_from_f32;
using testing::all_of;

constexpr std::string_view kSquare = "<svg viewBox=\"0 0 10 10\"><rect width=\"10\" height=\"10\"/></svg>";

TEST(SvgImageDrawings, CompilesOncePerTextAndSize) {
    SvgImageDrawings drawings;
    const auto first = drawings.drawing(kSquare, pt_from_f32(40), pt_from_f32(20));
    EXPECT_EQ(drawings.drawing(kSquare, pt_from_f32(40), pt_from_f32(20)), first);
    EXPECT_EQ(first->width, pt_from_f32(40));
    EXPECT_EQ(first->height, pt_from_f32(20));
    // The viewBox fits the tile it is painted in: centred and scaled by 2, not stretched.
    const auto paths = all_of<CompiledPath>(first->nodes);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0]->segs[0], css::PathSeg::move_to(10, 0));
    EXPECT_EQ(paths[0]->segs[2], css::PathSeg::line_to(30, 20));

    const auto taller = drawings.drawing(kSquare, pt_from_f32(40), pt_from_f32(20.001f));
    EXPECT_NE(taller, first);
    EXPECT_EQ(taller->height, pt_from_f32(20.001f));
    const auto other_text = drawings.drawing("<svg viewBox=\"0 0 10 10\"/>", pt_from_f32(40), pt_from_f32(20));
    EXPECT_NE(other_text, first);
    EXPECT_TRUE(other_text->nodes.empty());
}

TEST(SvgImageDrawings, ImageFormIsDefinedOnceAndNamedByContent) {
    SvgImageDrawings drawings;
    const auto drawing = drawings.drawing(kSquare, pt_from_f32(40), pt_from_f32(20));
    canvas::Canvas canvas = canvas::canvas_new(pt_from_f32(200), pt_from_f32(200));
    const std::string id = define_svg_image_form(canvas, *drawing, false);
    const SvgFormDefinition expected = svg_form_definition(false, *drawing, false);
    EXPECT_EQ(id, expected.resource_id);
    ASSERT_EQ(canvas.commands().size(), 1u);
    EXPECT_EQ(canvas.commands()[0],
              CanvasCommand(canvas::DefineForm{expected.resource_id, pt_from_f32(40), pt_from_f32(20), expected.commands}));

    const auto other_size = drawings.drawing(kSquare, pt_from_f32(20), pt_from_f32(20));
    EXPECT_NE(define_svg_image_form(canvas, *other_size, false), id);
}

}  // namespace
}  // namespace qm::svg
