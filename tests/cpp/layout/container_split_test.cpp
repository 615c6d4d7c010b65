// Cutting a container across frames: the fixed-height cut, the children pass under the CSS break
// rules, the fragments, and the narrower cuts (footnote calls, grid-row fragments).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "container_test_kinds.h"
#include "layout/balanced_search.h"
#include "layout/clear_float_flowables.h"
#include "layout/container_flowable.h"
#include "layout/css_line_box_flowables.h"
#include "layout/container_fragments.h"

namespace qm::layout {
namespace {

using namespace test;
using Kind = CssLength::Kind;

template <typename Pointer>
const ContainerFlowable& as_container(const Pointer& box) {
    return dynamic_cast<const ContainerFlowable&>(*box);
}

// The labels of a fragment's children ("a;b;" for BlockKind, "lines" for LinesKind).
std::string child_labels(const FlowableBox& fragment) {
    std::string out;
    for (const SharedFlowable& child : as_container(fragment).children) {
        if (const auto* block_child = dynamic_cast<const BlockKind*>(child.get())) {
            out += block_child->label() + ";";
        } else if (dynamic_cast<const ContainerFlowable*>(child.get()) != nullptr) {
            out += "[" + std::to_string(as_container(child).children.size()) + "];";
        } else {
            out += "lines;";
        }
    }
    return out;
}

ContainerFlowable decorated(std::vector<FlowableBox> children) {
    ContainerFlowable c = container(std::move(children));
    c.record_mut().margin = edges(10, 0, 10, 0);
    c.record_mut().border_widths = edges(2, 0, 2, 0);
    c.record_mut().padding = edges(8, 0, 8, 0);
    return c;
}

// A clipping box is cut as any block when its height follows its content, and kept whole when
// it clips at a height of its own.
TEST(ContainerSplit, ClippedBoxesAreCutOnlyAtTheirContentHeight) {
    const struct {
        const char* name;
        std::function<void(ContainerFlowable&)> size;
        bool splits;
    } cases[] = {
        {"auto height", [](ContainerFlowable&) {}, true},
        {"own height", [](ContainerFlowable& c) { c.record_mut().height = abs_len(200); }, false},
        {"maximum height", [](ContainerFlowable& c) { c.record_mut().max_height = abs_len(180); }, false},
    };
    for (const auto& test_case : cases) {
        for (auto overflow : {style::Overflow::Hidden, style::Overflow::Clip}) {
            for (bool on_x : {false, true}) {
                ContainerFlowable c = container(boxes(block("a", 100), block("b", 100)));
                (on_x ? c.record_mut().overflow_x : c.record_mut().overflow_y) = overflow;
                test_case.size(c);
                SplitResult cut = c.split(pt(400), pt(150));
                ASSERT_EQ(cut.has_value(), test_case.splits) << test_case.name << " x=" << on_x;
                if (!cut) continue;
                EXPECT_EQ(child_labels(cut->first), "a;") << test_case.name;
                EXPECT_EQ(child_labels(cut->rest), "b;") << test_case.name;
            }
        }
    }
}

TEST(ContainerSplit, FixedHeightCut) {
    struct Case {
        const char* name;
        std::function<ContainerFlowable()> make;
        double avail;
        std::optional<double> first_height, rest_height;
        std::string first_children, rest_children;
        double first_offset, rest_offset, total;
        // The top decoration alone may be taller than the space.
        bool first_fits = true;
    };
    const Case cases[] = {
        {"plain",
         [] {
             ContainerFlowable c = container(boxes(block("a", 100)));
             c.record_mut().height = abs_len(300);
             return c;
         },
         200, 200, 100, "a;", "", 0, 200, 300},
        {"decorated",
         [] {
             ContainerFlowable c = decorated(boxes(block("a", 100)));
             c.record_mut().height = abs_len(300);
             return c;
         },
         200, 180, 120, "a;", "", 0, 190, 320},
        {"decorated border box",
         [] {
             ContainerFlowable c = decorated(boxes(block("a", 100)));
             c.record_mut().height = abs_len(320);
             c.record_mut().box_sizing_border_box = true;
             return c;
         },
         200, 190, 130, "a;", "", 0, 190, 320},
        {"no space left under border box",
         [] {
             ContainerFlowable c = decorated({});
             c.record_mut().height = abs_len(300);
             c.record_mut().box_sizing_border_box = true;
             return c;
         },
         15, 10, 290, "", "", 0, 10, 300, false},
    };
    for (const Case& test_case : cases) {
        const ContainerFlowable c = test_case.make();
        SplitResult cut = c.split(pt(400), pt(test_case.avail));
        ASSERT_TRUE(cut) << test_case.name;
        const ContainerFlowable& first = as_container(cut->first);
        const ContainerFlowable& rest = as_container(cut->rest);
        EXPECT_EQ(first.record().height, abs_len(*test_case.first_height)) << test_case.name;
        EXPECT_EQ(rest.record().height, abs_len(*test_case.rest_height)) << test_case.name;
        EXPECT_EQ(child_labels(cut->first), test_case.first_children) << test_case.name;
        EXPECT_EQ(child_labels(cut->rest), test_case.rest_children) << test_case.name;
        ASSERT_TRUE(first.record().fragmented_flow && rest.record().fragmented_flow) << test_case.name;
        EXPECT_EQ(first.record().fragmented_flow->offset, pt(test_case.first_offset)) << test_case.name;
        EXPECT_EQ(rest.record().fragmented_flow->offset, pt(test_case.rest_offset)) << test_case.name;
        EXPECT_EQ(rest.record().fragmented_flow->extent, pt(test_case.total)) << test_case.name;
        // The first fragment keeps its top decoration, the remainder its bottom one.
        EXPECT_EQ(first.record().margin[2], abs_len(0));
        EXPECT_EQ(first.record().padding[2], abs_len(0));
        EXPECT_EQ(rest.record().margin[0], abs_len(0));
        EXPECT_EQ(rest.record().border_widths[0], abs_len(0));
        EXPECT_NE(first.layout_cache, c.layout_cache);
        EXPECT_NE(rest.layout_cache, first.layout_cache);
        // The first fragment fits the space it was cut for.
        if (test_case.first_fits) {
            EXPECT_LE(cut->first->wrap(pt(400), kUnbounded).height, pt(test_case.avail)) << test_case.name;
        }
    }
}

TEST(ContainerSplit, FixedHeightCutRepeatsWithTheRunningOffset) {
    ContainerFlowable c = decorated({});
    c.record_mut().height = abs_len(300);
    SplitResult first = c.split(pt(400), pt(200));
    ASSERT_TRUE(first);
    SplitResult second = first->rest->split(pt(400), pt(50));
    ASSERT_TRUE(second);
    // The remainder has no top edges: the offset advances by the whole new space.
    EXPECT_EQ(as_container(second->rest).record().fragmented_flow->offset, pt(190 + 50));
    EXPECT_EQ(as_container(second->rest).record().fragmented_flow->extent, pt(320));
}

// Both radii of the cut corners are zeroed: horizontal ones first, then vertical ones.
TEST(ContainerSplit, CutCornersUseTheRadiusOrder) {
    ContainerFlowable c = container({});
    c.record_mut().height = abs_len(300);
    c.record_mut().border_radii = std::array<CssLength, 8>{abs_len(10), abs_len(20), abs_len(30), abs_len(40),
                                              abs_len(1),  abs_len(2),  abs_len(3),  abs_len(4)};
    SplitResult cut = c.split(pt(400), pt(150));
    ASSERT_TRUE(cut);
    const std::array<CssLength, 8> first_radii = {abs_len(10), abs_len(20), abs_len(0), abs_len(0),
                                                  abs_len(1),  abs_len(2),  abs_len(0), abs_len(0)};
    const std::array<CssLength, 8> rest_radii = {abs_len(0), abs_len(0), abs_len(30), abs_len(40),
                                                 abs_len(0), abs_len(0), abs_len(3),  abs_len(4)};
    EXPECT_EQ(as_container(cut->first).record().radii(), first_radii);
    EXPECT_EQ(as_container(cut->rest).record().radii(), rest_radii);
    // The slice keeps the whole box's radii.
    EXPECT_EQ(as_container(cut->rest).record().fragmented_flow->radius_lengths, c.record().radii());
    // The whole box keeps its own radii: the cut wrote copies.
    EXPECT_EQ(c.record().radii()[kHorizontalBottomRight], abs_len(30));
}

TEST(ContainerSplit, FixedHeightUsesTheClampedContentBox) {
    ContainerFlowable c = container({});
    c.record_mut().height = abs_len(300);
    c.record_mut().max_height = abs_len(200);
    SplitResult cut = c.split(pt(400), pt(150));
    ASSERT_TRUE(cut);
    EXPECT_EQ(as_container(cut->first).record().height, abs_len(150));
    EXPECT_EQ(as_container(cut->rest).record().height, abs_len(50));
}

TEST(ContainerSplit, CloneDecorationKeepsEveryEdge) {
    ContainerFlowable c = decorated(boxes(block("a", 100), block("b", 100), block("c", 100)));
    c.record_mut().fragmented_flow_off = true;
    SplitResult cut = c.split(pt(400), pt(250));
    ASSERT_TRUE(cut);
    for (const FlowableBox* part : {&cut->first, &cut->rest}) {
        const ContainerFlowable& fragment = as_container(*part);
        EXPECT_EQ(fragment.record().margin, c.record().margin);
        EXPECT_EQ(fragment.record().border_widths, c.record().border_widths);
        EXPECT_EQ(fragment.record().padding, c.record().padding);
        EXPECT_FALSE(fragment.record().fragmented_flow);
    }
    // Under clone the bottom decoration takes space too: 250 - 40 leaves two children.
    EXPECT_EQ(child_labels(cut->first), "a;b;");
    EXPECT_LE(cut->first->wrap(pt(400), kUnbounded).height, pt(250));
}

TEST(ContainerSplit, OverflowingFirstChildLetsTheRestGoOn) {
    const struct {
        const char* name;
        std::function<ContainerFlowable()> make;
        bool splits;
        std::string first, rest;
    } cases[] = {
        // The first child is taller than the page and cannot be cut: it alone is the first part.
        {"uncut first child", [] { return container(boxes(block("a", 200), block("b", 10), block("c", 10))); }, true,
         "a;", "b;c;"},
        // A nested first child is cut after its own first child.
        {"nested",
         [] {
             auto inner = std::make_unique<ContainerFlowable>(container(boxes(block("a", 200), block("b", 10))));
             return container(boxes(std::move(inner), block("c", 10)));
         },
         true, "[1];", "[1];c;"},
        // What the ordinary split cuts is cut as it would be.
        {"children that fit", [] { return container(boxes(block("a", 60), block("b", 60))); }, true, "a;", "b;"},
        {"a lone child", [] { return container(boxes(block("a", 200))); }, false, "", ""},
        // A box that clips is cut as its content is; one that clips at its own height is drawn whole.
        {"clipping box",
         [] {
             ContainerFlowable c = container(boxes(block("a", 200), block("b", 10)));
             c.record_mut().overflow_y = style::Overflow::Hidden;
             return c;
         },
         true, "a;", "b;"},
        {"clipping box of its own height",
         [] {
             ContainerFlowable c = container(boxes(block("a", 200), block("b", 10)));
             c.record_mut().overflow_y = style::Overflow::Hidden;
             c.record_mut().height = abs_len(210);
             return c;
         },
         false, "", ""},
    };
    for (const auto& test_case : cases) {
        const ContainerFlowable c = test_case.make();
        // The ordinary split keeps its promise: nothing taller than the space.
        if (SplitResult cut = c.split(pt(400), pt(100))) {
            EXPECT_LE(cut->first->wrap(pt(400), kUnbounded).height, pt(100)) << test_case.name;
        }
        SplitResult cut = c.split_overflowing_first(pt(400), pt(100));
        ASSERT_EQ(cut.has_value(), test_case.splits) << test_case.name;
        if (!cut) continue;
        EXPECT_EQ(child_labels(cut->first), test_case.first) << test_case.name;
        EXPECT_EQ(child_labels(cut->rest), test_case.rest) << test_case.name;
    }
}

TEST(ContainerSplit, TopEdgeTallerThanTheFrameRunsOnToTheContent) {
    const struct {
        const char* name;
        std::array<CssLength, 4> margin, border, padding;
        // The border-box height of the fragments before the content, frame by frame.
        std::vector<double> edge_fragments;
        double last_border_box;
    } cases[] = {
        {"padding", edges(0, 0, 0, 0), edges(0, 0, 0, 0), edges(250, 0, 0, 0), {100, 100}, 50 + 20},
        {"border", edges(0, 0, 0, 0), edges(150, 0, 0, 0), edges(0, 0, 0, 0), {100}, 50 + 20},
        // The margin fills the frame and ends at the break.
        {"margin", edges(250, 0, 0, 0), edges(0, 0, 0, 0), edges(0, 0, 0, 0), {0}, 20},
        {"summed", edges(60, 0, 0, 0), edges(30, 0, 0, 0), edges(60, 0, 0, 0), {40}, 50 + 20},
    };
    for (const auto& test_case : cases) {
        ContainerFlowable c = container(boxes(block("a", 10), block("b", 10)));
        c.record_mut().margin = test_case.margin;
        c.record_mut().border_widths = test_case.border;
        c.record_mut().padding = test_case.padding;
        FlowableBox current = std::make_unique<ContainerFlowable>(std::move(c));
        // Moved on whole by the ordinary split; cut inside the edge on a frame of its own.
        EXPECT_FALSE(current->split(pt(400), pt(100))) << test_case.name;
        for (const double expected : test_case.edge_fragments) {
            SplitResult cut = current->split_overflowing_first(pt(400), pt(100));
            ASSERT_TRUE(cut) << test_case.name;
            EXPECT_EQ(cut->first->wrap(pt(400), kUnbounded).height, pt(100)) << test_case.name;
            EXPECT_EQ(as_container(cut->first).children.size(), 0u) << test_case.name;
            EXPECT_EQ(container_layout_entry(as_container(cut->first), pt(400), kUnbounded)->border_box_height,
                      pt(expected))
                << test_case.name;
            current = std::move(cut->rest);
        }
        EXPECT_EQ(child_labels(current), "a;b;") << test_case.name;
        EXPECT_EQ(current->wrap(pt(400), pt(100)).height, pt(test_case.last_border_box)) << test_case.name;
        // The decoration goes on where the last edge fragment left it.
        const ContainerFlowable& rest = as_container(current);
        ASSERT_TRUE(rest.record().fragmented_flow) << test_case.name;
        EXPECT_EQ(pt_add(rest.record().fragmented_flow->offset, pt(test_case.last_border_box)),
                  rest.record().fragmented_flow->extent)
            << test_case.name;
    }
}

TEST(ContainerSplit, ChildrenPassOutcomes) {
    struct Case {
        const char* name;
        std::function<std::vector<FlowableBox>()> children;
        double avail;
        bool splits;
        std::string first, rest;
        BreakValue rest_before = BreakValue::Auto;
    };
    const auto hinted = [](double height, BreakValue before, BreakValue after) {
        BlockKind::Settings settings;
        settings.height = pt(height);
        settings.hints.break_before = before;
        settings.hints.break_after = after;
        return settings;
    };
    const auto named = [](double height, std::optional<std::uint64_t> page) {
        BlockKind::Settings settings;
        settings.height = pt(height);
        settings.hints.page_name = page;
        return settings;
    };
    using B = BreakValue;
    const Case cases[] = {
        {"everything fits", [] { return boxes(block("a", 10), block("b", 10)); }, 100, false, "", ""},
        {"the first child neither fits nor splits", [] { return boxes(block("a", 200), block("b", 10)); }, 100, false, "", ""},
        {"a child moves to the remainder", [] { return boxes(block("a", 60), block("b", 60)); }, 100, true, "a;", "b;"},
        {"forced break before a later child",
         [&] { return boxes(block("a", 10), block("b", hinted(10, B::Left, B::Auto))); }, 100, true, "a;", "b;", B::Left},
        {"forced break before the first child does nothing",
         [&] { return boxes(block("a", hinted(10, B::Page, B::Auto)), block("b", 10)); }, 100, false, "", ""},
        {"named pages", [&] { return boxes(block("a", named(10, 1)), block("b", named(10, 2))); }, 100, true, "a;", "b;", B::Page},
        {"forced break after keeps its side",
         [&] { return boxes(block("a", hinted(10, B::Auto, B::Right)), block("b", 10)); }, 100, true, "a;", "b;", B::Right},
        {"the next child's forced break wins",
         [&] { return boxes(block("a", hinted(10, B::Auto, B::Right)), block("b", hinted(10, B::Verso, B::Auto))); }, 100, true,
         "a;", "b;", B::Verso},
        {"forced break after the last child cuts nothing",
         [&] { return boxes(block("a", 10), block("b", hinted(10, B::Auto, B::Page))); }, 100, false, "", ""},
        {"avoid moves the last two together",
         [&] { return boxes(block("a", 30), block("b", hinted(30, B::Auto, B::Avoid)), block("c", 60)); }, 100, true, "a;", "b;c;"},
        {"lines split between their lines",
         [] { return boxes(block("a", 40), std::make_unique<LinesKind>("l", 0, 10, pt(10))); }, 100, true, "a;lines;", "lines;"},
    };
    for (const Case& test_case : cases) {
        const ContainerFlowable c = container(test_case.children());
        SplitResult cut = c.split(pt(400), pt(test_case.avail));
        ASSERT_EQ(cut.has_value(), test_case.splits) << test_case.name;
        if (!cut) continue;
        EXPECT_EQ(child_labels(cut->first), test_case.first) << test_case.name;
        EXPECT_EQ(child_labels(cut->rest), test_case.rest) << test_case.name;
        EXPECT_EQ(as_container(cut->rest).record().own_break_hints.break_before,
                  test_case.rest_before) << test_case.name;
        EXPECT_EQ(as_container(cut->first).record().own_break_hints.break_after, BreakValue::Auto) << test_case.name;
        EXPECT_LE(cut->first->wrap(pt(400), kUnbounded).height, pt(test_case.avail)) << test_case.name;
    }
}

// After a 20 pt child, `b` (break-after: avoid) and `c`, which does not fit, move together when
// their stacked height, the margins between them collapsed, fits the 100 pt content box.
TEST(ContainerSplit, AvoidGroupCountsCollapsedMarginsOnce) {
    struct Case {
        double bottom, top, b_height, c_height;
        bool moves;
    };
    // 40 + 70 - 10 = 100 fits; -4 and -6 collapse to -6, so 26 + 72 + 4 = 102 does not.
    for (const Case& test_case : {Case{10, 20, 40, 70, true}, Case{-4, -6, 26, 72, false}}) {
        BlockKind::Settings b, c;
        b.height = pt(test_case.b_height);
        b.margins = VerticalMargins{Pt{}, pt(test_case.bottom)};
        b.hints.break_after = BreakValue::Avoid;
        c.height = pt(test_case.c_height);
        c.margins = VerticalMargins{pt(test_case.top), Pt{}};
        const ContainerFlowable parent = container(boxes(block("a", 20), block("b", b), block("c", c)));
        SplitResult cut = parent.split(pt(400), pt(100));
        ASSERT_TRUE(cut);
        EXPECT_EQ(child_labels(cut->rest), test_case.moves ? "b;c;" : "c;") << test_case.bottom;
    }
}

// Ten lines of 10 pt kept whole, in a box that does not start the page (split) or does
// (split_overflowing_first), with 60 pt of room: the lines move on when the tallest page holds
// them, and are cut where no page does or no page is known.
TEST(ContainerSplit, ChildKeptWholeMovesOnWhenAPageHoldsIt) {
    struct Case {
        const char* name;
        bool after_a_block;
        std::optional<double> page;
        bool page_top;
        bool splits;
        std::string first, rest;
    };
    const Case cases[] = {
        {"first child", false, 200, false, false, "", ""},
        {"after a block", true, 200, false, true, "a;", "lines;"},
        {"at the top of the page", false, 200, true, true, "lines;", "lines;"},
        {"no page holds it", false, 80, false, true, "lines;", "lines;"},
        {"outside a pagination", false, std::nullopt, false, true, "lines;", "lines;"},
    };
    BreakHints kept;
    kept.break_inside = BreakInsideValue::Avoid;
    for (const Case& test_case : cases) {
        const TallestPageScope pages(test_case.page ? std::optional<Pt>(pt(*test_case.page)) : std::nullopt);
        std::vector<FlowableBox> children;
        if (test_case.after_a_block) children.push_back(block("a", 20));
        children.push_back(std::make_unique<LinesKind>("l", 0, 10, pt(10), kept));
        const ContainerFlowable c = container(std::move(children));
        SplitResult cut = test_case.page_top ? c.split_overflowing_first(pt(400), pt(60)) : c.split(pt(400), pt(60));
        ASSERT_EQ(cut.has_value(), test_case.splits) << test_case.name;
        if (!cut) continue;
        EXPECT_EQ(child_labels(cut->first), test_case.first) << test_case.name;
        EXPECT_EQ(child_labels(cut->rest), test_case.rest) << test_case.name;
    }
}

TEST(ContainerSplit, MonolithicChildrenMoveWhole) {
    BlockKind::Settings image;
    image.atomic = true;
    image.height = pt(80);
    const ContainerFlowable fits_a_page = container(boxes(block("a", 50), block("img", image)));
    SplitResult cut = fits_a_page.split(pt(400), pt(100));
    ASSERT_TRUE(cut);
    EXPECT_EQ(child_labels(cut->rest), "img;");
    EXPECT_TRUE(as_container(cut->rest).record().carried_child);
}

TEST(ContainerSplit, SmallOverflowProbe) {
    struct Case {
        double overflow;
        bool placed;
    };
    for (const Case& test_case : {Case{0.5, true}, Case{1.5, true}, Case{1.6, false}}) {
        ContainerFlowable fixed = container(boxes(block("inner", 10)));
        fixed.record_mut().height = abs_len(50 + test_case.overflow);
        const ContainerFlowable parent =
            container(boxes(block("a", 50), std::make_unique<ContainerFlowable>(std::move(fixed)), block("c", 10)));
        SplitResult cut = parent.split(pt(400), pt(100));
        ASSERT_TRUE(cut);
        EXPECT_EQ(child_labels(cut->first), "a;[1];") << test_case.overflow;
        // Placed whole through the probe, the first fragment fills its space; otherwise the box
        // is cut at its height and its empty rest carried.
        const ContainerFlowable& first = as_container(cut->first);
        EXPECT_EQ(first.record().height.is(Kind::Absolute), test_case.placed) << test_case.overflow;
        EXPECT_EQ(child_labels(cut->rest), test_case.placed ? "c;" : "[0];c;") << test_case.overflow;
    }
}

TEST(ContainerSplit, CollapsedTopMarginIsOfferedBack) {
    BlockKind::Settings child;
    child.height = pt(100);
    child.margins = VerticalMargins{pt(20), Pt{}};
    const ContainerFlowable c = container(boxes(block("a", child), block("b", 10)));
    // The child's 20 pt top margin collapses through the container and leaves its content box:
    // the child needs the 80 pt below it, not its whole 100 pt.
    SplitResult cut = c.split(pt(400), pt(100));
    ASSERT_TRUE(cut);
    EXPECT_EQ(child_labels(cut->first), "a;");
    EXPECT_EQ(child_labels(cut->rest), "b;");
}

TEST(ContainerSplit, FootnotesTakeTheirAreaHeight) {
    BlockKind::Settings with_note;
    with_note.height = pt(80);
    with_note.footnote_heights = {pt(12)};
    const ContainerFlowable c = container(boxes(block("a", 10), block("b", with_note)));
    SplitResult cut = c.split(pt(400), pt(100));
    ASSERT_TRUE(cut);
    EXPECT_EQ(child_labels(cut->rest), "b;");
    const ContainerFlowable fits = container(boxes(block("a", 5), block("b", with_note)));
    EXPECT_FALSE(fits.split(pt(400), pt(100)));
}

TEST(ContainerSplit, FragmentHeights) {
    struct Case {
        const char* name;
        std::function<void(ContainerFlowable&)> setup;
        CssLength first_height, rest_height, first_min, rest_min;
    };
    const CssLength automatic;
    const Case cases[] = {
        {"definite height", [](auto& c) { c.record_mut().height = abs_len(300); c.record_mut().overflow_x = style::Overflow::Visible; }, automatic,
         abs_len(120), automatic, abs_len(120)},
        {"definite height with min-height",
         [](auto& c) {
             c.record_mut().height = abs_len(300);
             c.record_mut().min_height = abs_len(250);
         },
         automatic, abs_len(120), automatic, abs_len(120)},
        {"auto height with min-height", [](auto& c) { c.record_mut().min_height = abs_len(100); }, automatic, automatic, automatic, abs_len(0)},
        {"auto height", [](auto&) {}, automatic, automatic, automatic, automatic},
    };
    for (const Case& test_case : cases) {
        // Children that do not all fit, so that the children pass cuts at 180 pt.
        ContainerFlowable c = container(boxes(block("a", 100), block("b", 100)));
        test_case.setup(c);
        SplitResult cut = c.split(pt(400), pt(180));
        ASSERT_TRUE(cut) << test_case.name;
        const ContainerFlowable& first = as_container(cut->first);
        const ContainerFlowable& rest = as_container(cut->rest);
        EXPECT_EQ(first.record().height, test_case.first_height) << test_case.name;
        EXPECT_EQ(rest.record().height, test_case.rest_height) << test_case.name;
        EXPECT_EQ(first.record().min_height, test_case.first_min) << test_case.name;
        EXPECT_EQ(rest.record().min_height, test_case.rest_min) << test_case.name;
        EXPECT_EQ(first.record().min_border_box_height, pt(180)) << test_case.name;
        EXPECT_FALSE(rest.record().min_border_box_height) << test_case.name;
    }
}

TEST(ContainerSplit, BorderBoxCutHeightAndTheFrame) {
    ContainerFlowable c = container(boxes(block("a", 100), block("b", 100), block("c", 100)));
    c.record_mut().margin = edges(10, 0, 0, 0);
    c.record_mut().height = abs_len(400);
    c.record_mut().box_sizing_border_box = true;
    SplitResult cut = c.split(pt(400), pt(200));
    ASSERT_TRUE(cut);
    // 400 less the 190 pt cut height.
    EXPECT_EQ(as_container(cut->rest).record().height, abs_len(210));
    // The first fragment's margin box fills the frame, its kept top margin included.
    EXPECT_EQ(cut->first->wrap(pt(400), pt(200)).height, pt(200));
}

TEST(ContainerSplit, SliceOffsetsGrowFragmentByFragment) {
    ContainerFlowable c = decorated({});
    for (int i = 0; i < 5; ++i) c.children.push_back(block("x" + std::to_string(i), 50));
    SplitResult first_cut = c.split(pt(400), pt(120));
    ASSERT_TRUE(first_cut);
    const SliceGeometry& base = *as_container(first_cut->first).record().fragmented_flow;
    EXPECT_EQ(base.offset, Pt{});
    EXPECT_EQ(base.extent, pt(2 + 8 + 250 + 8 + 2));
    const SliceGeometry& next = *as_container(first_cut->rest).record().fragmented_flow;
    EXPECT_EQ(next.offset, pt(110));
    SplitResult second_cut = first_cut->rest->split(pt(400), pt(120));
    ASSERT_TRUE(second_cut);
    EXPECT_EQ(as_container(second_cut->rest).record().fragmented_flow->offset, pt(230));
}

TEST(ContainerSplit, OutOfFlowChildrenAreDistributed) {
    BlockKind::Settings fixed, anchored, floating;
    fixed.out_of_flow = fixed.fixed_position = fixed.positioned = true;
    anchored.out_of_flow = anchored.bottom_anchored = anchored.positioned = true;
    floating.out_of_flow = true;
    const ContainerFlowable c = container(
        boxes(block("fixed", fixed), block("a", 60), block("anchored", anchored), block("float", floating), block("b", 60)));
    SplitResult cut = c.split(pt(400), pt(100));
    ASSERT_TRUE(cut);
    // A float and the positioned boxes of the first fragment keep their place among its children;
    // the bottom-anchored box and a copy of the fixed one are placed against the remainder.
    EXPECT_EQ(child_labels(cut->first), "fixed;a;float;");
    EXPECT_EQ(child_labels(cut->rest), "b;fixed;anchored;");
}

TEST(ContainerSplit, FloatsStayAtTheirPlaceWhenLaterChildrenMoveOn) {
    BlockKind::Settings left, right, cleared, kept;
    left.float_side = FloatPlacementSide::Left;
    right.float_side = FloatPlacementSide::Right;
    left.width = right.width = pt(100);
    left.height = right.height = pt(20);
    cleared.clear = ClearSide::Both;
    // It would fit below the 30 pt child, but not below the clearance past the floats.
    kept.height = pt(60);
    kept.hints.break_inside = BreakInsideValue::Avoid;
    const ContainerFlowable c = container(
        boxes(block("l", left), block("r", right), block("clear", cleared), block("a", 30), block("keep", kept)));
    SplitResult cut = c.split(pt(400), pt(100));
    ASSERT_TRUE(cut);
    EXPECT_EQ(child_labels(cut->first), "l;r;clear;a;");
    EXPECT_EQ(child_labels(cut->rest), "keep;");
}

TEST(ContainerSplit, FloatsBelowTheSpaceMoveOnWithTheFloatsAfterThem) {
    BlockKind::Settings floated;
    floated.float_side = FloatPlacementSide::Left;
    floated.width = pt(400);
    floated.height = pt(60);
    struct Case {
        const char* name;
        bool block_after;
        std::string first, rest;
    };
    // Full-width floats stack: the second ends at 120 pt, below the 100 pt space.
    const Case cases[] = {
        {"before the first in-flow child", true, "f0;", "f1;f2;a;"},
        {"with no in-flow child", false, "f0;", "f1;f2;"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<FlowableBox> children = boxes(block("f0", floated), block("f1", floated), block("f2", floated));
        if (test.block_after) children.push_back(block("a", 10));
        const ContainerFlowable c = container(std::move(children));
        SplitResult cut = c.split(pt(400), pt(100));
        ASSERT_TRUE(cut);
        EXPECT_EQ(child_labels(cut->first), test.first);
        EXPECT_EQ(child_labels(cut->rest), test.rest);
    }
}

TEST(ContainerSplit, AChildWhoseFloatsReachBelowTheSpaceIsCut) {
    BlockKind::Settings floated;
    floated.float_side = FloatPlacementSide::Left;
    floated.width = pt(400);
    floated.height = pt(60);
    // The inner box has no height of its own: its floats stand in the outer one's context.
    ContainerFlowable inner = container(boxes(block("f0", floated), block("f1", floated), block("f2", floated)));
    const ContainerFlowable c =
        container(boxes(std::make_unique<ContainerFlowable>(std::move(inner)), block("a", 10)));
    SplitResult cut = c.split(pt(400), pt(100));
    ASSERT_TRUE(cut);
    EXPECT_EQ(child_labels(cut->first), "[1];");
    EXPECT_EQ(child_labels(cut->rest), "[2];a;");
}

TEST(ContainerSplit, LinesCutBesideAFloatKeepTheirPlaces) {
    BlockKind::Settings floated;
    floated.float_side = FloatPlacementSide::Left;
    floated.width = pt(100);
    floated.height = pt(25);
    // Two short lines beside the float, then four at the full width from its bottom on.
    const ContainerFlowable c =
        container(boxes(block("f", floated), std::make_unique<LinesKind>("line", 0, 6, pt(10))));
    SplitResult cut = c.split(pt(300), pt(30));
    ASSERT_TRUE(cut);
    const auto drawn_lines = [](const FlowableBox& part) {
        Canvas canvas = canvas::canvas_new(pt(600), pt(800));
        part->draw(canvas, Pt{}, Pt{}, pt(300), pt(800));
        std::vector<std::pair<std::string, std::string>> lines;
        for (auto& meta : metas(canvas::canvas_finish(std::move(canvas)).pages.front().commands)) {
            if (meta.first.rfind("line:", 0) == 0) lines.push_back(std::move(meta));
        }
        return lines;
    };
    const auto at = [](double x, double y) { return canvas::debug_text(canvas::Point{pt(x), pt(y)}); };
    EXPECT_EQ(drawn_lines(cut->first),
              (std::vector<std::pair<std::string, std::string>>{{"line:0", at(100, 0)}, {"line:1", at(100, 10)}}));
    const auto rest = drawn_lines(cut->rest);
    ASSERT_EQ(rest.size(), 4u);
    EXPECT_EQ(rest.front(), (std::pair<std::string, std::string>{"line:2", at(0, 0)}));
}

// What a fragment drawn 300 pt wide records, as "name@position".
std::vector<std::string> drawn_metas(const FlowableBox& part) {
    Canvas canvas = canvas::canvas_new(pt(600), pt(800));
    part->draw(canvas, Pt{}, Pt{}, pt(300), pt(800));
    std::vector<std::string> drawn;
    for (auto& meta : metas(canvas::canvas_finish(std::move(canvas)).pages.front().commands)) {
        drawn.push_back(meta.first + "@" + meta.second);
    }
    return drawn;
}

// A float of 20 lines of 10 pt on one side.
FlowableBox float_of_lines(const std::string& name, FloatSide side, double width = 100) {
    ContainerFlowable content = container(boxes(std::make_unique<LinesKind>(name, 0, 20, pt(10))));
    content.record_mut().width = abs_len(width);
    return std::make_unique<FloatFlowable>(std::make_unique<ContainerFlowable>(std::move(content)), side);
}

// A float taller than the space, beside children that all fit, is cut at the space's end: its
// rest goes on alone at the top of the remainder, on its side.
TEST(ContainerSplit, AFloatTallerThanTheSpaceGoesOn) {
    const ContainerFlowable c =
        container(boxes(float_of_lines("f", FloatSide::Right), std::make_unique<LinesKind>("line", 0, 3, pt(10))));
    SplitResult cut = c.split(pt(300), pt(100));
    ASSERT_TRUE(cut);
    const auto at = [](double x, double y) { return canvas::debug_text(canvas::Point{pt(x), pt(y)}); };
    std::vector<std::string> first;
    for (int i = 0; i < 3; ++i) first.push_back("line:" + std::to_string(i) + "@" + at(0, 10 * i));
    for (int i = 0; i < 10; ++i) first.push_back("f:" + std::to_string(i) + "@" + at(200, 10 * i));
    EXPECT_EQ(drawn_metas(cut->first), first);
    std::vector<std::string> rest;
    for (int i = 10; i < 20; ++i) rest.push_back("f:" + std::to_string(i) + "@" + at(200, 10 * (i - 10)));
    EXPECT_EQ(drawn_metas(cut->rest), rest);
}

// Floats side by side at the top, each taller than the space, are both cut there: neither moves
// on whole, where it would stand at the top again, and their rests go on side by side.
TEST(ContainerSplit, FloatsSideBySideTallerThanTheSpaceAreBothCut) {
    const ContainerFlowable c = container(boxes(float_of_lines("l", FloatSide::Left), float_of_lines("r", FloatSide::Right),
                                                std::make_unique<LinesKind>("line", 0, 3, pt(10))));
    SplitResult cut = c.split(pt(300), pt(100));
    ASSERT_TRUE(cut);
    const auto at = [](double x, double y) { return canvas::debug_text(canvas::Point{pt(x), pt(y)}); };
    const auto float_lines = [&](const std::string& name, double x, int first, int last) {
        std::vector<std::string> lines;
        for (int i = first; i < last; ++i) lines.push_back(name + ":" + std::to_string(i) + "@" + at(x, 10 * (i - first)));
        return lines;
    };
    std::vector<std::string> first;
    for (int i = 0; i < 3; ++i) first.push_back("line:" + std::to_string(i) + "@" + at(100, 10 * i));
    for (const auto& part : {float_lines("l", 0, 0, 10), float_lines("r", 200, 0, 10)})
        first.insert(first.end(), part.begin(), part.end());
    EXPECT_EQ(drawn_metas(cut->first), first);
    std::vector<std::string> rest = float_lines("l", 0, 10, 20);
    const std::vector<std::string> right_rest = float_lines("r", 200, 10, 20);
    rest.insert(rest.end(), right_rest.begin(), right_rest.end());
    EXPECT_EQ(drawn_metas(cut->rest), rest);
}

// A block below a float as wide as the box, the float cut at the space's end, goes on below the
// float's rest: the room left above it goes on with the float.
TEST(ContainerSplit, ABlockBelowAFloatCutAcrossTheSpaceGoesOnBelowItsRest) {
    const ContainerFlowable c =
        container(boxes(float_of_lines("f", FloatSide::Left, 300), std::make_unique<LinesKind>("line", 0, 1, pt(10))));
    SplitResult cut = c.split(pt(300), pt(100));
    ASSERT_TRUE(cut);
    const std::vector<std::string> rest = drawn_metas(cut->rest);
    ASSERT_EQ(rest.size(), 11u);
    for (const auto& [drawn, y] : {std::pair{"f:10@", 0}, std::pair{"f:19@", 90}, std::pair{"line:0@", 100}})
        EXPECT_EQ(std::count(rest.begin(), rest.end(), drawn + canvas::debug_text(canvas::Point{Pt{}, pt(y)})), 1) << drawn;
}

TEST(ContainerSplit, KeepWholeContainersCarryTheirPositionedBoxes) {
    BlockKind::Settings anchored;
    anchored.out_of_flow = anchored.bottom_anchored = true;
    ContainerFlowable inner = container(boxes(block("p", 10), block("abs", anchored)));
    ContainerFlowable c = container(boxes(std::make_unique<ContainerFlowable>(std::move(inner)), block("b", 95)));
    c.record_mut().contains_positioned = true;
    SplitResult cut = c.split(pt(400), pt(100));
    ASSERT_TRUE(cut);
    EXPECT_EQ(child_labels(cut->first), "[1];");
    EXPECT_EQ(child_labels(cut->rest), "b;abs;");
}

TEST(ContainerFragments, ForcedBreakPageSide) {
    using B = BreakValue;
    for (B value : {B::Auto, B::Always, B::All, B::Page, B::AvoidColumn, B::Region}) {
        EXPECT_EQ(forced_break_page_side(value), B::Page);
    }
    for (B value : {B::Left, B::Right, B::Recto, B::Verso}) EXPECT_EQ(forced_break_page_side(value), value);
}

TEST(ContainerFragments, FragmentedFlowHeight) {
    struct Case {
        const char* name;
        double natural_height;
        double margin_top;
        std::optional<double> expected;
    };
    for (const Case& test_case : {Case{"shorter", 120, 5, 145}, Case{"just shorter", 144.999, 5, 145},
                                  Case{"equal", 145, 5, std::nullopt}, Case{"negative margin", 120, -500, std::nullopt}}) {
        ContainerFlowable c = container(boxes(block("a", 100)));
        c.record_mut().margin = edges(test_case.margin_top, 0, 6, 0);
        c.record_mut().border_widths = edges(7, 0, 8, 0);
        c.record_mut().padding = edges(9, 0, 10, 0);
        c.record_mut().fragmented_flow = SliceGeometry{};
        c.record_mut().box_sizing_border_box = true;
        // A border box of natural - margins pt.
        c.record_mut().height = CssLength::absolute(canvas::pt_sub(pt(test_case.natural_height),
                                                                   pt(test_case.margin_top + 6)));
        const std::optional<Pt> answer = c.wrap_fragmented_flow(pt(400), kUnbounded);
        EXPECT_EQ(answer, test_case.expected ? std::optional(pt(*test_case.expected)) : std::nullopt) << test_case.name;
    }
    ContainerFlowable automatic = container(boxes(block("a", 100)));
    automatic.record_mut().fragmented_flow = SliceGeometry{};
    EXPECT_EQ(automatic.wrap_fragmented_flow(pt(400), kUnbounded), std::nullopt);
    automatic.record_mut().height = CssLength::em(1.0f);
    EXPECT_EQ(automatic.wrap_fragmented_flow(pt(400), kUnbounded), pt(100));
}

TEST(ContainerFragments, CanSliceAtHeight) {
    struct Case {
        const char* name;
        std::function<std::vector<FlowableBox>()> children;
        double start;
        double limit;
        bool answer;
    };
    // Natural height 200: a top edge of `start`, a 7 pt content box, the rest bottom margin.
    const Case cases[] = {
        {"no children", [] { return boxes(); }, 159, 160, true},
        {"flow content 0", [] { return boxes(block("a", 0)); }, 159, 160, true},
        {"flow content 1", [] { return boxes(block("a", 1)); }, 159, 160, true},
        {"flow content 3", [] { return boxes(block("a", 3)); }, 159, 160, false},
        {"nothing above the cut", [] { return boxes(); }, 100, 100, false},
        {"fits", [] { return boxes(); }, 159, 200, false},
    };
    for (const Case& test_case : cases) {
        ContainerFlowable c = container(test_case.children());
        c.record_mut().margin = edges(test_case.start, 0, 200 - test_case.start - 7, 0);
        c.record_mut().height = abs_len(7);
        EXPECT_EQ(c.overflows_fixed_height(pt(400), pt(test_case.limit)), test_case.answer) << test_case.name;
    }
    ContainerFlowable automatic = container({});
    EXPECT_FALSE(automatic.overflows_fixed_height(pt(400), pt(1)));
}

TEST(ContainerFragments, GridRowFragment) {
    const ContainerFlowable empty = container({});
    EXPECT_EQ(empty.split_grid_row_fragment(pt(400), Pt{}).state, FragmentState::NoCut);

    ContainerFlowable c = decorated(boxes(block("a", 30), block("b", 30)));
    FragmentSplit moved = c.split_grid_row_fragment(pt(400), pt(40));
    ASSERT_EQ(moved.state, FragmentState::ContentMoved);
    EXPECT_EQ(child_labels(moved.first), "");
    EXPECT_EQ(child_labels(moved.rest), "a;b;");
    EXPECT_EQ(moved.first->wrap(pt(400), kUnbounded).height, pt(40));

    // A split that works answers Cut with the split's parts.
    FragmentSplit cut = c.split_grid_row_fragment(pt(400), pt(70));
    EXPECT_EQ(cut.state, FragmentState::Cut);
    EXPECT_EQ(child_labels(cut.first), "a;");

    c.record_mut().height = abs_len(100);
    c.children.clear();
    EXPECT_EQ(c.split_grid_row_fragment(pt(400), pt(200)).state, FragmentState::NoCut);
}

// Line boxes nested `depth` deep that never close, each holding three 10 pt blocks before the
// next level; the blocks count their wraps in one counter.
FlowableBox open_line_box_nesting(int depth, const std::shared_ptr<int>& wraps) {
    FlowableBox inner;
    for (int level = depth; level-- > 0;) {
        std::vector<FlowableBox> children;
        for (int i = 0; i < 3; ++i) {
            BlockKind::Settings settings;
            settings.height = pt(10);
            auto line = std::make_unique<BlockKind>("l" + std::to_string(level), settings);
            line->wraps = wraps;
            children.push_back(std::move(line));
        }
        if (inner) children.push_back(std::move(inner));
        inner = std::make_unique<CssLineBoxFlowable>(std::make_unique<ContainerFlowable>(container(std::move(children))),
                                                     LineBoxFlags{});
    }
    return inner;
}

// Each line box finds its box's last baseline when it draws: without the answer kept, every
// level walks all the levels below it on the page.
TEST(ContainerSplit, NestedLineBoxesOnSmallPagesWrapEachBlockAFewTimes) {
    for (const int depth : {20, 40, 80}) {
        SCOPED_TRACE(depth);
        const auto wraps = std::make_shared<int>(0);
        FlowableBox rest = open_line_box_nesting(depth, wraps);
        int pages = 0;
        Canvas canvas = canvas::canvas_new(pt(200), pt(100));
        while (SplitResult cut = rest->split(pt(200), pt(100))) {
            cut->first->draw(canvas, Pt{}, Pt{}, pt(200), pt(100));
            rest = std::move(cut->rest);
            ++pages;
        }
        rest->draw(canvas, Pt{}, Pt{}, pt(200), pt(100));
        EXPECT_EQ(pages, depth * 3 / 10 - 1);
        // About five a block; asked afresh by every level, 15 at depth 20 and 45 at depth 80.
        EXPECT_LE(*wraps, 8 * 3 * depth);
    }
}

TEST(ContainerFragments, SplitAtFootnoteCall) {
    BlockKind::Settings unmarked, marked;
    unmarked.footnote_heights = {pt(5)};
    marked.footnote_heights = {pt(5)};
    marked.footnote_policy = FootnotePolicy::Line;
    // The first child with footnotes decides: unmarked answers none.
    const ContainerFlowable c = container(boxes(block("a", 10), block("u", unmarked), block("m", marked)));
    EXPECT_FALSE(c.split_at_footnote_call(pt(400)));
    // A marked child that cannot cut itself answers none too.
    const ContainerFlowable d = container(boxes(block("a", 10), block("m", marked)));
    EXPECT_FALSE(d.split_at_footnote_call(pt(400)));
    // A nested container cuts at its own marked child.
    ContainerFlowable inner = container(boxes(block("x", 10), std::make_unique<ContainerFlowable>(container(boxes(block("m", marked))))));
    EXPECT_FALSE(inner.split_at_footnote_call(pt(400)));
    EXPECT_FALSE(container({}).split_at_footnote_call(pt(400)));
}

}  // namespace
}  // namespace qm::layout
