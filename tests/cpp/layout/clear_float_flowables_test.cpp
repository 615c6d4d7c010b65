#include "layout/clear_float_flowables.h"

#include <gtest/gtest.h>

#include "wrapper_test_kinds.h"

namespace qm::layout::test {
namespace {

TEST(ClearFlowable, LaysOutAsItsContentAndAnswersItsSide) {
    const auto log = std::make_shared<CallLog>();
    const Script script{.size = {pts(30), pts(20)}, .natural_width = pts(25), .last_baseline = pts(7),
                        .single_line_height = pts(9), .cuts_from = pts(10), .footnote_count = 1};
    const ClearFlowable clear(ScriptedKind::make("inner", script, log), ClearSide::Both);

    EXPECT_EQ(clear.clear_side(), ClearSide::Both);
    EXPECT_EQ(clear.wrap(pts(100), pts(50)), (WrapSize{pts(30), pts(20)}));
    EXPECT_EQ(clear.natural_width(), pts(25));
    // A clear is no float unless its content is one.
    EXPECT_EQ(clear.float_placement(pts(100), pts(50)).side, FloatPlacementSide::None);
    // The line answer is the content's last baseline; finer line metrics are not passed on.
    EXPECT_EQ(clear.inline_baseline(pts(100)), pts(7));
    EXPECT_FALSE(clear.single_line_height(pts(100)).has_value());
    EXPECT_FALSE(clear.vertical_margins(pts(100)).has_value());
    // Footnotes called inside the cleared box reach pagination.
    EXPECT_EQ(clear.footnotes().size(), 1u);

    EXPECT_FALSE(clear.split(pts(100), pts(5)).has_value());
    const SplitResult cut = clear.split(pts(100), pts(15));
    ASSERT_TRUE(cut.has_value());
    for (const FlowableBox* part : {&cut->first, &cut->rest}) {
        ASSERT_NE(dynamic_cast<const ClearFlowable*>(part->get()), nullptr);
        EXPECT_EQ((*part)->clear_side(), ClearSide::Both);
    }
    EXPECT_EQ(clear.split_grid_row_fragment(pts(100), pts(15)).state, FragmentState::Cut);
    EXPECT_EQ(clear.split_grid_row_fragment(pts(100), pts(5)).state, FragmentState::NoCut);

    // Copies are plain copies of the content, whatever the operation.
    const FlowableBox variant = clear.variant_copy_a();
    EXPECT_EQ(scripted_label(&dynamic_cast<const ClearFlowable&>(*variant).inner()), "inner copy");
    EXPECT_EQ(clear.type_name(), "quillmark::flowable::ClearFlowable");

    Canvas canvas = page_canvas();
    clear.draw_leader(canvas, pts(1), pts(2), pts(3), pts(4), pts(99));
    EXPECT_EQ(recorded(canvas), std::vector<std::string>{"inner=draw 1000,2000,3000,4000"});
}

TEST(FloatFlowable, TakesNoRoomInTheFlow) {
    const FloatFlowable left(ScriptedKind::make("inner", Script{.size = {pts(30), pts(20)}, .cuts_from = Pt{}}),
                             FloatSide::Left);
    EXPECT_EQ(left.wrap(pts(100), pts(50)), WrapSize{});
    EXPECT_EQ(left.wrap_stretched_with_basis(pts(100), pts(80), pts(50)), WrapSize{});
    EXPECT_TRUE(left.is_out_of_flow());
    EXPECT_TRUE(left.contains_out_of_flow());
    EXPECT_EQ(left.clear_side(), ClearSide::None);
    EXPECT_EQ(left.float_placement(pts(100), pts(50)), (FloatPlacement{FloatPlacementSide::Left, {pts(30), pts(20)}}));
}

// A float is cut only as its content is, at the width it is laid out in, each part a float of
// its side.
TEST(FloatFlowable, IsCutAsItsContentIs) {
    const FloatFlowable right(ScriptedKind::make("inner", Script{.size = {pts(30), pts(20)}, .cuts_from = pts(10)}),
                              FloatSide::Right);
    const SplitResult parts = right.split(pts(100), pts(15));
    ASSERT_TRUE(parts.has_value());
    for (const FlowableBox* part : {&parts->first, &parts->rest}) {
        EXPECT_EQ((*part)->float_placement(pts(100), pts(50)).side, FloatPlacementSide::Right);
        EXPECT_EQ((*part)->wrap(pts(100), pts(50)), WrapSize{});
    }
    EXPECT_FALSE(right.split(pts(100), pts(5)).has_value());
}

TEST(FloatFlowable, EveryDrawPlacesTheContentAtItsOwnWidth) {
    struct Case {
        const char* name;
        FloatSide side;
        WrapSize inner;
        Pt box_width;
        std::string expected;
        std::optional<MarginSet> margins{};
        // A width in percent: no preferred width, laid out in the box's width.
        bool percentage = false;
    };
    const Case cases[] = {
        {"left", FloatSide::Left, {pts(100), pts(20)}, pts(300), "draw 10000,5000,100000,20000"},
        {"right, 200 pt to the right", FloatSide::Right, {pts(100), pts(20)}, pts(300),
         "draw 210000,5000,100000,20000"},
        {"right, wider than the box", FloatSide::Right, {pts(400), pts(20)}, pts(300),
         "draw 10000,5000,300000,20000"},
        {"right, negative size drawn as 0 at the right edge", FloatSide::Right, {pts(-5), pts(-5)}, pts(300),
         "draw 310000,5000,0,0"},
        {"negative box: width 0, no offset", FloatSide::Right, {pts(100), pts(20)}, pts(-50),
         "draw 10000,5000,0,20000"},
        // The inner box answers its border box; the float takes its margin box.
        {"right with a right margin", FloatSide::Right, {pts(100), pts(20)}, pts(300),
         "draw 204000,5000,106000,20000", MarginSet{Pt{}, pts(6), Pt{}, Pt{}}},
        {"right with a left margin", FloatSide::Right, {pts(100), pts(20)}, pts(300),
         "draw 204000,5000,106000,20000", MarginSet{Pt{}, Pt{}, Pt{}, pts(6)}},
        {"left with an auto right margin", FloatSide::Left, {pts(100), pts(20)}, pts(300),
         "draw 10000,5000,106000,20000", MarginSet{Pt{}, std::nullopt, Pt{}, pts(6)}},
        {"right in percent", FloatSide::Right, {pts(100), pts(20)}, pts(300), "draw 210000,5000,300000,20000",
         std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a percentage the content prefers its own margin-box width: the float shrinks to it.
        const Pt margin_sum = c.margins ? pt_add(c.margins->left.value_or(Pt{}), c.margins->right.value_or(Pt{})) : Pt{};
        const std::optional<Pt> natural =
            c.percentage ? std::nullopt : std::optional<Pt>(pt_add(c.inner.width, margin_sum));
        const FloatFlowable flowable(
            ScriptedKind::make("inner", Script{.size = c.inner, .natural_width = natural, .margins = c.margins}), c.side);
        const FlowableBox copy = flowable.clone_box();
        const Pt x = pts(10), y = pts(5), h = pts(40);
        // A copy draws what the original draws (its content is labelled as a copy).
        for (const auto& [f, label] : {std::pair<const Flowable*, std::string>{&flowable, "inner"},
                                       std::pair<const Flowable*, std::string>{copy.get(), "inner copy"}}) {
            Canvas canvas = page_canvas();
            f->draw(canvas, x, y, c.box_width, h);
            f->draw_stretched_height(canvas, x, y, c.box_width, h);
            f->draw_stretched(canvas, x, y, c.box_width, h, true);
            f->draw_stretched_with_basis(canvas, x, y, c.box_width, pts(7), h, false);
            f->draw_fixed_height(canvas, x, y, c.box_width, h);
            f->draw_leader(canvas, x, y, c.box_width, h, pts(500));
            EXPECT_EQ(recorded(canvas), std::vector<std::string>(6, label + "=" + c.expected));
        }
    }
}

}  // namespace
}  // namespace qm::layout::test
