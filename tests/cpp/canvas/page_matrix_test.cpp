#include "canvas/page_matrix.h"

#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "canvas/display_list.h"
#include "canvas_test_util.h"

namespace qm::canvas {
namespace {

TEST(PageMatrix, WorkedExamples) {
    struct Case {
        const char* name;
        CanvasCommand command;
        Pt height;
        AffineMatrix expected;
    };
    const Case cases[] = {
        {"translate", Translate{pts(10), pts(20)}, pts(800), {1, 0, 0, 1, 10, 20}},
        {"translate, zero height", Translate{pts(10), pts(20)}, Pt{}, {1, 0, 0, 1, 10, 20}},
        {"scale", Scale{2, 3}, pts(800), {2, 0, 0, 3, 0, -1600}},
        {"scale, zero height", Scale{2, 3}, Pt{}, {2, 0, 0, 3, 0, 0}},
        {"origin", CssTransformOrigin{pts(10), pts(20), false}, pts(800), {1, 0, 0, 1, 10, -780}},
        {"origin inverse", CssTransformOrigin{pts(10), pts(20), true}, pts(800), {1, 0, 0, 1, -10, 780}},
        {"concat", ConcatMatrix{2, 0.5f, 0.25f, 3, pts(10), pts(20)}, pts(800),
         {2, 0.5f, 0.25f, 3, -190, -1580}},
        // (h + y) - h in single precision: 0.001 pt is lost on a page a million points high.
        {"small shift on a tall page", Translate{Pt{}, mpt(1)}, pts(1000000), {1, 0, 0, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        const auto m = css_transform_to_matrix(c.command, c.height);
        ASSERT_TRUE(m.has_value()) << c.name;
        EXPECT_EQ(*m, c.expected) << c.name << ": got [" << m->a << ", " << m->b << ", " << m->c
                                  << ", " << m->d << ", " << m->e << ", " << m->f << "]";
    }
}

TEST(PageMatrix, RotationAboutTheBottomLeftCorner) {
    const auto m = css_transform_to_matrix(Rotate{std::numbers::pi_v<float> / 2}, pts(800));
    ASSERT_TRUE(m.has_value());
    EXPECT_NEAR(m->a, -4.4e-8f, 1e-9f);
    EXPECT_NEAR(m->d, -4.4e-8f, 1e-9f);
    EXPECT_EQ(m->b, 1.0f);
    EXPECT_EQ(m->c, -1.0f);
    EXPECT_EQ(m->e, 800.0f);
    EXPECT_FLOAT_EQ(m->f, 800.0f);  // 800 - 800·cos rounds one step up
}

TEST(PageMatrix, OriginDifferenceIsTakenOnTheMilliPointGrid) {
    const Pt tiny = Pt::from_raw(2576980);  // 0.0006 pt
    const auto m = css_transform_to_matrix(CssTransformOrigin{tiny, tiny, false}, Pt{});
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->f, pt_to_f32(mpt(1)));  // -(0 - 0.0006) rounds to 0.001 first
    EXPECT_EQ(m->e, pt_to_f32(tiny));    // x is converted directly
    EXPECT_NEAR(m->e, 0.0006f, 1e-9f);
}

TEST(PageMatrix, OtherCommandsHaveNoMatrix) {
    const std::vector<CanvasCommand> others = {SaveState{}, Meta{"k", "v"},
                                               DrawImage{}, MoveTo{}, DefineForm{}};
    for (const auto& command : others)
        EXPECT_FALSE(css_transform_to_matrix(command, pts(800)).has_value()) << debug_text(command);
}

}  // namespace
}  // namespace qm::canvas
