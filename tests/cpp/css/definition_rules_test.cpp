#include "css/definition_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace qm::css {
namespace {

std::vector<Declaration> declarations_of(std::string_view block) { return parse_declaration_block(block).value(); }

std::optional<CounterStyleRule> counter_rule(std::string_view prelude, std::string_view block) {
    CounterStyleRuleMap map;
    compile_counter_style(prelude, declarations_of(block), map);
    if (map.empty()) return std::nullopt;
    return map.begin()->second;
}

std::optional<CounterStyle> counter_style(std::string_view prelude, std::string_view block) {
    auto rule = counter_rule(prelude, block);
    if (!rule) return std::nullopt;
    return rule->style;
}

TEST(CssCounterStyle, Systems) {
    const struct Case {
        std::string block;
        std::optional<CounterSystem> system;
        std::int32_t fixed_start = 1;
    } cases[] = {
        {"symbols: a", CounterSystem::Symbolic},
        {"system: numeric; symbols: '0'", std::nullopt},
        {"system: numeric; symbols: '0' '1'", CounterSystem::Numeric},
        {"system: alphabetic; symbols: a", std::nullopt},
        {"system: CYCLIC; symbols: a", CounterSystem::Cyclic},
        {"system: extends decimal", CounterSystem::Extends},
        {"system: extends disc", CounterSystem::Extends},
        {"system: extends upper-roman; suffix: ')'", CounterSystem::Extends},
        {"system: extends Decimal; symbols: x", std::nullopt},  // symbols are the extended style's
        {"system: extends decimal; additive-symbols: 1 I", std::nullopt},
        {"system: extends", std::nullopt},
        {"system: extends none", std::nullopt},
        {"system: extends a b", std::nullopt},
        {"system: additive; additive-symbols: 1 I", CounterSystem::Additive},
        {"system: additive; additive-symbols: I 1, 0 N", CounterSystem::Additive},
        {"system: additive; symbols: a", std::nullopt},
        {"system: additive; additive-symbols: 1 I, 5 V", std::nullopt},  // weights must fall
        {"system: additive; additive-symbols: 5 V, 5 W", std::nullopt},
        {"system: additive; additive-symbols: -1 V", std::nullopt},
        {"system: additive; additive-symbols: 1", std::nullopt},
        {"system: fixed 7; symbols: a", CounterSystem::Fixed, 7},
        {"system: fixed 0; symbols: a", CounterSystem::Fixed, 1},
        {"system: fixed -4; symbols: a", CounterSystem::Fixed, 1},
        {"system: fixed x; symbols: a", CounterSystem::Fixed, 1},
        {"system: fixed; symbols: a", CounterSystem::Fixed, 1},
        {"system: 'cyclic'; symbols: a", CounterSystem::Symbolic},  // an unreadable system is ignored
        {"system: cyclic", std::nullopt},
        {"system: cyclic; symbols: 12", std::nullopt},  // a number is no symbol
    };
    for (const Case& c : cases) {
        const auto style = counter_style("x", c.block);
        ASSERT_EQ(style.has_value(), c.system.has_value()) << c.block;
        if (!style) continue;
        EXPECT_EQ(style->system, *c.system) << c.block;
        EXPECT_EQ(style->fixed_start, c.fixed_start) << c.block;
    }
}

TEST(CssCounterStyle, Descriptors) {
    const auto thumbs = counter_style("thumbs", "system: cyclic; symbols: '👍'; suffix: ' ';");
    ASSERT_TRUE(thumbs);
    EXPECT_EQ(thumbs->symbols, std::vector<std::string>{"👍"});
    EXPECT_EQ(thumbs->suffix, " ");
    EXPECT_EQ(thumbs->prefix, "");
    EXPECT_EQ(thumbs->negative_prefix, "-");
    EXPECT_EQ(thumbs->pad_symbol, "0");

    const auto padded = counter_style("p", "symbols: a; pad: 3 '0'; negative: '(' ')'; prefix: a 'b' c");
    ASSERT_TRUE(padded);
    EXPECT_EQ(padded->pad_width, 3u);
    EXPECT_EQ(padded->negative_prefix, "(");
    EXPECT_EQ(padded->negative_suffix, ")");
    EXPECT_EQ(padded->prefix, "abc");
    const auto reversed_pad = counter_style("p", "symbols: a; pad: '0' 3; negative: '~'");
    EXPECT_EQ(reversed_pad->pad_width, 0u);
    EXPECT_EQ(reversed_pad->negative_suffix, "");
    EXPECT_EQ(counter_style("p", "symbols: a; pad: -3 'x'")->pad_width, 0u);
    // Important declarations are visited last.
    EXPECT_EQ(counter_style("s", "symbols: a; suffix: '.' !important; suffix: ') '")->suffix, ".");
}

TEST(CssCounterStyle, RangesFallbackAndExtends) {
    const struct Case {
        std::string block;
        std::vector<CounterRange> ranges;
    } cases[] = {
        {"symbols: a; range: 1 5", {{1, 5}}},
        {"symbols: a; range: infinite -1, 3 INFINITE", {{INT64_MIN, -1}, {3, INT64_MAX}}},
        {"symbols: a; range: 2 2", {{2, 2}}},
        {"symbols: a; range: 1 5; range: auto", {}},
        {"symbols: a; range: 1 5; range: 5 1", {{1, 5}}},  // a backward pair is ignored
        {"symbols: a; range: 1 5; range: 1", {{1, 5}}},
        {"symbols: a; range: 1 5; range: 1 2 3", {{1, 5}}},
        {"symbols: a; range: 1 5; range: one 2", {{1, 5}}},
    };
    for (const Case& c : cases) EXPECT_EQ(counter_style("x", c.block)->ranges, c.ranges) << c.block;

    const auto extending = counter_rule("x", "system: extends Roman; suffix: ')'; fallback: Greek; speak-as: bullets");
    ASSERT_TRUE(extending);
    EXPECT_EQ(extending->extends, "Roman");
    EXPECT_EQ(extending->fallback, "Greek");
    EXPECT_EQ(extending->given, kCounterSuffixGiven);
    EXPECT_EQ(counter_rule("x", "symbols: a; fallback: none")->fallback, std::nullopt);
    EXPECT_EQ(counter_rule("x", "symbols: a; fallback: 'y'")->fallback, std::nullopt);
    EXPECT_EQ(counter_rule("x", "symbols: a; system: extends y; system: cyclic")->extends, "");
}

TEST(CssCounterStyle, NamesAndReplacement) {
    CounterStyleRuleMap map;
    for (const char* refused : {"'quoted'", "two words", "none", "NONE", "inherit", "initial", "unset", "revert",
                                "revert-layer", "decimal", "Disc", "square", "circle", "disclosure-open",
                                "disclosure-closed"})
        compile_counter_style(refused, declarations_of("symbols: a"), map);
    EXPECT_TRUE(map.empty());
    compile_counter_style("upper-roman", declarations_of("symbols: a"), map);  // other predefined names may be redefined
    compile_counter_style("Foo", declarations_of("symbols: a"), map);
    compile_counter_style("foo", declarations_of("symbols: b"), map);
    compile_counter_style("foo", declarations_of("symbols: c"), map);
    compile_counter_style("foo", declarations_of("system: numeric; symbols: d"), map);  // dropped: keeps c
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map.at("Foo").style.symbols, std::vector<std::string>{"a"});
    EXPECT_EQ(map.at("foo").style.symbols, std::vector<std::string>{"c"});
}

class CountingSink final : public CssEventSink {
public:
    std::map<std::string, std::uint64_t> counts;
    void add_count(std::string_view key, std::uint64_t amount) override { counts[std::string(key)] += amount; }
    void stylesheet_rejected(const CssSyntaxError&) override {}
    void syntax_error_recovered(const CssSyntaxError&) override {}
};

TEST(CssPropertyRule, Registration) {
    PropertyRegistrationMap map;
    CountingSink sink;
    compile_property_rule(" --Gap ", declarations_of("syntax: '<length>'; inherits: TRUE; initial-value: 0px"), map,
                          &sink);
    EXPECT_EQ(map.at("--gap"), (PropertyRegistration{"'<length>'", "0px", true}));
    EXPECT_EQ(sink.counts, (std::map<std::string, std::uint64_t>{{"css.property.initial_values", 1},
                                                                 {"css.property.rules", 1},
                                                                 {"css.property.rules_registered", 1}}));
    compile_property_rule("gap", declarations_of("syntax: '*'"), map, &sink);
    compile_property_rule("", declarations_of("syntax: '*'"), map, &sink);
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(sink.counts["css.property.rules"], 1u);

    compile_property_rule("--x", declarations_of("syntax: a; syntax: b; inherits: true ; initial-value:"), map, nullptr);
    EXPECT_EQ(map.at("--x"), (PropertyRegistration{"b", std::nullopt, true}));
    compile_property_rule("--y", declarations_of("inherits: yes"), map, nullptr);
    EXPECT_EQ(map.at("--y"), (PropertyRegistration{"", std::nullopt, false}));
}

}  // namespace
}  // namespace qm::css
