// The list item: measuring its marker and body, baseline alignment within one CSS pixel, the
// marker centred in the line height, outside and inside markers, the cut of its body across
// pages and the footnotes inside it.

#include <gtest/gtest.h>

#include "container_test_kinds.h"
#include "layout/css_line_box_flowables.h"
#include "layout/list_item_flowable.h"
#include "recorded_commands.h"

namespace qm::layout {
namespace {

using namespace test;

struct ItemCase {
    const char* name;
    std::optional<double> marker_baseline;
    std::optional<double> body_baseline;
    std::optional<double> line_height;
    double gap;
    bool inside;
    double wrap_height;
    std::optional<double> first_baseline;
    Rect marker_box;
    Rect body_box;
};

Rect box(double x, double y, double w, double h) { return Rect{pt(x), pt(y), pt(w), pt(h)}; }

// A marker 6 pt wide (natural width 5 pt) and 14 pt high beside a body 40 pt high unless asked.
ListItemFlowable item(std::optional<double> marker_baseline, std::optional<double> body_baseline,
                      std::optional<double> line_height, double gap, bool inside, bool right_to_left = false,
                      double body_height = 40, std::optional<VerticalMargins> body_margins = std::nullopt) {
    BlockKind::Settings marker;
    marker.width = pt(6);
    marker.natural = pt(5);
    marker.height = pt(14);
    if (marker_baseline) marker.first_baseline = pt(*marker_baseline);
    BlockKind::Settings body;
    body.width = pt(400);
    body.height = pt(body_height);
    body.margins = body_margins;
    if (body_baseline) body.first_baseline = pt(*body_baseline);
    std::optional<Pt> band;
    if (line_height) band = pt(*line_height);
    return ListItemFlowable(band, BreakHints{}, block("marker", marker), block("body", body), pt(gap), inside,
                            right_to_left);
}

// The item drawn at (100, 200), 400 pt wide and 41 pt high, draws its marker then its body.
void expect_drawn_at(const ListItemFlowable& li, const Rect& marker_box, const Rect& body_box) {
    Canvas canvas = blank_canvas();
    li.draw(canvas, pt(100), pt(200), pt(400), pt(41));
    const auto drawn = metas(canvas.commands());
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], std::make_pair(std::string("marker"), canvas::debug_text(marker_box)));
    EXPECT_EQ(drawn[1], std::make_pair(std::string("body"), canvas::debug_text(body_box)));
}

class ListItemCases : public ::testing::TestWithParam<ItemCase> {};

TEST_P(ListItemCases, WrapBaselineAndDraw) {
    const ItemCase& c = GetParam();
    const ListItemFlowable li = item(c.marker_baseline, c.body_baseline, c.line_height, c.gap, c.inside);
    EXPECT_EQ(li.wrap(pt(400), pt(1000)), (WrapSize{pt(400), pt(c.wrap_height)}));
    const std::optional<Pt> baseline = li.first_baseline(pt(400));
    if (c.first_baseline) {
        EXPECT_EQ(baseline, pt(*c.first_baseline));
    } else {
        EXPECT_FALSE(baseline);
    }
    EXPECT_EQ(li.last_baseline(pt(400)), baseline);
    EXPECT_EQ(li.inline_baseline(pt(400)), baseline);

    expect_drawn_at(li, c.marker_box, c.body_box);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ListItemCases,
    ::testing::Values(
        ItemCase{"overflow_capped", 11, 10, {}, 0, false, 40.75, 9.5, box(94, 198.5, 6, 41), box(100, 199.5, 400, 41)},
        ItemCase{"overflow_half", 10.5, 10, {}, 0, false, 40.5, 9, box(94, 198.5, 6, 41), box(100, 199, 400, 41)},
        ItemCase{"equal", 10, 10, {}, 0, false, 40, 10, box(94, 200, 6, 41), box(100, 200, 400, 41)},
        ItemCase{"marker_moves_down", 10, 11, {}, 0, false, 40, 11, box(94, 201, 6, 41), box(100, 200, 400, 41)},
        ItemCase{"deeper_marker", 12, 10, {}, 0, false, 40.75, 10.5, box(94, 198.5, 6, 41),
                 box(100, 200.5, 400, 41)},
        ItemCase{"only_marker", 11, {}, {}, 0, false, 40, 11, box(94, 200, 6, 41), box(100, 200, 400, 41)},
        ItemCase{"only_body", {}, 10, {}, 0, false, 40, 10, box(94, 200, 6, 41), box(100, 200, 400, 41)},
        ItemCase{"neither", {}, {}, {}, 0, false, 40, {}, box(94, 200, 6, 41), box(100, 200, 400, 41)},
        ItemCase{"centred_in_line", {}, {}, 50, 0, false, 50, {}, box(94, 218, 6, 41), box(100, 200, 400, 41)},
        ItemCase{"centre_rounds_away", {}, {}, 14.003, 0, false, 40, {}, box(94, 200.002, 6, 41),
                 box(100, 200, 400, 41)},
        ItemCase{"line_below_marker", {}, {}, 10, 0, false, 40, {}, box(94, 200, 6, 41), box(100, 200, 400, 41)},
        ItemCase{"centred_no_body_baseline", 10, {}, 20, 0, false, 40, 10, box(94, 203, 6, 41),
                 box(100, 200, 400, 41)},
        ItemCase{"baselines_win", 11, 10, 50, 0, false, 50, 11, box(94, 200, 6, 41), box(100, 201, 400, 41)},
        ItemCase{"gap_3", {}, {}, {}, 3, false, 40, {}, box(91, 200, 6, 41), box(100, 200, 400, 41)},
        ItemCase{"gap_4_5", {}, {}, {}, 4.5, false, 40, {}, box(89.5, 200, 6, 41), box(100, 200, 400, 41)},
        ItemCase{"inside_gap_3", {}, {}, {}, 3, true, 40, {}, box(100, 200, 6, 41), box(109, 200, 391, 41)}),
    [](const ::testing::TestParamInfo<ItemCase>& info) { return std::string(info.param.name); });

struct RightToLeftCase {
    const char* name;
    bool inside;
    Rect marker_box;
    Rect body_box;
};

class RightToLeftItems : public ::testing::TestWithParam<RightToLeftCase> {};

// A right-to-left item starts at its right side: the marker hangs past it or takes the end of the
// item's width, and the body keeps the item's left edge.
TEST_P(RightToLeftItems, MarkerStandsAtTheRight) {
    const RightToLeftCase& c = GetParam();
    const ListItemFlowable li = item({}, {}, {}, 3, c.inside, true);
    expect_drawn_at(li, c.marker_box, c.body_box);
}

INSTANTIATE_TEST_SUITE_P(
    Values, RightToLeftItems,
    ::testing::Values(RightToLeftCase{"outside", false, box(503, 200, 6, 41), box(100, 200, 400, 41)},
                      RightToLeftCase{"inside", true, box(494, 200, 6, 41), box(100, 200, 391, 41)}),
    [](const ::testing::TestParamInfo<RightToLeftCase>& info) { return std::string(info.param.name); });

struct MarginCase {
    const char* name;
    std::optional<double> marker_baseline;
    std::optional<double> body_baseline;
    double body_height;
    std::optional<VerticalMargins> body_margins;
    std::optional<VerticalMargins> expected;
};

class ItemMargins : public ::testing::TestWithParam<MarginCase> {};

// The body's margins reach the item's edges only where the body's box stands at them, and the
// item's line box passes them on.
TEST_P(ItemMargins, BodyMarginsAtTheItemsEdges) {
    const MarginCase& c = GetParam();
    for (const bool inside : {false, true}) {
        const ListItemFlowable li = item(c.marker_baseline, c.body_baseline, {}, 3, inside, false, c.body_height,
                                         c.body_margins);
        EXPECT_EQ(li.vertical_margins(pt(400)), c.expected) << (inside ? "inside" : "outside");
        const CssLineBoxFlowable line(li.clone_box(), LineBoxFlags{});
        EXPECT_EQ(line.vertical_margins(pt(400)), c.expected) << (inside ? "inside" : "outside");
    }
}

const VerticalMargins kBodyMargins{pt(12), pt(8), false};

INSTANTIATE_TEST_SUITE_P(
    Values, ItemMargins,
    ::testing::Values(
        MarginCase{"aligned", 10, 10, 40, kBodyMargins, kBodyMargins},
        MarginCase{"no_baselines", {}, {}, 40, kBodyMargins, kBodyMargins},
        MarginCase{"marker_moves_down", 10, 11, 40, kBodyMargins, kBodyMargins},
        // The marker reaches below the body: the item ends with the marker.
        MarginCase{"marker_taller", {}, {}, 10, kBodyMargins, VerticalMargins{pt(12), {}, false}},
        // A deeper marker baseline moves the body off both edges.
        MarginCase{"deeper_marker", 12, 10, 40, kBodyMargins, VerticalMargins{}},
        MarginCase{"body_without_margins", 10, 10, 40, std::nullopt, std::nullopt},
        // An empty body's margins meet beside the marker.
        MarginCase{"empty_body", {}, {}, 0, VerticalMargins{pt(12), pt(8), true}, std::nullopt}),
    [](const ::testing::TestParamInfo<MarginCase>& info) { return std::string(info.param.name); });

TEST(ListItem, InsideMarkerWiderThanTheItemLeavesTheBodyOnePoint) {
    BlockKind::Settings marker;
    marker.width = pt(6);
    marker.natural = pt(500);
    marker.height = pt(14);
    const ListItemFlowable li(std::nullopt, BreakHints{}, block("marker", marker), block("body", 40), pt(3), true);
    Canvas canvas = blank_canvas();
    li.draw(canvas, pt(100), pt(200), pt(400), pt(41));
    const auto drawn = metas(canvas.commands());
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].second, canvas::debug_text(box(100, 200, 400, 41)));
    EXPECT_EQ(drawn[1].second, canvas::debug_text(box(503, 200, 1, 41)));
}

TEST(ListItem, EmptyBodyTakesTheMarkerOrTheLineHeight) {
    const ListItemFlowable plain(std::nullopt, BreakHints{}, block("marker", 14), block("spacer", 0), Pt{}, false);
    EXPECT_EQ(plain.wrap(pt(300), pt(500)).height, pt(14));
    const ListItemFlowable banded(pt(18), BreakHints{}, block("marker", 14), block("spacer", 0), Pt{}, false);
    EXPECT_EQ(banded.wrap(pt(300), pt(500)).height, pt(18));
}

TEST(ListItem, CopiesAreDeepAndKeepTheRecord) {
    BreakHints hints;
    hints.break_inside = BreakInsideValue::Avoid;
    const ListItemFlowable li(pt(20), hints, block("marker", 14), block("body", 40), pt(3), true);
    const FlowableBox copy = li.clone_box();
    const auto& c = dynamic_cast<const ListItemFlowable&>(*copy);
    EXPECT_NE(&c.marker(), &li.marker());
    EXPECT_NE(&c.body(), &li.body());
    EXPECT_EQ(c.line_height(), pt(20));
    EXPECT_EQ(c.marker_gap(), pt(3));
    EXPECT_TRUE(c.marker_inside());
    EXPECT_EQ(c.break_hints(), hints);
    EXPECT_EQ(c.type_name(), "quillmark::flowable::ListItemFlowable");
}

// An item taller than the page is cut in its body, so nothing below the page's end is lost.
TEST(ListItem, LongBodySplitsAcrossPages) {
    const ListItemFlowable li(std::nullopt, BreakHints{}, block("marker", 10),
                              std::make_unique<LinesKind>("line", 0, 80, pt(10)), Pt{}, false);
    SplitResult parts = li.split(pt(300), pt(400));
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->first->wrap(pt(300), pt(400)).height, pt(400));
    EXPECT_EQ(parts->rest->wrap(pt(300), pt(400)).height, pt(400));

    Canvas canvas = blank_canvas();
    parts->first->draw(canvas, pt(50), Pt{}, pt(300), pt(400));
    const auto first = metas(canvas.commands());
    ASSERT_EQ(first.size(), 41u);
    EXPECT_EQ(first.front().first, "marker");
    EXPECT_EQ(first.back().first, "line:39");
    Canvas next = blank_canvas();
    parts->rest->draw(next, pt(50), Pt{}, pt(300), pt(400));
    const auto rest = metas(next.commands());
    ASSERT_EQ(rest.size(), 40u);
    EXPECT_EQ(rest.front().first, "line:40");
}

TEST(ListItem, ReportsTheFootnotesOfMarkerAndBody) {
    BlockKind::Settings marker;
    marker.height = pt(10);
    marker.footnote_heights = {pt(3)};
    BlockKind::Settings body;
    body.height = pt(20);
    body.footnote_heights = {pt(5), pt(7)};
    const ListItemFlowable li(std::nullopt, BreakHints{}, block("m", marker), block("b", body), Pt{}, false);
    const std::vector<FootnoteEntry> notes = li.footnotes();
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].body->wrap(pt(100), pt(100)).height, pt(3));
    EXPECT_EQ(notes[2].body->wrap(pt(100), pt(100)).height, pt(7));
}

}  // namespace
}  // namespace qm::layout
