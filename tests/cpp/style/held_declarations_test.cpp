#include "style/held_declarations.h"

#include <gtest/gtest.h>

#include "css/value_length.h"
#include "setter_test_support.h"

namespace qm::style {
namespace {

using namespace qm::style::testing;

CssLength points_length(float value) { return CssLength::absolute(canvas::pt_from_f32(value)); }

TEST(HeldDeclarations, AreSetAgainInOrderOnceSubstituted) {
    const css::CustomPropertyMap<std::string> declared{{"--w", "6pt"}, {"--pair", "6pt 2pt"}};
    css::CustomPropertyView custom;
    custom.declared = &declared;
    const HeldDeclarationList held{{"border", "var(--w) solid red"},
                                   {"border-top-width", "1pt"},
                                   {"margin", "var(--pair)"},
                                   {"padding", "var(--none, 3pt)"}};
    const SpecifiedStyle block = substituted_held_block(held, custom);
    EXPECT_EQ(block.border_top_width, points_length(1));
    EXPECT_EQ(block.border_left_width, points_length(6));
    EXPECT_EQ(block.border_left_style, 0);
    EXPECT_EQ(block.margin_top, points_length(6));
    EXPECT_EQ(block.margin_left, points_length(2));
    EXPECT_EQ(block.padding_bottom, points_length(3));
    EXPECT_FALSE(block.held_declarations.has_value());
}

// Invalid at computed-value time: the property is unset, as if the block declared unset.
TEST(HeldDeclarations, ThatDoNotSubstituteOrParseAreUnset) {
    const css::CustomPropertyMap<std::string> declared{{"--colour", "red"}};
    css::CustomPropertyView custom;
    custom.declared = &declared;
    const struct Case {
        const char* name;
        const char* value;
    } cases[] = {{"border", "var(--none) solid"}, {"border", "var(--colour) var(--colour)"},
                 {"letter-spacing", "var(--colour)"}, {"margin", "var(--colour"}};
    for (const Case& c : cases) {
        EXPECT_TRUE(substituted_held_block({{c.name, c.value}}, custom) == block({{c.name, "unset"}}))
            << c.name << ": " << c.value;
    }
}

}  // namespace
}  // namespace qm::style
