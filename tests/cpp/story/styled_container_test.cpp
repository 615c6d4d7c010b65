#include "story/styled_container.h"

#include <gtest/gtest.h>

#include "layout/container_flowable.h"
#include "layout/inline_block_layout_flowable.h"
#include "layout/positioned_flowables.h"
#include "layout/small_flowables.h"
#include "story/wrappers.h"
#include "story_test_util.h"

namespace qm::story {
namespace {

using css::CssLength;
using layout::ContainerFlowable;

using testing::milli;

StoryItems one_block() {
    StoryItems items;
    items.push_back(StoryItem::block(std::make_unique<layout::Spacer>(layout::BreakHints{}, milli(1000))));
    return items;
}

const ContainerFlowable& as_container(const FlowableBox& flowable) {
    const auto* container = dynamic_cast<const ContainerFlowable*>(flowable.get());
    EXPECT_NE(container, nullptr);
    return *container;
}

TEST(StoryStyledContainer, PlainEmptyBoxes) {
    style::ComputedStyle s = testing::default_style();
    EXPECT_FALSE(build_styled_container(s, {}, std::nullopt, false).has_value());
    // A plain box with items still gets its container.
    EXPECT_TRUE(build_styled_container(s, one_block(), std::nullopt, false).has_value());
    // A forced break needs a carrier.
    s.break_before = style::BreakValue::Page;
    const auto carrier = build_styled_container(s, {}, "P", false);
    ASSERT_TRUE(carrier.has_value());
    EXPECT_TRUE(as_container(*carrier).children.empty());
    EXPECT_EQ(*as_container(*carrier).record().role, "P");
    EXPECT_EQ((*carrier)->break_hints().break_before, style::BreakValue::Page);
    EXPECT_TRUE(styled_container_item({}, testing::default_style(), std::nullopt, false).empty());
}

TEST(StoryStyledContainer, InlineRunsTakeTheElementsTextAlign) {
    using text::TextAlignment;
    struct Case {
        const char* name;
        style::TextAlign align;
        style::Direction direction;
        layout::InlineTextAlign expected;
    } cases[] = {
        {"center", style::TextAlign::Center, style::Direction::Ltr, {TextAlignment::Center, std::nullopt, false}},
        {"end in ltr", style::TextAlign::End, style::Direction::Ltr, {TextAlignment::Right, std::nullopt, false}},
        {"end in rtl", style::TextAlign::End, style::Direction::Rtl, {TextAlignment::Left, std::nullopt, true}},
        {"start in rtl", style::TextAlign::Start, style::Direction::Rtl, {TextAlignment::Right, std::nullopt, true}},
        {"justify", style::TextAlign::Justify, style::Direction::Ltr,
         {TextAlignment::Justify, TextAlignment::Left, false}},
    };
    for (const auto& c : cases) {
        style::ComputedStyle s = testing::default_style();
        s.text_align = c.align;
        s.direction = c.direction;
        StoryItems items;
        items.push_back(StoryItem::inline_item(std::make_unique<layout::Spacer>(layout::BreakHints{}, milli(1000)), {}));
        const auto built = build_styled_container(s, std::move(items), std::nullopt, false);
        ASSERT_TRUE(built.has_value()) << c.name;
        const auto& children = as_container(*built).children;
        ASSERT_EQ(children.size(), 1u) << c.name;
        const auto* run = dynamic_cast<const layout::InlineBlockLayoutFlowable*>(children[0].get());
        ASSERT_NE(run, nullptr) << c.name;
        EXPECT_EQ(run->run().text_align, c.expected) << c.name;
        // Copies keep it.
        const FlowableBox copy = run->variant_copy_b();
        EXPECT_EQ(static_cast<const layout::InlineBlockLayoutFlowable&>(*copy).run().text_align, c.expected) << c.name;
    }
}

TEST(StoryStyledContainer, StackingContexts) {
    struct Case {
        const char* name;
        void (*apply)(style::ComputedStyle&);
        bool expected;
    } cases[] = {
        {"plain", [](style::ComputedStyle&) {}, false},
        {"opacity 0.9999995", [](style::ComputedStyle& s) { s.opacity = 0.9999995f; }, false},
        {"opacity 0.99999", [](style::ComputedStyle& s) { s.opacity = 0.99999f; }, true},
        {"relative, z auto", [](style::ComputedStyle& s) { s.position = style::Position::Relative; }, false},
        {"relative, z 0",
         [](style::ComputedStyle& s) {
             s.position = style::Position::Relative;
             s.z_index = style::ZIndexValue{1, 0};
         },
         true},
        {"sticky", [](style::ComputedStyle& s) { s.position = style::Position::Sticky; }, true},
        {"isolation", [](style::ComputedStyle& s) { s.isolation = true; }, true},
        {"blend", [](style::ComputedStyle& s) { s.mix_blend_mode = canvas::BlendMode::Multiply; }, true},
    };
    for (const Case& c : cases) {
        style::ComputedStyle s = testing::default_style();
        c.apply(s);
        EXPECT_EQ(creates_stacking_context(s), c.expected) << c.name;
    }
}

// Absolutely positioned descendants are placed in the nearest positioned or transformed box.
TEST(StoryStyledContainer, PositionedBoxesContainTheirPositionedDescendants) {
    struct Case {
        const char* name;
        void (*apply)(style::ComputedStyle&);
        bool expected;
    } cases[] = {
        {"static", [](style::ComputedStyle&) {}, false},
        {"relative", [](style::ComputedStyle& s) { s.position = style::Position::Relative; }, true},
        {"absolute", [](style::ComputedStyle& s) { s.position = style::Position::Absolute; }, true},
        {"sticky", [](style::ComputedStyle& s) { s.position = style::Position::Sticky; }, true},
        {"transformed", [](style::ComputedStyle& s) { s.transform.set(css::TransformList{css::TransformFunction{}}); },
         true},
    };
    for (const Case& c : cases) {
        style::ComputedStyle s = testing::default_style();
        c.apply(s);
        const auto made = build_styled_container(s, one_block(), std::nullopt, false);
        ASSERT_TRUE(made) << c.name;
        EXPECT_EQ(as_container(*made).record().contains_positioned, c.expected) << c.name;
    }
}

TEST(StoryStyledContainer, BorderColoursAndGutters) {
    style::ComputedStyle s = testing::default_style();
    s.color = canvas::Color{0, 0, 1};
    s.border_color = canvas::Color{1, 0, 0};
    s.border_left_color = canvas::Color{0, 1, 0};
    s.scrollbar_gutter = 1;
    const auto made = build_styled_container(s, one_block(), std::nullopt, false);
    ASSERT_TRUE(made.has_value());
    const ContainerFlowable& c = as_container(*made);
    EXPECT_EQ(c.record().border_colors[0], (canvas::Color{1, 0, 0}));
    EXPECT_EQ(c.record().border_colors[3], (canvas::Color{0, 1, 0}));
    const CssLength gutter = CssLength::absolute(milli(11250));
    EXPECT_EQ(c.record().gutters()[1], gutter);
    EXPECT_EQ(c.record().gutters()[3], CssLength::absolute(canvas::Pt{}));
    s.border_color.reset();
    s.direction = style::Direction::Rtl;
    const auto rtl_box = build_styled_container(s, one_block(), std::nullopt, false);
    const ContainerFlowable& rtl = as_container(*rtl_box);
    EXPECT_EQ(rtl.record().border_colors[0], (canvas::Color{0, 0, 1}));
    EXPECT_EQ(rtl.record().gutters()[3], gutter);
    EXPECT_EQ(rtl.record().gutters()[1], CssLength::absolute(canvas::Pt{}));
    s.scrollbar_gutter = 2;
    const auto both_box = build_styled_container(s, one_block(), std::nullopt, false);
    const ContainerFlowable& both = as_container(*both_box);
    EXPECT_EQ(both.record().gutters()[1], gutter);
    EXPECT_EQ(both.record().gutters()[3], gutter);
}

TEST(StoryStyledContainer, InlineBlockWidthAndKeepFlag) {
    style::ComputedStyle s = testing::default_style();
    s.display = style::DisplayKind::InlineBlock;
    s.box_decoration_break = 1;
    s.opacity = -0.5f;
    const auto made = build_styled_container(s, one_block(), "Lbl", false);
    const ContainerFlowable& c = as_container(*made);
    EXPECT_TRUE(c.record().width.is(CssLength::Kind::FitContent));
    EXPECT_TRUE(c.record().fragmented_flow_off);
    EXPECT_EQ(c.record().opacity, 0.0f);
    EXPECT_EQ(*c.record().role, "Lbl");
}

TEST(StoryWrappers, FloatClearAndPositioned) {
    style::ComputedStyle s = testing::default_style();
    s.float_side = style::FloatSide::Left;
    s.flex_basis = CssLength::absolute(milli(7500));
    StoryItems one = one_block();
    one[0] = StoryItem::inline_item(std::move(one[0].box.flowable), VerticalAlign{VerticalAlignKind::Middle, {}});
    StoryItems floated = wrap_float(std::move(one), s);
    ASSERT_EQ(floated.size(), 1u);
    EXPECT_FALSE(floated[0].is_inline());
    EXPECT_EQ(floated[0].box.flex_basis, CssLength::absolute(milli(7500)));
    EXPECT_TRUE(floated[0].box.flowable->is_out_of_flow());
    StoryItems three = one_block();
    for (int i = 0; i < 2; ++i) three.push_back(std::move(one_block()[0]));
    StoryItems wrapped = wrap_float(std::move(three), s);
    ASSERT_EQ(wrapped.size(), 1u);
    s.float_side = style::FloatSide::None;
    EXPECT_EQ(wrap_float(one_block(), s).size(), 1u);
    EXPECT_TRUE(wrap_float({}, s).empty());
    s.clear_side = style::ClearSide::Both;
    EXPECT_EQ(wrap_clear(one_block(), s)[0].box.flowable->clear_side(), layout::ClearSide::Both);
}

TEST(StoryWrappers, BottomAnchoredPixelVariant) {
    struct Case {
        std::int64_t line_height_milli;
        bool top_set;
        bool expected;
    } cases[] = {{13000, false, true}, {14000, false, false}, {12000, false, false}, {13000, true, false}};
    for (const Case& c : cases) {
        style::ComputedStyle s = testing::default_style();
        s.position = style::Position::Absolute;
        s.inset_bottom = CssLength::absolute(canvas::Pt{});
        if (c.top_set) s.inset_top = CssLength::absolute(canvas::Pt{});
        s.line_height = style::LineHeightValue{style::LineHeightValue::Length{milli(c.line_height_milli)}};
        StoryItems items = wrap_absolute_positioned(one_block(), s);
        ASSERT_EQ(items.size(), 1u);
        const auto* positioned = dynamic_cast<const layout::AbsolutePositionedFlowable*>(items[0].box.flowable.get());
        ASSERT_NE(positioned, nullptr);
        EXPECT_EQ(positioned->pixel_variant() != nullptr, c.expected) << c.line_height_milli;
        EXPECT_EQ(items[0].box.order, 0);
    }
}

}  // namespace
}  // namespace qm::story
