#include "css/selector_parser.h"

#include <gtest/gtest.h>

#include "css_test_print.h"

#include <string>

namespace qm::css {
namespace {

std::string dump(const CompoundSelector& c);

std::string dump_list(const std::vector<CompoundSelector>& list) {
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i) out += (i ? "," : "") + dump(list[i]);
    return out;
}

std::string dump(const PseudoClass& p) {
    std::string out = ":" + std::to_string(static_cast<int>(p.kind));
    switch (p.kind) {
    case PseudoKind::Dir:
    case PseudoKind::Lang:
        out += "(" + p.text + ")";
        break;
    case PseudoKind::NthChildIndex:
    case PseudoKind::NthOfTypeIndex:
        out += "(" + std::to_string(p.index) + ")";
        break;
    case PseudoKind::NthChild:
    case PseudoKind::NthLastChild:
    case PseudoKind::NthOfType:
    case PseudoKind::NthLastOfType:
        out += "(" + std::to_string(p.anb.a) + "n" + std::to_string(p.anb.b) + ")";
        break;
    case PseudoKind::NthChildOf:
        out += "(" + std::to_string(p.anb.a) + "n" + std::to_string(p.anb.b) + " of " + dump_list(p.list) + ")";
        break;
    case PseudoKind::Not:
    case PseudoKind::Is:
    case PseudoKind::Where:
        out += "(" + dump_list(p.list) + ")";
        break;
    case PseudoKind::Has:
        out += "(";
        for (std::size_t i = 0; i < p.relatives.size(); ++i)
            out += (i ? "," : "") + std::to_string(static_cast<int>(p.relatives[i].combinator)) +
                   dump(p.relatives[i].compound);
        out += ")";
        break;
    default:
        break;
    }
    return out;
}

std::string dump(const CompoundSelector& c) {
    std::string out = c.tag.value_or("");
    if (c.id) out += "#" + *c.id;
    for (const auto& cls : c.classes) out += "." + cls;
    for (const auto& a : c.attributes) {
        out += "[" + a.name + "/" + std::to_string(static_cast<int>(a.op));
        if (a.value) out += "=" + *a.value;
        if (a.case_insensitive) out += " i";
        out += "]";
    }
    for (const auto& p : c.pseudo_classes) out += dump(p);
    return out;
}

std::string dump_compound(std::string_view text) {
    const auto c = parse_compound_selector(text);
    return c ? dump(*c) : "none";
}

TEST(CssCompoundSelector, HeadClassesIdsAndCase) {
    struct Case {
        std::string in;
        std::string dump;
    } cases[] = {
        {"DIV.Note#Main", "div#main.note"},
        {"a.b.c", "a.b.c"},
        {"#x#y", "#y:31"},  // two different ids: the compound matches nothing
        {".", "none"},
        {"", "none"},
        {"   ", "none"},
        {"*", "*"},
        {"*.a", "*.a"},
        {".\xC3\x89t\xC3\xA9", ".\xC3\x89t\xC3\xA9"},  // only ASCII letters fold
        {"p[ = a]", "p"},
        {"[ ]", "none"},
    };
    for (const auto& c : cases) EXPECT_EQ(dump_compound(c.in), c.dump) << c.in;
}

TEST(CssCompoundSelector, Attributes) {
    struct Case {
        std::string in;
        std::string dump;
    } cases[] = {
        {"[data-x]", "[data-x/0]"},
        {"[DATA-X='a b' i]", "[data-x/1=a b i]"},
        {"[data-x=a i]", "[data-x/1=a i]"},
        {"[data-x=a b c]", "[data-x/1=a]"},
        {"[data-x='a]", "[data-x/1]"},  // the bracket inside the open quote does not close
        {"[data-x=]", "[data-x/1]"},
        {"[data-x='']", "[data-x/1=]"},
        {"[lang|=en]", "[lang/3=en]"},
        {"[a~=b]", "[a/2=b]"},
        {"[a^=b][c$=d][e*=f]", "[a/4=b][c/5=d][e/6=f]"},
        {"[a='x=y' I]", "[a/1=x=y i]"},
        {"[a=\"it's\"]", "[a/1=it's]"},
        {"[a='b' j]", "[a/1=b]"},
        {"[a\\=b=c]", "[a\\=b/1=c]"},  // an escaped "=" belongs to the name
        {"[ns|a=b]", "[ns|a/1=b]"},
    };
    for (const auto& c : cases) EXPECT_EQ(dump_compound(c.in), c.dump) << c.in;
}

TEST(CssCompoundSelector, PseudoClassTable) {
    struct Case {
        std::string in;
        std::string dump;
    } cases[] = {
        {":root", ":0"},
        {":SCOPE", ":1"},
        {":empty", ":2"},
        {":defined", ":3"},
        {":dir(RTL)", ":4(rtl)"},
        {":dir(auto)", ":31"},
        {":lang('en-US')", ":5(en-us)"},
        {":lang(\"'fr'\")", ":5(fr)"},
        {":lang('')", ":31"},
        {":first-child", ":6"},
        {":last-child", ":7"},
        {":only-child", ":8"},
        {":first-of-type", ":9"},
        {":last-of-type", ":10"},
        {":only-of-type", ":11"},
        {":nth-child(even)", ":12"},
        {":nth-child(ODD)", ":13"},
        {":nth-child(3)", ":14(3)"},
        {":nth-child(+4294967295)", ":14(4294967295)"},
        {":nth-child(2n+1)", ":15(2n1)"},
        {":nth-child(2n+1 of .x, .y)", ":16(2n1 of .x,.y)"},
        {":nth-last-child(odd)", ":17(2n1)"},
        {":nth-of-type(even)", ":18"},
        {":nth-of-type(odd)", ":19"},
        {":nth-of-type(2)", ":20(2)"},
        {":nth-of-type(-n+2)", ":21(-1n2)"},
        {":nth-last-of-type(3n)", ":22(3n0)"},
        {":hover", ":23"},
        {"p::before", "p:24"},
        {"p:before", "p:24"},
        {"p:Before", "p:24"},
        {"::after", ":25"},
        {"::marker", ":26"},
        {"::footnote-call", ":27"},
        {"::footnote-marker", ":28"},
        {"::first-letter", ":29"},
        {"::first-line", ":30"},
        {":unknown-thing", "none"},  // an unknown pseudo-class invalidates the selector
        {":focus", ":31"},
        {"a:not(.x, )", "none"},
        {"a:not()", "none"},
        {"a:not(?\?\?)", "a:32(?\?\?)"},
        {"a:IS(b, c)", "a:33(b,c)"},
        {"a:where(.q)", "a:34(.q)"},
        {"div:has(> img)", "div:35(1img)"},
        {"div:has(img, + p, ~ .x)", "div:35(0img,2p,3.x)"},
        {"div:has()", "none"},
    };
    for (const auto& c : cases) EXPECT_EQ(dump_compound(c.in), c.dump) << c.in;
}

TEST(CssCompoundSelector, AnBForms) {
    struct Case {
        std::string in;
        std::string dump;
    } cases[] = {
        {"li:nth-child(2n+1)", "li:15(2n1)"},
        {"li:nth-child( 2n + 1 )", "li:15(2n1)"},
        {"li:nth-child(-n+3)", "li:15(-1n3)"},
        {"li:nth-child(n)", "li:15(1n0)"},
        {"li:nth-child(+n-2)", "li:15(1n-2)"},
        {"li:nth-child(3)", "li:14(3)"},
        {"li:nth-child(0)", "li:15(0n0)"},
        {"li:nth-child(-2)", "li:15(0n-2)"},
        {"li:nth-child(odd)", "li:13"},
        {"li:nth-last-child(odd)", "li:17(2n1)"},
        {"li:nth-last-child(5)", "li:17(0n5)"},
        {"li:nth-child(2N)", "li:15(2n0)"},
        {"li:nth-child(2n - 1)", "li:15(2n-1)"},
        {"li:nth-child(2n -1)", "li:15(2n-1)"},
        {"li:nth-child(-n+ 3)", "li:15(-1n3)"},
        // An unreadable argument invalidates the selector rather than widening it to li.
        {"li:nth-child(2nn+1)", "none"},
        {"li:nth-child(foo)", "none"},
        {"li:nth-child(2n+)", "none"},
        {"li:nth-child(n-)", "none"},
        {"li:nth-child(2147483648n)", "none"},
        {"li:nth-child(4294967296)", "none"},
        {"li:nth-child(+ 1)", "none"},
        {"li:nth-child(3 n)", "none"},
        {"li:nth-child(+ 2n)", "none"},
        {"li:nth-child(2n 1)", "none"},
        {"li:nth-child(2n+-1)", "none"},
        {"li:nth-child(2n+1 of ?\?\?)", "li:16(2n1 of ?\?\?)"},
        {"li:nth-child(2n+1 of )", "none"},
        {"li:NTH-CHILD(2)", "none"},  // the nth prefixes are case-sensitive
        {"li:nth-child", "none"},
        {"li:nth-of-type(x)", "none"},
        {"li:nth-last-of-type(x)", "none"},
    };
    for (const auto& c : cases) EXPECT_EQ(dump_compound(c.in), c.dump) << c.in;

    EXPECT_EQ(parse_anb("-"), std::nullopt);
    EXPECT_EQ(parse_anb(""), std::nullopt);
    EXPECT_EQ(parse_anb("+"), std::nullopt);
    EXPECT_EQ(parse_anb("-n-1"), (AnB{-1, -1}));
    EXPECT_EQ(parse_anb("n5"), std::nullopt);  // B needs its sign
    EXPECT_EQ(parse_nth_expression("EVEN"), (AnB{2, 0}));
    EXPECT_EQ(parse_nth_expression("-7"), (AnB{0, -7}));
}

TEST(CssCompoundSelector, ColonInsideBracketsOrQuotesDoesNotSplit) {
    EXPECT_EQ(dump_compound("a[href^='mailto:x']"), "a[href/4=mailto:x]");
    EXPECT_EQ(dump_compound("a[href^=\"a:b\"]:hover"), "a[href/4=a:b]:23");
}

TEST(CssCompoundSelector, RelativeAndListHelpers) {
    EXPECT_EQ(dump(parse_relative_selector("  ~  .x").value().compound), ".x");
    EXPECT_EQ(parse_relative_selector("+ p")->combinator, Combinator::NextSibling);
    EXPECT_FALSE(parse_relative_selector(">").has_value());
    EXPECT_EQ(functional_argument("LANG( en )", "lang"), std::optional<std::string_view>("en"));
    EXPECT_EQ(functional_argument("lang (en)", "lang"), std::nullopt);
    EXPECT_EQ(functional_argument("lang(en", "lang"), std::nullopt);
    EXPECT_FALSE(parse_compound_selector_list("not(, )", "not").has_value());
    EXPECT_EQ(split_nth_of("2n OF .a"), (std::pair<std::string_view, std::string_view>("2n", ".a")));
    EXPECT_FALSE(split_nth_of(" of .a").has_value());
}

std::string dump_complex(std::string_view text) {
    const auto c = parse_complex_selector(text);
    if (!c) return "none";
    std::string out = dump(c->compounds[0]);
    static const char* kSigns[] = {" ", ">", "+", "~"};
    for (std::size_t i = 0; i < c->combinators.size(); ++i)
        out += std::string(kSigns[static_cast<int>(c->combinators[i])]) + dump(c->compounds[i + 1]);
    return out;
}

TEST(CssComplexSelector, Combinators) {
    struct Case {
        std::string in;
        std::string dump;
    } cases[] = {
        {"ul > li", "ul>li"},
        {"ul>li", "ul>li"},
        {"a   b", "a b"},
        {"a\t\n b", "a b"},
        {"a\xC2\xA0" "b", "a b"},  // no-break space is white space
        {"> a b +", "none"},       // a combinator needs a compound on each side
        {"a > + b", "none"},
        {"a ~ b ~ c", "a~b~c"},
        {"a[x='> b'] c", "a[x/1=> b] c"},
        {"a:not(b > c, d) e", "none"},  // a complex selector inside :not() is not read
        {"a, b", "a, b"},          // a comma outside brackets belongs to the compound
        {"a\"b c", "a\"b c"},        // a quote at depth 0 is ordinary: whitespace after it splits
        {"a[x=\"b c] d", "a[x/1]"},    // a quote inside brackets runs to its close (here: the end)
        {"a[x=' b c", "a[x/1]"},       // an unterminated quote inside brackets swallows the rest
        {"a ) b", "a ) b"},            // a stray ")" is a compound of its own
        {">", "none"},
        {"   ", "none"},
        {"a . b", "none"},             // a compound that yields nothing fails the selector
    };
    for (const auto& c : cases) EXPECT_EQ(dump_complex(c.in), c.dump) << c.in;
}

TEST(CssComplexSelector, ListsAndSupports) {
    EXPECT_TRUE(parse_selector_list("a, , b c, .").empty());  // one invalid piece invalidates the list
    const SelectorList list = parse_selector_list("a, b c");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].compounds.size(), 2u);
    EXPECT_TRUE(supports_selector("a > b"));
    EXPECT_FALSE(supports_selector(""));
    EXPECT_FALSE(supports_selector("a #"));
}

std::string nest(const std::string& open, int levels, const std::string& inner) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += open;
    s += inner;
    for (int i = 0; i < levels; ++i) s += ")";
    return s;
}

TEST(CssComplexSelector, ArgumentNestingIsCapped) {
    struct Case {
        std::string open;
        std::string inner;
    } cases[] = {
        {":not(", "a"},
        {":is(", "a"},
        {":where(", "a"},
        {":has(", "a"},
        {":nth-child(2n of ", "a"},
    };
    for (const auto& c : cases) {
        const std::string ok = "p" + nest(c.open, 32, c.inner);
        const std::string deep = "p" + nest(c.open, 33, c.inner);
        EXPECT_TRUE(parse_complex_selector(ok).has_value()) << c.open;
        // Too deep makes the whole selector unparsable, not merely the inner item dropped.
        EXPECT_FALSE(parse_complex_selector(deep).has_value()) << c.open;
        EXPECT_FALSE(parse_compound_selector(deep).has_value()) << c.open;
        EXPECT_FALSE(supports_selector("x " + deep)) << c.open;
    }
    // Mixed kinds count together, and a too-deep item in a forgiving list is still fatal.
    std::string mixed = "p";
    for (int i = 0; i < 33; ++i) mixed += i % 2 ? ":is(" : ":has(";
    mixed += "a";
    for (int i = 0; i < 33; ++i) mixed += ")";
    EXPECT_FALSE(parse_complex_selector(mixed).has_value());
    EXPECT_FALSE(parse_complex_selector("p:is(b, " + nest(":not(", 32, "a") + ")").has_value());
    EXPECT_TRUE(parse_complex_selector("p:is(b, " + nest(":not(", 31, "a") + ")").has_value());
}

TEST(CssComplexSelector, StylesheetFlagPredicates) {
    struct Case {
        std::string in;
        bool positional;
        bool relatives;
    } cases[] = {
        {"a", false, false},
        {"li:first-child", true, false},
        {"li:nth-last-of-type(2)", true, false},
        {"li:nth-child(2 of .x)", true, true},
        {"a:not(:first-child)", true, false},
        {"a:is(:where(:only-child))", true, false},
        {"a:has(:first-child)", false, true},  // :has() items are not searched for positions
        {"a:not(:has(b))", false, true},
        {"a + b", false, true},
        {"a ~ b", false, true},
        {"a > b c", false, false},
        {"a:root:empty", false, false},
    };
    for (const auto& c : cases) {
        const auto sel = parse_complex_selector(c.in);
        ASSERT_TRUE(sel.has_value()) << c.in;
        EXPECT_EQ(selector_is_positional(*sel), c.positional) << c.in;
        EXPECT_EQ(selector_needs_relatives(*sel), c.relatives) << c.in;
    }
}

}  // namespace
}  // namespace qm::css
