#include "layout/compiled_fragment_surface.h"

#include <gtest/gtest.h>

#include "wrapper_test_kinds.h"

namespace qm::layout::test {
namespace {

FlowableBox surface(std::shared_ptr<CallLog> log, std::shared_ptr<const std::string> role = nullptr,
                    RepeatedBands bands = {}) {
    BreakHints hints;
    hints.break_before = BreakValue::Page;
    hints.break_after = BreakValue::Page;
    return std::make_unique<CompiledFragmentSurfaceFlowable>(CompiledFragmentSurfaceFlowable::make(
        ScriptedKind::make("table", Script{}, std::move(log)), pts(100), pts(80), "table-row-fragment:1:2:80000",
        std::move(role), hints, bands));
}

const auto& as_surface(const FlowableBox& box) { return dynamic_cast<const CompiledFragmentSurfaceFlowable&>(*box); }

TEST(CompiledFragmentSurface, WindowsOfOneContent) {
    const FlowableBox whole = surface(std::make_shared<CallLog>());
    EXPECT_EQ(whole->wrap(pts(1), pts(1)), (WrapSize{pts(100), pts(80)}));
    EXPECT_EQ(whole->natural_width(), pts(100));

    SplitResult cut = whole->split(pts(100), pts(30));
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(as_surface(cut->first).fragment_height(), pts(30));
    EXPECT_EQ(as_surface(cut->first).fragment_offset(), Pt{});
    EXPECT_EQ(as_surface(cut->rest).fragment_height(), pts(50));
    EXPECT_EQ(as_surface(cut->rest).fragment_offset(), pts(30));
    EXPECT_EQ(cut->first->break_hints().break_before, BreakValue::Auto);
    EXPECT_EQ(cut->first->break_hints().break_after, BreakValue::Auto);
    EXPECT_EQ(cut->rest->break_hints().break_before, BreakValue::Auto);
    EXPECT_EQ(cut->rest->break_hints().break_after, BreakValue::Page);

    const SplitResult again = cut->rest->split(pts(100), pts(30));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(as_surface(again->first).fragment_offset(), pts(30));
    EXPECT_EQ(as_surface(again->rest).fragment_height(), pts(20));
    EXPECT_EQ(as_surface(again->rest).fragment_offset(), pts(60));

    // 0.0004 pt rounds to no milli-point: the cut would hand back the whole window.
    const Pt below_half_milli = Pt::from_raw(1717986);
    for (const Pt height : {pts(80), Pt{}, pts(-1), below_half_milli}) {
        SCOPED_TRACE(milli(height));
        EXPECT_FALSE(whole->split(pts(100), height).has_value());
    }
    EXPECT_EQ(whole->split_grid_row_fragment(pts(100), pts(30)).state, FragmentState::Cut);
}

TEST(CompiledFragmentSurface, ContentIsDrawnOnceForEveryFragment) {
    const auto log = std::make_shared<CallLog>();
    const FlowableBox whole = surface(log, std::make_shared<const std::string>("Table"));
    const SplitResult cut = whole->split(pts(100), pts(25));
    ASSERT_TRUE(cut.has_value());

    Canvas first_page = page_canvas();
    cut->first->draw(first_page, pts(10), pts(20), Pt{}, Pt{});
    Canvas second_page = page_canvas();
    cut->rest->draw(second_page, pts(10), pts(20), Pt{}, Pt{});

    EXPECT_EQ(recorded(second_page), (std::vector<std::string>{"DefineForm", "BeginTag", "SaveState", "ClipRect",
                                                               "DrawForm", "RestoreState", "EndTag"}));
    const auto& form = second_page.commands()[0].get<canvas::DefineForm>();
    // Both pages define the same form.
    EXPECT_EQ(first_page.commands()[0].get<canvas::DefineForm>(), form);
    EXPECT_EQ(form.resource_id.rfind("table-row-fragment:1:2:80000:", 0), 0u);
    EXPECT_EQ(form.height, pts(80));
    ASSERT_EQ(form.commands.size(), 1u);
    EXPECT_EQ(form.commands[0].get<canvas::Meta>().value, "draw 0,0,100000,80000");
    const auto& tag = second_page.commands()[1].get<canvas::BeginTag>();
    EXPECT_TRUE(tag.group_only);
    EXPECT_FALSE(tag.mcid.has_value());
    EXPECT_EQ(second_page.commands()[3].get<canvas::ClipRect>(), (canvas::ClipRect{pts(10), pts(20), pts(100), pts(55)}));
    EXPECT_EQ(second_page.commands()[4].get<canvas::DrawForm>(),
              (canvas::DrawForm{pts(10), pts(-5), pts(100), pts(80), form.resource_id}));

    Canvas untagged = page_canvas();
    surface(std::make_shared<CallLog>())->draw(untagged, Pt{}, Pt{}, Pt{}, Pt{});
    EXPECT_EQ(recorded(untagged),
              (std::vector<std::string>{"DefineForm", "SaveState", "ClipRect", "DrawForm", "RestoreState"}));
}

// A head band of 10 pt and a tail band of 5 pt stand around every fragment's window, which
// alone runs on; the bands are artifacts where they only repeat.
TEST(CompiledFragmentSurface, BandsRepeatAroundEveryWindow) {
    const FlowableBox whole =
        surface(std::make_shared<CallLog>(), std::make_shared<const std::string>("Table"), RepeatedBands{pts(10), pts(5)});
    EXPECT_EQ(whole->wrap(pts(1), pts(1)).height, pts(80));
    EXPECT_EQ(as_surface(whole).fragment_offset(), pts(10));
    EXPECT_EQ(as_surface(whole).fragment_height(), pts(65));
    // No room for a window beside the bands, or room for all of it.
    for (const int height : {15, 80}) EXPECT_FALSE(whole->split(pts(100), pts(height)).has_value()) << height;

    const SplitResult cut = whole->split(pts(100), pts(40));
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->first->wrap(pts(1), pts(1)).height, pts(40));
    EXPECT_EQ(as_surface(cut->first).fragment_offset(), pts(10));
    EXPECT_EQ(as_surface(cut->first).fragment_height(), pts(25));
    EXPECT_EQ(as_surface(cut->rest).fragment_offset(), pts(35));
    EXPECT_EQ(as_surface(cut->rest).fragment_height(), pts(40));
    EXPECT_EQ(cut->rest->wrap(pts(1), pts(1)).height, pts(55));

    Canvas last_page = page_canvas();
    cut->rest->draw(last_page, pts(10), pts(20), Pt{}, Pt{});
    EXPECT_EQ(recorded(last_page),
              (std::vector<std::string>{"DefineForm", "DefineForm", "DefineForm", "BeginTag", "BeginArtifact",
                                        "SaveState", "ClipRect", "DrawForm", "RestoreState", "EndMarkedContent",
                                        "SaveState", "ClipRect", "DrawForm", "RestoreState", "SaveState", "ClipRect",
                                        "DrawForm", "RestoreState", "EndTag"}));
    const auto& commands = last_page.commands();
    // The head band, then the window from 35 pt on under it, then the tail band.
    EXPECT_EQ(commands[6].get<canvas::ClipRect>(), (canvas::ClipRect{pts(10), pts(20), pts(100), pts(10)}));
    EXPECT_EQ(commands[7].get<canvas::DrawForm>().y, pts(20));
    EXPECT_EQ(commands[11].get<canvas::ClipRect>(), (canvas::ClipRect{pts(10), pts(30), pts(100), pts(40)}));
    EXPECT_EQ(commands[12].get<canvas::DrawForm>().y, pts(-5));
    EXPECT_EQ(commands[15].get<canvas::ClipRect>(), (canvas::ClipRect{pts(10), pts(70), pts(100), pts(5)}));
    EXPECT_EQ(commands[16].get<canvas::DrawForm>().y, pts(-5));

    // The first fragment's head band is its own content; its tail band only repeats.
    Canvas first_page = page_canvas();
    cut->first->draw(first_page, Pt{}, Pt{}, Pt{}, Pt{});
    EXPECT_EQ(recorded(first_page),
              (std::vector<std::string>{"DefineForm", "DefineForm", "DefineForm", "BeginTag", "SaveState", "ClipRect",
                                        "DrawForm", "RestoreState", "SaveState", "ClipRect", "DrawForm",
                                        "RestoreState", "BeginArtifact", "SaveState", "ClipRect", "DrawForm",
                                        "RestoreState", "EndMarkedContent", "EndTag"}));
}

}  // namespace
}  // namespace qm::layout::test
