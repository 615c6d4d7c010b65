#include "html/dom_query.h"

#include <gtest/gtest.h>

#include <string>

#include "html_test_util.h"

namespace qm::html {
namespace {

// Each match written as its tag and, when present, its id: "p#a div".
std::string describe(const std::vector<NodeRef>& nodes) {
    std::string out;
    for (const NodeRef& node : nodes) {
        if (!out.empty()) out += ' ';
        out += node->local_name();
        if (auto id = node->attribute("id")) out += "#" + std::string(*id);
    }
    return out;
}

std::string run(const NodeRef& root, std::string_view selectors) {
    auto result = query_selector_all(root, selectors);
    if (result.is_err()) return "error: " + result.error();
    return describe(result.value());
}

constexpr const char* kDocument =
    "<div id=d1 class='note big'><p id=p1 lang=en>a</p><span id=s1></span><p id=p2 lang=en-GB title='a,b'>b</p>"
    "<p id=p3 lang=english data-x>c</p></div><section id=x1><div id=d2><p id=p4 class=Note>d</p></div></section>"
    "<a id=a1 href=/x></a>";

TEST(DomQuery, MatchesInDocumentOrder) {
    NodeRef document = parse_html_document(kDocument);
    struct Case {
        const char* selectors;
        const char* expected;
    } cases[] = {
        {"p", "p#p1 p#p2 p#p3 p#p4"},
        {"P", "p#p1 p#p2 p#p3 p#p4"},
        {"a, a", "a#a1"},
        {"a, div", "div#d1 div#d2 a#a1"},
        {"div > p", "p#p1 p#p2 p#p3 p#p4"},
        {"div>p", "p#p1 p#p2 p#p3 p#p4"},
        {"section p", "p#p4"},
        {"section > p", ""},
        {"body > div p", "p#p1 p#p2 p#p3"},
        {"p + span", "span#s1"},
        {"span + p", "p#p2"},
        {"span ~ p", "p#p2 p#p3"},
        {"p ~ p", "p#p2 p#p3"},
        {".note", "div#d1"},
        {".Note", "p#p4"},
        {".note.big", "div#d1"},
        {".note.small", ""},
        {"#p2", "p#p2"},
        {"p#p1#p3", "p#p3"},
        {"[data-x]", "p#p3"},
        {"[data-x^='']", "p#p3"},
        {"[data-x$='']", "p#p3"},
        {"[data-x*='']", "p#p3"},
        {"[data-x~='']", ""},
        {"[lang|=en]", "p#p1 p#p2"},
        {"[lang^=en]", "p#p1 p#p2 p#p3"},
        {"[lang$=GB]", "p#p2"},
        {"[lang*=gl]", "p#p3"},
        {"[class~=big]", "div#d1"},
        {"[Title='a,b']", "p#p2"},
        {"p, [title='a,b']", "p#p1 p#p2 p#p3 p#p4"},
        {"[title=\"A,B\"]", ""},
        {"[ lang = 'en' ]", "p#p1"},
        {"*", "html head body div#d1 p#p1 span#s1 p#p2 p#p3 section#x1 div#d2 p#p4 a#a1"},
        {" , p#p4 ,, ", "p#p4"},
        {"section div p", "p#p4"},
        {"div div p", ""},
        {"html div", "div#d1 div#d2"},
    };
    for (const auto& c : cases) EXPECT_EQ(run(document, c.selectors), c.expected) << c.selectors;
}

TEST(DomQuery, RootElementIsACandidate) {
    NodeRef document = parse_html_document(kDocument);
    NodeRef div = testing::find_first_element(document, "div");
    EXPECT_EQ(run(div, "div, p"), "div#d1 p#p1 p#p2 p#p3");
    // The document itself is not an element; its descendants still are.
    EXPECT_EQ(run(document, "html"), "html");
}

// The first match in document order, whichever group finds it.
TEST(DomQuery, FirstMatchIsTheEarliestInDocumentOrder) {
    NodeRef document = parse_html_document(kDocument);
    struct Case {
        const char* selectors;
        const char* expected;
    } cases[] = {
        {"p[lang]", "p#p1"},
        {"a, div", "div#d1"},
        {"a, section p", "p#p4"},
        {"span ~ p", "p#p2"},
        {"div div p, [href]", "a#a1"},
        {"html", "html"},
    };
    for (const auto& c : cases) {
        auto first = query_selector_first(document, c.selectors);
        ASSERT_TRUE(first.is_ok()) << c.selectors;
        EXPECT_EQ(describe({first.value()}), c.expected) << c.selectors;
    }
    NodeRef div = testing::find_first_element(document, "div");
    auto from_element = query_selector_first(div, "p, div");
    ASSERT_TRUE(from_element.is_ok());
    EXPECT_EQ(describe({from_element.value()}), "div#d1");
}

TEST(DomQuery, ElementByIdIsTheFirstWithThatExactId) {
    NodeRef document = parse_html_document("<div id=a.b><p id=x>1</p><p id=x>2</p><p id=X>3</p></div>");
    struct Case {
        const char* id;
        const char* text;  // of the element found; nullptr when none is
    } cases[] = {{"x", "1"}, {"X", "3"}, {"a.b", "123"}, {"y", nullptr}, {"", nullptr}};
    for (const auto& c : cases) {
        const std::optional<NodeRef> found = find_element_by_id(document, c.id);
        ASSERT_EQ(found.has_value(), c.text != nullptr) << c.id;
        if (!found) continue;
        std::string text;
        Node::text_content(*found, text);
        EXPECT_EQ(text, c.text) << c.id;
    }
    NodeRef div = testing::find_first_element(document, "div");
    EXPECT_EQ(find_element_by_id(div, "a.b"), std::optional<NodeRef>(div));
}

TEST(DomQuery, ErrorMessages) {
    NodeRef document = parse_html_document("<p>x</p>");
    struct Case {
        const char* selectors;
        const char* error;
    } cases[] = {
        {"", "empty selector"},
        {" , ,", "empty selector"},
        {"> p", "misplaced selector combinator"},
        {"div > > p", "misplaced selector combinator"},
        {"div + ~ p", "misplaced selector combinator"},
        {"div >", "incomplete selector"},
        {".", "empty id or class selector"},
        {"p#", "empty id or class selector"},
        {"a:hover", "pseudo-classes are outside QuillMark's DOM query subset"},
        {"p[", "unclosed attribute selector"},
        {"p[title='x]", "unclosed attribute selector"},
        {"[=x]", "attribute selector has no name"},
        {"[ ]", "attribute selector has no name"},
        {"p!", "invalid compound selector"},
        {"1p", "invalid compound selector"},
        {"p, a:first-child", "pseudo-classes are outside QuillMark's DOM query subset"},
    };
    for (const auto& c : cases) EXPECT_EQ(run(document, c.selectors), std::string("error: ") + c.error) << c.selectors;
    auto none = query_selector_first(document, "table");
    ASSERT_TRUE(none.is_err());
    EXPECT_EQ(none.error(), "selector matched no elements");
    auto bad = query_selector_first(document, "::x");
    ASSERT_TRUE(bad.is_err());
    EXPECT_EQ(bad.error(), "pseudo-classes are outside QuillMark's DOM query subset");
    EXPECT_EQ(parse_dom_query_selector("").error(), "empty selector group");
}

TEST(DomQuery, ParsedForm) {
    auto parsed = parse_dom_query_selector("DIV.a.a#x[Data-Y|=\"v\\\"]\"] ~ *");
    ASSERT_TRUE(parsed.is_ok()) << parsed.error();
    const DomQuerySelector& selector = parsed.value();
    ASSERT_EQ(selector.compounds.size(), 2u);
    ASSERT_EQ(selector.combinators.size(), 1u);
    EXPECT_EQ(selector.combinators[0], DomQueryCombinator::SubsequentSibling);
    const DomQueryCompound& first = selector.compounds[0];
    EXPECT_EQ(first.tag, "div");
    EXPECT_EQ(first.id, "x");
    EXPECT_EQ(first.classes, (std::vector<std::string>{"a", "a"}));
    ASSERT_EQ(first.attributes.size(), 1u);
    EXPECT_EQ(first.attributes[0].name, "data-y");
    EXPECT_EQ(first.attributes[0].op, DomAttributeOperator::DashMatch);
    EXPECT_EQ(first.attributes[0].value, "v\\\"]");
    EXPECT_EQ(selector.compounds[1].tag, "*");
}

TEST(DomQuery, LongDescendantChainsStayFast) {
    std::string html;
    for (int i = 0; i < 300; ++i) html += "<div>";
    NodeRef document = parse_html_document(html);
    std::string selector;
    for (int i = 0; i < 40; ++i) selector += "div ";
    selector += "span";
    EXPECT_EQ(run(document, selector), "");
    selector.replace(selector.size() - 4, 4, "div");
    auto all = query_selector_all(document, selector);
    ASSERT_TRUE(all.is_ok());
    EXPECT_EQ(all.value().size(), 300u - 40u);
}

TEST(DomQuery, PrecedingElementSiblings) {
    NodeRef document = parse_html_document("<body><a id=1></a>text<b id=2></b><!--c--><i id=3></i>");
    NodeRef i = testing::find_first_element(document, "i");
    EXPECT_EQ(describe(preceding_element_siblings(i)), "a#1 b#2");
    EXPECT_TRUE(preceding_element_siblings(NodeRef::new_text("x")).empty());
}

}  // namespace
}  // namespace qm::html
