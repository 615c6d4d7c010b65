// Leaders: zero width when measured, copies placed on the grid from the line's origin when
// drawn, and a bounded number of copies whatever the width.

#include <gtest/gtest.h>

#include "container_test_kinds.h"
#include "layout/leader_flowable.h"
#include "recorded_commands.h"
#include "text/text_measure.h"

namespace qm::layout {
namespace {

using namespace test;

std::int64_t milli(double points) { return canvas::pt_to_milli(pt(points)); }

TEST(LeaderCopies, GridFromTheOrigin) {
    struct Case {
        double pattern, x, width, origin;
        double drawn_x, drawn_width;
        std::uint64_t copies;
    };
    const Case cases[] = {
        {2.5, 10, 100, 10, 10, 100, 39}, {2.5, 11, 100, 0, 12.5, 98.5, 38}, {3, 10, 10, 10, 10, 10, 2},
        {3, 8, 20, 10, 10, 18, 5},       {3, 10.5, 20, 10, 13, 17.5, 4},    {3, 12, 4, 10, 12, 4, 1},
        {0, 10, 1, 10, 10, 1, 999},      {-4, 10, 1, 10, 10, 1, 999},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(leader_copies(milli(c.pattern), milli(c.x), milli(c.width), milli(c.origin), 1),
                  (LeaderCopies{milli(c.drawn_x), milli(c.drawn_width), c.copies}))
            << c.pattern << " " << c.x << " " << c.width << " " << c.origin;
    }
}

// A text without advance in a wide line would repeat it once per milli-point.
TEST(LeaderCopies, CountIsBoundedByCopiesAndBytes) {
    EXPECT_EQ(leader_copies(0, 0, milli(500), 0, 3).count, 65536u / 3);
    EXPECT_EQ(leader_copies(1, 0, milli(1e6), 0, 1).count, 65536u);
    EXPECT_EQ(leader_copies(1, 0, milli(500), 0, 1'000'000).count, 1u);
    // A 14,400 pt line of a 1 pt pattern keeps every copy.
    EXPECT_EQ(leader_copies(milli(1), 0, milli(14400), 0, 1).count, 14399u);
}

LeaderFlowable dots() {
    text::ParagraphStyle style;
    style.line_height = pt(15);
    style.line_height_normal = false;
    return LeaderFlowable(style, BreakHints{}, ".", nullptr, Pt{});
}

TEST(Leader, MeasuresAsOneEmptyLine) {
    const LeaderFlowable leader = dots();
    EXPECT_EQ(leader.wrap(pt(300), pt(300)), (WrapSize{Pt{}, pt(15)}));
    EXPECT_EQ(leader.natural_width(), Pt{});
    EXPECT_EQ(leader.min_content_width(pt(300)), Pt{});
    EXPECT_TRUE(leader.is_leader());
    EXPECT_TRUE(leader.first_baseline(pt(300)));
    EXPECT_EQ(leader.last_baseline(pt(300)), leader.first_baseline(pt(300)));
    EXPECT_EQ(leader.type_name(), "leader");
    EXPECT_FALSE(leader.split(pt(300), pt(1)));
}

TEST(Leader, DrawsTheCopiesThatFitFromTheOrigin) {
    const LeaderFlowable leader = dots();
    const Pt dot = text::measure_text_segment(text::Paragraph::from_text("."), ".");
    ASSERT_GT(dot, Pt{});
    Canvas canvas = blank_canvas();
    // Ten dots fit from x = 0; nine are drawn.
    leader.draw(canvas, Pt{}, Pt{}, canvas::pt_mul_int(dot, 10), pt(15));
    std::string text;
    for (const canvas::CanvasCommand& command : canvas.commands()) {
        if (const auto* s = command.get_if<canvas::DrawString>()) text += s->text;
    }
    EXPECT_EQ(text, ".........");
}

TEST(Leader, NothingForNoWidth) {
    Canvas canvas = blank_canvas();
    dots().draw(canvas, Pt{}, Pt{}, Pt{}, pt(15));
    EXPECT_TRUE(canvas.commands().empty());
}

}  // namespace
}  // namespace qm::layout
