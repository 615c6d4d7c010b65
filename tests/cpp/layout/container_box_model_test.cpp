#include "layout/container_box_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "layout/container_flowable.h"
#include "layout/container_margin_collapse.h"
#include "layout/list_item_flowable.h"
#include "container_test_kinds.h"

namespace qm::layout {
namespace {

using namespace test;
using Kind = CssLength::Kind;

// Two children answering min-content (30, 50) and max-content (120, 80).
std::vector<FlowableBox> content_children() {
    BlockKind::Settings a, b;
    a.min_content = pt(30);
    a.max_content = pt(120);
    b.min_content = pt(50);
    b.max_content = pt(80);
    return boxes(block("a", a), block("b", b));
}

TEST(ContainerBoxModel, WidthsFromTheWorkedValues) {
    struct Case {
        const char* name;
        std::function<void(ContainerFlowable&)> setup;
        double avail;
        double content_width;
        double border_box_width;
    };
    const Case cases[] = {
        {"margins only", [](auto& c) { c.record_mut().margin = edges(10, 20, 30, 40); }, 500, 440, 440},
        {"borders", [](auto& c) { c.record_mut().border_widths = edges(5, 6, 7, 8); }, 500, 486, 500},
        {"content-box width",
         [](auto& c) {
             c.record_mut().width = abs_len(100);
             c.record_mut().border_widths = edges(0, 5, 0, 5);
             c.record_mut().padding = edges(0, 5, 0, 5);
         },
         500, 100, 120},
        {"border-box width",
         [](auto& c) {
             c.record_mut().width = abs_len(100);
             c.record_mut().box_sizing_border_box = true;
             c.record_mut().border_widths = edges(0, 5, 0, 5);
             c.record_mut().padding = edges(0, 5, 0, 5);
         },
         500, 80, 100},
        {"border-box below extras",
         [](auto& c) {
             c.record_mut().width = abs_len(10);
             c.record_mut().box_sizing_border_box = true;
             c.record_mut().padding = edges(0, 6, 0, 6);
         },
         500, 0, 12},
        {"border-box max-width below extras",
         [](auto& c) {
             c.record_mut().width = abs_len(100);
             c.record_mut().max_width = abs_len(5);
             c.record_mut().box_sizing_border_box = true;
             c.record_mut().padding = edges(0, 6, 0, 6);
         },
         500, 0, 5},
        {"border-box auto width, max-width 5",
         [](auto& c) {
             c.record_mut().max_width = abs_len(5);
             c.record_mut().box_sizing_border_box = true;
             c.record_mut().padding = edges(0, 6, 0, 6);
         },
         500, 0, 12},
        {"border-box min-width wins",
         [](auto& c) {
             c.record_mut().width = abs_len(100);
             c.record_mut().min_width = abs_len(150);
             c.record_mut().box_sizing_border_box = true;
             c.record_mut().padding = edges(0, 6, 0, 6);
         },
         500, 138, 150},
        {"length beyond the available width", [](auto& c) { c.record_mut().width = abs_len(600); }, 500, 600, 600},
        {"negative width", [](auto& c) { c.record_mut().width = abs_len(-50); }, 500, 0, 0},
        {"gutter narrows auto width", [](auto& c) { c.record_mut().scrollbar_gutter = edges(0, 0, 0, 0.5); }, 500, 499.5, 500},
        {"negative margins widen", [](auto& c) { c.record_mut().margin = edges(0, -20, 0, -30); }, 500, 550, 550},
        {"min-content", [](auto& c) { c.record_mut().width = CssLength::keyword(Kind::MinContent); }, 500, 50, 50},
        {"max-content", [](auto& c) { c.record_mut().width = CssLength::keyword(Kind::MaxContent); }, 500, 120, 120},
        {"fit-content wide", [](auto& c) { c.record_mut().width = CssLength::keyword(Kind::FitContent); }, 500, 120, 120},
        {"fit-content 100", [](auto& c) { c.record_mut().width = CssLength::keyword(Kind::FitContent); }, 100, 100, 100},
        {"fit-content 40", [](auto& c) { c.record_mut().width = CssLength::keyword(Kind::FitContent); }, 40, 50, 50},
        {"fit-content under margins",
         [](auto& c) {
             c.record_mut().width = CssLength::keyword(Kind::FitContent);
             c.record_mut().margin = edges(0, 200, 0, 200);
         },
         500, 100, 100},
        {"max-width 50", [](auto& c) { c.record_mut().max_width = abs_len(50); }, 500, 50, 50},
        {"min-width 600", [](auto& c) { c.record_mut().min_width = abs_len(600); }, 500, 600, 600},
        {"min-width wins over max-width",
         [](auto& c) {
             c.record_mut().width = abs_len(100);
             c.record_mut().max_width = abs_len(50);
             c.record_mut().min_width = abs_len(150);
         },
         500, 150, 150},
        {"border-box max-width",
         [](auto& c) {
             c.record_mut().max_width = abs_len(50);
             c.record_mut().box_sizing_border_box = true;
             c.record_mut().padding = edges(0, 6, 0, 6);
         },
         500, 38, 50},
        {"border-box min-content limit",
         [](auto& c) {
             c.record_mut().max_width = CssLength::keyword(Kind::MinContent);
             c.record_mut().box_sizing_border_box = true;
             c.record_mut().padding = edges(0, 6, 0, 6);
         },
         500, 38, 50},
        {"fit-content min-width uses the available width",
         [](auto& c) {
             c.record_mut().width = abs_len(10);
             c.record_mut().min_width = CssLength::keyword(Kind::FitContent);
             c.record_mut().margin = edges(0, 200, 0, 200);
         },
         500, 120, 120},
        {"aspect ratio", [](auto& c) { c.record_mut().aspect_ratio = 2.0f; c.record_mut().height = abs_len(77); }, 500, 154, 154},
        {"aspect ratio border-box",
         [](auto& c) {
             c.record_mut().aspect_ratio = 2.0f;
             c.record_mut().height = abs_len(77);
             c.record_mut().box_sizing_border_box = true;
             c.record_mut().padding = edges(0, 6, 0, 6);
         },
         500, 142, 154},
        {"aspect ratio with a percentage height", [](auto& c) { c.record_mut().aspect_ratio = 2.0f; c.record_mut().height = pct(0.5f); }, 500, 500, 500},
        {"aspect ratio zero", [](auto& c) { c.record_mut().aspect_ratio = 0.0f; c.record_mut().height = abs_len(77); }, 500, 500, 500},
        {"aspect ratio NaN",
         [](auto& c) {
             c.record_mut().aspect_ratio = std::numeric_limits<float>::quiet_NaN();
             c.record_mut().height = abs_len(77);
         },
         500, 500, 500},
        {"aspect ratio overflowing to infinity",
         [](auto& c) {
             c.record_mut().aspect_ratio = 3e38f;
             c.record_mut().height = abs_len(77);
         },
         500, 0, 0},
        {"aspect ratio with a width", [](auto& c) { c.record_mut().aspect_ratio = 2.0f; c.record_mut().height = abs_len(77); c.record_mut().width = abs_len(100); }, 500, 100, 100},
        {"unbounded available width",
         [](auto& c) {
             c.record_mut().margin = edges(0, 0, 0, 10);
             c.record_mut().padding = edges(0, 6, 0, 6);
         },
         1e9, 999999978, 999999990},
        {"percentage of the unbounded width", [](auto& c) { c.record_mut().width = pct(0.5f); }, 1e9, 500000000, 500000000},
    };
    for (const Case& test_case : cases) {
        ContainerFlowable c = container(content_children());
        test_case.setup(c);
        const ContainerBoxMetrics box = resolve_container_box_model(c, pt(test_case.avail));
        EXPECT_EQ(box.content_width, pt(test_case.content_width)) << test_case.name;
        EXPECT_EQ(box.border_box_width, pt(test_case.border_box_width)) << test_case.name;
    }
}

TEST(ContainerBoxModel, KeywordWidthWithoutAnswers) {
    ContainerFlowable empty = container({});
    empty.record_mut().width = CssLength::keyword(Kind::MaxContent);
    EXPECT_EQ(resolve_container_box_model(empty, pt(500)).content_width, Pt{});

    BlockKind::Settings silent;  // answers no intrinsic width
    ContainerFlowable with_silent_child = container(boxes(block("x", silent)));
    with_silent_child.record_mut().width = CssLength::keyword(Kind::MaxContent);
    EXPECT_EQ(resolve_container_box_model(with_silent_child, pt(500)).content_width, pt(500));

    // An absolutely positioned child is never asked; a float counts.
    BlockKind::Settings floating;
    floating.out_of_flow = true;
    floating.max_content = pt(900);
    ContainerFlowable with_float = container(boxes(block("f", floating)));
    with_float.record_mut().width = CssLength::keyword(Kind::MaxContent);
    EXPECT_EQ(resolve_container_box_model(with_float, pt(500)).content_width, pt(900));
    BlockKind::Settings positioned = floating;
    positioned.positioned = true;
    ContainerFlowable with_positioned = container(boxes(block("p", positioned)));
    with_positioned.record_mut().width = CssLength::keyword(Kind::MaxContent);
    EXPECT_EQ(resolve_container_box_model(with_positioned, pt(500)).content_width, Pt{});
}

TEST(ContainerBoxModel, AutoMargins) {
    struct Case {
        CssLength left, right;
        double width;
        double border_padding_left;
        double margin_left, margin_right;
    };
    const CssLength automatic;
    const Case cases[] = {
        {automatic, automatic, 100, 0, 200, 200},  {automatic, automatic, 100, 10, 195, 195},
        {automatic, abs_len(0), 100, 0, 400, 0},   {automatic, abs_len(50), 100, 0, 350, 50},
        {automatic, abs_len(-50), 100, 0, 450, -50}, {automatic, automatic, 600, 0, 0, 0},
    };
    for (const Case& test_case : cases) {
        ContainerFlowable c = container({});
        c.record_mut().width = abs_len(test_case.width);
        c.record_mut().margin = {abs_len(0), test_case.right, abs_len(0), test_case.left};
        c.record_mut().border_widths = edges(0, 0, 0, test_case.border_padding_left * 0.6);
        c.record_mut().padding = edges(0, 0, 0, test_case.border_padding_left * 0.4);
        const ContainerBoxMetrics box = resolve_container_box_model(c, pt(500));
        EXPECT_EQ(box.margin.left, pt(test_case.margin_left)) << test_case.width;
        EXPECT_EQ(box.margin.right, pt(test_case.margin_right)) << test_case.width;
    }
    // Odd milli-points: the left margin takes the rounded half.
    ContainerFlowable odd = container({});
    odd.record_mut().width = CssLength::absolute(canvas::pt_from_milli(499'997));
    odd.record_mut().margin = {abs_len(0), CssLength(), abs_len(0), CssLength()};
    const ContainerBoxMetrics box = resolve_container_box_model(odd, pt(500));
    EXPECT_EQ(box.margin.left, canvas::pt_from_milli(2));
    EXPECT_EQ(box.margin.right, canvas::pt_from_milli(1));
}

// In a right-to-left containing block the left margin gives way when nothing is auto; an auto
// margin still takes the free space, and a measurement at the unbounded width moves nothing.
TEST(ContainerBoxModel, RightToLeftContainingBlockGivesWayOnTheLeft) {
    struct Case {
        CssLength left, right;
        double width, max_width;
        double avail;
        double margin_left, margin_right;
    };
    const CssLength automatic;
    const Case cases[] = {
        {abs_len(50), abs_len(50), 100, 0, 500, 350, 50},
        {abs_len(0), abs_len(30), 600, 0, 500, -130, 30},
        {abs_len(10), abs_len(20), 0, 100, 500, 380, 20},
        {automatic, abs_len(50), 100, 0, 500, 350, 50},
        {abs_len(50), automatic, 100, 0, 500, 50, 350},
        {abs_len(50), abs_len(50), 100, 0, 1e9, 50, 50},
    };
    for (const Case& test_case : cases) {
        ContainerFlowable c = container({});
        c.record_mut().rtl_containing_block = true;
        if (test_case.width > 0) c.record_mut().width = abs_len(test_case.width);
        if (test_case.max_width > 0) c.record_mut().max_width = abs_len(test_case.max_width);
        c.record_mut().margin = {abs_len(0), test_case.right, abs_len(0), test_case.left};
        const ContainerBoxMetrics box = resolve_container_box_model(c, pt(test_case.avail));
        EXPECT_EQ(box.margin.left, pt(test_case.margin_left)) << test_case.width << " " << test_case.avail;
        EXPECT_EQ(box.margin.right, pt(test_case.margin_right)) << test_case.width << " " << test_case.avail;
    }
}

// A negative padding (only calc() gives one) counts as 0 wherever the container resolves it.
TEST(ContainerBoxModel, NegativePaddingsCountAsZero) {
    css::CalcLength negative;
    negative.abs = pt(-10);
    negative.percent = 0.01f;
    ContainerFlowable c = container({});
    c.record_mut().padding = {CssLength::calc(negative), CssLength::calc(negative), CssLength::calc(negative),
                              CssLength::calc(negative)};
    c.record_mut().border_widths = edges(0, 2, 0, 2);
    const ContainerBoxMetrics box = resolve_container_box_model(c, pt(500));
    EXPECT_EQ(box.padding, (EdgeInsets{Pt{}, Pt{}, Pt{}, Pt{}}));
    EXPECT_EQ(box.content_width, pt(496));
    EXPECT_EQ(c.horizontal_extras(pt(500)), pt(4));
    EXPECT_EQ(c.outer_height(pt(10), pt(500), pt(9)), pt(10));
    EXPECT_EQ(c.max_content_width(pt(500)), pt(4));
    EXPECT_EQ(c.wrap_stretched(pt(100), canvas::kPtUnbounded).width, pt(100));
}

TEST(ContainerBoxModel, GutterJoinsThePadding) {
    ContainerFlowable c = container({});
    c.record_mut().padding = edges(2, 0, 0, 0);
    c.record_mut().scrollbar_gutter = edges(11.25, 0, 0, 0);
    const ContainerBoxMetrics box = resolve_container_box_model(c, pt(500));
    EXPECT_EQ(box.padding.top, pt(13.25));
    EXPECT_EQ(box.border.top, Pt{});
}

TEST(ContainerBoxModel, TopMarginCollapsesWithTheFirstChild) {
    struct Case {
        double own, child, expected;
    };
    for (const Case& test_case : {Case{10, -15, -5}, Case{-10, 15, 5}, Case{-10, -5, -10}, Case{10, 20, 20}}) {
        BlockKind::Settings child;
        child.margins = VerticalMargins{pt(test_case.child), Pt{}};
        ContainerFlowable c = container(boxes(block("c", child)));
        c.record_mut().margin = edges(test_case.own, 0, 0, 0);
        EXPECT_EQ(resolve_container_box_model(c, pt(500)).margin.top, pt(test_case.expected)) << test_case.own;
    }
}

TEST(ContainerBoxModel, OptionalNonNegativeLengths) {
    const Pt unbounded = canvas::kPtUnbounded;
    EXPECT_EQ(resolve_optional_length_nonneg(pct(0.5f), unbounded, pt(12), pt(12)), std::nullopt);
    EXPECT_EQ(resolve_optional_length_nonneg(pct(0.5f), pt(200), pt(12), pt(12)), pt(100));
    css::CalcLength calc;
    calc.abs = pt(7);
    EXPECT_EQ(resolve_optional_length_nonneg(CssLength::calc(calc), unbounded, pt(12), pt(12)), pt(7));
    calc.percent = 0.1f;
    EXPECT_EQ(resolve_optional_length_nonneg(CssLength::calc(calc), unbounded, pt(12), pt(12)), std::nullopt);
    EXPECT_EQ(resolve_optional_length_nonneg(abs_len(-5), pt(200), pt(12), pt(12)), Pt{});
    EXPECT_EQ(resolve_optional_length_nonneg(CssLength::keyword(Kind::MinContent), pt(200), pt(12), pt(12)), Pt{});
    EXPECT_EQ(resolve_optional_length_nonneg(CssLength(), pt(200), pt(12), pt(12)), std::nullopt);
}

TEST(ContainerMarginCollapse, FirstAndLastChild) {
    struct Case {
        const char* name;
        std::function<void(ContainerFlowable&)> setup;
        bool first, last;
    };
    css::CalcLength negative_calc;
    negative_calc.abs = pt(-10);
    negative_calc.percent = 0.01f;
    const Case cases[] = {
        {"plain", [](auto&) {}, true, true},
        {"padding-top", [](auto& c) { c.record_mut().padding = edges(1, 0, 0, 0); }, false, true},
        {"border-bottom", [](auto& c) { c.record_mut().border_widths = edges(0, 0, 1, 0); }, true, false},
        {"height 100", [](auto& c) { c.record_mut().height = abs_len(100); }, true, false},
        {"height 0", [](auto& c) { c.record_mut().height = abs_len(0); }, true, false},
        {"min-height 10", [](auto& c) { c.record_mut().min_height = abs_len(10); }, true, false},
        {"min-height 0%", [](auto& c) { c.record_mut().min_height = pct(0.0f); }, true, false},
        {"min-height 0", [](auto& c) { c.record_mut().min_height = abs_len(0); }, true, true},
        {"percent height", [](auto& c) { c.record_mut().height = pct(0.5f); }, true, false},
        {"formatting context", [](auto& c) { c.record_mut().establishes_formatting_context = true; }, false, false},
        {"overflow hidden", [](auto& c) { c.record_mut().overflow_y = style::Overflow::Hidden; }, false, false},
    };
    for (const Case& test_case : cases) {
        BlockKind::Settings child;
        child.margins = VerticalMargins{pt(7), pt(9)};
        ContainerFlowable c = container(boxes(block("c", child)));
        test_case.setup(c);
        const ContainerBoxMetrics box = resolve_container_box_model(c, pt(500));
        const CollapsedChildMargins collapsed = collapsed_first_child_top_margin(
            c, pt(500), box.border.top, box.border.bottom, box.padding.top, box.padding.bottom);
        EXPECT_EQ(collapsed.first_child_top.has_value(), test_case.first) << test_case.name;
        EXPECT_EQ(collapsed.last_child_bottom.has_value(), test_case.last) << test_case.name;
        if (collapsed.first_child_top) {
            EXPECT_EQ(collapsed.first_child_top->margin, pt(7));
        }
        if (collapsed.last_child_bottom) {
            EXPECT_EQ(collapsed.last_child_bottom->margin, pt(9));
        }
    }
}

TEST(ContainerMarginCollapse, ClearanceAndOutOfFlowChildren) {
    BlockKind::Settings clearing;
    clearing.margins = VerticalMargins{pt(7), pt(9)};
    clearing.clear = ClearSide::Both;
    // With no float before it there is nothing to clear: its margin collapses through.
    ContainerFlowable alone = container(boxes(block("c", clearing)));
    const CollapsedChildMargins a = collapsed_first_child_top_margin(alone, pt(500), Pt{}, Pt{}, Pt{}, Pt{});
    ASSERT_TRUE(a.first_child_top.has_value());
    EXPECT_EQ(*a.first_child_top, (CollapsedMargin{0, pt(7)}));
    ASSERT_TRUE(a.last_child_bottom.has_value());
    // After a float, clearance separates it from the container's top.
    BlockKind::Settings float_before;
    float_before.out_of_flow = true;
    ContainerFlowable cleared = container(boxes(block("f", float_before), block("c", clearing)));
    const CollapsedChildMargins d = collapsed_first_child_top_margin(cleared, pt(500), Pt{}, Pt{}, Pt{}, Pt{});
    EXPECT_FALSE(d.first_child_top.has_value());
    ASSERT_TRUE(d.last_child_bottom.has_value());

    BlockKind::Settings floating, child;
    floating.out_of_flow = true;
    floating.margins = VerticalMargins{pt(1), pt(2)};
    child.margins = VerticalMargins{pt(3), pt(4)};
    ContainerFlowable c = container(boxes(block("f", floating), block("c", child)));
    const CollapsedChildMargins b = collapsed_first_child_top_margin(c, pt(500), Pt{}, Pt{}, Pt{}, Pt{});
    ASSERT_TRUE(b.first_child_top && b.last_child_bottom);
    EXPECT_EQ(*b.first_child_top, (CollapsedMargin{1, pt(3)}));
    EXPECT_EQ(*b.last_child_bottom, (CollapsedMargin{1, pt(4)}));
}

BlockKind::Settings with_margins(VerticalMargins margins, ClearSide clear = ClearSide::None) {
    BlockKind::Settings settings;
    settings.margins = margins;
    settings.clear = clear;
    return settings;
}

// The margins of a box that collapses through itself.
VerticalMargins empty(double top, double bottom) { return VerticalMargins{pt(top), pt(bottom), true}; }

struct CollapseCase {
    const char* name;
    std::function<std::vector<FlowableBox>()> children;
    CollapsedMargin expected;
};

// The sets compare by the margin they collapse into.
void expect_collapsed(const CollapsedMargin& collapsed, const CollapseCase& test_case) {
    EXPECT_EQ(collapsed.index, test_case.expected.index) << test_case.name;
    EXPECT_EQ(collapsed.margin.collapsed(), test_case.expected.margin.collapsed()) << test_case.name;
}

TEST(ContainerMarginCollapse, EmptyBoxesAtTheEndJoinTheLastMargins) {
    BlockKind::Settings floating;
    floating.out_of_flow = true;
    const CollapseCase cases[] = {
        {"an empty last box",
         [&] { return boxes(block("a", with_margins({pt(7), pt(9)})), block("e", with_margins(empty(20, 0)))); },
         {1, pt(20)}},
        {"two empty boxes",
         [&] {
             return boxes(block("a", with_margins({pt(7), pt(9)})), block("e", with_margins(empty(5, 0))),
                          block("g", with_margins(empty(0, 25))));
         },
         {2, pt(25)}},
        {"a box the float may clear keeps them inside",
         [&] {
             return boxes(block("f", floating), block("a", with_margins({pt(7), pt(9)})),
                          block("e", with_margins(empty(0, 0), ClearSide::Both)), block("g", with_margins(empty(40, 0))));
         },
         {3, Pt{}}},
        {"the last box itself may be cleared",
         [&] { return boxes(block("f", floating), block("e", with_margins(empty(0, 12), ClearSide::Left))); },
         {1, Pt{}}},
    };
    for (const CollapseCase& test_case : cases) {
        ContainerFlowable c = container(test_case.children());
        const CollapsedChildMargins collapsed = collapsed_first_child_top_margin(c, pt(500), Pt{}, Pt{}, Pt{}, Pt{});
        ASSERT_TRUE(collapsed.last_child_bottom.has_value()) << test_case.name;
        expect_collapsed(*collapsed.last_child_bottom, test_case);
    }
}

// They pass the margins through to the first box with content, whose top margin then holds them
// all; with a float among them the first empty box alone joins the top, and with nothing after
// them their margins, one set, join the top as well as the bottom.
TEST(ContainerMarginCollapse, EmptyBoxesAtTheStartJoinTheFirstMargins) {
    BlockKind::Settings floating;
    floating.out_of_flow = true;
    const CollapseCase cases[] = {
        {"an empty first box", [&] { return boxes(block("e", with_margins(empty(0, 50))), block("a", with_margins({Pt{}, Pt{}}))); },
         {1, pt(50)}},
        {"two empty boxes and a top margin",
         [&] {
             return boxes(block("e", with_margins(empty(0, 20))), block("g", with_margins(empty(30, 10))),
                          block("a", with_margins({pt(15), pt(9)})));
         },
         {2, pt(30)}},
        {"a negative margin among them",
         [&] { return boxes(block("e", with_margins(empty(-10, 40))), block("a", with_margins({Pt{}, Pt{}}))); }, {1, pt(30)}},
        {"nothing after them", [&] { return boxes(block("e", with_margins(empty(5, 25)))); }, {0, pt(25)}},
        {"a float after the empty box",
         [&] { return boxes(block("e", with_margins(empty(5, 25))), block("f", floating), block("a", with_margins({Pt{}, Pt{}}))); },
         {0, pt(5)}},
    };
    for (const CollapseCase& test_case : cases) {
        ContainerFlowable c = container(test_case.children());
        const CollapsedChildMargins collapsed = collapsed_first_child_top_margin(c, pt(500), Pt{}, Pt{}, Pt{}, Pt{});
        ASSERT_TRUE(collapsed.first_child_top.has_value()) << test_case.name;
        expect_collapsed(*collapsed.first_child_top, test_case);
    }
}

// The box model keeps the child margins it collapsed; layouts and splits at its width take them
// from there instead of asking every child again. They must be the answer asked afresh at the
// box's content width and edges, at each width the box is asked at.
TEST(ContainerMarginCollapse, KeptChildMarginsAreTheFreshAnswer) {
    const auto nested = [](std::vector<FlowableBox> children, std::array<CssLength, 4> margin) {
        auto inner = std::make_unique<ContainerFlowable>(container(std::move(children)));
        inner->record_mut().margin = margin;
        return inner;
    };
    const auto list_item = [](double body_top, double body_bottom) {
        BlockKind::Settings marker;
        marker.width = pt(10);
        marker.height = pt(14);
        marker.first_baseline = pt(12);
        BlockKind::Settings line = with_margins({pt(body_top), pt(body_bottom)});
        line.height = pt(14);
        line.first_baseline = pt(12);
        return std::make_unique<ListItemFlowable>(pt(14), BreakHints{}, block("m", marker),
                                                  std::make_unique<ContainerFlowable>(container(boxes(block("b", line)))),
                                                  pt(2), false);
    };
    struct Case {
        const char* name;
        std::function<ContainerFlowable()> make;
    };
    const Case cases[] = {
        {"margins through both edges", [] { return container(boxes(block("a", with_margins({pt(7), pt(9)})))); }},
        {"a top padding keeps the first margin in",
         [] {
             ContainerFlowable c = container(boxes(block("a", with_margins({pt(7), pt(9)}))));
             c.record_mut().padding = edges(1, 0, 0, 0);
             return c;
         }},
        {"a bottom border keeps the last margin in",
         [] {
             ContainerFlowable c = container(boxes(block("a", with_margins({pt(7), pt(9)}))));
             c.record_mut().border_widths = edges(0, 0, 2, 0);
             return c;
         }},
        {"percentage margins of nested boxes, inside a percentage padding",
         [&] {
             std::vector<FlowableBox> deepest = boxes(block("a", with_margins({pt(3), pt(4)})));
             FlowableBox middle = nested(std::move(deepest), {pct(0.1f), abs_len(0), pct(0.05f), abs_len(0)});
             FlowableBox outer = nested(boxes(std::move(middle)), {pct(0.02f), abs_len(0), abs_len(1), abs_len(0)});
             ContainerFlowable c = container(boxes(std::move(outer), block("z", with_margins({pt(2), pt(30)}))));
             c.record_mut().padding = {abs_len(0), pct(0.1f), abs_len(0), pct(0.2f)};
             return c;
         }},
        {"empty boxes collapse through, one nested",
         [&] {
             FlowableBox hollow = nested(boxes(block("e", with_margins(empty(6, 11)))), edges(4, 0, 8, 0));
             return container(boxes(block("f", with_margins(empty(5, 25))), std::move(hollow)));
         }},
        {"a float before a clearing box",
         [] {
             BlockKind::Settings floating;
             floating.out_of_flow = true;
             return container(boxes(block("f", floating), block("c", with_margins({pt(7), pt(9)}, ClearSide::Both))));
         }},
        {"list items with markers", [&] { return container(boxes(list_item(9, 0), list_item(0, 12))); }},
        {"a list item in a nested box",
         [&] { return container(boxes(nested(boxes(list_item(15, 5)), edges(3, 0, 3, 0)))); }},
        {"its own formatting context",
         [] {
             ContainerFlowable c = container(boxes(block("a", with_margins({pt(7), pt(9)}))));
             c.record_mut().establishes_formatting_context = true;
             return c;
         }},
    };
    for (const Case& test_case : cases) {
        const ContainerFlowable c = test_case.make();
        for (const double width : {500.0, 300.0, 500.0}) {
            const ContainerBoxMetrics box = resolve_container_box_model(c, pt(width));
            const CollapsedChildMargins fresh = collapsed_first_child_top_margin(
                c, box.content_width, box.border.top, box.border.bottom, box.padding.top, box.padding.bottom);
            const CollapsedChildMargins& kept = box.collapsed_children;
            EXPECT_EQ(kept.first_child_top, fresh.first_child_top) << test_case.name << " at " << width;
            EXPECT_EQ(kept.last_child_bottom, fresh.last_child_bottom) << test_case.name << " at " << width;
            EXPECT_EQ(kept.children_collapse_through, fresh.children_collapse_through)
                << test_case.name << " at " << width;
        }
    }
}

}  // namespace
}  // namespace qm::layout
