#include "svg/path_append.h"

#include <gtest/gtest.h>

#include "../canvas/canvas_test_util.h"

#include <limits>
#include <vector>

namespace qm::svg {
namespace {

using canvas::CanvasCommand;
using canvas::mpt;
using canvas::pts;
using Commands = std::vector<CanvasCommand>;

TEST(SvgPathAppend, SegmentsAtTheOrigin) {
    canvas::Canvas canvas(pts(600), pts(800));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    append_svg_path(canvas,
                    std::vector<css::PathSeg>{css::PathSeg::move_to(0, 0), css::PathSeg::line_to(10, 0), css::PathSeg::curve_to(10, 5, 5, 10, 0, 10),
                                         css::PathSeg::close(), css::PathSeg::line_to(0.0625f, -0.0625f),
                                         css::PathSeg::move_to(nan, 1e30f)},
                    pts(100), pts(200));
    EXPECT_EQ(canvas.commands(),
              (Commands{canvas::MoveTo{pts(100), pts(200)}, canvas::LineTo{pts(110), pts(200)},
                        canvas::CurveTo{pts(110), pts(205), pts(105), pts(210), pts(100), pts(210)}, canvas::ClosePath{},
                        canvas::LineTo{mpt(100063), mpt(199937)},
                        canvas::MoveTo{pts(100), canvas::pt_add(canvas::pt_from_f32(1e30f), pts(200))}}));
    canvas::Canvas empty(pts(600), pts(800));
    append_svg_path(empty, {}, pts(1), pts(1));
    EXPECT_TRUE(empty.commands().empty());
}

}  // namespace
}  // namespace qm::svg
