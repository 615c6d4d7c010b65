#include "layout/running_element_marker.h"

#include <gtest/gtest.h>

#include "wrapper_test_kinds.h"

namespace qm::layout::test {
namespace {

FlowableBox marker(Script script, MetadataPairs named = {}) {
    return std::make_unique<RunningElementMarkerFlowable>(
        BreakHints{}, ScriptedKind::make("content", std::move(script)), std::make_shared<const std::string>("header"),
        std::make_shared<const MetadataPairs>(std::move(named)));
}

TEST(RunningElementMarker, TakesNoRoomAndIsRecognised) {
    const FlowableBox flowable = marker(Script{.size = {pts(50), pts(10)}});
    EXPECT_EQ(flowable->wrap(pts(400), pts(800)), WrapSize{});
    EXPECT_EQ(flowable->wrap_stretched_with_basis(pts(400), pts(400), pts(800)), WrapSize{});
    EXPECT_FALSE(flowable->split(pts(400), pts(800)).has_value());
    EXPECT_TRUE(flowable->is_running_element_marker());
    EXPECT_EQ(flowable->type_name(), "css-running-element-marker");
}

TEST(RunningElementMarker, FormWidthAndWhatIsRecorded) {
    struct Case {
        const char* name;
        Script script;
        Pt expected_width;  // 0: nothing recorded
    };
    const Case cases[] = {
        {"natural width", Script{.size = {pts(120), pts(15)}, .natural_width = pts(120)}, pts(120)},
        {"no natural width: the frame's", Script{.size = {pts(90), pts(15)}}, pts(400)},
        {"zero natural width: the frame's", Script{.size = {pts(90), pts(15)}, .natural_width = Pt{}}, pts(400)},
        {"zero height", Script{.size = {pts(90), Pt{}}, .natural_width = pts(90)}, Pt{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas = page_canvas();
        marker(c.script, {{"title", "A"}, {"chapter", "B"}})->draw(canvas, pts(7), pts(8), pts(400), pts(600));
        if (c.expected_width == Pt{}) {
            EXPECT_TRUE(canvas.commands().empty());
            continue;
        }
        ASSERT_EQ(canvas.commands().size(), 4u);
        const auto& form = canvas.commands()[0].get<canvas::DefineForm>();
        EXPECT_EQ(form.width, c.expected_width);
        EXPECT_EQ(form.height, pts(15));
        // The content is drawn once at the form's origin with the form's size.
        ASSERT_EQ(form.commands.size(), 1u);
        EXPECT_EQ(form.commands[0].get<canvas::Meta>().value, "draw 0,0," + milli(c.expected_width) + ",15000");
        EXPECT_EQ(form.resource_id, running_element_form_id("header", form.width, form.height, form.commands));
        const std::vector<std::string> lines = recorded(canvas);
        EXPECT_EQ(lines[1], "__qm_running_element:header=" + form.resource_id);
        EXPECT_EQ(lines[2], "__qm_named_string:title=A");
        EXPECT_EQ(lines[3], "__qm_named_string:chapter=B");
    }
}

TEST(RunningElementMarker, FormIdFollowsContentNameAndSize) {
    const std::vector<canvas::CanvasCommand> content = {canvas::Meta{"k", "v"}, canvas::SaveState{}};
    const std::string id = running_element_form_id("header", pts(100), pts(20), content);
    EXPECT_EQ(id.size(), 12u + 16u);
    EXPECT_EQ(id.rfind("css-running-", 0), 0u);
    // The same content on another page gives the same id.
    EXPECT_EQ(running_element_form_id("header", pts(100), pts(20), content), id);
    std::vector<canvas::CanvasCommand> changed = content;
    changed[0] = canvas::Meta{"k", "w"};
    EXPECT_NE(running_element_form_id("header", pts(100), pts(20), changed), id);
    EXPECT_NE(running_element_form_id("footer", pts(100), pts(20), content), id);
    EXPECT_NE(running_element_form_id("header", pts(100), mpt(20001), content), id);
    // FNV-1a 64 of the bare name and two zero lengths, worked out by hand.
    EXPECT_EQ(running_element_form_id("", Pt{}, Pt{}, {}), "css-running-88201fb960ff6465");
}

}  // namespace
}  // namespace qm::layout::test
