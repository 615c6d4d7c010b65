#include "css/selector_matcher.h"

#include <gtest/gtest.h>

#include "css_test_print.h"

#include <string>
#include <vector>

#include "css/selector_parser.h"

namespace qm::css {
namespace {

// "tag#id.class.class": the identity part of a record.
ElementInfo node(std::string_view spec) {
    ElementInfo e;
    std::string* target = &e.tag;
    std::string buffer;
    auto flush = [&] {
        if (target == &e.tag) {
            e.tag = buffer;
        } else if (e.id && target == &*e.id) {
            *e.id = buffer;
        } else {
            e.classes.push_back(buffer);
        }
        buffer.clear();
    };
    for (char c : spec) {
        if (c == '#' || c == '.') {
            flush();
            if (c == '#') {
                e.id = std::string();
                target = &*e.id;
            } else {
                target = nullptr;
            }
        } else {
            buffer.push_back(c);
        }
    }
    flush();
    e.is_defined = e.tag.find('-') == std::string::npos ? 1 : 0;
    return e;
}

// The record as a story's sibling or child list holds it: its subtree, and no sibling lists
// at any depth.
ElementInfo as_listed(ElementInfo e) {
    e.preceding_siblings = {};
    e.following_siblings = {};
    std::vector<ElementInfo> kids(e.children.begin(), e.children.end());
    for (auto& k : kids) k = as_listed(std::move(k));
    e.children = std::move(kids);
    return e;
}

// Gives the children their positions and sibling lists, then hangs them under the parent.
// Without chained siblings the lists hold the story's records (as_listed). With chained
// siblings every listed record carries its own sibling lists too, as a plain reference walk
// reads them (the copies grow quickly: keep such lists short).
ElementInfo with_children(ElementInfo parent, std::vector<ElementInfo> kids, bool chained_siblings = true) {
    const auto count = static_cast<std::uint32_t>(kids.size());
    for (std::uint32_t i = 0; i < count; ++i) {
        ElementInfo& k = kids[i];
        k.child_position = i + 1;
        k.child_count = count;
        std::uint32_t type_pos = 0, type_count = 0;
        for (std::uint32_t j = 0; j < count; ++j) {
            if (kids[j].tag != k.tag) continue;
            ++type_count;
            if (j <= i) ++type_pos;
        }
        k.type_position = type_pos;
        k.type_count = type_count;
    }
    std::vector<ElementInfo> listed;
    listed.reserve(count);
    for (const auto& k : kids) listed.push_back(chained_siblings ? k : as_listed(k));
    if (chained_siblings) {
        const std::vector<ElementInfo> subtrees = listed;
        for (std::uint32_t i = 0; i < count; ++i) {
            listed[i].preceding_siblings = std::vector<ElementInfo>(listed.begin(), listed.begin() + i);
            listed[i].following_siblings = std::vector<ElementInfo>(subtrees.begin() + i + 1, subtrees.end());
        }
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        kids[i].children = listed[i].children;
        kids[i].preceding_siblings = std::vector<ElementInfo>(listed.begin(), listed.begin() + i);
        kids[i].following_siblings = std::vector<ElementInfo>(listed.begin() + i + 1, listed.end());
    }
    parent.children = std::move(kids);
    parent.is_empty = parent.children.empty() ? 1 : 0;
    return parent;
}

bool matches(std::string_view selector, const ElementInfo& element, const std::vector<ElementInfo>& ancestors = {},
             PseudoElement mode = PseudoElement::None) {
    const auto sel = parse_complex_selector(selector);
    EXPECT_TRUE(sel.has_value()) << selector;
    return sel && match_selector_entry(element, *sel, ancestors, mode);
}

// The child positions (from 1) of the parent's children that the selector matches.
std::vector<int> positions_matching(std::string_view selector, const ElementInfo& parent) {
    std::vector<int> got;
    for (const auto& child : parent.children)
        if (matches(selector, child, {parent})) got.push_back(static_cast<int>(child.child_position));
    return got;
}

TEST(CssSelectorMatch, IdentityAndFolding) {
    ElementInfo e = node("div#Main.Note.wide");
    e.attributes = {{"data-x", "Alpha beta"}, {"lang", "en-GB"}, {"empty", ""}};
    struct Case {
        std::string selector;
        bool match;
    } cases[] = {
        {"div", true},        {"DIV", true},          {"*", true},          {"span", false},
        {".note", true},      {".Note", true},        {".NOTE.wide", true}, {".note.missing", false},
        {"#main", true},      {"#MAIN", true},        {"#other", false},    {"div#main.wide", true},
        {"[data-x]", true},   {"[DATA-X]", true},     {"[data-y]", false},
        {"[data-x='Alpha beta']", true},              {"[data-x='alpha beta']", false},
        {"[data-x='alpha BETA' i]", true},            {"[data-x~=beta]", true},
        {"[data-x~=bet]", false},                     {"[data-x~='']", false},
        {"[lang|=en]", true}, {"[lang|=en-gb]", false}, {"[lang|=en-gb i]", true}, {"[lang|=e]", false},
        {"[data-x^=Alp]", true},                      {"[data-x$=eta]", true},
        {"[data-x*='a b']", true},                    {"[data-x*=z]", false},
        {"[data-x^='']", false}, {"[data-x$='']", false}, {"[data-x*='']", false},  // empty: nothing
        {"[empty^='']", false}, {"[empty$=\"\"]", false}, {"[empty*='']", false},
        {"[data-x='']", false}, {"[empty='']", true},  {"[data-x^=]", false},   // no value holds nothing
        {"[empty~='']", false},
    };
    for (const auto& c : cases) EXPECT_EQ(matches(c.selector, e), c.match) << c.selector;

    ElementInfo english = node("p");
    english.attributes = {{"lang", "english"}};
    EXPECT_FALSE(matches("[lang|=en]", english));
}

TEST(CssSelectorMatch, PositionalPseudoClasses) {
    // ul > li, li, p, li, li: positions 1..5, li type positions 1..4 of 4.
    const ElementInfo list = with_children(node("ul"), {node("li"), node("li"), node("p"), node("li"), node("li")});
    struct Case {
        std::string selector;
        std::vector<int> matching_positions;
    } cases[] = {
        {":first-child", {1}},
        {":last-child", {5}},
        {":only-child", {}},
        {"li:first-of-type", {1}},
        {"li:last-of-type", {5}},
        {":only-of-type", {3}},
        {":nth-child(even)", {2, 4}},
        {":nth-child(odd)", {1, 3, 5}},
        {":nth-child(3)", {3}},
        {":nth-child(2n+1)", {1, 3, 5}},
        {":nth-child(-n+3)", {1, 2, 3}},
        {":nth-child(0n+0)", {}},
        {":nth-child(0)", {}},
        {":nth-child(n+4)", {4, 5}},
        {":nth-child(-2n+5)", {1, 3, 5}},
        {":nth-last-child(1)", {5}},
        {":nth-last-child(2n)", {2, 4}},
        {"li:nth-of-type(even)", {2, 5}},
        {"li:nth-of-type(odd)", {1, 4}},
        {"li:nth-of-type(3)", {4}},
        {"li:nth-of-type(n+2)", {2, 4, 5}},
        {"li:nth-last-of-type(1)", {5}},
        {"li:nth-last-of-type(-n+2)", {4, 5}},
    };
    for (const auto& c : cases) EXPECT_EQ(positions_matching(c.selector, list), c.matching_positions) << c.selector;
    // nth-last-child(1) holds exactly where last-child does.
    for (const auto& child : list.children)
        EXPECT_EQ(matches(":nth-last-child(1)", child), matches(":last-child", child));
}

TEST(CssSelectorMatch, NthChildOf) {
    const ElementInfo parent = with_children(
        node("div"), {node("p.x"), node("p"), node("p.x"), node("p.x"), node("span.x"), node("p.x")});
    struct Case {
        std::string selector;
        std::vector<int> matching_positions;
    } cases[] = {
        {":nth-child(2 of .x)", {3}},
        {":nth-child(odd of .x)", {1, 4, 6}},
        {":nth-child(2n of p.x, span)", {3, 5}},
        {"p:nth-child(1 of span)", {}},  // the element must itself match S
    };
    for (const auto& c : cases) EXPECT_EQ(positions_matching(c.selector, parent), c.matching_positions) << c.selector;
    const auto s = parse_compound_selector(".x").value();
    EXPECT_EQ(count_preceding_siblings_matching(parent.children[5].preceding_siblings, {s}), 4u);
}

TEST(CssSelectorMatch, SimpleSelectorsAfterPseudoClassesAndNestedArguments) {
    ElementInfo p3 = node("p.a"), p4 = node("p.b"), p6 = node("p#i3.b");
    p3.attributes = {{"href", "-bar"}};
    p4.attributes = {{"data-k", "v"}};
    p6.attributes = {{"href", "-bar"}};
    const ElementInfo parent = with_children(node("div"), {node("li.c"), node("li"), p3, p4, node("p.a"), p6});
    struct Case {
        std::string selector;
        std::vector<int> matching_positions;
    } cases[] = {
        {"li:first-of-type.c", {1}},
        {"LI:FIRST-OF-TYPE.C", {1}},
        {"li.c:first-of-type", {1}},
        {"li:last-of-type.c", {}},
        {":first-child.c", {1}},
        {":first-child#x", {}},
        {"li:hover.c", {}},
        {"p:nth-last-of-type(2)[href=\"-bar\"]", {}},
        {"p:nth-last-of-type(1)[href=\"-bar\"]", {6}},
        {"p:nth-of-type(odd)[href]", {3}},
        {"p:nth-child(3).a[href='-bar']", {3}},
        {"p:not(.a).b", {4, 6}},
        {"p:not(.a)#i3", {6}},
        {"p:is(.a)[href]", {3}},
        {":nth-child(2 of :not([DATA-K]))", {2}},
        {":nth-child(2 of :not([DATA-K])).b", {}},
        {"p:nth-child(2n+1 of :is(.a,.b))", {3, 5}},
        {"p:nth-child(2n+1 of :is(.a, .b)).b", {}},
        {"p:nth-child(2n of :where(.a, .b), li)", {4, 6}},
        {"[data-k^='']", {}},
        {"[data-k$='']", {}},
        {"[data-k*='']", {}},
        {"[data-k^=v]", {4}},
    };
    for (const auto& c : cases) EXPECT_EQ(positions_matching(c.selector, parent), c.matching_positions) << c.selector;
}

TEST(CssSelectorMatch, FlagsLanguageAndDirection) {
    ElementInfo root = node("html");
    root.is_root = 1;
    ElementInfo custom = node("my-widget");
    custom.is_empty = 1;
    custom.lang = "EN-us";
    custom.dir = "rtl";
    const ElementInfo bare = node("p");
    struct Case {
        std::string selector;
        const ElementInfo* element;
        bool match;
    } cases[] = {
        {":root", &root, true},          {":scope", &root, true},          {":root", &custom, false},
        {":empty", &custom, true},       {":empty", &bare, false},         {":defined", &bare, true},
        {":defined", &custom, false},    {":lang(en)", &custom, true},     {":lang(en-US)", &custom, true},
        {":lang(e)", &custom, false},    {":lang(en-us-x)", &custom, false}, {":lang(en)", &bare, false},
        {":dir(rtl)", &custom, true},    {":dir(ltr)", &custom, false},    {":dir(ltr)", &bare, false},
        {":hover", &bare, false},        {"p:focus", &bare, false},
        {"p:not(.a)", &bare, true},      {"p:not(p, .a)", &bare, false},
        {":is(span, p)", &bare, true},   {":where(span)", &bare, false},
    };
    for (const auto& c : cases) EXPECT_EQ(matches(c.selector, *c.element), c.match) << c.selector;
    EXPECT_TRUE(lang_range_matches("en", "EN-us"));
    EXPECT_FALSE(lang_range_matches("en", "english"));
    EXPECT_TRUE(lang_range_matches("EN", "en"));
}

TEST(CssSelectorMatch, PseudoElementRequests) {
    const ElementInfo p = node("p");
    using M = PseudoElement;
    struct Case {
        std::string selector;
        M mode;
        bool match;
    } cases[] = {
        {"p", M::None, true},          {"p", M::Before, true},           {"p", M::FirstLine, true},
        {"p::before", M::None, false}, {"p::before", M::Before, true},   {"p::before", M::After, false},
        {"p::after", M::After, true},  {"p::marker", M::Marker, true},   {"::footnote-call", M::FootnoteCall, true},
        {"::footnote-marker", M::FootnoteMarker, true}, {"::first-letter", M::FirstLetter, true},
        {"::first-line", M::FirstLine, true},           {"::first-line", M::FirstLetter, false},
        {"p:not(::before)", M::Before, false},          {"p:not(::before)", M::None, true},
        {"div p::before", M::Before, true},  // ancestors are tested with the same request
    };
    const std::vector<ElementInfo> ancestors = {node("div")};
    for (const auto& c : cases) EXPECT_EQ(matches(c.selector, p, ancestors, c.mode), c.match) << c.selector;
}

TEST(CssSelectorMatch, CombinatorsWalkRightToLeftWithBacktracking) {
    const std::vector<ElementInfo> sdd = {node("section"), node("div"), node("div")};
    const ElementInfo p = node("p");
    struct Case {
        std::string selector;
        bool match;
    } cases[] = {
        {"section > div p", true},  // the nearest div fails, the outer one is tried next
        {"section div p", true},
        {"section > p", false},
        {"div > p", true},
        {"section > div > div > p", true},
        {"section > div > p", false},
        {"div div div p", false},
        {"section p", true},
        {"article p", false},
        {"p", true},
    };
    for (const auto& c : cases) EXPECT_EQ(matches(c.selector, p, sdd), c.match) << c.selector;
    EXPECT_FALSE(matches("ul > li", node("li")));
    EXPECT_TRUE(matches("ul > li", node("li"), {node("ul")}));
}

struct SiblingCase {
    std::string selector;
    std::size_t index;  // of the parent's child that is matched
    bool match;
};

void expect_sibling_cases(const ElementInfo& parent, const std::vector<SiblingCase>& cases) {
    for (const auto& c : cases)
        EXPECT_EQ(matches(c.selector, parent.children[c.index], {parent}), c.match) << c.selector;
}

TEST(CssSelectorMatch, SiblingCombinators) {
    const ElementInfo parent =
        with_children(node("div"), {node("h1"), node("p.a"), node("p.b"), node("a"), node("b"), node("b"), node("c")});
    expect_sibling_cases(parent, {
        {"h1 + p", 1, true},
        {"h1 + p", 2, false},  // separated by another element
        {"h1 ~ p", 2, true},
        {"p.a + p.b", 2, true},
        {"h1 ~ p.a ~ p", 2, true},
        {"a ~ b ~ c", 6, true},
        {"a + b ~ c", 6, true},   // the nearest b fails "a +", the farther one holds
        {"a + b + c", 6, false},
        {"div > h1 ~ c", 6, true},
        {"section > h1 ~ c", 6, false},
        {"h1 + p", 0, false},     // no preceding sibling
    });
}

// The story's records: a sibling in an element's list carries no siblings of its own, so chains
// continue through the part of the element's list before that sibling.
TEST(CssSelectorMatch, SiblingChainsThroughRecordsWithoutOwnSiblings) {
    const ElementInfo parent = with_children(
        node("div"), {node("h1"), node("p"), node("p"), node("ul"), node("a"), node("b"), node("c"), node("d")}, false);
    ASSERT_TRUE(parent.children[2].preceding_siblings[1].preceding_siblings.empty());
    expect_sibling_cases(parent, {
        {"h1 + p + p", 2, true},
        {"h1 + p + p", 1, false},
        {"h1 + p + p + p", 2, false},
        {"h1 ~ p ~ ul", 3, true},
        {"h1 ~ p ~ p ~ ul", 3, true},
        {"h1 ~ p ~ p ~ p ~ ul", 3, false},
        {"p ~ h1 ~ ul", 3, false},  // the order of the chain counts
        {"h1 + p ~ d", 7, true},
        {"ul + a + b + c + d", 7, true},
        {"h1 + p + p + ul + a + b + c + d", 7, true},
        {"p + p + ul + b + c + d", 7, false},
        {"div > h1 + p + p", 2, true},
        {"section > h1 + p + p", 2, false},
    });
}

// A sibling reached through a chain or through :has() is one place of its parent's row of
// children: what it tests of its own siblings is read from that row, not from its record.
TEST(CssSelectorMatch, SiblingListPseudoClassesOnChainedSiblings) {
    // div: h1, p, p.x, p, p, ul > (li.a, li), p.x, span
    const ElementInfo parent = with_children(
        node("div"), {node("h1"), node("p"), node("p.x"), node("p"), node("p"),
                      with_children(node("ul"), {node("li.a"), node("li")}, false), node("p.x"), node("span")},
        false);
    expect_sibling_cases(parent, {
        // nth-child(... of S) on a chained sibling counts the siblings before it in the row.
        {"p:nth-child(2 of p) + p", 3, true},
        {"p:nth-child(3 of p) + p", 4, true},
        {"p:nth-child(even of p) ~ ul", 5, true},
        {"p:nth-child(2 of p) + p", 2, false},
        {"p:nth-child(2 of .x) + span", 7, true},
        {"p.x:nth-child(1 of .x) + span", 7, false},  // the second .x
        {"p.x:nth-child(1 of .x) ~ span", 7, true},
        {"h1 + p:nth-child(odd of p) + p", 2, true},
        {"h1 + p:nth-child(even of p) + p", 2, false},
        // The index-based family reads the positions every record carries.
        {"h1:first-child + p:nth-child(2) + p", 2, true},
        {"p:first-child ~ p", 2, false},
        {"p:nth-of-type(2) + p", 3, true},
        {"p:nth-last-child(4) ~ span", 7, true},
        {"ul:only-of-type + p:last-of-type", 6, true},
        {"ul:only-child + p", 6, false},
        // :has() with a sibling item on a chained sibling reads the rest of the row, the
        // matched element and the siblings after it included.
        {"ul:has(+ p.x) + p", 6, true},
        {"ul:has(~ span) ~ span", 7, true},
        {"p:has(+ ul) + ul", 5, true},
        {"h1:has(~ ul) + p", 1, true},
        {"h1:has(~ p:nth-child(3 of p)) + p", 1, true},  // counts past the matched p
        {"p:has(+ span) + ul", 5, false},
        {"h1:has(~ .nope) ~ ul", 5, false},
        {"ul:has(> li.a) + p", 6, true},
        {"ul:has(> li:nth-child(2 of li)) + p", 6, true},
        {"ul:has(> li.a:has(+ li)) ~ span", 7, true},
    });
    // Records reached as children of a :has() anchor stand in the anchor's row of children.
    const ElementInfo body = with_children(node("body"), {parent}, false);
    struct Case {
        std::string selector;
        bool match;
    } cases[] = {
        {"div:has(> p.x:nth-child(2 of .x))", true},
        {"div:has(> p.x:nth-child(3 of .x))", false},
        {"div:has(> ul:has(+ p.x))", true},
        {"div:has(ul:has(~ span))", true},
        {"div:has(li:nth-child(2 of li))", true},
        {"div:has(> h1:has(+ ul))", false},
    };
    for (const auto& c : cases) EXPECT_EQ(matches(c.selector, body.children[0], {body}), c.match) << c.selector;
}

TEST(CssSelectorMatch, MissingCombinatorsCountAsDescendant) {
    ComplexSelector sel;
    sel.compounds = {parse_compound_selector("section").value(), parse_compound_selector("div").value(),
                     parse_compound_selector("p").value()};
    sel.combinators = {Combinator::Child};  // aligned right: "section ? div > p"
    const ElementInfo p = node("p");
    EXPECT_TRUE(match_selector_entry(p, sel, std::vector{node("section"), node("x"), node("div")}, PseudoElement::None));
    EXPECT_FALSE(match_selector_entry(p, sel, std::vector{node("section"), node("div"), node("x")}, PseudoElement::None));
    EXPECT_FALSE(match_selector_entry(p, ComplexSelector{}, {}, PseudoElement::None));
}

// Selectors the matcher does not read are invalid as a whole, so they match nothing, where
// dropping the unread part would match more than the selector says.
TEST(CssSelectorMatch, UnreadableSelectorsAreInvalidNotWidened) {
    const char* invalid[] = {
        "p:nth-child(+ 1)", "p:nth-child(3 n)", "li:nth-child(foo)", "p:not(div p)", "p:is(div p)",
        "p:where(div > p)", "p:not(div, span p)", "div:has(em:nth-child(5) .x)", "div:has(> section > img)",
        "p, :foo", ":unknown", "p:not()", "p:is()", "div:has()", "p::nonsense", "a >", "> a", "a > > b",
        "a + ~ b", "p:",
    };
    for (const char* text : invalid) {
        EXPECT_FALSE(parse_complex_selector(text).has_value()) << text;
        EXPECT_TRUE(parse_selector_list(text).empty()) << text;
    }

    const ElementInfo p = node("p");
    const ElementInfo div = with_children(node("div"), {p});
    const ElementInfo& inner = div.children[0];
    struct Case {
        std::string selector;
        const ElementInfo* element;
        bool match;
    } cases[] = {
        {"p:not(div)", &inner, true},    {"p:is(p, span)", &inner, true}, {"p:nth-child(2n + 1)", &inner, true},
        {"p:nth-child( -n+ 1 )", &inner, true}, {"p:visited", &inner, false},  {"p::before", &inner, false},
    };
    for (const auto& c : cases) EXPECT_EQ(matches(c.selector, *c.element, {div}), c.match) << c.selector;

    const ElementInfo b = node("p#b");
    EXPECT_FALSE(matches("#a#b", b));  // two ids never hold at once
    EXPECT_FALSE(matches("#b#a", b));
    EXPECT_TRUE(matches("#b#B", b));
}

TEST(CssSelectorMatch, Has) {
    // div > (section > img, p), then a following p sibling.
    ElementInfo section = with_children(node("section"), {node("img")});
    ElementInfo div = with_children(node("div"), {section, node("p")});
    const ElementInfo body = with_children(node("body"), {div, node("p.next"), node("span")});
    const ElementInfo& anchor = body.children[0];
    struct Case {
        std::string selector;
        bool match;
    } cases[] = {
        {"div:has(> img)", false},  // the image is a grandchild
        {"div:has(img)", true},
        {"div:has(> p)", true},
        {"div:has(+ p)", true},
        {"div:has(+ span)", false},  // only the first following sibling
        {"div:has(~ span)", true},
        {"div:has(~ .nope, img)", true},
        {"div:has(section:has(> img))", true},
        {"div:not(:has(img))", false},
        {"div:has(.nope)", false},
    };
    for (const auto& c : cases) EXPECT_EQ(matches(c.selector, anchor, {body}), c.match) << c.selector;
    const auto rel = parse_relative_selector("img").value();
    EXPECT_TRUE(match_selector_combinator(rel, anchor));
    EXPECT_FALSE(match_selector_combinator(parse_relative_selector("> img").value(), anchor));
}

TEST(CssSelectorMatch, HostileSelectorsStayPolynomial) {
    // 400 nested "a" ancestors and a chain of 40 descendant compounds that can never be
    // completed: plain backtracking would try every choice of ancestors.
    std::vector<ElementInfo> ancestors(400, node("a"));
    std::string chain = "x";
    for (int i = 0; i < 40; ++i) chain += " a";
    chain += " p";
    EXPECT_FALSE(matches(chain, node("p"), ancestors));
    // Subsequent-sibling candidates are tried nearest first and every one fails.
    std::string siblings = "x";
    for (int i = 0; i < 40; ++i) siblings += " a ~";
    siblings += " p";
    std::vector<ElementInfo> kids(300, node("a"));
    kids.push_back(node("p"));
    const ElementInfo parent = with_children(node("div"), kids, false);
    EXPECT_FALSE(matches(siblings, parent.children.back(), std::vector<ElementInfo>(400, node("a"))));

    // Nested :has() over a deep chain: each level would rescan the whole subtree.
    ElementInfo deep = node("div");
    for (int i = 0; i < 150; ++i) {
        ElementInfo parent = node("div");
        parent.children = {deep};
        deep = std::move(parent);
    }
    std::string has = "div";
    for (int i = 0; i < 20; ++i) has += ":has(div";
    has += ":has(x)";
    for (int i = 0; i < 20; ++i) has += ")";
    EXPECT_FALSE(matches(has, deep));
}

TEST(CssSelectorMatch, AnBArithmetic) {
    struct Case {
        AnB anb;
        std::int64_t p;
        bool match;
    } cases[] = {
        {{0, 3}, 3, true},   {{0, 3}, 4, false},  {{2, 1}, 1, true},   {{2, 1}, 4, false},
        {{-1, 3}, 3, true},  {{-1, 3}, 4, false}, {{3, -2}, 1, true},  {{3, 5}, 2, false},
        {{INT32_MIN, 1}, 1, true}, {{INT32_MIN, 1}, 2, false}, {{INT32_MAX, INT32_MIN}, 1, false},
    };
    for (const auto& c : cases) EXPECT_EQ(anb_matches(c.anb, c.p), c.match) << c.anb.a << "n+" << c.anb.b << " @" << c.p;
}

}  // namespace
}  // namespace qm::css

namespace qm::css {
namespace {

// The plain algorithm, without memoisation: right to left, every candidate tried in turn.
bool plain_step(const ComplexSelector& sel, std::size_t k, const ElementInfo& cur, std::span<const ElementInfo> anc,
                PseudoElement mode) {
    const auto ncomb = static_cast<std::int64_t>(sel.combinators.size());
    const std::int64_t index = static_cast<std::int64_t>(k) - (static_cast<std::int64_t>(sel.compounds.size()) - 1 - ncomb);
    const Combinator comb = index >= 0 && index < ncomb ? sel.combinators[static_cast<std::size_t>(index)]
                                                        : Combinator::Descendant;
    auto try_candidate = [&](const ElementInfo& cand, std::span<const ElementInfo> cand_anc) {
        if (!match_selector_compound(sel.compounds[k], cand, mode)) return false;
        return k == 0 || plain_step(sel, k - 1, cand, cand_anc, mode);
    };
    switch (comb) {
    case Combinator::Child:
        return !anc.empty() && try_candidate(anc.back(), anc.first(anc.size() - 1));
    case Combinator::NextSibling:
        return !cur.preceding_siblings.empty() && try_candidate(cur.preceding_siblings.back(), anc);
    case Combinator::SubsequentSibling:
        for (std::size_t j = cur.preceding_siblings.size(); j-- > 0;)
            if (try_candidate(cur.preceding_siblings[j], anc)) return true;
        return false;
    case Combinator::Descendant:
        for (std::size_t j = anc.size(); j-- > 0;)
            if (try_candidate(anc[j], anc.first(j))) return true;
        return false;
    }
    return false;
}

bool plain_match(const ElementInfo& e, const ComplexSelector& sel, std::span<const ElementInfo> anc,
                 PseudoElement mode = PseudoElement::None) {
    if (!match_selector_compound(sel.compounds.back(), e, mode)) return false;
    return sel.compounds.size() == 1 || plain_step(sel, sel.compounds.size() - 2, e, anc, mode);
}

struct Rng {
    std::uint32_t state;
    std::uint32_t next(std::uint32_t bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % bound;
    }
};

ElementInfo random_tree(Rng& rng, int depth, std::uint32_t most_children = 3) {
    static const char* kSpecs[] = {"a", "b", "a.x", "b.y", "c"};
    ElementInfo e = node(kSpecs[rng.next(5)]);
    if (depth == 0) return e;
    std::vector<ElementInfo> kids;
    const std::uint32_t count = rng.next(most_children + 1);
    for (std::uint32_t i = 0; i < count; ++i) kids.push_back(random_tree(rng, depth - 1, most_children));
    return with_children(std::move(e), std::move(kids));
}

constexpr const char* kCompounds[] = {"a", "b", ".x", ".y", "c", "*", "a:has(.x)", "b:has(> a)", ":not(.y)", "a:has(~ b)"};

std::string random_selector(Rng& rng, std::span<const char* const> compounds = kCompounds) {
    static const char* kCombinators[] = {" ", " > ", " + ", " ~ "};
    const auto n = static_cast<std::uint32_t>(compounds.size());
    std::string out = compounds[rng.next(n)];
    const std::uint32_t extra = rng.next(5);
    for (std::uint32_t i = 0; i < extra; ++i) out += std::string(kCombinators[rng.next(4)]) + compounds[rng.next(n)];
    return out;
}

// Every element of the tree with its ancestor chain.
void collect(const ElementInfo& e, std::vector<ElementInfo>& chain,
             std::vector<std::pair<const ElementInfo*, std::vector<ElementInfo>>>& out) {
    out.emplace_back(&e, chain);
    chain.push_back(e);
    for (const auto& child : e.children) collect(child, chain, out);
    chain.pop_back();
}

TEST(CssSelectorMatch, MemoisedWalkAgreesWithThePlainAlgorithm) {
    Rng rng{7};
    std::size_t matched = 0, total = 0;
    for (int round = 0; round < 30; ++round) {
        const ElementInfo tree = random_tree(rng, 4);
        std::vector<ElementInfo> chain;
        std::vector<std::pair<const ElementInfo*, std::vector<ElementInfo>>> items;
        collect(tree, chain, items);
        for (int s = 0; s < 20; ++s) {
            const std::string text = random_selector(rng);
            const auto sel = parse_complex_selector(text);
            ASSERT_TRUE(sel.has_value()) << text;
            for (const auto& [element, ancestors] : items) {
                const bool fast = match_selector_entry(*element, *sel, ancestors, PseudoElement::None);
                ASSERT_EQ(fast, plain_match(*element, *sel, ancestors)) << text;
                matched += fast ? 1 : 0;
                ++total;
            }
        }
    }
    // The generator must produce both outcomes for the comparison to mean anything.
    EXPECT_GT(matched, total / 20);
    EXPECT_LT(matched, total);
}

std::vector<ElementInfo> all_as_listed(const ElementInfoList& records) {
    std::vector<ElementInfo> out;
    for (const auto& r : records) out.push_back(as_listed(r));
    return out;
}

// The record of an element or ancestor as the story builds it: its own lists, holding records
// that list no siblings at any depth.
ElementInfo as_story_record(ElementInfo e) {
    e.preceding_siblings = all_as_listed(e.preceding_siblings);
    e.following_siblings = all_as_listed(e.following_siblings);
    e.children = all_as_listed(e.children);
    return e;
}

// Matching the story's records must answer as a plain walk over records that list everything.
TEST(CssSelectorMatch, StoryRecordsMatchLikeFullyListedRecords) {
    static constexpr const char* kSiblingReaders[] = {
        "a", "b", ".x", "c", ":nth-child(odd of .x)", "b:nth-child(2 of a, b)", "a:has(+ b)", "c:has(~ .y)",
        ":has(> :nth-child(2 of .x))", "*:has(b:has(+ .x))", ":not(:nth-child(1 of b))"};
    Rng rng{23};
    std::size_t matched = 0, total = 0;
    for (int round = 0; round < 30; ++round) {
        const ElementInfo tree = random_tree(rng, 4);
        std::vector<ElementInfo> chain;
        std::vector<std::pair<const ElementInfo*, std::vector<ElementInfo>>> items;
        collect(tree, chain, items);
        std::vector<std::pair<ElementInfo, std::vector<ElementInfo>>> story_items;
        for (const auto& [element, ancestors] : items) {
            std::vector<ElementInfo> story_ancestors;
            for (const auto& a : ancestors) story_ancestors.push_back(as_story_record(a));
            story_items.emplace_back(as_story_record(*element), std::move(story_ancestors));
        }
        for (int s = 0; s < 20; ++s) {
            const std::string text = random_selector(rng, kSiblingReaders);
            const auto sel = parse_complex_selector(text);
            ASSERT_TRUE(sel.has_value()) << text;
            for (std::size_t i = 0; i < items.size(); ++i) {
                const bool expected = plain_match(*items[i].first, *sel, items[i].second);
                const auto& [element, ancestors] = story_items[i];
                ASSERT_EQ(match_selector_entry(element, *sel, ancestors, PseudoElement::None), expected) << text;
                matched += expected ? 1 : 0;
                ++total;
            }
        }
    }
    EXPECT_GT(matched, total / 20);
    EXPECT_LT(matched, total);
}

// The records of a parent's children as the story builder lists them: one list whose records
// hold their subtrees and no siblings.
ElementInfoList story_children(const ElementInfo& parent) {
    std::vector<ElementInfo> records;
    for (const auto& child : parent.children) {
        ElementInfo record = child;
        record.preceding_siblings = {};
        record.following_siblings = {};
        record.children = story_children(child);
        records.push_back(std::move(record));
    }
    return records;
}

// Every element in document order with its ancestors, as the story builder hands them to the
// cascade: each element's sibling lists view its parent's list of children.
void collect_story(const ElementInfo& e, std::vector<ElementInfo>& chain,
                   std::vector<std::pair<ElementInfo, std::vector<ElementInfo>>>& out) {
    out.emplace_back(e, chain);
    chain.push_back(e);
    const ElementInfoList& row = e.children;
    for (std::size_t i = 0; i < row.size(); ++i) {
        ElementInfo child = row[i];
        child.preceding_siblings = row.slice(0, i);
        child.following_siblings = row.slice(i + 1, row.size());
        collect_story(child, chain, out);
    }
    chain.pop_back();
}

std::vector<std::pair<ElementInfo, std::vector<ElementInfo>>> story_elements(const ElementInfo& tree) {
    ElementInfo root = tree;
    root.children = story_children(tree);
    std::vector<ElementInfo> chain;
    std::vector<std::pair<ElementInfo, std::vector<ElementInfo>>> out;
    collect_story(root, chain, out);
    return out;
}

// Styling a document shares what each row of siblings taught earlier elements of the row: every
// element, matched in document order against every rule for the element and its ::before,
// answers as the plain walk does.
TEST(CssSelectorMatch, SharedRowMemosAgreeWithThePlainAlgorithm) {
    static constexpr const char* kSteps[] = {
        "a", "b", ".x", "c", "*", ":not(.y)", ":nth-child(odd of .x)", "b:nth-child(2n of a, b)", "a:has(+ b)",
        "c:has(~ .y)", "b:has(~ a)", ":not(:nth-child(1 of b))", ":not(::before)"};
    Rng rng{31};
    std::size_t matched = 0, total = 0;
    for (int round = 0; round < 12; ++round) {
        const ElementInfo tree = random_tree(rng, 3, 7);
        std::vector<ElementInfo> chain;
        std::vector<std::pair<const ElementInfo*, std::vector<ElementInfo>>> items;
        collect(tree, chain, items);
        const auto story = story_elements(tree);
        ASSERT_EQ(story.size(), items.size());
        std::vector<ComplexSelector> rules;
        for (int s = 0; s < 16; ++s) {
            const std::string text = random_selector(rng, kSteps) + (rng.next(4) == 0 ? "::before" : "");
            const auto sel = parse_complex_selector(text);
            ASSERT_TRUE(sel.has_value()) << text;
            rules.push_back(*sel);
        }
        const SiblingRowMemos memos;
        for (std::size_t i = 0; i < items.size(); ++i) {
            for (const auto& rule : rules) {
                for (const PseudoElement mode : {PseudoElement::None, PseudoElement::Before}) {
                    const bool expected = plain_match(*items[i].first, rule, items[i].second, mode);
                    ASSERT_EQ(match_selector_entry(story[i].first, rule, story[i].second, mode), expected)
                        << "round " << round << " element " << i;
                    matched += expected ? 1 : 0;
                    ++total;
                }
            }
        }
    }
    EXPECT_GT(matched, total / 20);
    EXPECT_LT(matched, total);
}

// A row of siblings taught its elements nothing that holds for another row at the same depth,
// nor for a pseudo-element, whose steps can fail where the element's hold.
TEST(CssSelectorMatch, SharedRowMemosKeepRowsAndRequestsApart) {
    const ElementInfo tree = with_children(node("div"), {with_children(node("section"), {node("b"), node("a"), node("a")}),
                                                         with_children(node("section"), {node("a"), node("a"), node("a")})});
    const auto story = story_elements(tree);
    const auto element = [&](std::size_t section, std::size_t child) -> const auto& {
        return story[1 + section * 4 + 1 + child];
    };
    const auto b_before_a = parse_complex_selector("b ~ a").value();
    const auto a_after_any = parse_complex_selector(":not(::before) ~ a").value();
    const SiblingRowMemos memos;
    const struct {
        std::size_t section, child;
        const ComplexSelector& rule;
        PseudoElement mode;
        bool match;
    } steps[] = {
        {0, 1, b_before_a, PseudoElement::None, true},    {1, 1, b_before_a, PseudoElement::None, false},
        {0, 2, b_before_a, PseudoElement::None, true},    {1, 2, b_before_a, PseudoElement::None, false},
        {0, 2, a_after_any, PseudoElement::None, true},   {0, 2, a_after_any, PseudoElement::Before, false},
        {0, 2, a_after_any, PseudoElement::None, true},   {1, 1, a_after_any, PseudoElement::Before, false},
        {1, 2, a_after_any, PseudoElement::None, true},
    };
    for (const auto& step : steps) {
        const auto& [record, ancestors] = element(step.section, step.child);
        EXPECT_EQ(match_selector_entry(record, step.rule, ancestors, step.mode), step.match)
            << "section " << step.section << " child " << step.child;
    }
}

// Plain depth-first search for a :has() descendant item, one compound test per record.
bool plain_has_descendant(const CompoundSelector& c, const ElementInfo& anchor) {
    for (const auto& child : anchor.children)
        if (match_selector_compound(c, child, PseudoElement::None) || plain_has_descendant(c, child)) return true;
    return false;
}

TEST(CssSelectorMatch, MemoisedHasAgreesWithPlainSearch) {
    static const char* kItems[] = {"a", ".x", "b:has(.y)", "a:has(b:has(c))", ":not(:has(a))", "c:has(> .x)"};
    Rng rng{11};
    std::size_t found = 0, total = 0;
    for (int round = 0; round < 25; ++round) {
        const ElementInfo tree = random_tree(rng, 4);
        std::vector<ElementInfo> chain;
        std::vector<std::pair<const ElementInfo*, std::vector<ElementInfo>>> items;
        collect(tree, chain, items);
        for (const char* text : kItems) {
            const auto rel = parse_relative_selector(text).value();
            for (const auto& item : items) {
                const bool fast = match_selector_combinator(rel, *item.first);
                ASSERT_EQ(fast, plain_has_descendant(rel.compound, *item.first)) << text;
                found += fast ? 1 : 0;
                ++total;
            }
        }
    }
    EXPECT_GT(found, total / 20);
    EXPECT_LT(found, total);
}

}  // namespace
}  // namespace qm::css
