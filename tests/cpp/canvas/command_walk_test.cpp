#include "canvas/command_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas_test_util.h"

namespace qm::canvas {
namespace {

// The keys of the Meta commands of a list, in order, without entering forms.
std::string meta_keys(std::span<const CanvasCommand> list) {
    std::string keys;
    for (const CanvasCommand& command : list)
        if (const auto* meta = command.get_if<Meta>()) keys += meta->key;
    return keys;
}

TEST(CommandWalk, FormDefinitionReadsBothKindsAlike) {
    const std::vector<CanvasCommand> inner{Meta{"x", ""}};
    const struct {
        CanvasCommand command;
        std::string id;  // empty: no form definition
        bool isolated;
    } cases[] = {
        {DefineForm{"plain", pts(3), pts(4), inner}, "plain", false},
        {DefineIsolatedForm{"group", pts(3), pts(4), inner}, "group", true},
        {DrawForm{pts(0), pts(0), pts(3), pts(4), "plain"}, "", false},
        {Meta{"plain", ""}, "", false},
    };
    for (const auto& c : cases) {
        const std::optional<FormDefinitionView> form = form_definition(c.command);
        ASSERT_EQ(form.has_value(), !c.id.empty()) << c.id;
        if (!form) continue;
        EXPECT_EQ(form->resource_id, c.id);
        EXPECT_EQ(form->isolated, c.isolated);
        EXPECT_EQ(form->width, pts(3));
        EXPECT_EQ(form->height, pts(4));
        EXPECT_EQ(meta_keys(form->commands), "x");
    }
}

TEST(CommandWalk, DrawnFormIdReadsTheThreeDrawingKinds) {
    const struct {
        CanvasCommand command;
        const char* id;  // null: draws no form
    } cases[] = {
        {DrawForm{pts(0), pts(0), pts(3), pts(4), "plain"}, "plain"},
        {DrawFilteredForm{pts(0), pts(0), pts(3), pts(4), "blurred", {}, false}, "blurred"},
        {DrawMaskedForm{pts(0), pts(0), pts(3), pts(4), "masked", {}}, "masked"},
        {DefineForm{"defined", pts(3), pts(4), {}}, nullptr},
        {Meta{"plain", ""}, nullptr},
    };
    for (const auto& c : cases) {
        const std::string* id = drawn_form_id(c.command);
        ASSERT_EQ(id != nullptr, c.id != nullptr) << (c.id ? c.id : "none");
        if (id != nullptr) {
            EXPECT_EQ(*id, c.id);
        }
    }
}

TEST(CommandWalk, VisitsFormContentsWhereTheFormStands) {
    const std::vector<CanvasCommand> commands{
        Meta{"a", ""},
        DefineForm{"f", pts(1), pts(1), {Meta{"b", ""}, DefineIsolatedForm{"g", pts(1), pts(1), {Meta{"c", ""}}}}},
        DrawForm{pts(0), pts(0), pts(1), pts(1), "f"},
        Meta{"d", ""},
    };
    std::string order;
    visit_commands_deep(commands, [&](const CanvasCommand& command) {
        if (const auto* meta = command.get_if<Meta>()) order += meta->key;
        else if (const auto form = form_definition(command)) order += "[" + std::string(form->resource_id) + "]";
        else order += "draw";
    });
    EXPECT_EQ(order, "a[f]b[g]cdrawd");
}

TEST(CommandWalk, ReadsEachListOnceAfterTheListThatDefinesIt) {
    const std::vector<CanvasCommand> first{
        Meta{"a", ""},
        DefineForm{"x", pts(1), pts(1), {Meta{"x", ""}}},
        DefineForm{"y", pts(1), pts(1), {DefineIsolatedForm{"z", pts(1), pts(1), {Meta{"z", ""}}}, Meta{"y", ""}}},
    };
    const std::vector<CanvasCommand> second{Meta{"b", ""}};
    const std::span<const CanvasCommand> roots[] = {first, second};
    std::vector<std::string> order;
    for_each_command_list(roots, [&](std::span<const CanvasCommand> list) { order.push_back(meta_keys(list)); });
    EXPECT_EQ(order, (std::vector<std::string>{"a", "y", "z", "x", "b"}));
}

}  // namespace
}  // namespace qm::canvas
