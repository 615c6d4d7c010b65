#include "layout/overlay_flowable.h"

#include <gtest/gtest.h>

#include "layout/positioned_flowables.h"
#include "wrapper_test_kinds.h"

namespace qm::layout::test {
namespace {

std::vector<OverlayLayer> layers(std::vector<Script> scripts, std::shared_ptr<CallLog> log) {
    std::vector<OverlayLayer> out;
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        out.push_back(OverlayLayer{ScriptedKind::make("layer" + std::to_string(i), scripts[i], log), 0});
    }
    return out;
}

TEST(OverlayFlowable, SizeIsTheLargestLayer) {
    const auto log = std::make_shared<CallLog>();
    const OverlayFlowable empty({});
    EXPECT_EQ(empty.wrap(pts(100), pts(100)), WrapSize{});
    EXPECT_EQ(empty.natural_width(), Pt{});
    Canvas canvas = page_canvas();
    empty.draw(canvas, Pt{}, Pt{}, pts(10), pts(10));
    EXPECT_TRUE(canvas.commands().empty());

    const OverlayFlowable two(layers({Script{.size = {pts(50), pts(10)}, .natural_width = pts(5)},
                                      Script{.size = {pts(30), pts(40)}, .natural_width = pts(7)}},
                                     log));
    EXPECT_EQ(two.wrap(pts(100), pts(100)), (WrapSize{pts(50), pts(40)}));
    EXPECT_EQ(two.natural_width(), pts(7));
    EXPECT_EQ(two.max_content_width(pts(100)), pts(7));
    EXPECT_EQ(OverlayFlowable(layers({Script{.size = {pts(-5), pts(-5)}}}, log)).wrap(pts(1), pts(1)), WrapSize{});

    log->clear();
    const OverlayFlowable gap(layers({Script{.natural_width = pts(5)}, Script{}, Script{.natural_width = pts(9)}}, log));
    EXPECT_FALSE(gap.natural_width().has_value());
    EXPECT_EQ(*log, (CallLog{"natural_width()", "natural_width()"}));
}

TEST(OverlayFlowable, OutOfFlowLayersThatAskArePlacedAgainstTheOverlay) {
    AbsolutePositionedSettings placed;
    placed.insets.left = css::CssLength::absolute(pts(1));
    placed.insets.top = css::CssLength::absolute(pts(2));
    placed.grid_placed = true;
    AbsolutePositionedSettings unplaced = placed;
    unplaced.grid_placed = false;
    std::vector<OverlayLayer> stack;
    stack.push_back({ScriptedKind::make("flow", Script{}), 0});
    stack.push_back({std::make_unique<AbsolutePositionedFlowable>(
                         ScriptedKind::make("placed", Script{.size = {pts(5), pts(5)}}), nullptr, placed),
                     1});
    stack.push_back({std::make_unique<AbsolutePositionedFlowable>(
                         ScriptedKind::make("unplaced", Script{.size = {pts(5), pts(5)}}), nullptr, unplaced),
                     2});
    const OverlayFlowable overlay(std::move(stack));
    Canvas canvas = page_canvas();
    const canvas::ContainingBlockGuard outer(canvas, Rect{pts(300), pts(300), pts(50), pts(50)});
    overlay.draw(canvas, pts(10), pts(20), pts(-40), pts(60));
    // The flow layer gets the size unchanged; the pushed block floors the width at 0.
    EXPECT_EQ(recorded(canvas), (std::vector<std::string>{"flow=draw 10000,20000,-40000,60000",
                                                          "placed=draw 11000,22000,0,5000",
                                                          "unplaced=draw 301000,302000,5000,5000"}));
    EXPECT_EQ(canvas.containing_blocks().size(), 1u);
    EXPECT_EQ(dynamic_cast<const OverlayFlowable&>(*overlay.clone_box()).layers()[2].z_order, 2);
}

TEST(OverlayFlowable, DrawVariantsChooseTheLayersDraw) {
    const OverlayFlowable overlay(layers({Script{}}, std::make_shared<CallLog>()));
    Canvas canvas = page_canvas();
    overlay.draw_stretched(canvas, Pt{}, Pt{}, pts(1), pts(1), false);
    overlay.draw_stretched(canvas, Pt{}, Pt{}, pts(1), pts(1), true);
    overlay.draw_stretched_with_basis(canvas, Pt{}, Pt{}, pts(1), pts(9), pts(1), true);
    overlay.draw_stretched_height(canvas, Pt{}, Pt{}, pts(1), pts(1));
    overlay.draw_fixed_height(canvas, Pt{}, Pt{}, pts(1), pts(1));
    overlay.draw_leader(canvas, Pt{}, Pt{}, pts(1), pts(1), pts(3));
    EXPECT_EQ(recorded(canvas),
              (std::vector<std::string>{"layer0=draw 0,0,1000,1000", "layer0=draw_stretched_height 0,0,1000,1000",
                                        "layer0=draw_stretched_height 0,0,1000,1000",
                                        "layer0=draw_stretched_height 0,0,1000,1000", "layer0=draw 0,0,1000,1000",
                                        "layer0=draw 0,0,1000,1000"}));
}

}  // namespace
}  // namespace qm::layout::test
