#include "style/revert_layer.h"

#include <gtest/gtest.h>

#include "style/box_sides.h"
#include "style_test_util.h"

namespace qm::style {
namespace {

using testing::milli;
using testing::pt;

ComputedStyle base() { return root_computed_style(milli(12000).value); }

RevertLayerRequests requesting(std::initializer_list<int> flags) {
    RevertLayerRequests requests{};
    for (int flag : flags) requests[static_cast<std::size_t>(flag)] = 1;
    return requests;
}

TEST(StyleBoxSides, LogicalSides) {
    using W = WritingMode;
    using D = Direction;
    using K = SideKeyword;
    const struct Case {
        K keyword;
        W mode;
        D direction;
        Side side;
    } cases[] = {
        {K::InlineStart, W::HorizontalTb, D::Ltr, Side::Left},  {K::InlineStart, W::HorizontalTb, D::Rtl, Side::Right},
        {K::InlineStart, W::VerticalRl, D::Rtl, Side::Bottom},  {K::InlineEnd, W::VerticalLr, D::Ltr, Side::Bottom},
        {K::InlineStart, W::SidewaysLr, D::Ltr, Side::Bottom},  {K::InlineEnd, W::SidewaysLr, D::Rtl, Side::Bottom},
        {K::BlockStart, W::VerticalRl, D::Ltr, Side::Right},    {K::BlockEnd, W::VerticalLr, D::Ltr, Side::Right},
        {K::BlockStart, W::SidewaysLr, D::Rtl, Side::Left},     {K::BlockEnd, W::HorizontalTb, D::Rtl, Side::Bottom},
    };
    for (const Case& c : cases) EXPECT_EQ(logical_side(c.keyword, c.mode, c.direction), c.side);
    EXPECT_EQ(physical_sides_of_side_keyword(K::All, W::HorizontalTb, D::Ltr).count, 4u);
    EXPECT_EQ(physical_sides_of_side_keyword(static_cast<K>(42), W::HorizontalTb, D::Ltr).count, 4u);
}

TEST(StyleBoxSides, SideCopiesAndPositionMerge) {
    ComputedStyle source = base();
    source.color = Color{0, 1, 0};
    source.border_side_alpha[3] = 1.7f;
    ComputedStyle element = base();
    revert_border_side_color(Side::Left, element, source);
    EXPECT_EQ(element.border_left_color, (Color{0, 1, 0}));
    EXPECT_EQ(element.border_side_alpha[3], 1.0f);
    source.border_color_text.set("var(--c)");
    revert_border_side_color(Side::Top, element, source);
    EXPECT_EQ((*element.border_side_color_texts)[0], "var(--c)");

    ComputedStyle parent = base();
    parent.inset_right = pt(7000);
    element.inset_right_text.set("var(--x)");
    apply_inset_side_value(Side::Right, element, CssLength::keyword(CssLength::Kind::Inherit), parent);
    EXPECT_EQ(element.inset_right, pt(7000));
    EXPECT_FALSE(element.inset_right_text.has_value());
    apply_inset_side_value(Side::Right, element, CssLength::keyword(CssLength::Kind::Initial), parent);
    EXPECT_EQ(element.inset_right, CssLength{});

    using K = PositionComponent::Kind;
    const PositionComponent a{K::Start, pt(1000)}, b{K::End, pt(2000)}, c{K::Center, pt(0)};
    BackgroundPositionList positions{{c, c}, {c, a}, {c, b}};
    merge_background_position_axis(positions, {a, b}, PositionAxis::X);
    EXPECT_EQ(positions, (BackgroundPositionList{{a, c}, {b, a}, {a, b}}));
    BackgroundPositionList empty;
    merge_background_position_axis(empty, {b}, PositionAxis::Y);
    EXPECT_EQ(empty, (BackgroundPositionList{{PositionComponent{K::Start, pt(0)}, b}}));
    merge_background_position_axis(empty, {}, PositionAxis::X);
    EXPECT_EQ(empty.size(), 1u);
}

TEST(StyleRevertLayer, RestoresFromTheSnapshot) {
    ComputedStyle snapshot = base();
    snapshot.color = Color{1, 0, 0};
    snapshot.width = pt(10000);
    snapshot.width_text.set("var(--w)");
    snapshot.margin = {pt(1000), pt(2000), pt(3000), pt(4000)};
    snapshot.overflow_x = 1;
    snapshot.border_style = {BorderStyle::None, BorderStyle::Solid, BorderStyle::Solid, BorderStyle::Solid};

    ComputedStyle element = snapshot;
    element.color = Color{0, 0, 1};
    element.text_decoration_color_is_current = true;
    element.width = pt(50000);
    element.width_text.reset();
    element.margin = {pt(9000), pt(9000), pt(9000), pt(9000)};
    element.writing_mode = WritingMode::VerticalRl;
    element.direction = Direction::Rtl;
    element.overflow_x = 0;
    element.overflow_y = 2;
    element.border_style[0] = BorderStyle::Solid;
    element.border_width[0] = pt(5000);

    apply_revert_requests(element,
                                requesting({kFlagColor, kFlagWidth, kFlagMarginInlineStart, kFlagOverflowX, kFlagBorderTopStyle}),
                                kRevertLayer, snapshot);
    EXPECT_EQ(element.color, (Color{1, 0, 0}));
    EXPECT_EQ(element.text_decoration_color, (Color{1, 0, 0}));  // the follower takes the restored colour
    EXPECT_EQ(element.width, pt(10000));
    EXPECT_EQ(*element.width_text, "var(--w)");  // the held text comes back for the var() pass
    // inline-start in vertical-rl with rtl is the bottom side.
    EXPECT_EQ(element.margin, (LengthSides{pt(9000), pt(9000), pt(3000), pt(9000)}));
    EXPECT_EQ(element.overflow, Overflow::Hidden);  // hidden x wins over clip y
    EXPECT_EQ(element.border_width[0], zero_length());  // the restored style hides the top border

    ComputedStyle untouched = element;
    apply_revert_requests(untouched, RevertLayerRequests{}, kRevertLayer, base());
    EXPECT_EQ(untouched, element);
}

TEST(StyleRevertLayer, BorderColours) {
    ComputedStyle snapshot = base();
    snapshot.border_color = Color{0, 1, 0};
    snapshot.border_color_text.set("var(--g)");
    ComputedStyle one = base();
    apply_revert_requests(one, requesting({kFlagBorderTopColor}), kRevertLayer, snapshot);
    EXPECT_EQ(one.border_top_color, (Color{0, 1, 0}));
    EXPECT_EQ(one.border_color, std::nullopt);  // one side does not restore the general colour
    ComputedStyle all = base();
    apply_revert_requests(
        all, requesting({kFlagBorderTopColor, kFlagBorderRightColor, kFlagBorderBottomColor, kFlagBorderLeftColor}),
        kRevertLayer, snapshot);
    EXPECT_EQ(all.border_color, (Color{0, 1, 0}));
    EXPECT_EQ(*all.border_color_text, "var(--g)");
}

}  // namespace
}  // namespace qm::style
