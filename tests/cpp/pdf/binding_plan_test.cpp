// Binding plans of compiled documents and the substitution of record values.

#include "pdf/binding_plan.h"

#include <gtest/gtest.h>

#include "pdf_test_support.h"

namespace qm::pdf {
namespace {

using namespace canvas;
using test::pt;

std::vector<std::string> kinds(const std::vector<CanvasCommand>& commands) {
    std::vector<std::string> out;
    for (const CanvasCommand& command : commands) out.emplace_back(command_kind_name(command.kind()));
    return out;
}

TEST(BindingPlan, SplitsPagesIntoStaticAndSelfContainedGroups) {
    const std::vector<CanvasCommand> page{
        SaveState{}, ClipRect{}, Translate{pt(1), pt(2)}, SetFillColor{{1, 0, 0}}, SetOpacity{0.5f, 1},
        DrawString{pt(0), pt(0), "Dear {{ name }}, {{name}} {{other}}"}, RestoreState{},
        DrawString{pt(0), pt(10), "{{name}}"}, DrawString{pt(0), pt(20), "static {{undeclared}}"}};
    auto plan = build_binding_command_plan({Page{page}}, {"name"});
    ASSERT_TRUE(plan.is_ok()) << plan.error().message;
    const BindingPagePlan& p = plan->pages[0];
    EXPECT_EQ(p.slot_occurrences, 3u);
    EXPECT_EQ(kinds(p.static_commands), (std::vector<std::string>{"SaveState", "ClipRect", "Translate", "SetFillColor",
                                                                   "SetOpacity", "RestoreState", "DrawString"}));
    EXPECT_EQ(kinds(p.binding_commands),
              (std::vector<std::string>{"SaveState", "ClipRect", "Translate", "SetFillColor", "SetStrokeColor",
                                        "SetOpacity", "SetFontName", "SetFontSize", "SetLineWidth", "DrawString",
                                        "RestoreState", "SaveState", "SetFillColor", "SetStrokeColor", "SetFontName",
                                        "SetFontSize", "SetLineWidth", "DrawString", "RestoreState"}));
    EXPECT_EQ(plan->static_command_total, 7u);
    EXPECT_EQ(plan->binding_command_total, 19u);

    const DefineForm form{"f", pt(1), pt(1), {DefineForm{"g", pt(1), pt(1), {DrawString{pt(0), pt(0), "{{x}}"}}}}};
    EXPECT_EQ(build_binding_command_plan({Page{{form}}}, {"name"}).error().message,
              "compiled binding slots inside form XObjects are not supported");
    EXPECT_EQ(build_binding_command_plan({Page{page}}, {"name", "missing", "later"}).error().message,
              "compiled binding slot missing is not a page-local text command");
    EXPECT_TRUE(commands_contain_binding_slot(form));
    EXPECT_FALSE(commands_contain_binding_slot(DrawImage{}));
}

TEST(BindingPlan, SubstitutionAndTemplates) {
    const SlotIndex slots{{"amount", 0}, {"who", 1}};
    const SlotColumns columns{{"12.50", "a)b\n\x07"}, {"Ann", "\xC3\xA9"}};
    EXPECT_EQ(substitute_slot_values("Total: {{amount}} EUR {{x}}", slots, columns, 0), "Total: 12.50 EUR {{x}}");
    const auto commands = build_binding_page_commands({DrawStringTransformed{pt(1), pt(2), "{{who}}", 1, 0, 0, 1}},
                                                      slots, columns, 0);
    EXPECT_EQ(commands[0].get<DrawStringTransformed>().text, "Ann");
    EXPECT_EQ(commands[0].get<DrawStringTransformed>().x, pt(1));

    const TextTemplate t = compile_text_template("BT\n({{ amount }} {{y}} {{who}}) Tj\nET\n", slots);
    EXPECT_EQ(t.slot_references, 2u);
    std::string out;
    render_text_template(t, columns, 1, out);
    EXPECT_EQ(out, "BT\n(a\\)b\\n\\007 {{y}} \\351) Tj\nET\n");
    EXPECT_EQ(compile_text_template("{{a", slots).parts.size(), 1u);

    auto registry = test::dejavu_registry();
    if (!registry) GTEST_SKIP() << "DejaVu Sans is not installed";
    EXPECT_TRUE(slot_text_uses_registered_font({SetFontName{"DejaVu Sans"}, DrawString{pt(0), pt(0), "{{x}}"}}, registry.get()));
    EXPECT_FALSE(slot_text_uses_registered_font({SaveState{}, SetFontName{"DejaVu Sans"}, RestoreState{},
                                                 DrawString{pt(0), pt(0), "{{x}}"}},
                                                registry.get()));
    EXPECT_FALSE(slot_text_uses_registered_font({SetFontName{"DejaVu Sans"}, DrawString{pt(0), pt(0), "{{x}}"}}, nullptr));
}

}  // namespace
}  // namespace qm::pdf
