#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "canvas/canvas.h"
#include "canvas_test_util.h"

namespace qm::canvas {
namespace {

using Commands = std::vector<CanvasCommand>;
using Rows = std::array<std::array<double, 4>, 4>;

constexpr double kInf = std::numeric_limits<double>::infinity();

CanvasMatrix rows(const Rows& r) {
    CanvasMatrix m;
    m.m = r;
    return m;
}

TEST(CanvasTransformPoint, WorkedExamples) {
    struct Case {
        const char* name;
        Rows m;
        Pt x, y;
        Pt out_x, out_y;
    };
    const Case cases[] = {
        {"identity", {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
         mpt(1500), mpt(2250), mpt(1500), mpt(2250)},
        {"scale and shift", {{{2, 0, 0, 10}, {0, 3, 0, 20}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
         pts(1), pts(1), pts(12), pts(23)},
        {"linear", {{{1, 2, 0, 0}, {3, 4, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
         pts(1), pts(10), pts(21), pts(43)},
        {"perspective w = 3", {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0.5, 0, 1}}},
         pts(10), pts(4), mpt(3333), mpt(1333)},
        {"tiny w taken as 1", {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1e-10}}},
         pts(10), pts(4), pts(10), pts(4)},
        {"infinite w taken as 1", {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, kInf}}},
         pts(10), pts(4), pts(10), pts(4)},
        {"negative w", {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, -2}}},
         pts(10), pts(4), pts(-5), pts(-2)},
        {"f32 overflow gives 0", {{{1e38, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
         pts(10), pts(4), Pt{}, pts(4)},
        {"huge saturates", {{{1e30, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
         pts(1), pts(4), Pt::from_raw(INT64_MAX), pts(4)},
        {"third column ignored", {{{1, 0, 7, 0}, {0, 1, 9, 0}, {0, 0, 1, 0}, {0, 0, 3, 1}}},
         pts(10), pts(4), pts(10), pts(4)},
    };
    for (const auto& c : cases) {
        const Point p = canvas_transform_point(rows(c.m), c.x, c.y);
        EXPECT_EQ(p.x, c.out_x) << c.name;
        EXPECT_EQ(p.y, c.out_y) << c.name;
    }
}

TEST(CanvasTransformQuad, MapsCornersInOrder) {
    const auto m = CanvasMatrix::affine(1, 0, 0, 1, 5, -5);
    const auto quad = canvas_transform_quad(
        m, {Point{pts(0), pts(0)}, Point{pts(1), pts(0)}, Point{pts(1), pts(1)}, Point{pts(0), pts(1)}});
    EXPECT_EQ(quad[0], (Point{pts(5), pts(-5)}));
    EXPECT_EQ(quad[2], (Point{pts(6), pts(-4)}));
    EXPECT_EQ(quad[3], (Point{pts(5), pts(-4)}));
}

TEST(CanvasMatrixMultiply, IsTheRowByColumnProductInOrder) {
    const auto a = CanvasMatrix::affine(2, 0, 0, 2, 0, 0);   // scale 2
    const auto b = CanvasMatrix::affine(1, 0, 0, 1, 10, 0);  // translate 10
    // A × B translates first, then scales.
    EXPECT_EQ(canvas_matrix_multiply(a, b).m[0][3], 20.0);
    EXPECT_EQ(canvas_matrix_multiply(b, a).m[0][3], 10.0);
}

TEST(CanvasFolding, BeginAssignsWhenOffAndMultipliesWhenOn) {
    Canvas canvas = canvas_new(pts(100), pts(100));
    auto m = CanvasMatrix::identity();
    m.m[0][0] = kInf;
    canvas_begin_folding(canvas, m);
    // identity × M would have made 0 × inf = NaN here.
    EXPECT_EQ(canvas.matrix().m[1][0], 0.0);
    EXPECT_TRUE(canvas.folding());

    Canvas other = canvas_new(pts(100), pts(100));
    canvas_begin_folding(other, CanvasMatrix::affine(2, 0, 0, 2, 0, 0));
    canvas_begin_folding(other, CanvasMatrix::affine(1, 0, 0, 1, 10, 0));
    EXPECT_EQ(other.matrix().m[0][3], 20.0);
}

TEST(CanvasFolding, TransformOperationsFoldInsteadOfRecording) {
    Canvas canvas = canvas_new(pts(100), pts(100));
    canvas_begin_folding(canvas, CanvasMatrix::identity());
    canvas_translate(canvas, mpt(1500), pts(2));
    canvas_scale(canvas, 2, 3);
    canvas_rotate(canvas, std::numeric_limits<float>::quiet_NaN());  // identity
    canvas_concat_matrix(canvas, 1, 0, 0, 1, pts(1), pts(1));
    canvas_css_transform_origin(canvas, pts(4), pts(4), false);
    canvas_css_transform_origin(canvas, pts(4), pts(4), true);
    EXPECT_TRUE(canvas.commands().empty());
    // (0, 0) -> origin pair cancels -> concat (1, 1) -> scale (2, 3) -> translate (1.5, 2).
    const Point p = canvas_transform_point(canvas.matrix(), Pt{}, Pt{});
    EXPECT_EQ(p, (Point{mpt(3500), pts(5)}));
}

TEST(CanvasFolding, RotateWithNanRecordsWhenNotFolding) {
    Canvas canvas = canvas_new(pts(100), pts(100));
    canvas_rotate(canvas, std::numeric_limits<float>::quiet_NaN());
    canvas_translate(canvas, pts(1), pts(2));
    canvas_css_transform_origin(canvas, pts(3), pts(4), true);
    ASSERT_EQ(canvas.commands().size(), 3u);
    EXPECT_TRUE(std::isnan(canvas.commands()[0].get<Rotate>().angle));
    EXPECT_EQ(canvas.commands()[1], CanvasCommand(Translate{pts(1), pts(2)}));
    EXPECT_EQ(canvas.commands()[2], CanvasCommand(CssTransformOrigin{pts(3), pts(4), true}));
}

TEST(CanvasFolding, PathsAndRectanglesAreMapped) {
    Canvas canvas = canvas_new(pts(100), pts(100));
    canvas_begin_folding(canvas, CanvasMatrix::identity());
    canvas_translate(canvas, pts(5), Pt{});
    canvas_fill_rect(canvas, pts(1), pts(2), pts(10), pts(20));
    canvas_clip_rect(canvas, Pt{}, Pt{}, pts(1), pts(1));
    canvas_curve_to(canvas, pts(1), pts(1), pts(2), pts(2), pts(3), pts(3));
    EXPECT_EQ(canvas.commands(),
              (Commands{MoveTo{pts(6), pts(2)}, LineTo{pts(16), pts(2)}, LineTo{pts(16), pts(22)},
                        LineTo{pts(6), pts(22)}, ClosePath{}, Fill{},
                        MoveTo{pts(5), Pt{}}, LineTo{pts(6), Pt{}}, LineTo{pts(6), pts(1)},
                        LineTo{pts(5), pts(1)}, ClosePath{}, ClipPath{false},
                        CurveTo{pts(6), pts(1), pts(7), pts(2), pts(8), pts(3)}}));
}

TEST(CanvasFolding, UnfoldedRectanglesRecordTheirOwnKinds) {
    Canvas canvas = canvas_new(pts(100), pts(100));
    canvas_fill_rect(canvas, pts(1), pts(2), pts(3), pts(4));
    canvas_clip_rect(canvas, pts(1), pts(2), pts(3), pts(4));
    canvas_move_to(canvas, pts(1), pts(1));
    EXPECT_EQ(canvas.commands(), (Commands{DrawRect{pts(1), pts(2), pts(3), pts(4)},
                                           ClipRect{pts(1), pts(2), pts(3), pts(4)},
                                           MoveTo{pts(1), pts(1)}}));
}

TEST(CanvasFolding, EndsWithTheRestoreOfAStateSavedBeforeIt) {
    Canvas canvas = canvas_new(pts(100), pts(100));
    canvas_save_state(canvas);  // taken while folding is off
    canvas_begin_folding(canvas, CanvasMatrix::identity());
    canvas_save_state(canvas);
    canvas_translate(canvas, pts(5), pts(5));
    canvas_restore_state(canvas);
    EXPECT_TRUE(canvas.folding());
    EXPECT_EQ(canvas.matrix(), CanvasMatrix::identity());
    canvas_restore_state(canvas);
    EXPECT_FALSE(canvas.folding());
    canvas_translate(canvas, pts(5), pts(5));
    EXPECT_EQ(canvas.commands().back(), CanvasCommand(Translate{pts(5), pts(5)}));

    canvas_begin_folding(canvas, CanvasMatrix::identity());
    canvas_show_page(canvas);
    EXPECT_FALSE(canvas.folding());
}

TEST(CanvasQuadPath, RecordsAClosedPathMappedOnlyWhenFolding) {
    Canvas canvas = canvas_new(pts(100), pts(100));
    canvas_quad_path(canvas, pts(1), pts(2), pts(3), pts(4));
    const Commands plain = {MoveTo{pts(1), pts(2)}, LineTo{pts(4), pts(2)}, LineTo{pts(4), pts(6)},
                            LineTo{pts(1), pts(6)}, ClosePath{}};
    EXPECT_EQ(canvas.commands(), plain);

    Canvas folded = canvas_new(pts(100), pts(100));
    canvas_begin_folding(folded, CanvasMatrix::affine(2, 0, 0, 2, 0, 0));
    canvas_quad_path(folded, pts(1), pts(2), pts(3), pts(4));
    EXPECT_EQ(folded.commands(),
              (Commands{MoveTo{pts(2), pts(4)}, LineTo{pts(8), pts(4)}, LineTo{pts(8), pts(12)},
                        LineTo{pts(2), pts(12)}, ClosePath{}}));
}

TEST(CanvasStrokeHline, EndSaturatesAndIsMappedWhenFolding) {
    Canvas canvas = canvas_new(pts(100), pts(100));
    const Pt max = Pt::from_raw(INT64_MAX);
    canvas_stroke_hline(canvas, pts(1), pts(2), max);
    EXPECT_EQ(canvas.commands(), (Commands{MoveTo{pts(1), pts(2)}, LineTo{max, pts(2)}, Stroke{}}));

    Canvas folded = canvas_new(pts(100), pts(100));
    canvas_begin_folding(folded, CanvasMatrix::affine(1, 0, 0, 1, 10, 0));
    canvas_stroke_hline(folded, pts(1), pts(2), pts(3));
    EXPECT_EQ(folded.commands(), (Commands{MoveTo{pts(11), pts(2)}, LineTo{pts(14), pts(2)}, Stroke{}}));
}

TEST(StrokeSolidHline, ButtCapNoDashAndANonNegativeWidth) {
    Canvas canvas = canvas_new(pts(100), pts(100));
    canvas_set_line_cap(canvas, 1);
    stroke_solid_hline(canvas, pts(1), pts(2), pts(3), pts(-1));
    EXPECT_EQ(canvas.commands(),
              (Commands{SetLineCap{1}, SetLineCap{0}, SetDash{{}, Pt{}}, SetLineWidth{Pt{}},
                        MoveTo{pts(1), pts(2)}, LineTo{pts(4), pts(2)}, Stroke{}}));

    // Already butt and at the width: only the dash is recorded again.
    Canvas again = canvas_new(pts(100), pts(100));
    stroke_solid_hline(again, pts(1), pts(2), pts(3), pts(1));
    EXPECT_EQ(again.commands(), (Commands{SetDash{{}, Pt{}}, MoveTo{pts(1), pts(2)},
                                          LineTo{pts(4), pts(2)}, Stroke{}}));
}

}  // namespace
}  // namespace qm::canvas
