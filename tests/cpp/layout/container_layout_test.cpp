#include "layout/container_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "layout/clear_float_flowables.h"
#include "layout/container_flowable.h"
#include "container_test_kinds.h"

namespace qm::layout {
namespace {

using namespace test;
using Kind = CssLength::Kind;

BlockKind::Settings sized(double height, std::optional<VerticalMargins> margins = std::nullopt) {
    BlockKind::Settings settings;
    settings.height = pt(height);
    settings.margins = margins;
    return settings;
}

VerticalMargins vm(double top, double bottom) { return VerticalMargins{pt(top), pt(bottom)}; }

// The margins of an empty box, which meet.
VerticalMargins through(double top, double bottom) { return VerticalMargins{pt(top), pt(bottom), true}; }

FlowableBox left_float(double height) {
    BlockKind::Settings settings = sized(height);
    settings.float_side = FloatPlacementSide::Left;
    return block("f", settings);
}

BlockKind::Settings clearing(ClearSide side, double height, std::optional<VerticalMargins> margins = std::nullopt) {
    BlockKind::Settings settings = sized(height, margins);
    settings.clear = side;
    return settings;
}

// A block container with these top and bottom margins.
FlowableBox nest(double top, double bottom, std::vector<FlowableBox> children) {
    auto box = std::make_unique<ContainerFlowable>(container(std::move(children)));
    box->record_mut().margin = edges(top, 0, bottom, 0);
    return box;
}

TEST(ContainerLayout, WalkCollapsesSiblingsAndClears) {
    struct Case {
        const char* name;
        std::function<std::vector<FlowableBox>()> children;
        double content_height;
    };
    const Case cases[] = {
        {"siblings collapse",
         [] { return boxes(block("a", sized(40, vm(0, 20))), block("b", sized(30, vm(15, 0)))); }, 55},
        {"clear with nothing to clear still collapses",
         [] { return boxes(block("a", sized(40, vm(0, 20))), block("b", clearing(ClearSide::Both, 30, vm(15, 0)))); },
         55},
        {"a clear wrapper passes its content's margins on",
         [] {
             return boxes(block("a", sized(40, vm(0, 20))),
                          std::make_unique<ClearFlowable>(block("b", sized(30, vm(15, 0))), ClearSide::Both));
         },
         55},
        {"clearance puts the border edge at the float's bottom",
         [] { return boxes(left_float(50), block("b", clearing(ClearSide::Left, 30, vm(20, 0)))); }, 60},
        {"no clearance where the margins reach below the float",
         [] {
             return boxes(left_float(20), block("a", sized(10)), block("b", clearing(ClearSide::Left, 40, vm(30, 0))));
         },
         50},
        {"clearance takes the place of the collapsed margins",
         [] {
             return boxes(left_float(60), block("a", sized(30, vm(0, 20))),
                          block("b", clearing(ClearSide::Left, 20, vm(10, 0))));
         },
         70},
        {"clear the left float",
         [] { return boxes(block("a", sized(40)), left_float(50), block("b", clearing(ClearSide::Left, 30))); }, 120},
        {"clear the other side",
         [] { return boxes(block("a", sized(40)), left_float(50), block("b", clearing(ClearSide::Right, 30))); }, 70},
        {"out-of-flow child between collapsing siblings",
         [] {
             BlockKind::Settings o = sized(500);
             o.out_of_flow = true;
             return boxes(block("a", sized(40, vm(0, 20))), block("o", o), block("b", sized(30, vm(15, 0))));
         },
         55},
        {"an empty box's margins join those around it",
         [] {
             return boxes(block("a", sized(40, vm(0, 30))), block("e", sized(20, through(20, 0))),
                          block("b", sized(20, vm(10, 0))));
         },
         50},
        {"an empty box's bottom margin joins the next top margin",
         [] {
             return boxes(block("a", sized(20, vm(0, 10))), block("e", sized(30, through(0, 30))),
                          block("b", sized(20, vm(10, 0))));
         },
         50},
        {"a cleared empty box stands at the float's bottom",
         [] {
             return boxes(left_float(50), block("e", clearing(ClearSide::Left, 0, through(0, 0))),
                          block("b", sized(20, vm(10, 0))));
         },
         70},
        {"absent margins stop the collapse",
         [] {
             return boxes(block("a", sized(40, vm(0, 20))), block("m", sized(10)), block("b", sized(30, vm(15, 0))));
         },
         80},
        {"negative margins", [] { return boxes(block("a", sized(40, vm(0, -10))), block("b", sized(30, vm(-4, 0)))); }, 74},
        // Margins that adjoin through nested edges, empty boxes and siblings collapse as one set:
        // the largest positive one plus the most negative one, not two at a time.
        {"a negative margin around an empty box",
         [] { return boxes(block("a", 10), nest(-5, 0, boxes(nest(20, 20, boxes()))), block("b", 10)); }, 35},
        {"a negative last-child margin and the next top margin",
         [] { return boxes(nest(0, 5, boxes(block("a", sized(10, vm(0, -3))))), block("b", sized(10, vm(4, 0)))); },
         21},
        {"three levels at the top",
         [] { return boxes(nest(10, 0, boxes(nest(-8, 0, boxes(block("a", sized(10, vm(6, 0)))))))); }, 6},
        {"three levels at the bottom",
         [] {
             return boxes(nest(0, -4, boxes(nest(0, 6, boxes(block("a", sized(10, vm(0, 3))))))),
                          block("b", sized(10, vm(5, 0))));
         },
         14},
        {"an empty box between siblings",
         [] {
             return boxes(block("a", sized(10, vm(0, 8))), block("e", sized(0, through(-6, 0))),
                          block("b", sized(10, vm(5, 0))));
         },
         9},
        {"milli-point sums below half",
         [] {
             BlockKind::Settings a;
             a.height = raw_pt(10.0004);
             return boxes(block("a", a), block("b", a));
         },
         20},
        {"milli-point sums above half",
         [] {
             BlockKind::Settings a;
             a.height = raw_pt(10.0006);
             return boxes(block("a", a), block("b", a));
         },
         20.002},
    };
    for (const Case& test_case : cases) {
        ContainerFlowable c = container(test_case.children());
        // A border keeps the child margins inside the container.
        c.record_mut().border_widths = edges(1, 0, 1, 0);
        const ContainerLayout layout = container_wrap_uncached(c, pt(400), kUnbounded, true);
        EXPECT_EQ(layout.content_height, pt(test_case.content_height)) << test_case.name;
    }
}

// Its static position is below the bottom margin of the block before it, also when that margin
// collapses through the container's bottom.
TEST(ContainerLayout, AnOutOfFlowChildStandsBelowTheMarginAboveIt) {
    for (const double border_bottom : {0.0, 1.0}) {
        BlockKind::Settings o = sized(10);
        o.out_of_flow = true;
        ContainerFlowable c = container(boxes(block("a", sized(40, vm(0, 20))), block("o", o)));
        c.record_mut().border_widths = edges(0, 0, border_bottom, 0);
        const ContainerLayout layout = container_wrap_uncached(c, pt(400), kUnbounded, true);
        // The block's 40pt include its margins.
        EXPECT_EQ(layout.child_offsets[1], pt(40)) << border_bottom;
    }
}

TEST(ContainerLayout, SpecifiedHeights) {
    struct Case {
        const char* name;
        std::function<void(ContainerFlowable&)> setup;
        Pt avail_h;
        Pt specified;
    };
    css::CalcLength with_percent;
    with_percent.abs = pt(10);
    with_percent.percent = 0.1f;
    css::CalcLength without_percent;
    without_percent.abs = pt(10);
    const Case cases[] = {
        {"percent bounded", [](auto& c) { c.record_mut().height = pct(0.5f); }, pt(700), pt(350)},
        {"percent unbounded", [](auto& c) { c.record_mut().height = pct(0.5f); }, kUnbounded, kUnbounded},
        {"calc with percent unbounded", [&](auto& c) { c.record_mut().height = CssLength::calc(with_percent); }, kUnbounded, kUnbounded},
        {"calc without percent unbounded", [&](auto& c) { c.record_mut().height = CssLength::calc(without_percent); }, kUnbounded, pt(10)},
        {"min-content", [](auto& c) { c.record_mut().height = CssLength::keyword(Kind::MinContent); }, kUnbounded, Pt{}},
        {"border-box", [](auto& c) {
             c.record_mut().height = abs_len(100);
             c.record_mut().box_sizing_border_box = true;
             c.record_mut().border_widths = edges(1, 0, 1, 0);
             c.record_mut().padding = edges(2, 0, 2, 0);
         }, kUnbounded, pt(94)},
        {"aspect ratio 2", [](auto& c) { c.record_mut().aspect_ratio = 2.0f; c.record_mut().width = abs_len(400); }, kUnbounded, pt(200)},
        {"aspect ratio 3", [](auto& c) { c.record_mut().aspect_ratio = 3.0f; c.record_mut().width = abs_len(400); }, kUnbounded, pt(133.333)},
        // An automatic width stretches to the 400 pt given; a content keyword sizes from the content.
        {"aspect ratio with auto width", [](auto& c) { c.record_mut().aspect_ratio = 2.0f; }, kUnbounded, pt(200)},
        {"aspect ratio with fit-content width", [](auto& c) {
             c.record_mut().aspect_ratio = 2.0f;
             c.record_mut().width = CssLength::keyword(Kind::FitContent);
         }, kUnbounded, kUnbounded},
        {"aspect ratio 0", [](auto& c) { c.record_mut().aspect_ratio = 0.0f; c.record_mut().width = abs_len(400); }, kUnbounded, Pt{}},
        {"aspect ratio negative", [](auto& c) { c.record_mut().aspect_ratio = -2.0f; c.record_mut().width = abs_len(400); }, kUnbounded, Pt{}},
    };
    for (const Case& test_case : cases) {
        ContainerFlowable c = container(boxes(block("a", 10)));
        test_case.setup(c);
        EXPECT_EQ(container_wrap_uncached(c, pt(400), test_case.avail_h, true).specified_height, test_case.specified)
            << test_case.name;
    }
}

TEST(ContainerLayout, UsedHeightsAndClamps) {
    struct Case {
        const char* name;
        std::function<void(ContainerFlowable&)> setup;
        Pt avail_h;
        double used;
        double border_box;
    };
    const Pt bounded = pt(700);
    const Case cases[] = {
        {"automatic", [](auto&) {}, kUnbounded, 50, 56},
        {"min-height", [](auto& c) { c.record_mut().min_height = abs_len(80); }, kUnbounded, 80, 86},
        {"border-box min-height", [](auto& c) { c.record_mut().min_height = abs_len(80); c.record_mut().box_sizing_border_box = true; }, kUnbounded, 74, 80},
        {"max-height", [](auto& c) { c.record_mut().max_height = abs_len(30); }, kUnbounded, 30, 36},
        {"border-box max-height", [](auto& c) { c.record_mut().max_height = abs_len(30); c.record_mut().box_sizing_border_box = true; }, kUnbounded, 24, 30},
        // A border box never measures less than its borders and paddings.
        {"border-box max-height below the edges", [](auto& c) { c.record_mut().max_height = abs_len(3); c.record_mut().box_sizing_border_box = true; }, kUnbounded, 0, 6},
        {"minimum wins", [](auto& c) { c.record_mut().min_height = abs_len(80); c.record_mut().max_height = abs_len(30); }, kUnbounded, 80, 86},
        {"height below min-height", [](auto& c) { c.record_mut().height = abs_len(20); c.record_mut().min_height = abs_len(80); }, kUnbounded, 80, 86},
        {"height above max-height", [](auto& c) { c.record_mut().height = abs_len(100); c.record_mut().max_height = abs_len(30); }, kUnbounded, 30, 36},
        {"percent max-height bounded", [](auto& c) { c.record_mut().max_height = pct(0.05f); }, bounded, 35, 41},
        {"percent max-height unbounded", [](auto& c) { c.record_mut().max_height = pct(0.05f); }, kUnbounded, 50, 56},
        {"percent min-height bounded", [](auto& c) { c.record_mut().min_height = pct(0.2f); }, bounded, 140, 146},
        {"percent min-height unbounded", [](auto& c) { c.record_mut().min_height = pct(0.2f); }, kUnbounded, 50, 56},
        {"border-box height below the edges", [](auto& c) { c.record_mut().height = abs_len(4); c.record_mut().box_sizing_border_box = true; }, kUnbounded, 0, 6},
        {"border-box height and max-height below the edges", [](auto& c) { c.record_mut().height = abs_len(100); c.record_mut().max_height = abs_len(2); c.record_mut().box_sizing_border_box = true; }, kUnbounded, 0, 6},
        {"line clamp 1", [](auto& c) { c.record_mut().line_clamp = 1; c.record_mut().line_height = pt(12); }, kUnbounded, 12, 18},
        {"line clamp 3", [](auto& c) { c.record_mut().line_clamp = 3; c.record_mut().line_height = pt(12.0006); }, kUnbounded, 36.003, 42.003},
        {"line clamp 0", [](auto& c) { c.record_mut().line_clamp = 0; c.record_mut().line_height = pt(12); }, kUnbounded, 50, 56},
        {"line clamp negative", [](auto& c) { c.record_mut().line_clamp = -2; c.record_mut().line_height = pt(12); }, kUnbounded, 50, 56},
        {"line clamp with a height", [](auto& c) { c.record_mut().line_clamp = 1; c.record_mut().line_height = pt(12); c.record_mut().height = abs_len(100); }, kUnbounded, 100, 106},
        {"line clamp with min-height", [](auto& c) { c.record_mut().line_clamp = 1; c.record_mut().line_height = pt(12); c.record_mut().min_height = abs_len(80); }, kUnbounded, 80, 86},
        {"minimum border box after max-height",
         [](auto& c) { c.record_mut().min_border_box_height = pt(200); c.record_mut().max_height = abs_len(30); }, kUnbounded, 194, 200},
        {"minimum border box below the box", [](auto& c) { c.record_mut().min_border_box_height = pt(3); c.record_mut().height = abs_len(0); }, kUnbounded, 0, 6},
    };
    for (const Case& test_case : cases) {
        ContainerFlowable c = container(boxes(block("a", 50)));
        c.record_mut().border_widths = edges(1, 0, 1, 0);
        c.record_mut().padding = edges(2, 0, 2, 0);
        test_case.setup(c);
        const ContainerLayout layout = container_wrap_uncached(c, pt(400), test_case.avail_h, true);
        EXPECT_EQ(layout.used_height, pt(test_case.used)) << test_case.name;
        EXPECT_EQ(layout.border_box_height, pt(test_case.border_box)) << test_case.name;
    }
}

TEST(ContainerLayout, ForcedBreakPadding) {
    struct Case {
        const char* name;
        BreakValue first_after, second_before, first_before, second_after;
        Pt avail_h;
        bool pad;
        double content_height;
    };
    using B = BreakValue;
    const Case cases[] = {
        {"break after the first", B::Page, B::Auto, B::Auto, B::Auto, pt(700), true, 720},
        {"after and before count twice", B::Page, B::Page, B::Auto, B::Auto, pt(700), true, 1420},
        {"before the first", B::Auto, B::Auto, B::Page, B::Auto, pt(700), true, 20},
        {"after the last", B::Auto, B::Auto, B::Auto, B::Page, pt(700), true, 20},
        {"avoid", B::Avoid, B::Auto, B::Auto, B::Auto, pt(700), true, 20},
        {"avoid-page", B::AvoidPage, B::Auto, B::Auto, B::Auto, pt(700), true, 20},
        {"avoid-column", B::AvoidColumn, B::Auto, B::Auto, B::Auto, pt(700), true, 20},
        {"column", B::Column, B::Auto, B::Auto, B::Auto, pt(700), true, 20},
        {"unbounded", B::Page, B::Auto, B::Auto, B::Auto, kUnbounded, true, 812},
        {"half-point page", B::Page, B::Auto, B::Auto, B::Auto, pt(0.5), true, 21},
        {"not padded", B::Page, B::Auto, B::Auto, B::Auto, pt(700), false, 20},
    };
    for (const Case& test_case : cases) {
        BlockKind::Settings a = sized(10), b = sized(10);
        a.hints.break_after = test_case.first_after;
        a.hints.break_before = test_case.first_before;
        b.hints.break_before = test_case.second_before;
        b.hints.break_after = test_case.second_after;
        ContainerFlowable c = container(boxes(block("a", a), block("b", b)));
        EXPECT_EQ(container_wrap_uncached(c, pt(400), test_case.avail_h, test_case.pad).content_height,
                  pt(test_case.content_height))
            << test_case.name;
    }
    // A definite height is never padded.
    BlockKind::Settings a = sized(10);
    a.hints.break_after = BreakValue::Page;
    ContainerFlowable fixed = container(boxes(block("a", a), block("b", 10)));
    fixed.record_mut().height = abs_len(100);
    EXPECT_EQ(container_wrap_uncached(fixed, pt(400), pt(700), true).content_height, pt(20));
}

TEST(ContainerLayout, NamedPageChangesArePadded) {
    struct Case {
        std::optional<std::uint64_t> first, second;
        double content_height;
    };
    for (const Case& test_case : {Case{1, 2, 720}, Case{1, 1, 20}, Case{std::nullopt, 1, 720}}) {
        BlockKind::Settings a = sized(10), b = sized(10);
        a.hints.page_name = test_case.first;
        b.hints.page_name = test_case.second;
        ContainerFlowable c = container(boxes(block("a", a), block("b", b)));
        EXPECT_EQ(container_wrap_uncached(c, pt(400), pt(700), true).content_height, pt(test_case.content_height));
    }
}

TEST(ContainerLayout, FloatContainment) {
    BlockKind::Settings f = sized(50);
    f.float_side = FloatPlacementSide::Left;
    for (bool contains : {true, false}) {
        ContainerFlowable c = container(boxes(block("a", 20), block("f", f)));
        c.record_mut().establishes_formatting_context = contains;
        EXPECT_EQ(container_wrap_uncached(c, pt(400), kUnbounded, true).content_height, pt(contains ? 70 : 20));
    }
}

TEST(ContainerLayout, OuterHeightsAndSelfCollapse) {
    struct Case {
        const char* name;
        std::function<void(ContainerFlowable&)> setup;
        std::function<std::vector<FlowableBox>()> children;
        Pt avail_h;
        double top, bottom;
        double outer;
    };
    css::CalcLength negative_calc;
    negative_calc.abs = pt(-10);
    negative_calc.percent = 0.01f;
    const auto none = [] { return boxes(); };
    // A box of no height, padding or border with these margins around `inner`.
    const auto nested = [](double top, double bottom, std::vector<FlowableBox> inner) -> FlowableBox {
        auto box = std::make_unique<ContainerFlowable>(container(std::move(inner)));
        box->record_mut().margin = edges(top, 0, bottom, 0);
        return box;
    };
    const Case cases[] = {
        {"empty", [](auto&) {}, none, kUnbounded, 10, 20, 20},
        {"empty mixed signs", [](auto&) {}, none, kUnbounded, 10, -5, 5},
        {"empty negative", [](auto&) {}, none, kUnbounded, -10, -5, -10},
        {"percent height unbounded", [](auto& c) { c.record_mut().height = pct(0.5f); }, none, kUnbounded, 10, 20, 20},
        {"percent height bounded", [](auto& c) { c.record_mut().height = pct(0.5f); }, none, pt(700), 10, 20, 380},
        {"min-height 0% unbounded", [](auto& c) { c.record_mut().min_height = pct(0.0f); }, none, kUnbounded, 10, 20, 30},
        {"min-height 0% bounded", [](auto& c) { c.record_mut().min_height = pct(0.0f); }, none, pt(700), 10, 20, 20},
        {"calc min-height bounded", [&](auto& c) { c.record_mut().min_height = CssLength::calc(negative_calc); }, none, pt(700), 10, 20, 20},
        {"calc min-height unbounded", [&](auto& c) { c.record_mut().min_height = CssLength::calc(negative_calc); }, none, kUnbounded, 10, 20, 30},
        {"only out of flow", [](auto&) {},
         [] {
             BlockKind::Settings o = sized(100);
             o.out_of_flow = true;
             return boxes(block("o", o));
         },
         kUnbounded, 10, 20, 20},
        {"one empty in-flow child", [](auto&) {}, [] { return boxes(block("z", 0)); }, kUnbounded, 10, 20, 30},
        {"an empty box inside", [](auto&) {}, [&] { return boxes(nested(5, 5, boxes())); }, kUnbounded, 10, 20, 20},
        {"empty boxes two deep", [](auto&) {}, [&] { return boxes(nested(5, 5, boxes(nested(30, 15, boxes())))); },
         kUnbounded, 10, 20, 30},
        {"two empty boxes inside", [](auto&) {}, [&] { return boxes(nested(5, 0, boxes()), nested(0, 25, boxes())); },
         kUnbounded, 10, 20, 25},
        {"a box of content inside", [](auto&) {}, [&] { return boxes(nested(5, 5, boxes(block("a", 50)))); },
         kUnbounded, 10, 20, 80},
        {"height 0: its margins meet", [](auto& c) { c.record_mut().height = abs_len(0); }, none, kUnbounded, 10, 20, 20},
        {"min-height 5", [](auto& c) { c.record_mut().min_height = abs_len(5); }, none, kUnbounded, 10, 20, 35},
        {"padding-bottom", [](auto& c) { c.record_mut().padding = edges(0, 0, 1, 0); }, none, kUnbounded, 10, 20, 31},
        {"boxed", [](auto& c) {
             c.record_mut().border_widths = edges(5, 0, 7, 0);
             c.record_mut().padding = edges(9, 0, 11, 0);
         },
         [] { return boxes(block("a", 50)); }, kUnbounded, 1, 3, 86},
    };
    for (const Case& test_case : cases) {
        ContainerFlowable c = container(test_case.children());
        c.record_mut().margin = edges(test_case.top, 0, test_case.bottom, 0);
        test_case.setup(c);
        EXPECT_EQ(container_wrap_uncached(c, pt(400), test_case.avail_h, true).wrap_size.height, pt(test_case.outer))
            << test_case.name;
    }
}

TEST(ContainerLayout, WrapWidthIsTheBorderBox) {
    ContainerFlowable c = container(boxes(block("a", 50)));
    c.record_mut().margin = edges(0, 30, 0, 30);
    c.record_mut().border_widths = edges(0, 6, 0, 8);
    c.record_mut().padding = edges(0, 10, 0, 12);
    c.record_mut().width = abs_len(400);
    EXPECT_EQ(c.wrap(pt(1000), kUnbounded).width, pt(436));
}

TEST(ContainerLayout, ChildrenGetContentWidthAndSpecifiedHeight) {
    ContainerFlowable c = container(boxes(block("a", 10)));
    c.record_mut().padding = edges(0, 10, 0, 10);
    c.record_mut().height = pct(0.5f);
    const ContainerLayout layout = container_wrap_uncached(c, pt(400), pt(700), true);
    EXPECT_EQ(layout.content_width, pt(380));
    EXPECT_EQ(layout.specified_height, pt(350));
    ASSERT_TRUE(layout.child_sizes[0]);
    EXPECT_EQ(layout.child_sizes[0]->height, pt(10));
}

TEST(ContainerLayoutCache, KeysHitsAndMisses) {
    ContainerFlowable c = container(boxes(block("a", 10)));
    const auto& probe = dynamic_cast<const BlockKind&>(*c.children[0]);
    const auto wraps = [&] { return *probe.wraps; };

    c.wrap(pt(400), pt(700));
    EXPECT_EQ(wraps(), 1);
    c.wrap(pt(400), raw_pt(700.0004));  // the same key in milli-points
    EXPECT_EQ(wraps(), 1);
    EXPECT_NE(c.layout_cache->entries.find(400'000, 700'000), nullptr);
    c.wrap(pt(300), pt(700));
    c.wrap(pt(400), pt(700));  // a few sizes are kept: A, B, A lays out twice
    EXPECT_EQ(wraps(), 2);

    c.wrap(pt(400), kUnbounded);
    EXPECT_EQ(wraps(), 3);
    EXPECT_NE(c.layout_cache->entries.find(400'000, 1'000'000'000'000), nullptr);

    // A plain copy shares the cache; the split's own layout never enters it.
    ContainerFlowable copy = c.clone();
    copy.wrap(pt(400), kUnbounded);
    EXPECT_EQ(wraps(), 3);
    container_wrap_uncached(c, pt(200), pt(200), false);
    EXPECT_EQ(c.layout_cache->entries.find(200'000, 200'000), nullptr);

    // A hit answers the stored layout itself, which nothing can change.
    EXPECT_EQ(container_layout_entry(c, pt(400), kUnbounded), c.layout_cache->entries.find(400'000, 1'000'000'000'000));
}

TEST(ContainerLayoutCache, ALayoutThatReadsNoHeightAnswersEveryHeight) {
    struct Case {
        const char* name;
        std::function<void(ContainerFlowable&)> box;
        std::function<void(BlockKind::Settings&)> first_child;
        // Laid out again at each height, with these heights at 300 pt and 700 pt.
        bool per_height;
        double low, high;
    };
    const auto none = [](auto&) {};
    const std::vector<Case> cases = {
        {"automatic", none, none, false, 20, 20},
        {"definite", [](ContainerFlowable& c) { c.record_mut().height = abs_len(50); }, none, false, 50, 50},
        {"percentage height", [](ContainerFlowable& c) { c.record_mut().height = CssLength::percent(0.1f); }, none, true, 30, 70},
        {"percentage min-height", [](ContainerFlowable& c) { c.record_mut().min_height = CssLength::percent(0.1f); }, none, true,
         30, 70},
        {"percentage max-height", [](ContainerFlowable& c) { c.record_mut().max_height = CssLength::percent(0.01f); }, none, true,
         3, 7},
        // Each forced break adds a page of the available height.
        {"forced break", none, [](BlockKind::Settings& a) { a.hints.break_after = BreakValue::Page; }, true, 320,
         720},
    };
    for (const Case& test_case : cases) {
        BlockKind::Settings a = sized(10);
        test_case.first_child(a);
        ContainerFlowable c = container(boxes(block("a", a), block("b", 10)));
        test_case.box(c);
        const auto& probe = dynamic_cast<const BlockKind&>(*c.children[0]);
        EXPECT_EQ(c.wrap(pt(400), pt(300)).height, pt(test_case.low)) << test_case.name;
        EXPECT_EQ(c.wrap(pt(400), pt(700)).height, pt(test_case.high)) << test_case.name;
        EXPECT_EQ(*probe.wraps, test_case.per_height ? 2 : 1) << test_case.name;
        // Another width is laid out anew.
        c.wrap(pt(200), pt(300));
        EXPECT_EQ(*probe.wraps, test_case.per_height ? 3 : 2) << test_case.name;
    }
}

// A walk leaves its trace on the run of children only where a later walk could take places from
// it: after a first in-flow child, so never for a lone child, which the list holds without a run.
TEST(ContainerLayoutCache, TracesAreKeptOnlyForRunsOfSeveralChildren) {
    struct Case {
        const char* name;
        std::function<std::vector<FlowableBox>()> children;
        bool traced;
    };
    const Case cases[] = {
        {"one block", [] { return boxes(block("a", 10)); }, false},
        {"one float", [] { return boxes(left_float(10)); }, false},
        {"two blocks", [] { return boxes(block("a", 10), block("b", 20)); }, true},
        {"a float and a block", [] { return boxes(left_float(10), block("b", 20)); }, true},
    };
    for (const Case& test_case : cases) {
        const ContainerFlowable c = container(test_case.children());
        const std::shared_ptr<const ContainerLayout> layout = container_layout_entry(c, pt(400), kUnbounded);
        const ChildRun::LayoutKey key{canvas::pt_to_milli(layout->content_width),
                                      canvas::pt_to_milli(layout->specified_height)};
        const ChildRun* run = c.children.run();
        EXPECT_EQ(run != nullptr && run->flow_trace(key) != nullptr, test_case.traced) << test_case.name;
    }
}

TEST(ContainerLayoutCache, ThreadsShareOneContainer) {
    ContainerFlowable c = container(boxes(block("a", 10), block("b", 20)));
    std::vector<std::thread> threads;
    std::vector<WrapSize> sizes(8);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        threads.emplace_back([&, i] { sizes[i] = c.wrap(pt(100 + 10 * static_cast<double>(i % 2)), kUnbounded); });
    }
    for (std::thread& thread : threads) thread.join();
    for (const WrapSize& size : sizes) EXPECT_EQ(size.height, pt(30));
}

BlockKind::Settings floated(FloatPlacementSide side, double width, double height) {
    BlockKind::Settings settings;
    settings.float_side = side;
    settings.width = pt(width);
    settings.height = pt(height);
    return settings;
}

std::vector<std::pair<std::string, std::string>> drawn_at(const ContainerFlowable& c, Pt avail_h) {
    Canvas canvas = canvas::canvas_new(pt(600), pt(800));
    c.draw(canvas, Pt{}, Pt{}, pt(300), avail_h);
    return metas(canvas::canvas_finish(std::move(canvas)).pages.front().commands);
}

TEST(ContainerLayout, FloatsStandBesideEachOther) {
    const ContainerFlowable c = container(boxes(block("a", floated(FloatPlacementSide::Left, 100, 40)),
                                                block("b", floated(FloatPlacementSide::Left, 80, 30)),
                                                block("r", floated(FloatPlacementSide::Right, 50, 30))));
    // Each float is drawn in the box its shift gives it: a right float against that box's right edge.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"a", canvas::debug_text(Rect{Pt{}, Pt{}, pt(300), pt(40)})},
        {"b", canvas::debug_text(Rect{pt(100), Pt{}, pt(300), pt(30)})},
        {"r", canvas::debug_text(Rect{Pt{}, Pt{}, pt(300), pt(30)})},
    };
    EXPECT_EQ(drawn_at(c, kUnbounded), expected);
}

TEST(ContainerLayout, LinesBesideAFloatAreShortenedThenTakeTheFullWidth) {
    // Six 10 pt lines beside a float 25 pt high: two lines fit beside it, the third would reach
    // past its bottom and starts below it.
    const ContainerFlowable c = container(boxes(block("f", floated(FloatPlacementSide::Left, 100, 25)),
                                                std::make_unique<LinesKind>("line", 0, 6, pt(10))));
    const std::vector<std::pair<std::string, std::string>> seen = drawn_at(c, kUnbounded);
    std::vector<std::pair<std::string, std::string>> expected = {
        {"f", canvas::debug_text(Rect{Pt{}, Pt{}, pt(300), pt(25)})},
    };
    const double tops[] = {0, 10, 25, 35, 45, 55};
    for (int line = 0; line < 6; ++line) {
        expected.emplace_back("line:" + std::to_string(line),
                              canvas::debug_text(canvas::Point{line < 2 ? pt(100) : Pt{}, pt(tops[line])}));
    }
    std::sort(expected.begin(), expected.end());
    std::vector<std::pair<std::string, std::string>> sorted = seen;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, expected);
    EXPECT_EQ(container_wrap_uncached(c, pt(300), kUnbounded, true).content_height, pt(65));
}

}  // namespace
}  // namespace qm::layout
