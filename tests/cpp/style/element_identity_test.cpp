#include "style/element_identity.h"

#include <gtest/gtest.h>

#include "html/tokenizer.h"

namespace qm::style {
namespace {

using html::NodeRef;

NodeRef find_by_id(const NodeRef& root, std::string_view id) {
    std::vector<NodeRef> stack{root};
    while (std::optional<NodeRef> node = html::dom_descendants_next(stack))
        if ((*node)->is_element() && (*node)->attribute("id") == id) return *node;
    return NodeRef();
}

css::ElementInfo info_of(std::string_view html, std::string_view id, bool relatives = false) {
    NodeRef doc = html::parse_html_document(html);
    NodeRef node = find_by_id(doc, id);
    EXPECT_TRUE(node);
    return build_element_info(node, relatives);
}

TEST(StoryElementIdentity, PositionsCountElementSiblingsOnly) {
    struct Case {
        const char* html;
        const char* id;
        SiblingPosition expected;
    } cases[] = {
        {"<ul><li>a</li><!-- c --><li id=t>b</li></ul>", "t", {2, 2, 2, 2}},
        {"<div><h1>x</h1><p id=t>a</p><p>b</p></div>", "t", {2, 3, 1, 2}},
        {"<div><P id=t>a</P><p>b</p><span></span></div>", "t", {1, 3, 1, 2}},
        // Tags interleaved: each counts only its own kind, in document order.
        {"<div><p>1</p><span></span><p>2</p><b></b><p id=t>3</p><span></span></div>", "t", {5, 6, 3, 3}},
        {"<div><p>1</p><span id=t></span><p>2</p><b></b><SPAN></SPAN></div>", "t", {2, 5, 1, 2}},
        {"<div><b></b><a></a><b></b><a id=t></a><b></b></div>", "t", {4, 5, 2, 2}},
        {"<div><b></b><a></a><b id=t></b><a></a><b></b></div>", "t", {3, 5, 2, 3}},
        // Past the size of a parent that is scanned rather than indexed: the same answers.
        {"<div>" "<b></b><p>1</p><b></b><p>1</p><b></b><p>1</p><b></b><p>1</p><b></b><p>1</p><b></b><p>1</p><b></b><p>1</p><b></b><p>1</p><b></b><p>1</p>"
         "<P id=t>x</P><b></b></div>",
         "t", {19, 20, 10, 10}},
    };
    for (const Case& c : cases) {
        const css::ElementInfo info = info_of(c.html, c.id);
        EXPECT_EQ((SiblingPosition{info.child_position, info.child_count, info.type_position, info.type_count}),
                  c.expected)
            << c.html;
    }
}

TEST(StoryElementIdentity, AttributesClassesAndFlags) {
    const css::ElementInfo info = info_of(
        "<html lang=en-GB><body dir=RTL><my-widget id=Widget class='  A   b \u00a0c ' data-X=1>"
        "</my-widget></body></html>",
        "Widget");
    EXPECT_EQ(info.tag, "my-widget");
    EXPECT_EQ(info.id, "widget");
    EXPECT_EQ(info.classes, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(info.lang, "en-GB");
    EXPECT_EQ(info.dir, "rtl");
    EXPECT_EQ(info.attributes.at("data-x"), "1");
    EXPECT_EQ(info.is_defined, 0);
    EXPECT_EQ(info.is_empty, 1);
    EXPECT_EQ(info.is_root, 0);
}

TEST(StoryElementIdentity, EmptyMeansNoElementAndNoText) {
    EXPECT_EQ(info_of("<p id=t> </p>", "t").is_empty, 0);
    EXPECT_EQ(info_of("<p id=t><!-- x --></p>", "t").is_empty, 1);
    EXPECT_EQ(info_of("<p id=t><b></b></p>", "t").is_empty, 0);
}

TEST(StoryElementIdentity, RootIsTheTopHtmlElementOnly) {
    NodeRef doc = html::parse_html_document("<p>x</p>");
    NodeRef html = html::Node::children(doc).back();
    EXPECT_EQ(build_element_info(html, false).is_root, 1);
    NodeRef inner = NodeRef::new_element(html::NamespaceId::Xhtml, "html", {});
    html::Node::append_child(html::Node::children(html).back(), inner);
    EXPECT_EQ(build_element_info(inner, false).is_root, 0);
}

TEST(StoryElementIdentity, RelativesHoldSiblingsAndSubtrees) {
    const css::ElementInfo info =
        info_of("<div><p>a</p><p id=t><b><i>x</i></b></p><span><em></em></span></div>", "t", true);
    ASSERT_EQ(info.preceding_siblings.size(), 1u);
    EXPECT_EQ(info.preceding_siblings[0].tag, "p");
    EXPECT_EQ(info.preceding_siblings[0].child_position, 1u);
    ASSERT_EQ(info.following_siblings.size(), 1u);
    ASSERT_EQ(info.following_siblings[0].children.size(), 1u);
    EXPECT_EQ(info.following_siblings[0].children[0].tag, "em");
    ASSERT_EQ(info.children.size(), 1u);
    ASSERT_EQ(info.children[0].children.size(), 1u);
    EXPECT_EQ(info.children[0].children[0].tag, "i");
    EXPECT_TRUE(info_of("<div><p>a</p><p id=t></p></div>", "t", false).preceding_siblings.empty());
}

// "tag@position" with the record's lists: <preceding> [following] {children}, the lists' own
// records dumped the same way.
std::string dump_info(const css::ElementInfo& info) {
    std::string out = info.tag + "@" + std::to_string(info.child_position);
    auto list = [&](char open, const css::ElementInfoList& records, char close) {
        if (records.empty()) return;
        out += open;
        for (const css::ElementInfo& r : records) out += dump_info(r) + ",";
        out.back() = close;
    };
    list('<', info.preceding_siblings, '>');
    list('[', info.following_siblings, ']');
    list('{', info.children, '}');
    return out;
}

TEST(StoryElementIdentity, RecordsWithRelativesOfEveryElement) {
    NodeRef doc = html::parse_html_document("<div id=d><h1 id=a></h1><p id=b><i id=c></i></p><p id=e></p></div>");
    ElementIdentityBuilder builder;
    const struct {
        const char* id;
        const char* expected;
    } cases[] = {
        {"d", "div@1{h1@1,p@2{i@1},p@3}"},
        {"a", "h1@1[p@2{i@1},p@3]"},
        {"b", "p@2<h1@1>[p@3]{i@1}"},
        {"c", "i@1"},
        {"e", "p@3<h1@1,p@2{i@1}>"},  // earlier siblings with their subtrees
    };
    for (const auto& c : cases) EXPECT_EQ(dump_info(builder.build(find_by_id(doc, c.id), true)), c.expected) << c.id;
    // Without relatives nothing is listed; the subtree lists the children only.
    EXPECT_EQ(dump_info(builder.build(find_by_id(doc, "b"), false)), "p@2");
    EXPECT_EQ(dump_info(builder.build_subtree(find_by_id(doc, "d"))), "div@1{h1@1,p@2{i@1},p@3}");
}

// Wide and deep documents: every element's record with relatives, built in document order as
// the story does, reads each element from the DOM a bounded number of times.
TEST(StoryElementIdentity, RecordsWithRelativesReadEachElementABoundedNumberOfTimes) {
    std::string wide = "<div><h1>t</h1>";
    for (int i = 0; i < 2000; ++i) wide += "<p>x</p>";
    wide += "</div>";
    std::string deep;
    for (int i = 0; i < 500; ++i) deep += "<div>";
    deep += "<h1>t</h1><p>x</p>";
    for (int i = 0; i < 500; ++i) deep += "</div>";
    for (const std::string& html : {wide, deep}) {
        NodeRef doc = html::parse_html_document(html);
        ElementIdentityBuilder builder;
        std::size_t elements = 0;
        std::size_t listed = 0;
        std::vector<NodeRef> stack{doc};
        while (std::optional<NodeRef> node = html::dom_descendants_next(stack)) {
            if (!(*node)->is_element()) continue;
            ++elements;
            const css::ElementInfo info = builder.build(*node, true);
            listed += info.preceding_siblings.size() + info.following_siblings.size() + info.children.size();
        }
        EXPECT_GT(listed, elements) << "the records must list relatives for the bound to mean anything";
        EXPECT_LE(builder.records_read(), 4 * elements) << elements << " elements";
    }
}

TEST(StoryElementIdentity, SelectorText) {
    const css::ElementInfo info =
        info_of("<div><p>a</p><P id=Intro class='Lead note x y z'>b</P></div>", "Intro");
    EXPECT_EQ(element_selector_text(info), "p#intro.lead.note.x:nth-of-type(2)");
    EXPECT_EQ(element_selector_text(info_of("<div><p>a</p><p id=t>b</p></div>", "t")),
              "p#t:nth-of-type(2)");
}

TEST(StoryElementIdentity, InheritedAttributeWalksUpToTheNearestElement) {
    NodeRef doc = html::parse_html_document("<div lang=fr><section><p id=t>x</p></section></div>");
    NodeRef p = find_by_id(doc, "t");
    EXPECT_EQ(inherited_attribute(p, "lang"), "fr");
    EXPECT_EQ(inherited_attribute(p, "dir"), std::nullopt);
}

TEST(StoryElementIdentity, RecordsInheritLangAndDirFromTheNearestElementWithOne) {
    struct Case {
        const char* html;
        std::optional<std::string> lang;
        std::optional<std::string> dir;
    } cases[] = {
        {"<div lang=fr dir=RTL><section><p id=t>x</p></section></div>", "fr", "rtl"},
        {"<div lang=fr><p lang=de-CH id=t>x</p></div>", "de-CH", std::nullopt},
        {"<div lang=fr><section lang=''><p id=t>x</p></section></div>", "", std::nullopt},
        {"<html lang=en><body dir=ltr><span><b id=t>x</b></span></body></html>", "en", "ltr"},
        {"<div><p id=t>x</p></div>", std::nullopt, std::nullopt},
        // xml:lang counts as lang, and wins over it on the same element.
        {"<div xml:lang=fr><p id=t>x</p></div>", "fr", std::nullopt},
        {"<div lang=fr xml:lang=de><p id=t>x</p></div>", "de", std::nullopt},
        {"<div xml:lang=de><p lang=fr id=t>x</p></div>", "fr", std::nullopt},
    };
    for (const Case& c : cases) {
        NodeRef doc = html::parse_html_document(c.html);
        ElementIdentityBuilder builder;
        // Records of the ancestors first, so the element's answer comes from what they left.
        std::vector<NodeRef> stack{doc};
        css::ElementInfo target;
        while (std::optional<NodeRef> node = html::dom_descendants_next(stack)) {
            if (!(*node)->is_element()) continue;
            css::ElementInfo info = builder.build(*node, false);
            if ((*node)->attribute("id") == "t") target = std::move(info);
        }
        EXPECT_EQ(target.lang, c.lang) << c.html;
        EXPECT_EQ(target.dir, c.dir) << c.html;
        EXPECT_EQ(build_element_info(find_by_id(doc, "t"), false).lang, c.lang) << c.html;
    }
}

TEST(StoryElementIdentity, InheritedLangAndDirOfADeepTreeStepOverEachNodeOnce) {
    constexpr int kDepth = 3000;
    std::string html = "<div lang=fr>";
    for (int i = 0; i < kDepth; ++i) html += "<span>";
    NodeRef doc = html::parse_html_document(html);
    ElementIdentityBuilder builder;
    std::vector<NodeRef> stack{doc};
    std::size_t nodes = 0;
    NodeRef deepest;
    while (std::optional<NodeRef> node = html::dom_descendants_next(stack)) {
        ++nodes;
        if (!(*node)->is_element()) continue;
        const css::ElementInfo info = builder.build(*node, false);
        if ((*node)->local_name() != "span") continue;
        EXPECT_EQ(info.lang, "fr");
        deepest = *node;
    }
    std::size_t depth = 0;
    for (std::optional<NodeRef> up = html::Node::parent(deepest); up; up = html::Node::parent(*up)) ++depth;
    EXPECT_GT(depth, std::size_t{100}) << "the tree must be deep for the bound to mean anything";
    // lang and dir: each node is stepped over once per name, whatever the depth.
    EXPECT_LE(builder.inherited_steps(), 2 * (nodes + 1));
}

TEST(StoryElementIdentity, SiblingIndexIsBuiltOncePerParent) {
    std::string html = "<div>";
    for (int i = 0; i < 2000; ++i) html += "<p>x</p><span></span>";
    html += "</div>";
    NodeRef doc = html::parse_html_document(html);
    std::vector<NodeRef> stack{doc};
    ElementIdentityBuilder builder;
    std::uint32_t last_p = 0;
    while (std::optional<NodeRef> node = html::dom_descendants_next(stack)) {
        if (!(*node)->is_element() || (*node)->local_name() != "p") continue;
        const SiblingPosition p = builder.position_of(*node);
        EXPECT_EQ(p.type_position, last_p + 1);
        EXPECT_EQ(p.child_count, 4000u);
        last_p = p.type_position;
    }
    EXPECT_EQ(last_p, 2000u);
}

}  // namespace
}  // namespace qm::style
