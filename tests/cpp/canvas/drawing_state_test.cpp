#include "canvas/drawing_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas_test_util.h"

namespace qm::canvas {
namespace {

struct FontAfter {
    std::string name;
    Pt size;
};

FontAfter follow_all(DrawingState::UnbalancedRestore unbalanced, const std::vector<CanvasCommand>& commands) {
    DrawingState state(pts(800), unbalanced);
    for (const CanvasCommand& command : commands) state.follow(command);
    return {state.font_name(), state.font_size()};
}

TEST(DrawingState, SavedFontsComeBackAndAnUnbalancedRestoreDoesWhatItIsToldTo) {
    using enum DrawingState::UnbalancedRestore;
    const struct {
        const char* name;
        DrawingState::UnbalancedRestore unbalanced;
        std::vector<CanvasCommand> commands;
        FontAfter expected;
    } cases[] = {
        {"page start", Ignore, {}, {"Helvetica", pts(12)}},
        {"set", Ignore, {SetFontName{"Times"}, SetFontSize{pts(9)}}, {"Times", pts(9)}},
        {"saved and restored", Ignore,
         {SetFontName{"Times"}, SaveState{}, SetFontName{"Courier"}, SetFontSize{pts(20)}, RestoreState{}},
         {"Times", pts(12)}},
        {"unbalanced, ignored", Ignore, {SetFontName{"Times"}, RestoreState{}}, {"Times", pts(12)}},
        {"unbalanced, reset", Reset, {SetFontName{"Times"}, SetFontSize{pts(9)}, RestoreState{}},
         {"Helvetica", pts(12)}},
    };
    for (const auto& c : cases) {
        const FontAfter after = follow_all(c.unbalanced, c.commands);
        EXPECT_EQ(after.name, c.expected.name) << c.name;
        EXPECT_EQ(after.size, c.expected.size) << c.name;
    }
}

TEST(DrawingState, FollowsOnlyStateCommandsAndMapsPathPoints) {
    DrawingState state(pts(800), DrawingState::UnbalancedRestore::Ignore);
    EXPECT_TRUE(state.follow(SaveState{}));
    EXPECT_FALSE(state.follow(DrawString{pts(1), pts(2), "x"}));
    EXPECT_FALSE(state.follow(MoveTo{pts(1), pts(2)}));
    std::vector<PagePoint> path;
    EXPECT_TRUE(state.follow_path(MoveTo{pts(1), pts(2)}, path));
    EXPECT_FALSE(state.follow_path(SaveState{}, path));
    ASSERT_EQ(path.size(), 1U);
    EXPECT_FLOAT_EQ(path[0].x, 1.0f);
    EXPECT_FLOAT_EQ(path[0].y, 2.0f);
}

}  // namespace
}  // namespace qm::canvas
