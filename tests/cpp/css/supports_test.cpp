#include "css/supports.h"

#include <gtest/gtest.h>

#include "css_test_print.h"

#include <string>
#include <vector>

namespace qm::css {
namespace {

// Knows "display: flex" and "color: red"; records what it was asked.
class FakeTests : public SupportsTests {
public:
    bool supports_declaration(std::string_view property, std::string_view value) const override {
        asked.push_back(std::string(property) + "=" + std::string(value));
        return (property == "display" && value == "flex") || (property == "color" && value == "red");
    }
    bool supports_selector(std::string_view text) const override {
        asked.push_back("selector=" + std::string(text));
        return SupportsTests::supports_selector(text);
    }
    mutable std::vector<std::string> asked;
};

TEST(CssConditionText, KeywordsAndSplitting) {
    EXPECT_TRUE(keyword_at("a AND b", 2, "and"));
    EXPECT_FALSE(keyword_at("android", 0, "and"));
    EXPECT_FALSE(keyword_at("x-and", 2, "and"));
    EXPECT_TRUE(keyword_at("(a)and(b)", 3, "and"));
    EXPECT_FALSE(keyword_at("\xC3\xA9" "and", 2, "and"));  // a non-ASCII neighbour is an identifier byte
    struct Case {
        std::string in;
        std::optional<std::vector<std::string_view>> pieces;
    } cases[] = {
        {"a and b", std::vector<std::string_view>{"a", "b"}},
        {"(a)and(b)", std::vector<std::string_view>{"(a)", "(b)"}},
        {"android", std::vector<std::string_view>{"android"}},
        {"(a and b)", std::vector<std::string_view>{"(a and b)"}},
        {"'x and y'", std::vector<std::string_view>{"'x and y'"}},
        {"x and", std::nullopt},
        {"and x", std::nullopt},
        {"a ) and b", std::nullopt},
        {"(a and b", std::nullopt},
        {"'a and b", std::nullopt},
        {"'a\\' and b'", std::vector<std::string_view>{"'a\\' and b'"}},
    };
    for (const auto& c : cases) EXPECT_EQ(split_top_level_keyword(c.in, "and"), c.pieces) << c.in;
    EXPECT_EQ(has_top_level_keyword("a or b", "or"), ConditionOutcome::True);
    EXPECT_EQ(has_top_level_keyword("color", "or"), ConditionOutcome::False);
    EXPECT_EQ(has_top_level_keyword("a or", "or"), ConditionOutcome::Unsupported);
    EXPECT_TRUE(starts_with_not_keyword("  NOT (x)"));
    EXPECT_FALSE(starts_with_not_keyword("nothing"));
}

TEST(CssConditionText, GroupsIdentifiersAndCalls) {
    EXPECT_EQ(strip_outer_parentheses(" ((a)) "), std::optional<std::string_view>("(a)"));
    EXPECT_EQ(strip_outer_parentheses("(a)(b)"), std::nullopt);
    EXPECT_EQ(strip_outer_parentheses("(a"), std::nullopt);
    EXPECT_EQ(strip_outer_parentheses("(')')"), std::optional<std::string_view>("')'"));
    EXPECT_EQ(strip_outer_parentheses("([)])"), std::nullopt);  // brackets are ordinary bytes here
    EXPECT_EQ(leading_identifier("  foo-bar(x)"), std::optional<std::string_view>("foo-bar"));
    EXPECT_EQ(leading_identifier("(x)"), std::nullopt);
    EXPECT_EQ(function_arguments("SELECTOR (a b)", "selector"), std::optional<std::string_view>("a b"));
    EXPECT_EQ(function_arguments("selectors(a)", "selector"), std::nullopt);
    EXPECT_EQ(function_arguments("selector(a) x", "selector"), std::nullopt);
    EXPECT_EQ(find_top_level_colon("a: b: c").kind, TopLevelColon::Kind::Found);
    EXPECT_EQ(find_top_level_colon("a: b: c").pos, 1u);
    EXPECT_EQ(find_top_level_colon("(a: b)").kind, TopLevelColon::Kind::NotFound);
    EXPECT_EQ(find_top_level_colon("a) :b").kind, TopLevelColon::Kind::Unbalanced);
    EXPECT_EQ(find_top_level_colon("'a:b").kind, TopLevelColon::Kind::Unbalanced);
}

TEST(CssSupports, Conditions) {
    using enum ConditionOutcome;
    struct Case {
        std::string in;
        ConditionOutcome out;
        std::vector<std::string> asked;
    } cases[] = {
        {"(display: flex)", True, {"display=flex"}},
        {"display: flex", Unsupported, {}},
        {"not (display: flex)", False, {"display=flex"}},
        {"NOT (display: grid)", True, {"display=grid"}},
        {"not foo", Unsupported, {}},
        {"(display: flex) or foo", Unsupported, {"display=flex"}},
        {"(display: nope) and foo", False, {"display=nope"}},
        {"(display: flex) and foo", Unsupported, {"display=flex"}},
        {"(display: nope) or (color: red)", True, {"display=nope", "color=red"}},
        {"(display: flex) and (color: red) or (x: y)", True, {"display=flex", "color=red", "x=y"}},
        {"((display: flex))", True, {"display=flex"}},
        {"( (display: flex) and (color: red) )", True, {"display=flex", "color=red"}},
        {"selector(a > b)", True, {"selector=a > b"}},
        {"Selector( a )", True, {"selector=a"}},
        {"selector(a #)", False, {"selector=a #"}},
        {"(selector(a))", True, {"selector=a"}},
        {"(a:)", Unsupported, {}},
        {"(: b)", Unsupported, {}},
        {"(a: b: c)", False, {"a=b: c"}},
        {"(x) and", Unsupported, {}},
        {"and (x)", Unsupported, {}},
        {"(a)and(b)", Unsupported, {}},  // two pieces, the first without a colon
        {"font-tech(color-COLRv1)", Unsupported, {}},
        {"(display: flex", Unsupported, {}},
        {"", Unsupported, {}},
        {"(not (display: flex))", False, {"display=flex"}},
    };
    for (const auto& c : cases) {
        FakeTests tests;
        EXPECT_EQ(evaluate_supports_condition(c.in, 0, tests), c.out) << c.in;
        EXPECT_EQ(tests.asked, c.asked) << c.in;
    }
}

TEST(CssSupports, NestingDepth) {
    auto wrap = [](int pairs) {
        return std::string(static_cast<std::size_t>(pairs), '(') + "display: flex" +
               std::string(static_cast<std::size_t>(pairs), ')');
    };
    FakeTests tests;
    EXPECT_EQ(evaluate_supports_condition(wrap(65), 0, tests), ConditionOutcome::True);
    EXPECT_EQ(evaluate_supports_condition(wrap(66), 0, tests), ConditionOutcome::Unsupported);
    EXPECT_EQ(evaluate_supports_condition("(display: flex)", 65, tests), ConditionOutcome::Unsupported);
}

}  // namespace
}  // namespace qm::css
