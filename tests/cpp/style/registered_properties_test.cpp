#include "style/registered_properties.h"

#include <gtest/gtest.h>

#include <string>

#include "style/custom_maps.h"
#include "style/value_stores.h"

namespace qm::style {
namespace {

TEST(StyleRegisteredProperties, SyntaxAnswers) {
    using A = SyntaxAnswer;
    const struct Case {
        std::string syntax, value;
        SyntaxAnswer answer;
    } cases[] = {
        {"<length>", "10%", A::Rejected},
        {"<length>", "10px", A::Accepted},
        {"<length>", "calc(10px + 0%)", A::Accepted},
        {"<length>", "calc(10px + 5%)", A::Rejected},
        {"<length>#", "2em", A::Accepted},
        {"<number> | <color>", "1.5", A::Accepted},
        {"<number> | <color>", "red", A::Accepted},
        {"<number> | <color>", "10px", A::Rejected},
        {"<angle>", "whatever", A::NotTested},
        {"<angle> | <length>", "45deg", A::Rejected},
        {"<integer>", "+", A::Rejected},
        {"<integer>", "1.0", A::Rejected},
        {"<integer>", "2147483648", A::Rejected},
        {"<integer>", "-2147483648", A::Accepted},
        {"<integer>", "+7", A::Accepted},
        {"<percentage>", "calc(50% + 0px)", A::Accepted},
        {"<percentage>", "calc(50% + 1px)", A::Rejected},
        {"<length-percentage>", "calc(50% + 1px)", A::Accepted},
        {"", "x", A::NotTested},
    };
    for (const Case& c : cases) EXPECT_EQ(syntax_accepts_value(c.syntax, c.value), c.answer) << c.syntax << " " << c.value;
}

SpecifiedStyle declaring(std::initializer_list<std::pair<std::string, std::string>> customs) {
    SpecifiedStyle block;
    for (const auto& [name, value] : customs) file_custom_property(custom_maps_of(block), name, value);
    return block;
}

TEST(StyleRegisteredProperties, ValidationAndMerge) {
    const css::PropertyRegistrationMap registrations{
        {"--gap", {"'<length>'", "4px", false}},
        {"--bare", {"\"<length>\"", std::nullopt, true}},
        {"--any", {"*", std::nullopt, true}},
    };
    const SpecifiedStyle block = declaring({{"--gap", "10%"}, {"--bare", "red"}, {"--any", "10%"},
                                            {"--other", "12pt"}, {"--later", "REVERT-LAYER"}, {"--v", "var(--x)"}});
    const auto rejected = validate_registered_custom_properties(block, registrations);
    EXPECT_EQ(rejected, (std::unordered_set<std::string>{"--gap", "--bare"}));

    ComputedStyle style = root_computed_style(canvas::pt_from_milli(12000).value);
    style.set_custom_property("--bare", "1pt");  // inherited from the parent
    style.set_custom_property("--other", "blue");
    merge_custom_properties(block, style, rejected, registrations);
    EXPECT_EQ(style.custom_lengths->at("--gap"), CssLength::absolute(canvas::pt_from_milli(3000)));
    EXPECT_EQ(find_custom(style.custom_declared, "--bare"), nullptr);
    EXPECT_EQ(find_custom(style.custom_lengths, "--bare"), nullptr);
    // A length declared over an inherited colour leaves only the length.
    EXPECT_TRUE(find_custom(style.custom_lengths, "--other"));
    EXPECT_EQ(find_custom(style.custom_colors, "--other"), nullptr);
    EXPECT_EQ(*find_custom(style.custom_declared, "--other"), "12pt");
    EXPECT_TRUE(find_custom(style.custom_unparsed, "--v"));
}

TEST(StyleRegisteredProperties, SeedingDefaults) {
    const css::PropertyRegistrationMap registrations{
        {"--local", {"<length>", "1pt", false}},
        {"--shared", {"<length>", "2pt", true}},
        {"--none", {"<length>", std::nullopt, false}},
    };
    ComputedStyle style = root_computed_style(canvas::pt_from_milli(12000).value);
    style.set_custom_property("--local", "9pt");
    style.set_custom_property("--shared", "9pt");
    style.set_custom_property("--none", "9pt");
    apply_registered_property_defaults(registrations, style);
    EXPECT_EQ(*find_custom(style.custom_declared, "--local"), "1pt");
    EXPECT_EQ(*find_custom(style.custom_declared, "--shared"), "9pt");
    EXPECT_EQ(find_custom(style.custom_declared, "--none"), nullptr);
    ComputedStyle empty = root_computed_style(canvas::pt_from_milli(12000).value);
    apply_registered_property_defaults(registrations, empty);
    EXPECT_EQ(*find_custom(empty.custom_declared, "--shared"), "2pt");
}

}  // namespace
}  // namespace qm::style
