#include "style/compiled_rules.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "css/selector_parser.h"

namespace qm::style {
namespace {

css::ComplexSelector selector(std::string_view text) {
    auto parsed = css::parse_complex_selector(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(css::ComplexSelector{});
}

std::vector<std::uint32_t> filed_under(const RuleBuckets& buckets, std::string_view name) {
    std::vector<std::uint32_t> out;
    buckets.append(name, out);
    return out;
}

// Rules of the selectors, their texts stored in `texts` as the compiler stores them.
std::vector<CompiledStyleRule> rules_of(std::initializer_list<std::string_view> selectors, std::string& texts) {
    std::vector<CompiledStyleRule> rules;
    for (std::string_view text : selectors) {
        const StoredSelector stored = store_selector_text(texts, text, selector(text));
        CompiledStyleRule rule;
        rule.text = stored.text;
        rule.index_key_kind = stored.index_key_kind;
        rule.pseudo_element = selector_pseudo_element(selector(text));
        rules.push_back(std::move(rule));
    }
    return rules;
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
    std::string texts;
    const std::vector<CompiledStyleRule> rules =
        rules_of({"#main", "p.note", "div p", "*", ":hover", "section > P.x.y", "p", "#MAIN span"}, texts);
    const RuleIndex index = build_rule_index(rules, texts);
    EXPECT_EQ(filed_under(index.by_id, "main"), std::vector<std::uint32_t>{0});
    EXPECT_EQ(filed_under(index.by_class, "note"), std::vector<std::uint32_t>{1});
    EXPECT_EQ(filed_under(index.by_class, "x"), std::vector<std::uint32_t>{5});
    EXPECT_EQ(filed_under(index.by_tag, "p"), (std::vector<std::uint32_t>{2, 6}));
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

TEST(StyleCompiledRules, PseudoElementIndexFilesOnlyPseudoElementRulesAtTheirPlaces) {
    std::string texts;
    const std::vector<CompiledStyleRule> rules =
        rules_of({"p", "p::before", ".x", ".x::marker", "*", "::after", "td:hover", "td::first-line"}, texts);
    const RuleIndex index = build_rule_index(rules, texts, IndexedRules::PseudoElementRules);
    EXPECT_EQ(filed_under(index.by_tag, "p"), std::vector<std::uint32_t>{1});
    EXPECT_EQ(filed_under(index.by_tag, "td"), std::vector<std::uint32_t>{7});
    EXPECT_EQ(filed_under(index.by_class, "x"), std::vector<std::uint32_t>{3});
    EXPECT_EQ(index.universal, std::vector<std::uint32_t>{5});
}

TEST(StyleCompiledRules, LazySelectorIsParsedOnceForEveryReader) {
    constexpr std::string_view kText = "section > P.note:first-child";
    LazySelector lazy;
    std::vector<const css::ComplexSelector*> seen(6, nullptr);
    {
        std::vector<std::jthread> readers;
        for (auto& slot : seen) readers.emplace_back([&] { slot = &lazy.get(kText); });
    }
    for (const css::ComplexSelector* parsed : seen) EXPECT_EQ(parsed, seen[0]);
    EXPECT_EQ(*seen[0], selector(kText));
    // A move carries the parse along instead of parsing again.
    const LazySelector moved(std::move(lazy));
    EXPECT_EQ(&moved.get(kText), seen[0]);
}

TEST(StyleCompiledRules, BucketsFindEachNameExactly) {
    // Filed out of name order, with names that are prefixes of others and one name repeated.
    const std::vector<std::string_view> names{"c10", "c1", "b", "c1", "c100", "", "c1"};
    const RuleBuckets buckets({6, 0, 1, 2, 3, 4, 5}, [&](std::uint32_t position) { return names[position]; });
    const struct Case {
        std::string_view name;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        {"c1", {1, 3, 6}}, {"c10", {0}}, {"c100", {4}}, {"b", {2}}, {"", {5}},
        {"c", {}},         {"c2", {}},   {"a", {}},      {"d", {}}, {"C1", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(filed_under(buckets, c.name), c.expected) << c.name;
    EXPECT_EQ(filed_under(RuleBuckets{}, "c1"), std::vector<std::uint32_t>{});

    // Appending keeps what the list already held.
    std::vector<std::uint32_t> out{7};
    buckets.append("b", out);
    EXPECT_EQ(out, (std::vector<std::uint32_t>{7, 2}));
}

}  // namespace
}  // namespace qm::style
