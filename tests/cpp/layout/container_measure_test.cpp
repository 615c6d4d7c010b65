// The container's measuring answers: natural and intrinsic widths, baselines, box extras and
// outer limits, from the worked values of their rules.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <utility>

#include "container_test_kinds.h"
#include "css/value_length.h"
#include "layout/container_flowable.h"

namespace qm::layout {
namespace {

using namespace test;
using Kind = CssLength::Kind;

BlockKind::Settings natural(std::optional<double> width, bool out_of_flow = false) {
    BlockKind::Settings settings;
    if (width) settings.natural = pt(*width);
    settings.out_of_flow = out_of_flow;
    return settings;
}

// An absolutely positioned box: out of flow, and positioned.
BlockKind::Settings positioned_natural(double width) {
    BlockKind::Settings settings = natural(width, true);
    settings.positioned = true;
    return settings;
}

BlockKind::Settings cleared_natural(double width) {
    BlockKind::Settings settings = natural(width);
    settings.clear = ClearSide::Left;
    return settings;
}

TEST(ContainerNaturalWidth, Paths) {
    struct Case {
        const char* name;
        std::function<void(ContainerFlowable&)> setup;
        std::function<std::vector<FlowableBox>()> children;
        std::optional<double> expected;
    };
    const auto none = [] { return boxes(); };
    const auto big_edges = [](ContainerFlowable& c) {
        c.record_mut().margin = edges(1, 2, 3, 4);
        c.record_mut().padding = edges(10, 20, 30, 40);
        c.record_mut().border_widths = edges(100, 200, 300, 400);
    };
    const auto wide_edges = [](ContainerFlowable& c) {
        c.record_mut().margin = edges(0, 4, 0, 2);
        c.record_mut().padding = edges(0, 40, 0, 20);
        c.record_mut().border_widths = edges(0, 400, 0, 200);
    };
    css::CalcLength calc;
    calc.abs = pt(10);
    css::CalcLength calc_pct = calc;
    calc_pct.percent = 0.05f;
    const css::MathLength clamped =
        css::math_of_clamped(pt(50), pt(80), css::MathLength{css::FontRelativeLength{css::CalcLength{pt(10), 0, 0, 0}}, {}});
    const Case cases[] = {
        {"content box", [&](auto& c) { c.record_mut().width = abs_len(100); big_edges(c); }, none, 766},
        {"border box", [&](auto& c) { c.record_mut().width = abs_len(100); big_edges(c); c.record_mut().box_sizing_border_box = true; }, none, 666},
        {"content box thin borders",
         [](auto& c) {
             c.record_mut().width = abs_len(100);
             c.record_mut().margin = edges(1, 2, 3, 4);
             c.record_mut().padding = edges(10, 20, 30, 40);
             c.record_mut().border_widths = edges(0.1, 0.2, 0.3, 0.4);
         },
         none, 166.6},
        {"percentage margin of the width", [](auto& c) { c.record_mut().width = abs_len(100); c.record_mut().margin = {abs_len(0), abs_len(0), abs_len(0), pct(0.1f)}; }, none, 110},
        {"border-box percentage margin", [](auto& c) { c.record_mut().width = abs_len(200); c.record_mut().box_sizing_border_box = true; c.record_mut().margin = {abs_len(0), abs_len(0), abs_len(0), pct(0.1f)}; }, none, 220},
        {"negative width", [](auto& c) { c.record_mut().width = abs_len(-50); c.record_mut().margin = edges(0, 6, 0, 5); }, none, 11},
        {"negative total", [](auto& c) { c.record_mut().width = abs_len(10); c.record_mut().margin = edges(0, -50, 0, -6); }, none, 0},
        {"percent", [](auto& c) { c.record_mut().width = pct(0.5f); }, none, std::nullopt},
        {"calc with percent", [&](auto& c) { c.record_mut().width = CssLength::calc(calc_pct); }, none, std::nullopt},
        {"calc", [&](auto& c) { c.record_mut().width = CssLength::calc(calc); }, none, 10},
        {"em", [](auto& c) { c.record_mut().width = CssLength::em(2.0f); }, none, 24},
        {"clamped", [&](auto& c) { c.record_mut().width = CssLength::math(clamped); }, none, 50},
        {"auto without children", [](auto&) {}, none, 0},
        {"children",
         [](auto&) {},
         [] { return boxes(block("a", natural(50)), block("b", natural(80)), block("c", natural(-20)), block("o", positioned_natural(500))); },
         80},
        // Floats stand side by side and beside the boxes after them until one clears them.
        {"floats beside the content",
         [](auto&) {},
         [] { return boxes(block("f", natural(30, true)), block("g", natural(40, true)), block("a", natural(50)), block("b", natural(20))); },
         120},
        {"a float alone", [](auto&) {}, [] { return boxes(block("a", natural(50)), block("f", natural(90, true))); }, 90},
        {"a box clears the floats",
         [](auto&) {},
         [] { return boxes(block("f", natural(30, true)), block("a", cleared_natural(50)), block("b", natural(20))); },
         50},
        {"a float without an answer",
         [](auto&) {},
         [] { return boxes(block("f", natural(std::nullopt, true)), block("a", natural(50))); },
         50},
        {"a child without an answer",
         [](auto&) {},
         [] { return boxes(block("a", natural(50)), block("b", natural(std::nullopt)), block("c", natural(80))); },
         std::nullopt},
        {"extras against the widest child",
         [](auto& c) { c.record_mut().padding = {abs_len(0), abs_len(0), abs_len(0), pct(0.1f)}; c.record_mut().border_widths = edges(0, 100, 0, 0); },
         [] { return boxes(block("a", natural(80))); }, 188},
        {"aspect ratio", [](auto& c) { c.record_mut().aspect_ratio = 2.0f; c.record_mut().height = abs_len(50); }, none, 100},
        {"aspect ratio content box", [&](auto& c) { c.record_mut().aspect_ratio = 2.0f; c.record_mut().height = abs_len(50); big_edges(c); }, none, 766},
        // A border box from the ratio is raised to its borders and paddings, as layout does.
        {"aspect ratio border box", [&](auto& c) { c.record_mut().aspect_ratio = 2.0f; c.record_mut().height = abs_len(50); big_edges(c); c.record_mut().box_sizing_border_box = true; }, none, 666},
        {"aspect ratio border box past its edges", [&](auto& c) { c.record_mut().aspect_ratio = 2.0f; c.record_mut().height = abs_len(500); big_edges(c); c.record_mut().box_sizing_border_box = true; }, none, 1006},
        {"aspect ratio ignores percentage padding", [](auto& c) { c.record_mut().aspect_ratio = 2.0f; c.record_mut().height = abs_len(50); c.record_mut().padding = {abs_len(0), abs_len(0), abs_len(0), pct(0.1f)}; }, none, 100},
        {"aspect ratio with a percentage height", [](auto& c) { c.record_mut().aspect_ratio = 2.0f; c.record_mut().height = pct(0.5f); },
         [] { return boxes(block("a", natural(80))); }, 80},
        {"aspect ratio one third", [](auto& c) { c.record_mut().aspect_ratio = 1.0f / 3.0f; c.record_mut().height = abs_len(10); }, none, 3.333},
        {"aspect ratio infinite", [&](auto& c) { c.record_mut().aspect_ratio = std::numeric_limits<float>::infinity(); c.record_mut().height = abs_len(10); wide_edges(c); }, none, 666},
        {"aspect ratio NaN border box", [&](auto& c) { c.record_mut().aspect_ratio = std::numeric_limits<float>::quiet_NaN(); c.record_mut().height = abs_len(10); wide_edges(c); c.record_mut().box_sizing_border_box = true; }, none, 666},
        {"aspect ratio negative", [&](auto& c) { c.record_mut().aspect_ratio = -2.0f; c.record_mut().height = abs_len(10); wide_edges(c); }, none, 666},
        {"aspect ratio negative border box", [&](auto& c) { c.record_mut().aspect_ratio = -2.0f; c.record_mut().height = abs_len(10); wide_edges(c); c.record_mut().box_sizing_border_box = true; }, none, 666},
    };
    for (const Case& test_case : cases) {
        ContainerFlowable c = container(test_case.children());
        test_case.setup(c);
        const std::optional<Pt> answer = c.natural_width();
        if (test_case.expected) {
            EXPECT_EQ(answer, pt(*test_case.expected)) << test_case.name;
        } else {
            EXPECT_EQ(answer, std::nullopt) << test_case.name;
        }
    }
}

TEST(ContainerNaturalWidth, SaturatesInsteadOfWrapping) {
    ContainerFlowable c = container({});
    c.record_mut().width = CssLength::absolute(Pt::from_raw(canvas::kPtRawMax - 10));
    c.record_mut().margin = edges(0, 0, 0, 1e6);
    EXPECT_EQ(c.natural_width(), Pt::from_raw(canvas::kPtRawMax));
}

TEST(ContainerBaselines, FirstAndLast) {
    const auto with_baselines = [](std::optional<double> first, std::optional<double> last, double height,
                                   bool out_of_flow = false) {
        BlockKind::Settings settings;
        if (first) settings.first_baseline = pt(*first);
        if (last) settings.last_baseline = pt(*last);
        settings.height = pt(height);
        settings.out_of_flow = out_of_flow;
        return settings;
    };
    struct Case {
        std::function<std::vector<FlowableBox>()> children;
        std::optional<double> first, last;
    };
    const Case cases[] = {
        {[&] { return boxes(block("a", with_baselines(5, 7, 11))); }, 278, 280},
        {[&] { return boxes(block("n", with_baselines(std::nullopt, std::nullopt, 11)), block("a", with_baselines(5, 7, 13))); }, 289, 291},
        {[&] {
             return boxes(block("a", with_baselines(1, 2, 11)), block("b", with_baselines(std::nullopt, std::nullopt, 13)),
                          block("c", with_baselines(5, 7, 17)), block("d", with_baselines(std::nullopt, std::nullopt, 19)));
         },
         274, 304},
        {[&] { return boxes(block("o", with_baselines(1, 2, 5, true)), block("a", with_baselines(5, 7, 11))); }, 278, 280},
        {[&] { return boxes(block("n", with_baselines(std::nullopt, std::nullopt, 11))); }, std::nullopt, std::nullopt},
    };
    for (const Case& test_case : cases) {
        ContainerFlowable c = container(test_case.children());
        c.record_mut().margin = edges(1, 0, 0, 0);
        c.record_mut().padding = edges(16, 0, 0, 0);
        c.record_mut().border_widths = edges(256, 0, 0, 0);
        const auto as_pt = [](std::optional<double> v) { return v ? std::optional(pt(*v)) : std::nullopt; };
        EXPECT_EQ(c.first_baseline(pt(400)), as_pt(test_case.first));
        EXPECT_EQ(c.last_baseline(pt(400)), as_pt(test_case.last));
        EXPECT_EQ(c.inline_baseline(pt(400)), as_pt(test_case.last));
    }
    ContainerFlowable negative = container(boxes(block("a", with_baselines(5, 5, 10))));
    negative.record_mut().margin = edges(-100, 0, 0, 0);
    negative.record_mut().border_widths = edges(1, 0, 0, 0);
    EXPECT_EQ(negative.first_baseline(pt(400)), pt(-94));
}

// No children; margins 1, 2, 4, 8, borders 16, 32, 64, 128, paddings 256, 512, 1024, 2048.
ContainerFlowable powers_of_two(std::vector<FlowableBox> children) {
    ContainerFlowable c = container(std::move(children));
    c.record_mut().margin = edges(1, 2, 4, 8);
    c.record_mut().border_widths = edges(16, 32, 64, 128);
    c.record_mut().padding = edges(256, 512, 1024, 2048);
    return c;
}

TEST(ContainerIntrinsicWidths, BoxExtrasAndChildren) {
    const ContainerFlowable empty = powers_of_two({});
    EXPECT_EQ(empty.min_content_width(pt(400)), pt(2730));
    EXPECT_EQ(empty.max_content_width(pt(400)), pt(2730));
    EXPECT_EQ(empty.horizontal_extras(pt(400)), pt(2730));
    EXPECT_EQ(empty.outer_height(pt(500), pt(400), pt(9)), pt(1865));
    EXPECT_EQ(empty.outer_width(pt(-30000), pt(400)), pt(2730));

    // A border-box size already holds the borders and paddings; below them it is raised to them.
    ContainerFlowable border_box = powers_of_two({});
    border_box.record_mut().box_sizing_border_box = true;
    const struct {
        double inner, outer_width, outer_height;
    } border_box_cases[] = {{3000, 3010, 3005}, {100, 2730, 1365}, {-5, 2730, 1365}};
    for (const auto& test_case : border_box_cases) {
        EXPECT_EQ(border_box.outer_width(pt(test_case.inner), pt(400)), pt(test_case.outer_width)) << test_case.inner;
        EXPECT_EQ(border_box.outer_height(pt(test_case.inner), pt(400), pt(9)), pt(test_case.outer_height)) << test_case.inner;
    }

    const auto intrinsic = [](double width, bool out_of_flow = false) {
        BlockKind::Settings settings;
        settings.min_content = pt(width);
        settings.max_content = pt(width);
        settings.out_of_flow = out_of_flow;
        return settings;
    };
    const auto positioned = [&](double width) {
        BlockKind::Settings settings = intrinsic(width, true);
        settings.positioned = true;
        return settings;
    };
    const ContainerFlowable with_children = powers_of_two(
        boxes(block("a", intrinsic(100)), block("b", intrinsic(300)), block("c", intrinsic(200)), block("o", positioned(999))));
    EXPECT_EQ(with_children.max_content_width(pt(400)), pt(3030));
    // A float counts alone at min-content, beside what follows it at max-content.
    const ContainerFlowable with_float = powers_of_two(boxes(block("f", intrinsic(100, true)), block("b", intrinsic(300))));
    EXPECT_EQ(with_float.min_content_width(pt(400)), pt(3030));
    EXPECT_EQ(with_float.max_content_width(pt(400)), pt(3130));

    const ContainerFlowable silent = powers_of_two(boxes(block("a", intrinsic(100)), block("b", BlockKind::Settings{})));
    EXPECT_EQ(silent.min_content_width(pt(400)), std::nullopt);

    // Every term is rounded to whole milli-points before the sum.
    BlockKind::Settings off_grid;
    off_grid.min_content = raw_pt(10.0004);
    ContainerFlowable rounded = container(boxes(block("a", off_grid)));
    rounded.record_mut().margin = {abs_len(0), CssLength::absolute(raw_pt(0.0004)), abs_len(0),
                                   CssLength::absolute(raw_pt(0.0004))};
    EXPECT_EQ(rounded.min_content_width(pt(400)), pt(10));

    // Negative margins: intrinsic widths stop at 0, the extras go negative.
    ContainerFlowable negative = container({});
    negative.record_mut().margin = edges(0, -20000, 0, 0);
    EXPECT_EQ(negative.min_content_width(pt(400)), Pt{});
    EXPECT_EQ(negative.horizontal_extras(pt(400)), pt(-20000));

    ContainerFlowable auto_margins = container({});
    auto_margins.record_mut().margin = {CssLength(), CssLength(), abs_len(5), abs_len(7)};
    EXPECT_EQ(auto_margins.horizontal_extras(pt(400)), pt(7));
    EXPECT_EQ(auto_margins.outer_height(pt(10), pt(400), pt(9)), pt(15));
}

// A fixed width is the box's widest line and the floor of its narrowest, unless a percentage
// max-width lets the box shrink with its containing block or the width came from the content.
TEST(ContainerIntrinsicWidths, FixedWidth) {
    struct Case {
        const char* name;
        std::function<void(ContainerFlowable&)> setup;
        double content_min;
        double min, max;
    };
    const Case cases[] = {
        {"wider than the content", [](auto&) {}, 20, 60, 60},
        {"narrower than the content", [](auto&) {}, 100, 100, 60},
        {"border box", [](auto& c) { c.record_mut().padding = edges(0, 10, 0, 10); c.record_mut().box_sizing_border_box = true; }, 20, 60, 60},
        {"content box", [](auto& c) { c.record_mut().padding = edges(0, 10, 0, 10); }, 20, 80, 80},
        {"percentage max-width", [](auto& c) { c.record_mut().max_width = pct(1.0f); }, 20, 20, 60},
        {"fixed max-width", [](auto& c) { c.record_mut().max_width = abs_len(40); }, 20, 40, 40},
        {"width from the content", [](auto& c) { c.record_mut().width_from_content = true; }, 20, 20, 60},
        {"width from the content, fixed max-width", [](auto& c) { c.record_mut().width_from_content = true; c.record_mut().max_width = abs_len(40); }, 20, 20, 40},
    };
    for (const Case& test_case : cases) {
        BlockKind::Settings settings;
        settings.min_content = pt(test_case.content_min);
        settings.max_content = pt(test_case.content_min);
        ContainerFlowable c = container(boxes(block("a", settings)));
        c.record_mut().width = abs_len(60);
        test_case.setup(c);
        EXPECT_EQ(c.min_content_width(pt(400)), pt(test_case.min)) << test_case.name;
        EXPECT_EQ(c.max_content_width(pt(400)), pt(test_case.max)) << test_case.name;
    }
}

TEST(ContainerIntrinsicWidths, WidestUnbreakable) {
    BlockKind::Settings a, b, none;
    a.unbreakable = pt(30);
    b.unbreakable = pt(70);
    ContainerFlowable c = container(boxes(block("a", a), block("n", none), block("b", b)));
    c.record_mut().padding = edges(0, 50, 0, 50);
    EXPECT_EQ(c.widest_unbreakable_width(pt(400)), pt(70));
    EXPECT_EQ(container(boxes(block("n", none))).widest_unbreakable_width(pt(400)), std::nullopt);
}

TEST(ContainerOuterWidths, Limits) {
    const auto content = [](double min, double max) {
        BlockKind::Settings settings;
        settings.min_content = pt(min);
        settings.max_content = pt(max);
        return boxes(block("c", settings));
    };
    struct Case {
        const char* name;
        std::function<void(ContainerFlowable&)> setup;
        double avail;
        bool max;
        std::optional<double> expected;
    };
    const auto sides = [](ContainerFlowable& c) {
        c.record_mut().margin = edges(0, 10, 0, 10);
        c.record_mut().border_widths = edges(0, 1, 0, 1);
        c.record_mut().padding = edges(0, 5, 0, 5);
    };
    const Case cases[] = {
        {"auto max", [](auto&) {}, 400, true, std::nullopt},
        {"inherit max", [](auto& c) { c.record_mut().max_width = CssLength::keyword(Kind::Inherit); }, 400, true, std::nullopt},
        {"content-box min", [&](auto& c) { sides(c); c.record_mut().min_width = abs_len(100); }, 400, false, 132},
        {"border-box min", [&](auto& c) { sides(c); c.record_mut().min_width = abs_len(100); c.record_mut().box_sizing_border_box = true; }, 400, false, 120},
        {"border-box max below the edges",
         [](auto& c) {
             c.record_mut().margin = edges(0, 3, 0, 5);
             c.record_mut().border_widths = edges(0, 1, 0, 1);
             c.record_mut().padding = edges(0, 10, 0, 10);
             c.record_mut().max_width = abs_len(4);
             c.record_mut().box_sizing_border_box = true;
         },
         400, true, 30},
        {"negative length", [&](auto& c) { sides(c); c.record_mut().max_width = abs_len(-5); }, 400, true, 32},
        {"fit-content narrow", [](auto& c) { c.record_mut().max_width = CssLength::keyword(Kind::FitContent); }, 50, true, 100},
        {"fit-content middle", [](auto& c) { c.record_mut().max_width = CssLength::keyword(Kind::FitContent); }, 150, true, 150},
        {"fit-content wide", [](auto& c) { c.record_mut().max_width = CssLength::keyword(Kind::FitContent); }, 350, true, 300},
        {"overflow hidden", [&](auto& c) { sides(c); c.record_mut().overflow_x = style::Overflow::Hidden; }, 400, false, 32},
        {"automatic min with a width", [](auto& c) { c.record_mut().padding = edges(0, 10, 0, 10); c.record_mut().width = abs_len(50); }, 400, false, 70},
        {"automatic min with a wide width", [](auto& c) { c.record_mut().padding = edges(0, 10, 0, 10); c.record_mut().width = abs_len(250); }, 400, false, 120},
        {"automatic min with auto width", [](auto& c) { c.record_mut().padding = edges(0, 10, 0, 10); }, 400, false, 120},
        {"percent max", [](auto& c) { c.record_mut().padding = edges(0, 10, 0, 10); c.record_mut().max_width = pct(0.5f); }, 400, true, 220},
    };
    for (const Case& test_case : cases) {
        ContainerFlowable c = container(content(100, 300));
        test_case.setup(c);
        const std::optional<Pt> answer = test_case.max ? c.outer_max_width(pt(test_case.avail)) : c.outer_min_width(pt(test_case.avail));
        const std::optional<Pt> expected = test_case.expected ? std::optional(pt(*test_case.expected)) : std::nullopt;
        EXPECT_EQ(answer, expected) << test_case.name;
    }
    ContainerFlowable silent = container(boxes(block("s", BlockKind::Settings{})));
    EXPECT_EQ(silent.outer_min_width(pt(400)), std::nullopt);
    silent.record_mut().max_width = CssLength::keyword(Kind::FitContent);
    EXPECT_EQ(silent.outer_max_width(pt(400)), std::nullopt);
}

// A replaced box's length from the other, imposed margin-box length through its content box's
// ratio, and whether that length is also the least it shrinks to.
TEST(ContainerSizeThroughRatio, FromTheContentBox) {
    struct Case {
        const char* name;
        RatioTransfer transfer;
        std::function<void(ContainerFlowable&)> setup;
        std::optional<std::pair<double, bool>> expected;  // size, is_minimum
    };
    constexpr RatioTransfer kToWidth = RatioTransfer::WidthFromHeight;
    constexpr RatioTransfer kToHeight = RatioTransfer::HeightFromWidth;
    const auto replaced = [](ContainerFlowable& c) {
        c.record_mut().width = abs_len(30);
        c.record_mut().aspect_ratio = 2.0f;
        c.record_mut().width_follows_ratio = true;
    };
    const auto framed = [&](ContainerFlowable& c) {
        replaced(c);
        c.record_mut().border_widths = edges(5, 5, 5, 5);
        c.record_mut().margin = edges(2, 3, 3, 1);
    };
    const auto border_box = [&](ContainerFlowable& c) {
        replaced(c);
        c.record_mut().padding = edges(5, 0, 5, 0);
        c.record_mut().box_sizing_border_box = true;
    };
    const Case cases[] = {
        {"content box", kToWidth, replaced, std::pair{100.0, true}},
        {"edges", kToWidth, framed, std::pair{84.0, true}},
        {"border box", kToWidth, border_box, std::pair{80.0, true}},
        {"min-width", kToWidth, [&](auto& c) { replaced(c); c.record_mut().min_width = abs_len(10); }, std::pair{100.0, false}},
        {"edges taller than the height", kToWidth, [&](auto& c) { replaced(c); c.record_mut().padding = edges(40, 0, 40, 0); }, std::pair{0.0, true}},
        {"height, content box", kToHeight, replaced, std::pair{25.0, true}},
        {"height, edges", kToHeight, framed, std::pair{33.0, true}},
        {"height, border box", kToHeight, border_box, std::pair{35.0, true}},
        {"min-height", kToHeight, [&](auto& c) { replaced(c); c.record_mut().min_height = abs_len(10); }, std::pair{25.0, false}},
        {"min-width on the other axis", kToHeight, [&](auto& c) { replaced(c); c.record_mut().min_width = abs_len(10); }, std::pair{25.0, true}},
        {"a height of its own", kToWidth, [&](auto& c) { replaced(c); c.record_mut().height = abs_len(15); }, std::nullopt},
        {"a width of its own", kToHeight, [](auto& c) { c.record_mut().width = abs_len(30); c.record_mut().aspect_ratio = 2.0f; }, std::nullopt},
        {"no ratio", kToHeight, [&](auto& c) { replaced(c); c.record_mut().aspect_ratio.reset(); }, std::nullopt},
        {"a zero ratio", kToHeight, [&](auto& c) { replaced(c); c.record_mut().aspect_ratio = 0.0f; }, std::nullopt},
    };
    for (const Case& test_case : cases) {
        ContainerFlowable c = container({});
        test_case.setup(c);
        const std::optional<RatioSize> answer = c.size_through_ratio(test_case.transfer, pt(50), pt(400));
        ASSERT_EQ(answer.has_value(), test_case.expected.has_value()) << test_case.name;
        if (!answer) continue;
        EXPECT_EQ(answer->size, pt(test_case.expected->first)) << test_case.name;
        EXPECT_EQ(answer->is_minimum, test_case.expected->second) << test_case.name;
    }
}

TEST(ContainerOuterHeights, Limits) {
    struct Case {
        const char* name;
        std::function<void(ContainerFlowable&)> setup;
        bool max;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"max content box", [](auto& c) { c.record_mut().max_height = abs_len(100); }, true, 1465},
        {"max border box", [](auto& c) { c.record_mut().max_height = abs_len(100); c.record_mut().box_sizing_border_box = true; }, true, 1365},
        {"max border box large", [](auto& c) { c.record_mut().max_height = abs_len(2000); c.record_mut().box_sizing_border_box = true; }, true, 2005},
        {"max negative", [](auto& c) { c.record_mut().max_height = abs_len(-50); }, true, 1365},
        {"max auto", [](auto&) {}, true, std::nullopt},
        {"max percent", [](auto& c) { c.record_mut().max_height = pct(0.5f); }, true, 1715},
        {"max em", [](auto& c) { c.record_mut().max_height = CssLength::em(2.0f); }, true, 1389},
        {"max min-content", [](auto& c) { c.record_mut().max_height = CssLength::keyword(Kind::MinContent); }, true, 1365},
        {"min", [](auto& c) { c.record_mut().min_height = abs_len(50); }, false, 1415},
        {"min border box", [](auto& c) { c.record_mut().min_height = abs_len(50); c.record_mut().box_sizing_border_box = true; }, false, 1365},
        {"min large", [](auto& c) { c.record_mut().min_height = abs_len(2000); }, false, 3365},
        {"min negative", [](auto& c) { c.record_mut().min_height = abs_len(-5); }, false, 1365},
        {"min ignores height", [](auto& c) { c.record_mut().min_height = abs_len(70); c.record_mut().height = abs_len(50); }, false, 1435},
        {"automatic", [](auto&) {}, false, 1495},
        {"automatic with height", [](auto& c) { c.record_mut().height = abs_len(50); }, false, 1415},
        {"automatic with height border box", [](auto& c) { c.record_mut().height = abs_len(50); c.record_mut().box_sizing_border_box = true; }, false, 1365},
        {"automatic with a tall height", [](auto& c) { c.record_mut().height = abs_len(2000); }, false, 1495},
        {"automatic with a negative height", [](auto& c) { c.record_mut().height = abs_len(-50); }, false, 1365},
        {"automatic with min-content height", [](auto& c) { c.record_mut().height = CssLength::keyword(Kind::MinContent); }, false, 1495},
        {"hidden overflow", [](auto& c) { c.record_mut().overflow_y = style::Overflow::Hidden; }, false, 1365},
    };
    for (const Case& test_case : cases) {
        BlockKind::Settings out;
        out.height = pt(1000);
        out.out_of_flow = true;
        ContainerFlowable c = container(boxes(block("a", 100), block("b", 30), block("o", out)));
        c.record_mut().margin = edges(1, 0, 4, 0);
        c.record_mut().border_widths = edges(16, 0, 64, 0);
        c.record_mut().padding = edges(256, 0, 1024, 0);
        test_case.setup(c);
        const std::optional<Pt> answer = test_case.max ? c.outer_max_height(pt(400), pt(700)) : c.outer_min_height(pt(400), pt(700));
        const std::optional<Pt> expected = test_case.expected ? std::optional(pt(*test_case.expected)) : std::nullopt;
        EXPECT_EQ(answer, expected) << test_case.name;
    }
    EXPECT_EQ(container({}).outer_min_height(pt(400), pt(700)), Pt{});
}

TEST(ContainerBreakHints, TakenFromTheChildren) {
    struct Case {
        const char* name;
        BreakHints own;
        std::function<std::vector<FlowableBox>()> children;
        BreakHints expected;
    };
    const auto hinted = [](BreakHints hints, bool out_of_flow = false, bool trailing = false) {
        BlockKind::Settings settings;
        settings.hints = hints;
        settings.out_of_flow = out_of_flow;
        settings.keeps_trailing_break = trailing;
        return settings;
    };
    BreakHints page_before;
    page_before.break_before = BreakValue::Page;
    BreakHints avoid_before;
    avoid_before.break_before = BreakValue::Avoid;
    BreakHints right_after;
    right_after.break_after = BreakValue::Right;
    BreakHints page_after;
    page_after.break_after = BreakValue::Page;
    BreakHints named;
    named.page_name = 42;
    BreakHints named_own;
    named_own.page_name = 7;
    BreakHints orphans_four;
    orphans_four.orphans = 4;
    const Case cases[] = {
        {"no children", avoid_before, [] { return boxes(); }, avoid_before},
        {"float first", BreakHints{}, [&] { return boxes(block("f", hinted(right_after, true)), block("b", hinted(page_before))); }, page_before},
        {"own avoid wins", avoid_before, [&] { return boxes(block("b", hinted(page_before))); }, avoid_before},
        {"last child's break after", BreakHints{}, [&] { return boxes(block("a", hinted({})), block("b", hinted(right_after))); }, right_after},
        {"trailing break", BreakHints{}, [&] { return boxes(block("b", hinted({}, false, true))); }, page_after},
        {"page name from the child", BreakHints{}, [&] { return boxes(block("b", hinted(named))); }, named},
        {"own page name", named_own, [&] { return boxes(block("b", hinted(named))); }, named_own},
        {"orphans stay own", BreakHints{}, [&] { return boxes(block("b", hinted(orphans_four))); }, BreakHints{}},
    };
    for (const Case& test_case : cases) {
        ContainerFlowable c = container(test_case.children());
        c.record_mut().own_break_hints = test_case.own;
        EXPECT_EQ(c.break_hints(), test_case.expected) << test_case.name;
    }
}

// Nested single-child containers ask the leaf once per call, not three times per level.
TEST(ContainerBreakHints, LinearInNestingDepth) {
    BlockKind::Settings leaf;
    leaf.hints.break_before = BreakValue::Page;
    auto leaf_box = std::make_unique<BlockKind>("leaf", leaf);
    const std::shared_ptr<int> calls = leaf_box->hint_calls;
    FlowableBox nested = std::move(leaf_box);
    for (int depth = 0; depth < 20; ++depth) {
        nested = std::make_unique<ContainerFlowable>(container(boxes(std::move(nested))));
    }
    const BreakHints hints = nested->break_hints();
    EXPECT_EQ(hints.break_before, BreakValue::Page);
    EXPECT_EQ(*calls, 1);
}

TEST(ContainerFlags, SmallAnswers) {
    ContainerFlowable c = container({});
    EXPECT_FALSE(c.is_positioned());
    EXPECT_FALSE(c.is_caption());
    EXPECT_FALSE(c.spans_all_columns());
    for (const char* role : {"caption", "Captions", "Captio"}) {
        c.with_role(role);
        EXPECT_FALSE(c.is_caption()) << role;
    }
    c.with_role("Caption");
    EXPECT_TRUE(c.is_caption());

    c.record_mut().margin = {CssLength(), pct(0.1f), CssLength::keyword(Kind::Inherit), abs_len(3)};
    const std::optional<MarginSet> set = c.margins(pt(200));
    ASSERT_TRUE(set);
    EXPECT_EQ(*set, (MarginSet{std::nullopt, pt(20), Pt{}, pt(3)}));

    struct HeightCase {
        CssLength height;
        bool automatic, percentage, atomic_when_empty;
    };
    css::CalcLength calc_zero, calc_five;
    calc_zero.abs = pt(5);
    calc_five.percent = 0.05f;
    for (const HeightCase& hc : {HeightCase{CssLength::keyword(Kind::Inherit), true, false, false},
                                 HeightCase{pct(0.5f), false, true, false},
                                 HeightCase{CssLength::calc(calc_zero), false, false, true},
                                 HeightCase{CssLength::calc(calc_five), false, true, false},
                                 HeightCase{abs_len(10), false, false, true}}) {
        c.record_mut().height = hc.height;
        EXPECT_EQ(c.has_auto_height(), hc.automatic);
        EXPECT_EQ(c.has_percentage_height(), hc.percentage);
        EXPECT_EQ(c.is_atomic(), hc.atomic_when_empty);
    }
}

TEST(ContainerQueries, ChildrenAnswers) {
    BlockKind::Settings image;
    image.atomic = true;
    image.replaced = true;
    BlockKind::Settings marker;
    marker.marker = true;
    BlockKind::Settings absolute;
    absolute.out_of_flow = true;

    // An image three containers deep.
    FlowableBox deep = block("img", image);
    for (int i = 0; i < 3; ++i) deep = std::make_unique<ContainerFlowable>(container(boxes(std::move(deep))));
    EXPECT_TRUE(deep->contains_replaced());
    EXPECT_FALSE(container({}).contains_replaced());

    EXPECT_TRUE(container(boxes(block("img", image), block("m", marker), block("abs", absolute))).is_atomic());
    EXPECT_FALSE(container(boxes(block("img", image), block("img2", image))).is_atomic());
    EXPECT_TRUE(container(boxes(block("abs", absolute))).contains_out_of_flow());
    EXPECT_FALSE(container(boxes(block("img", image))).contains_out_of_flow());

    BlockKind::Settings three, five, silent;
    three.trailing_spacing = pt(3);
    five.trailing_spacing = pt(5);
    EXPECT_EQ(container(boxes(block("a", three), block("m", marker), block("b", five))).trailing_letter_spacing(), pt(5));
    EXPECT_EQ(container(boxes(block("s", silent), block("b", five))).trailing_letter_spacing(), std::nullopt);
    EXPECT_EQ(container({}).trailing_letter_spacing(), std::nullopt);
}

TEST(ContainerQueries, SingleLineHeightPassesThroughABareBox) {
    BlockKind::Settings line;
    line.single_line = pt(14);
    struct Case {
        const char* name;
        std::function<void(ContainerFlowable&)> setup;
        bool passes;
    };
    const Case cases[] = {
        {"bare", [](auto&) {}, true},
        {"inherit min-height", [](auto& c) { c.record_mut().min_height = CssLength::keyword(Kind::Inherit); }, true},
        {"padding", [](auto& c) { c.record_mut().padding = edges(0.75, 0, 0, 0); }, false},
        {"height", [](auto& c) { c.record_mut().height = abs_len(10); }, false},
        {"background", [](auto& c) { c.record_mut().background_color = canvas::Color{1, 0, 0}; }, false},
        {"shadow", [](auto& c) { c.set_box_shadows({css::CssShadow{}}); }, false},
    };
    for (const Case& test_case : cases) {
        ContainerFlowable c = container(boxes(block("p", line)));
        test_case.setup(c);
        EXPECT_EQ(c.single_line_height(pt(400)).has_value(), test_case.passes) << test_case.name;
    }
    EXPECT_EQ(container(boxes(block("p", line), block("q", line))).single_line_height(pt(400)), std::nullopt);
}

}  // namespace
}  // namespace qm::layout
