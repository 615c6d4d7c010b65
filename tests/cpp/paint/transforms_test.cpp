#include "paint/transforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "paint_test_util.h"

namespace qm::paint {
namespace {

using css::CssLength;
using css::TransformFunction;
using F = TransformFunction;
using canvas::Point;

TransformFunction fn(auto value) { return TransformFunction{value}; }

std::string recorded(const css::TransformList& list, Canvas canvas = fresh_canvas()) {
    record_css_transform_ops(canvas, list, pts(16), pts(10), pts(200), pts(100));
    return dump(canvas.commands());
}

TEST(RecordTransformsTest, StepsInListOrder) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float deg30 = 30.0f * 0.017453292f;
    EXPECT_EQ(recorded({}), "");
    EXPECT_EQ(recorded({fn(F::Translate{CssLength::absolute(pts(10)), CssLength::percent(0.5f)})}),
              "Translate { x: Pt(I32F32(42949672960)), y: Pt(I32F32(214748364800)) }");
    EXPECT_EQ(recorded({fn(F::Translate{CssLength::percent(0.5f), CssLength::absolute(Pt{})})}),
              "Translate { x: Pt(I32F32(429496729600)), y: Pt(I32F32(0)) }");
    EXPECT_EQ(recorded({fn(F::Scale{2, 0.5f})}), "Scale { sx: 2, sy: 0.5 }");
    EXPECT_EQ(recorded({fn(F::Rotate{1.5707964f})}), "Rotate { angle: 1.5707964 }");
    const std::string skew = recorded({fn(F::Skew{deg30, 0})});
    EXPECT_TRUE(skew.starts_with("ConcatMatrix { a: 1, b: 0, c: 0.57735")) << skew;
    EXPECT_TRUE(recorded({fn(F::Skew{0, deg30})}).starts_with("ConcatMatrix { a: 1, b: 0.57735"));
    F::Matrix m{1, 0, 0, 1, pts(20), pts(30)};
    EXPECT_EQ(recorded({fn(m)}),
              "ConcatMatrix { a: 1, b: 0, c: 0, d: 1, e: Pt(I32F32(85899345920)), f: Pt(I32F32(128849018880)) }");
    F::Matrix bad{1, nan, 0, 1, Pt{}, Pt{}};
    EXPECT_EQ(recorded({fn(bad), fn(F::Scale{3, 3})}), "Scale { sx: 3, sy: 3 }");
    EXPECT_EQ(recorded({fn(F::Skew{1.5707964f * 2.0f + nan, 0}), fn(F::Rotate{1})}), "Rotate { angle: 1 }");
    EXPECT_EQ(recorded({fn(F::Perspective{CssLength::absolute(pts(100))}), fn(F::Matrix3d{})}), "");
    const std::string three = recorded({fn(F::Translate{CssLength::absolute(pts(1)), CssLength::absolute(pts(1))}),
                                        fn(F::Rotate{1}), fn(F::Scale{2, 2})});
    EXPECT_TRUE(three.starts_with("Translate")) << three;
    EXPECT_NE(three.find("; Rotate { angle: 1 }; Scale"), std::string::npos);
    // A folding canvas takes the steps into its matrix instead.
    Canvas folding = folding_canvas(1, 0, 0, 1, 0, 0);
    EXPECT_EQ(recorded({fn(F::Scale{2, 2})}, std::move(folding)), "");
}

CanvasMatrix matrix(const css::TransformList& list, TransformOriginPoint origin = {},
                    std::optional<canvas::PerspectiveEntry> perspective = std::nullopt) {
    return apply_css_transforms(list, pts(16), pts(10), origin, perspective, pts(200), pts(100));
}

TEST(TransformMatrixTest, ComposedMatrices) {
    EXPECT_EQ(matrix({}, {pts(100), pts(200), Pt{}}), CanvasMatrix::identity());
    const CanvasMatrix st = matrix({fn(F::Scale{2, 1}), fn(F::Translate{CssLength::absolute(pts(10)), CssLength::absolute(Pt{})})});
    EXPECT_EQ(st[0][0], 2.0);
    EXPECT_EQ(st[0][3], 20.0);
    const CanvasMatrix about = matrix({fn(F::Translate{CssLength::absolute(pts(10)), CssLength::absolute(pts(20))}),
                                       fn(F::Scale{2, 3})},
                                      {pts(100), pts(200), Pt{}});
    EXPECT_EQ(about[0][0], 2.0);
    EXPECT_EQ(about[0][3], -90.0);
    EXPECT_EQ(about[1][1], 3.0);
    EXPECT_EQ(about[1][3], -380.0);
    const CanvasMatrix m = matrix({fn(F::Matrix{1, 2, 3, 4, pts(5), pts(6)})});
    EXPECT_EQ(m[0], (std::array<double, 4>{1, 3, 0, 5}));
    EXPECT_EQ(m[1], (std::array<double, 4>{2, 4, 0, 6}));
    const CanvasMatrix p = matrix({}, {}, canvas::PerspectiveEntry{pts(10), pts(20), pts(50)});
    EXPECT_NEAR(p[0][2], -0.2, 1e-7);
    EXPECT_NEAR(p[1][2], -0.4, 1e-7);
    EXPECT_NEAR(p[3][2], -0.02, 1e-9);
    EXPECT_EQ(matrix({fn(F::Translate3d{CssLength::absolute(Pt{}), CssLength::absolute(Pt{}), CssLength::percent(0.5f)})})[2][3],
              100.0);
    const CanvasMatrix r = matrix({fn(F::Rotate{std::numbers::pi_v<float> / 2})}, {pts(10), pts(20), Pt{}});
    const Point fixed = canvas::canvas_transform_point(r, pts(10), pts(20));
    const Point moved = canvas::canvas_transform_point(r, pts(11), pts(20));
    EXPECT_EQ(fixed, (Point{pts(10), pts(20)}));
    EXPECT_EQ(moved, (Point{pts(10), pts(21)}));
    EXPECT_EQ(matrix({fn(F::Rotate3d{0, 0, 0, 1})}), CanvasMatrix::identity());
    EXPECT_EQ(matrix({fn(F::Skew{0, 0})}), CanvasMatrix::identity());
    EXPECT_EQ(matrix({fn(F::Perspective{CssLength::absolute(Pt{})})}), CanvasMatrix::identity());
    EXPECT_NEAR(matrix({fn(F::Perspective{CssLength::absolute(pts(100))})})[3][2], -0.01, 1e-9);
    F::Matrix3d m3;
    m3.m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 8, 0, 1};
    const CanvasMatrix t3 = matrix({fn(m3)});
    EXPECT_EQ(t3[0][3], 3.0);
    EXPECT_EQ(t3[1][3], 6.0);
    EXPECT_EQ(matrix({fn(F::Rotate{std::numeric_limits<float>::quiet_NaN()}), fn(F::Scale{2, 2})})[0][0], 2.0);
    // rotate3d about the z axis equals rotate.
    const CanvasMatrix z = matrix({fn(F::Rotate3d{0, 0, 1, 0.5f})});
    const CanvasMatrix flat = matrix({fn(F::Rotate{0.5f})});
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) EXPECT_NEAR(z[i][j], flat[i][j], 1e-15);
}

}  // namespace
}  // namespace qm::paint
