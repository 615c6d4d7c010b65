#include "layout/positioned_flowables.h"

#include <gtest/gtest.h>

#include "wrapper_test_kinds.h"

namespace qm::layout::test {
namespace {

using css::CssLength;

std::optional<CssLength> offset_len(std::int64_t points) { return CssLength::absolute(pts(points)); }

const LengthContext kLengths{pts(12), pts(16)};

struct Geometry {
    const char* name;
    BoxInsets insets;
    std::optional<CssLength> width;
    std::optional<CssLength> height;
    WrapSize content;
    std::string expected_wrap;
    std::string expected_draw;
};

// Containing block (100, 200, 400, 300); the content's natural width is 150 pt; drawn from the
// static position (7, 9).
TEST(AbsolutePositionedFlowable, GeometryAgainstTheContainingBlock) {
    const Geometry cases[] = {
        {"left 10, top 20", {offset_len(10), offset_len(20), {}, {}}, {}, {}, {pts(150), pts(80)}, "wrap(150000, 280000)",
         "inner=draw 110000,220000,150000,80000"},
        {"right 30, bottom 40", {{}, {}, offset_len(30), offset_len(40)}, {}, {}, {pts(150), pts(80)}, "wrap(150000, 260000)",
         "inner=draw 320000,380000,150000,80000"},
        {"all four insets stretch", {offset_len(10), offset_len(20), offset_len(30), offset_len(40)}, {}, {}, {pts(20), pts(20)},
         "wrap(360000, 240000)", "inner=draw_stretched_height 110000,220000,360000,240000"},
        {"width 500 with right 30 overflows on the left", {{}, {}, offset_len(30), {}}, offset_len(500), {}, {pts(500), pts(80)},
         "wrap(500000, 300000)", "inner=draw -30000,9000,500000,80000"},
        {"top 400 leaves no room", {{}, offset_len(400), {}, {}}, {}, {}, {pts(150), pts(80)}, "wrap(150000, 0)",
         "inner=draw 7000,600000,150000,0"},
        {"left 10 and right 500", {offset_len(10), {}, offset_len(500), {}}, {}, {}, {pts(150), pts(80)}, "wrap(0, 300000)",
         "inner=draw 110000,9000,0,80000"},
        {"taller content is cut to the room", {offset_len(10), offset_len(20), {}, {}}, {}, {}, {pts(150), pts(500)},
         "wrap(150000, 280000)", "inner=draw 110000,220000,150000,280000"},
        {"no insets: the static position", {}, {}, {}, {pts(120), pts(80)}, "wrap(150000, 300000)",
         "inner=draw 7000,9000,120000,80000"},
        {"percent insets and height", {CssLength::percent(0.1f), CssLength::percent(0.5f), {}, {}}, {},
         CssLength::percent(0.25f), {pts(150), pts(80)}, "wrap(150000, 75000)",
         "inner=draw 140000,350000,150000,75000"},
    };
    for (const Geometry& c : cases) {
        SCOPED_TRACE(c.name);
        const auto log = std::make_shared<CallLog>();
        AbsolutePositionedSettings settings;
        settings.insets = c.insets;
        settings.width = c.width;
        settings.height = c.height;
        settings.lengths = kLengths;
        const AbsolutePositionedFlowable box(
            ScriptedKind::make("inner", Script{.size = c.content, .natural_width = pts(150)}, log), nullptr,
            settings);
        Canvas canvas = page_canvas();
        const canvas::ContainingBlockGuard block(canvas, Rect{pts(100), pts(200), pts(400), pts(300)});
        box.draw(canvas, pts(7), pts(9), pts(1), pts(1));
        ASSERT_FALSE(log->empty());
        EXPECT_EQ(log->back(), c.expected_wrap);
        EXPECT_EQ(recorded(canvas), std::vector<std::string>{c.expected_draw});
    }
}

TEST(AbsolutePositionedFlowable, PageIsTheContainingBlockWhenFixedOrAlone) {
    AbsolutePositionedSettings settings;
    settings.insets = {offset_len(10), offset_len(20), {}, {}};
    for (const bool fixed : {true, false}) {
        settings.fixed = fixed;
        const AbsolutePositionedFlowable box(ScriptedKind::make("inner", Script{.size = {pts(50), pts(30)}}),
                                             nullptr, settings);
        Canvas canvas = page_canvas();
        std::optional<canvas::ContainingBlockGuard> block;
        if (fixed) block.emplace(canvas, Rect{pts(100), pts(200), pts(400), pts(300)});
        box.draw(canvas, Pt{}, Pt{}, Pt{}, Pt{});
        EXPECT_EQ(recorded(canvas), std::vector<std::string>{"inner=draw 10000,20000,50000,30000"});
    }
}

TEST(AbsolutePositionedFlowable, FixedBoxStandsInThePageArea) {
    struct Case {
        const char* name;
        BoxInsets insets;
        std::string expected;
    };
    const Case cases[] = {
        {"top left", {offset_len(10), offset_len(20), {}, {}}, "inner=draw 110000,220000,50000,30000"},
        {"bottom right", {{}, {}, offset_len(0), offset_len(0)}, "inner=draw 450000,470000,50000,30000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AbsolutePositionedSettings settings;
        settings.fixed = true;
        settings.insets = c.insets;
        const AbsolutePositionedFlowable box(ScriptedKind::make("inner", Script{.size = {pts(50), pts(30)}}),
                                             nullptr, settings);
        Canvas canvas = page_canvas();
        const canvas::PageAreaGuard area(canvas, Rect{pts(100), pts(200), pts(400), pts(300)});
        box.draw(canvas, Pt{}, Pt{}, Pt{}, Pt{});
        EXPECT_EQ(recorded(canvas), std::vector<std::string>{c.expected});
    }
}

TEST(AbsolutePositionedFlowable, PixelVariantOnlyOnAGridAlignedBlock) {
    AbsolutePositionedSettings settings;
    settings.insets = {{}, {}, {}, offset_len(0)};
    for (const auto& [top, expected] : {std::pair{pts(150), "variant"}, std::pair{pts(200), "content"}}) {
        const AbsolutePositionedFlowable box(ScriptedKind::make("content", Script{.size = {pts(10), pts(10)}}),
                                             ScriptedKind::make("variant", Script{.size = {pts(99), pts(99)}}),
                                             settings);
        Canvas canvas = page_canvas();
        const canvas::ContainingBlockGuard block(canvas, Rect{Pt{}, top, pts(100), pts(100)});
        box.draw(canvas, Pt{}, Pt{}, Pt{}, Pt{});
        ASSERT_EQ(canvas.commands().size(), 1u);
        // Measuring always asks the content, whichever draws.
        EXPECT_EQ(canvas.commands()[0].get<canvas::Meta>().key, expected);
        EXPECT_EQ(recorded(canvas)[0], std::string(expected) + "=draw 0," + milli(canvas::pt_add(top, pts(90))) +
                                           ",10000,10000");
    }
}

TEST(AbsolutePositionedFlowable, HoistedBottomAnchoredBoxMovesDownByHalfItsLine) {
    struct Case {
        std::optional<Pt> line;
        Pt expected_y;
    };
    // Block (100, 200, 400, 300), bottom 40, content 80 high: unshifted at y 380.
    const Case cases[] = {{pts(30), pts(395)}, {mpt(3), mpt(380'002)}, {pts(500), pts(420)},
                          {pts(-4), pts(380)}, {std::nullopt, pts(380)}};
    for (const Case& c : cases) {
        AbsolutePositionedSettings settings;
        settings.insets.bottom = offset_len(40);
        const AbsolutePositionedFlowable anchored(
            ScriptedKind::make("inner", Script{.size = {pts(50), pts(80)}, .single_line_height = c.line}), nullptr,
            settings);
        EXPECT_TRUE(anchored.is_bottom_anchored());
        PositionedExtraction extraction = anchored.extract_positioned();
        EXPECT_EQ(extraction.remaining, nullptr);
        ASSERT_EQ(extraction.extracted.size(), 1u);
        const auto& hoisted = dynamic_cast<const AbsolutePositionedFlowable&>(*extraction.extracted[0]);
        EXPECT_TRUE(hoisted.settings().hoisted);
        Canvas canvas = page_canvas();
        const canvas::ContainingBlockGuard block(canvas, Rect{pts(100), pts(200), pts(400), pts(300)});
        hoisted.draw(canvas, Pt{}, Pt{}, Pt{}, Pt{});
        EXPECT_EQ(recorded(canvas), std::vector<std::string>{"inner copy=draw 0," + milli(c.expected_y) +
                                                             ",50000,80000"});
    }
}

TEST(AbsolutePositionedFlowable, ProtocolAnswers) {
    AbsolutePositionedSettings settings;
    settings.insets.bottom = offset_len(40);
    settings.fixed = true;
    settings.z_index = -3;
    settings.grid_placed = true;
    settings.width = CssLength::percent(0.5f);
    const AbsolutePositionedFlowable box(ScriptedKind::make("inner", Script{.size = {pts(50), pts(80)}}), nullptr,
                                         settings);
    EXPECT_EQ(box.wrap(pts(100), pts(100)), WrapSize{});
    EXPECT_FALSE(box.split(pts(100), pts(100)).has_value());
    EXPECT_TRUE(box.is_out_of_flow() && box.is_positioned() && box.contains_out_of_flow());
    EXPECT_TRUE(box.is_fixed_position());
    EXPECT_TRUE(box.uses_local_containing_block());
    EXPECT_EQ(box.z_index(), -3);
    // A fixed box stays where it is.
    EXPECT_FALSE(box.is_bottom_anchored());
    const PositionedExtraction extraction = box.extract_positioned();
    EXPECT_NE(extraction.remaining, nullptr);
    EXPECT_TRUE(extraction.extracted.empty());
    // Width 50% of 300, capped by nothing; auto height from the content, not capped.
    EXPECT_EQ(box.positioned_size(pts(300), pts(60)), (WrapSize{pts(150), pts(80)}));
    EXPECT_EQ(box.type_name(), "quillmark::flowable::AbsolutePositionedFlowable");
}

TEST(RelativePositionedFlowable, OffsetsTheDrawnPosition) {
    struct Case {
        const char* name;
        BoxInsets insets;
        Pt width;
        std::string expected;
    };
    const Case cases[] = {
        {"left 10, top 20", {offset_len(10), offset_len(20), {}, {}}, pts(100), "inner=draw 15000,27000,100000,50000"},
        {"right 30, bottom 40", {{}, {}, offset_len(30), offset_len(40)}, pts(100), "inner=draw -25000,-33000,100000,50000"},
        {"left and top win", {offset_len(10), offset_len(20), offset_len(30), offset_len(40)}, pts(100), "inner=draw 15000,27000,100000,50000"},
        {"no insets", {}, pts(100), "inner=draw 5000,7000,100000,50000"},
        {"left -10", {offset_len(-10), {}, {}, {}}, pts(100), "inner=draw -5000,7000,100000,50000"},
        {"10% of 200", {CssLength::percent(0.1f), {}, {}, {}}, pts(200), "inner=draw 25000,7000,200000,50000"},
        {"10% of a negative width", {CssLength::percent(0.1f), {}, {}, {}}, pts(-200),
         "inner=draw 5000,7000,-200000,50000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RelativePositionedFlowable box(ScriptedKind::make("inner", Script{}),
                                             RelativePositionedSettings{BreakHints{}, c.insets, 0, kLengths});
        Canvas canvas = page_canvas();
        box.draw(canvas, pts(5), pts(7), c.width, pts(50));
        // The leader draw is the wrapper's own draw; the origin plays no part.
        box.draw_leader(canvas, pts(5), pts(7), c.width, pts(50), pts(300));
        EXPECT_EQ(recorded(canvas), (std::vector<std::string>{c.expected, c.expected}));
    }
    // Drawn with a percentage base, a horizontal percentage is the base's, not the drawn width's.
    const RelativePositionedFlowable box(
        ScriptedKind::make("inner", Script{}),
        RelativePositionedSettings{BreakHints{}, {CssLength::percent(0.1f), {}, {}, {}}, 0, kLengths});
    Canvas canvas = page_canvas();
    box.draw_stretched_with_basis(canvas, pts(5), pts(7), pts(50), pts(200), pts(50), false);
    EXPECT_EQ(recorded(canvas),
              (std::vector<std::string>{"inner=draw_stretched_with_basis base=200000 25000,7000,50000,50000"}));
}

TEST(RelativePositionedFlowable, LaysOutAsItsContent) {
    const RelativePositionedSettings settings{BreakHints{}, {offset_len(10), offset_len(20), {}, {}}, 4, kLengths};
    const RelativePositionedFlowable box(
        ScriptedKind::make("inner", Script{.size = {pts(30), pts(40)}, .last_baseline = pts(6), .cuts_from = pts(10),
                                           .footnote_count = 1}),
        settings);
    EXPECT_EQ(box.draw_origin(pts(5), pts(7), pts(100), pts(50), pts(111), pts(222)),
              (Rect{pts(15), pts(27), pts(111), pts(222)}));
    EXPECT_EQ(box.wrap(pts(100), pts(100)), (WrapSize{pts(30), pts(40)}));
    EXPECT_EQ(box.inline_baseline(pts(100)), pts(6));
    EXPECT_TRUE(box.is_positioned());
    EXPECT_TRUE(box.has_percentage_height());
    EXPECT_EQ(box.z_index(), 4);
    EXPECT_EQ(box.footnotes().size(), 1u);
    EXPECT_FALSE(box.split(pts(100), pts(5)).has_value());
    const SplitResult cut = box.split(pts(100), pts(15));
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(dynamic_cast<const RelativePositionedFlowable&>(*cut->rest).settings().z_index, 4);
    // Pixel-snapped copies reach the content; the other copies are plain.
    EXPECT_EQ(scripted_label(&dynamic_cast<const RelativePositionedFlowable&>(*box.pixel_snapped_copy_a()).inner()),
              "inner snapped_a");
    EXPECT_EQ(scripted_label(&dynamic_cast<const RelativePositionedFlowable&>(*box.variant_copy_c()).inner()),
              "inner copy");
    const PositionedExtraction extraction = box.extract_positioned();
    EXPECT_TRUE(extraction.extracted.empty());
}

}  // namespace
}  // namespace qm::layout::test
