#include "css/rule_list_parser.h"

#include <gtest/gtest.h>

#include "css_test_print.h"

#include <string>
#include <vector>

namespace qm::css {
namespace {

// A compact dump that shows the shape of a parsed rule list.
std::string dump(const std::vector<CssRule>& rules) {
    std::string out;
    for (const auto& r : rules) {
        if (r.kind == CssRuleKind::Style) {
            out += "S[" + r.selector_text + "]{";
            for (const auto& d : r.declarations.unpack())
                out += d.name + ":" + d.value + (d.important ? "!" : "") + ";";
            out += "}";
            continue;
        }
        out += "@" + r.at_rule->name + "[" + r.at_rule->prelude + "]";
        switch (r.at_rule->block.kind) {
        case AtRuleBlockKind::None:
            out += ";";
            break;
        case AtRuleBlockKind::Rules:
            out += "{" + dump(r.at_rule->block.rules) + "}";
            break;
        case AtRuleBlockKind::Declarations:
            out += "{";
            for (const auto& d : r.at_rule->block.declarations) out += d.name + ":" + d.value + ";";
            out += "}";
            break;
        case AtRuleBlockKind::RawText:
            out += "raw{" + r.at_rule->block.raw_text + "}";
            break;
        }
    }
    return out;
}

TEST(CssRuleList, Shapes) {
    struct Case {
        std::string in;
        std::string dump;
    } cases[] = {
        {"", ""},
        {" /* only a comment */ \n", ""},
        {"a{}", "S[a]{}"},
        {"{color:red}", ""},
        {"a; b { x: 1 }", "S[b]{x:1;}"},
        {"p { color: red } trailing", "S[p]{color:red;}"},
        {"@MEDIA print { p { color: red } }", "@media[print]{S[p]{color:red;}}"},
        {"@import url(a.css) screen;", "@import[url(a.css) screen];"},
        {"@foo bar", "@foo[bar];"},
        {"@font-face { font-family: X; src: url(x.ttf) }", "@font-face[]{font-family:X;src:url(x.ttf);}"},
        {"@keyframes k { from { opacity: 0 } }", "@keyframes[k]raw{from { opacity: 0 }}"},
        {"@ { a } b{}", "S[b]{}"},
        {"@; b{}", "S[b]{}"},
        {"@layer a, b;", "@layer[a, b];"},
        {"@la\\79 er x{}", "@la\\79 er[x]raw{}"},  // the escape stays as written in the name
        {"a /* c */ > b {}", "S[a  > b]{}"},
        // A nested rule or at-rule is skipped whole; the declarations around it are kept.
        {"a { b { c: d } }", "S[a]{}"},
        {"a { color: red; b:hover { c: d } }", "S[a]{color:red;}"},
        {"a{color:red; b{x:y} margin:0}", "S[a]{color:red;margin:0;}"},
        {"a{@media screen{div{;}} a:b}", "S[a]{a:b;}"},
        {"a{@page :first { margin: 0 } b:c}", "S[a]{b:c;}"},
        {"@supports (display: grid) { @media print { a {} } }", "@supports[(display: grid)]{@media[print]{S[a]{}}}"},
        {"@page :first { margin: 0 }", "@page[:first]{margin:0;}"},
    };
    for (const auto& c : cases) {
        auto r = parse_css_rules(c.in);
        ASSERT_TRUE(r.is_ok()) << c.in << " -> " << r.error().message;
        EXPECT_EQ(dump(r.value()), c.dump) << c.in;
    }
}

class RecordingSink : public CssEventSink {
public:
    void add_count(std::string_view, std::uint64_t) override {}
    void stylesheet_rejected(const CssSyntaxError& error) override { events.push_back("rejected " + text(error)); }
    void syntax_error_recovered(const CssSyntaxError& error) override { events.push_back(text(error)); }
    static std::string text(const CssSyntaxError& error) {
        return error.message + " @" + std::to_string(error.offset);
    }
    std::vector<std::string> events;
};

TEST(CssRuleList, MarkupCommentTokensAreSkippedAtTheTopLevelOnly) {
    struct Case {
        std::string in;
        std::string dump;
    } cases[] = {
        {"<!-- p{color:red} -->", "S[p]{color:red;}"},
        {"<!--p{color:red}-->a{x:1}", "S[p]{color:red;}S[a]{x:1;}"},
        {"--> <!-- -->", ""},
        {"@media print{<!-- p{color:red}}", "@media[print]{S[<!-- p]{color:red;}}"},  // a selector there
    };
    for (const auto& c : cases) EXPECT_EQ(dump(parse_css_rules(c.in).value()), c.dump) << c.in;
}

TEST(CssRuleList, EndOfTextClosesBlocksAndCommentsAndStrayBracesAreSkipped) {
    struct Case {
        std::string in;
        std::string dump;
        std::vector<std::string> events;
    } cases[] = {
        {"a{color:red} b{color:blue", "S[a]{color:red;}S[b]{color:blue;}", {"unterminated block @14"}},
        {"a{color:red} } b{color:blue}", "S[a]{color:red;}S[b]{color:blue;}", {"unexpected closing brace @13"}},
        {"a{} }", "S[a]{}", {"unexpected closing brace @4"}},
        {"a{color:red} /* note", "S[a]{color:red;}", {"unterminated comment @13"}},
        {"a { color: red; /* x", "S[a]{color:red;}", {"unterminated block @2", "unterminated comment @16"}},
        {"a { b: c /* x } ", "S[a]{b:c;}", {"unterminated block @2", "unterminated comment @9"}},
        {"{color:red", "", {"unterminated block @0"}},
        {"a /* x", "", {"unterminated comment @2"}},
        {"@foo bar /* x", "@foo[bar];", {"unterminated comment @9"}},
        {"@media print { a { color: red }", "@media[print]{S[a]{color:red;}}", {"unterminated block @13"}},
        {"@media x { a { b: c", "@media[x]{S[a]{b:c;}}", {"unterminated block @9", "unterminated block @13"}},
        {"@media x { a { b: c; /* } } }", "@media[x]{S[a]{b:c;}}",
         {"unterminated block @9", "unterminated comment @21", "unterminated block @13"}},
        {"@media x { }} a{}", "@media[x]{}S[a]{}", {"unexpected closing brace @12"}},
        {"@keyframes k { from { opacity: 0 }", "@keyframes[k]raw{from { opacity: 0 }}", {"unterminated block @13"}},
        {"@font-face { src: url(x)", "@font-face[]{src:url(x);}", {"unterminated block @11"}},
        {"@ { a", "", {"unterminated block @2"}},
        {"a { b { c: d", "S[a]{}", {"unterminated block @2", "unterminated block @6"}},
        {"a { --x: { y", "S[a]{--x:{ y;}", {"unterminated block @2", "unterminated block @9"}},
    };
    for (const auto& c : cases) {
        RecordingSink sink;
        EXPECT_EQ(dump(parse_css_rules_reporting(c.in, &sink)), c.dump) << c.in;
        EXPECT_EQ(sink.events, c.events) << c.in;
        // The plain entry keeps the same rules.
        auto plain = parse_css_rules(c.in);
        ASSERT_TRUE(plain.is_ok()) << c.in;
        EXPECT_EQ(dump(plain.value()), c.dump) << c.in;
    }
}

TEST(CssRuleList, OtherErrorsStillEndTheParseAndCarryOffsetsIntoTheWholeText) {
    struct Case {
        std::string in;
        CssSyntaxError error;
        std::vector<std::string> events;
    } cases[] = {
        {"a { b: 'x", {"unterminated string", 9}, {"unterminated block @2", "rejected unterminated string @9"}},
        {"p{} a[x='y {}", {"unterminated string", 13}, {"rejected unterminated string @13"}},
        {"@media print { a { b: 'x } }", {"unterminated string", 28},
         {"unterminated block @13", "unterminated block @17", "rejected unterminated string @28"}},
        {"} a { b: c; d: 'e", {"unterminated string", 17},
         {"unexpected closing brace @0", "unterminated block @4", "rejected unterminated string @17"}},
    };
    for (const auto& c : cases) {
        auto r = parse_css_rules(c.in);
        ASSERT_TRUE(r.is_err()) << c.in;
        EXPECT_EQ(r.error(), c.error) << c.in;
        RecordingSink sink;
        EXPECT_TRUE(parse_css_rules_reporting(c.in, &sink).empty()) << c.in;
        EXPECT_EQ(sink.events, c.events) << c.in;
    }
}

TEST(CssRuleList, ErrorInsideNestedBlockPointsIntoWholeText) {
    // The selector ".a\\\"" skips as an escape when the block is delimited, but cleaning opens a
    // string at the quotation mark: the error is found by the nested parse, whose base is 10.
    auto r = parse_css_rules("@media x { .a\\\" {} }");
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error(), (CssSyntaxError{"unterminated string", 16}));
}

TEST(CssRuleList, NestingLimit) {
    auto nested = [](int levels) {
        std::string s;
        for (int i = 0; i < levels; ++i) s += "@media x {";
        s += "a{}";
        for (int i = 0; i < levels; ++i) s += "}";
        return s;
    };
    auto ok = parse_css_rules(nested(128));
    ASSERT_TRUE(ok.is_ok());
    const std::vector<CssRule>* level = &ok.value();
    int depth = 0;
    while (!level->empty() && level->front().kind == CssRuleKind::AtRule) {
        level = &level->front().at_rule->block.rules;
        ++depth;
    }
    EXPECT_EQ(depth, 128);

    auto deep = parse_css_rules(nested(129));
    ASSERT_TRUE(deep.is_err());
    // The 129th block's content starts right after its "{".
    EXPECT_EQ(deep.error(), (CssSyntaxError{"at-rule nesting limit exceeded", 129 * 10}));
}

TEST(CssRuleList, RuleLimitEndToEnd) {
    std::string text;
    text.reserve(3000003);
    for (int i = 0; i < 1000001; ++i) text += "a{}";
    auto over = parse_css_rules(text);
    ASSERT_TRUE(over.is_err());
    EXPECT_EQ(over.error(), (CssSyntaxError{"rule limit exceeded", 3000003}));
}

TEST(CssRuleList, RuleLimitBoundaryAndNestedCounting) {
    // The counters start where a long stylesheet would have left them.
    CssParseLimits limits;
    limits.rules = kMaxRulesPerParse - 1;
    auto ok = parse_css_rules("a{}", 0, 0, limits);
    ASSERT_TRUE(ok.is_ok());
    EXPECT_EQ(limits.rules, kMaxRulesPerParse);

    // Nested rules count while their block is parsed, before the at-rule that holds them:
    // the nested rule is the millionth, the @media rule the one too many.
    limits.rules = kMaxRulesPerParse - 1;
    auto nested = parse_css_rules("@media x{b{}}", 100, 0, limits);
    ASSERT_TRUE(nested.is_err());
    EXPECT_EQ(nested.error(), (CssSyntaxError{"rule limit exceeded", 100 + 13}));

    limits.rules = kMaxRulesPerParse - 1;
    auto inner = parse_css_rules("@media x{b{} c{}}", 0, 0, limits);
    ASSERT_TRUE(inner.is_err());
    EXPECT_EQ(inner.error(), (CssSyntaxError{"rule limit exceeded", 16}));
}

TEST(CssRuleList, DeclarationLimitIsSharedAcrossRules) {
    CssParseLimits limits;
    limits.declarations = kMaxDeclarationsPerParse - 2;
    auto ok = parse_css_rules("a{b:1} c{d:2}", 0, 0, limits);
    ASSERT_TRUE(ok.is_ok());
    auto over = parse_css_rules("e{f:1}", 7, 0, limits);
    ASSERT_TRUE(over.is_err());
    EXPECT_EQ(over.error(), (CssSyntaxError{"declaration limit exceeded", 9}));
}

TEST(CssRuleList, InputSizeLimit) {
    const std::string at_limit(CSS_MAX_INPUT_BYTES, ' ');
    EXPECT_TRUE(parse_css_rules(at_limit).is_ok());
    const std::string over(CSS_MAX_INPUT_BYTES + 1, ' ');
    EXPECT_EQ(parse_css_rules(over).error(), (CssSyntaxError{"input exceeds 67108864 bytes", 67108864}));
}

TEST(CssRuleList, ReportingEntryWithoutSinkOrOverTheSizeLimit) {
    EXPECT_EQ(dump(parse_css_rules_reporting("} p { color: red", nullptr)), "S[p]{color:red;}");
    EXPECT_TRUE(parse_css_rules_reporting("a{b:'c", nullptr).empty());
    RecordingSink sink;
    EXPECT_TRUE(parse_css_rules_reporting(std::string(CSS_MAX_INPUT_BYTES + 1, ' '), &sink).empty());
    EXPECT_EQ(sink.events, std::vector<std::string>{"rejected input exceeds 67108864 bytes @67108864"});
}

TEST(CssRuleList, RecoveredErrorsAreBoundedPerParse) {
    RecordingSink sink;
    const std::string braces(100000, '}');
    EXPECT_EQ(dump(parse_css_rules_reporting(braces + "a{}", &sink)), "S[a]{}");
    ASSERT_EQ(sink.events.size(), kMaxRecoveredErrorsPerParse);
    EXPECT_EQ(sink.events.back(), "unexpected closing brace @" + std::to_string(kMaxRecoveredErrorsPerParse - 1));
}

TEST(CssRuleList, AtRuleNameLists) {
    for (const char* name : {"media", "layer", "scope", "supports", "container", "starting-style"}) {
        EXPECT_TRUE(is_nested_rules_at_rule(name)) << name;
        EXPECT_FALSE(is_declaration_at_rule(name)) << name;
    }
    for (const char* name : {"page", "property", "counter-style", "view-transition", "font-face"}) {
        EXPECT_TRUE(is_declaration_at_rule(name)) << name;
        EXPECT_FALSE(is_nested_rules_at_rule(name)) << name;
    }
    EXPECT_FALSE(is_nested_rules_at_rule("Media"));
    EXPECT_FALSE(is_declaration_at_rule("keyframes"));
}

}  // namespace
}  // namespace qm::css
