#include "style/compiled_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "css/selector_parser.h"

namespace qm::style {
namespace {

css::ComplexSelector selector(std::string_view text) {
    auto parsed = css::parse_complex_selector(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(css::ComplexSelector{});
}

TEST(StyleCompiledRules, Specificity) {
    const struct Case {
        std::string text;
        Specificity expected;
    } cases[] = {
        {"#a .b:hover::before", {1, 3, 0}},
        {":is(#x, .y) div", {1, 0, 1}},
        {":where(#x) p", {0, 0, 1}},
        {"li:nth-child(2n+1 of .item)", {0, 2, 1}},
        {"*", {0, 0, 0}},
        {"a[href][title].x", {0, 3, 1}},
        {":not(.a, #b)", {1, 0, 0}},
        {"div:has(> p.x, #y)", {1, 0, 1}},
        {"ul li > a + b ~ i", {0, 0, 5}},
    };
    for (const Case& c : cases) EXPECT_EQ(selector_specificity(selector(c.text)), c.expected) << c.text;
}

TEST(StyleCompiledRules, PseudoElementOfASelector) {
    const struct Case {
        std::string text;
        css::PseudoElement expected;
    } cases[] = {
        {"p::before", css::PseudoElement::Before},
        {"li::marker", css::PseudoElement::Marker},
        {"p:first-letter", css::PseudoElement::FirstLetter},
        {":is(p::after)", css::PseudoElement::After},
        {"a::after b::before", css::PseudoElement::After},
        {"p:hover", css::PseudoElement::None},
    };
    for (const Case& c : cases) EXPECT_EQ(selector_pseudo_element(selector(c.text)), c.expected) << c.text;
}

TEST(StyleCompiledRules, IndexBucketsByRightmostCompound) {
    std::vector<CompiledStyleRule> rules;
    for (std::string_view text : {"#main", "p.note", "div p", "*", ":hover", "section > P.x.y", "p", "#MAIN span"}) {
        CompiledStyleRule rule;
        rule.selector = selector(text);
        rules.push_back(std::move(rule));
    }
    const RuleIndex index = build_rule_index(rules);
    EXPECT_EQ(index.by_id.at("main"), std::vector<std::uint32_t>{0});
    EXPECT_EQ(index.by_class.at("note"), std::vector<std::uint32_t>{1});
    EXPECT_EQ(index.by_class.at("x"), std::vector<std::uint32_t>{5});
    EXPECT_EQ(index.by_tag.at("p"), (std::vector<std::uint32_t>{2, 6}));
    EXPECT_EQ(index.universal, (std::vector<std::uint32_t>{3, 4}));

    css::ElementInfo p;
    p.tag = "p";
    p.id = "main";
    p.classes = {"note", "x", "note"};
    std::vector<std::uint32_t> candidates{99};
    collect_candidate_rules(index, p, candidates);
    EXPECT_EQ(candidates, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6}));
    css::ElementInfo span;
    span.tag = "span";
    collect_candidate_rules(index, span, candidates);
    EXPECT_EQ(candidates, (std::vector<std::uint32_t>{3, 4, 7}));
}

}  // namespace
}  // namespace qm::style
