#include "style/declaration_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "css/supports.h"
#include "style/dispatch.h"

namespace qm::style {
namespace {

TEST(StyleDeclarationBlocks, SupportsDeclaration) {
    const struct Case {
        std::string property;
        std::string value;
        bool expected;
    } cases[] = {
        {"display", "flex", true},
        {"display", "flexx", false},
        {"colour", "red", false},
        {"--anything", "{[ weird ]}", true},
        {"--empty", "", true},
        {"color", "var(--c)", true},
        {"display", "var(--d)", true},  // valid until substitution shows otherwise
        {"color", "revert-layer", true},
        {"align-content", "revert-layer", false},
        {"color", "inherit", true},
        {"margin", "1pt 2pt", true},
        {"margin", "1pt 2pt 3pt 4pt 5pt", false},
        {"width", "-1pt", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(supports_declaration(c.property, c.value), c.expected) << c.property << ": " << c.value;
}

TEST(StyleDeclarationBlocks, SupportsConditionsUseTheSetters) {
    const struct Case {
        std::string condition;
        bool expected;
    } cases[] = {
        {"(display: grid)", true},
        {"(display: grid) and (colour: red)", false},
        {"(display: grid) or (colour: red)", true},
        {"not (display: nonsense)", true},
    };
    for (const Case& c : cases) {
        const bool holds = css::evaluate_supports_condition(c.condition, 0, SetterSupportsTests{}) ==
                           css::ConditionOutcome::True;
        EXPECT_EQ(holds, c.expected) << c.condition;
    }
}

TEST(StyleDeclarationBlocks, SplitInlineDeclarations) {
    const std::vector<css::Declaration> declarations{
        {"color", "red", 1}, {"color", "blue", 0}, {"margin-left", "1pt", 0}, {"margin-left", "2pt", 0},
        {"display", "nonsense", 1}};
    const DeclarationBlocks blocks = split_inline_declarations(declarations, Pt{}, Pt{});

    SpecifiedStyle normal = SpecifiedStyle::new_unset();
    (void)dispatch_property("color", "blue", normal);
    (void)dispatch_property("margin-left", "2pt", normal);
    SpecifiedStyle important = SpecifiedStyle::new_unset();
    (void)dispatch_property("color", "red", important);
    EXPECT_TRUE(blocks.normal == normal);
    EXPECT_TRUE(blocks.important == important);

    const DeclarationBlocks empty = split_inline_declarations({}, Pt{}, Pt{});
    EXPECT_TRUE(empty.normal.is_all_unset());
    EXPECT_TRUE(empty.important.is_all_unset());
}

}  // namespace
}  // namespace qm::style
