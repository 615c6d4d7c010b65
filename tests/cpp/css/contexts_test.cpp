#include "css/contexts.h"

#include <gtest/gtest.h>

#include "css_test_print.h"

#include <string>
#include <vector>

#include "css/rule_list_parser.h"

namespace qm::css {
namespace {

// Walks @layer rules the way the stylesheet compiler does, recording the index given to each
// style rule's selector.
struct LayerWalk {
    LayerOrder order;
    std::uint32_t next = 0;
    std::vector<std::pair<std::string, std::uint32_t>> rules;  // selector, layer index (or 0 outside)

    void walk(const std::vector<CssRule>& list, const std::optional<std::string>& current, std::uint32_t index) {
        for (const auto& r : list) {
            if (r.kind == CssRuleKind::Style) {
                rules.emplace_back(r.selector_text, index);
            } else if (r.at_rule_name() == "layer" && r.at_rule->block.kind == AtRuleBlockKind::None) {
                register_layer_statement(r.at_rule->prelude, current, order, next);
            } else if (r.at_rule_name() == "layer") {
                const LayerContext inner = enter_layer_block(r.at_rule->prelude, current, order, next);
                walk(r.at_rule->block.rules, inner.name, inner.index);
            }
        }
    }
};

LayerWalk walk(std::string_view css) {
    LayerWalk w;
    w.walk(parse_css_rules(css).value(), std::nullopt, 0);
    return w;
}

TEST(CssLayerContext, NumberingFollowsFirstAppearance) {
    struct Case {
        std::string css;
        LayerOrder order;
        std::uint32_t next;
    } cases[] = {
        {"@layer base, theme; @layer theme { } @layer base { }", {{"base", 0}, {"theme", 1}}, 2},
        {"@layer a { @layer b { } }", {{"a", 0}, {"a.b", 1}}, 2},
        {"@layer a, b { }", {{"a, b", 0}}, 1},  // a block prelude is one name
        {"@layer { } @layer { }", {}, 2},        // anonymous layers register no name
        {"@layer { @layer x { } }", {{"x", 1}}, 2},
        {"@layer a { @layer { @layer b { } } }", {{"a", 0}, {"a.b", 2}}, 3},
        {"@layer a, , b;", {{"a", 0}, {"b", 1}}, 2},
        {"@layer a { @layer x, y; }", {{"a", 0}, {"a.x", 1}, {"a.y", 2}}, 3},
        {"@layer A; @layer a;", {{"A", 0}, {"a", 1}}, 2},  // names are case-sensitive
        {"@layer 'x;", {}, 0},
    };
    for (const auto& c : cases) {
        auto parsed = parse_css_rules(c.css);
        LayerWalk w;
        if (parsed.is_ok()) w.walk(parsed.value(), std::nullopt, 0);
        EXPECT_EQ(w.order, c.order) << c.css;
        EXPECT_EQ(w.next, c.next) << c.css;
    }
    const LayerWalk w = walk("@layer b, a; @layer a { .x {} } @layer b { .y {} } @layer { .z {} }");
    const std::vector<std::pair<std::string, std::uint32_t>> expected = {{".x", 1}, {".y", 0}, {".z", 2}};
    EXPECT_EQ(w.rules, expected);
}

TEST(CssLayerContext, IndexSaturates) {
    LayerOrder order;
    std::uint32_t next = UINT32_MAX - 1;
    EXPECT_EQ(intern_layer_name("a", order, next), UINT32_MAX - 1);
    EXPECT_EQ(intern_layer_name("b", order, next), UINT32_MAX);
    EXPECT_EQ(intern_layer_name("c", order, next), UINT32_MAX);
    EXPECT_EQ(next, UINT32_MAX);
    EXPECT_EQ(intern_layer_name("a", order, next), UINT32_MAX - 1);
    EXPECT_EQ(enter_layer_block("", std::nullopt, order, next).index, UINT32_MAX);
}

TEST(CssContainerContext, Preludes) {
    struct Case {
        std::string prelude;
        std::optional<std::string> name;
        std::optional<ContainerCondition::Kind> condition;
    } cases[] = {
        {"sidebar (min-width: 400px)", "sidebar", ContainerCondition::Kind::Feature},
        {"Card", "card", std::nullopt},
        {"(min-width: 400px)", std::nullopt, ContainerCondition::Kind::Feature},
        {"not (width > 1px)", std::nullopt, ContainerCondition::Kind::Not},
        {"", std::nullopt, ContainerCondition::Kind::Unparsed},
        {"sidebar (color)", std::nullopt, ContainerCondition::Kind::Unparsed},  // the name is dropped
        {"(color)", std::nullopt, ContainerCondition::Kind::Unparsed},
        {"#x", std::nullopt, ContainerCondition::Kind::Unparsed},
        {"card style(--x: 1)", "card", ContainerCondition::Kind::Unparsed},
        {"a (width > 1px) and (height > 1px)", "a", ContainerCondition::Kind::And},
    };
    for (const auto& c : cases) {
        const ContainerContext ctx = container_context_from_prelude(c.prelude);
        EXPECT_EQ(ctx.name, c.name) << c.prelude;
        ASSERT_EQ(ctx.condition.has_value(), c.condition.has_value()) << c.prelude;
        if (c.condition) {
            EXPECT_EQ(ctx.condition->kind, *c.condition) << c.prelude;
        }
    }
}

TEST(CssScopeContext, Preludes) {
    struct Case {
        std::string prelude;
        bool accepted;
        std::size_t roots;
        std::size_t limits;
    } cases[] = {
        {"(.card) to (.content)", true, 1, 1},
        {"(.a, #)", true, 1, 0},  // "#" does not parse and is dropped
        {"(#)", true, 0, 0},      // roots may end up empty without refusing the rule
        {"(.a, .b > p) TO (.c, , .d)", true, 2, 2},
        {".card", false, 0, 0},
        {"(.a) to", false, 0, 0},
        {"(.a) to (  )", false, 0, 0},
        {"(  )", false, 0, 0},
        {"(.a) to (.b) to (.c)", false, 0, 0},
        {"", false, 0, 0},
        {"(.a 'x)", false, 0, 0},
    };
    for (const auto& c : cases) {
        const auto scope = scope_context_from_prelude(c.prelude);
        ASSERT_EQ(scope.has_value(), c.accepted) << c.prelude;
        if (!scope) continue;
        EXPECT_EQ(scope->roots.size(), c.roots) << c.prelude;
        EXPECT_EQ(scope->limits.size(), c.limits) << c.prelude;
    }
    const auto scope = scope_context_from_prelude("(.card) to (.content)").value();
    EXPECT_EQ(scope.roots[0].compounds[0].classes, std::vector<std::string>{"card"});
    EXPECT_EQ(scope.limits[0].compounds[0].classes, std::vector<std::string>{"content"});
    EXPECT_EQ(retain_non_blank_strings({"a", " ", "", "\xC2\xA0", "b"}), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace qm::css
