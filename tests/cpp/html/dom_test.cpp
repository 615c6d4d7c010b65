#include "html/dom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html_test_util.h"

namespace qm::html {
namespace {

NodeRef element(std::string name) { return NodeRef::new_element(kXhtmlNamespace, std::move(name), {}); }

std::string names(const std::vector<NodeRef>& nodes) {
    std::string out;
    for (const NodeRef& node : nodes) {
        if (!out.empty()) out += ',';
        out += node->is_element() ? std::string(node->local_name()) : std::string(node->text());
    }
    return out;
}

TEST(Dom, InsertBeforePlacesAtReferenceOrAppends) {
    struct Case {
        const char* reference;  // name of the reference child, or "none" for a foreign node
        const char* expected;
    } cases[] = {
        {"a", "x,a,b,c"},
        {"b", "a,x,b,c"},
        {"c", "a,b,x,c"},
        {"none", "a,b,c,x"},
    };
    for (const Case& c : cases) {
        NodeRef parent = element("div");
        NodeRef a = element("a"), b = element("b"), cc = element("c");
        Node::append_child(parent, a);
        Node::append_child(parent, b);
        Node::append_child(parent, cc);
        NodeRef reference = std::string(c.reference) == "a" ? a
                            : std::string(c.reference) == "b" ? b
                            : std::string(c.reference) == "c" ? cc
                                                              : element("stranger");
        NodeRef x = element("x");
        Node::insert_before(parent, reference, x);
        EXPECT_EQ(names(Node::children(parent)), c.expected) << c.reference;
        EXPECT_TRUE(Node::parent(x).has_value());
        EXPECT_EQ(*Node::parent(x), parent);
    }
}

TEST(Dom, ChildrenIsASnapshot) {
    NodeRef parent = element("div");
    EXPECT_TRUE(Node::children(parent).empty());
    Node::append_child(parent, element("a"));
    Node::append_child(parent, element("b"));
    std::vector<std::string> seen;
    for (const NodeRef& child : Node::children(parent)) {
        seen.emplace_back(child->local_name());
        Node::append_child(parent, element("late"));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(parent->child_count(), 4u);
}

TEST(Dom, TextContentAppendsTextInDocumentOrder) {
    NodeRef text = NodeRef::new_text("solo");
    std::string out = "pre:";
    Node::text_content(text, out);
    EXPECT_EQ(out, "pre:solo");

    NodeRef p = element("p");
    Node::append_child(p, NodeRef::new_text("a"));
    NodeRef span = element("span");
    Node::append_child(span, NodeRef::new_comment("hidden"));
    Node::append_child(span, NodeRef::new_text("b"));
    Node::append_child(p, span);
    Node::append_child(p, NodeRef::new_text("c"));
    out = "<";
    Node::text_content(p, out);
    EXPECT_EQ(out, "<abc");
}

TEST(Dom, DescendantWalkIsDocumentOrderWithoutStart) {
    NodeRef document = parse_html_document("<!DOCTYPE html><title>T</title><p>x<b>y</b></p>");
    std::vector<NodeRef> stack;
    dom_seed_with_children(stack, document);
    std::string order;
    while (std::optional<NodeRef> node = dom_descendants_next(stack)) {
        switch ((*node)->kind()) {
            case NodeKind::Element: order += std::string((*node)->local_name()) + ' '; break;
            case NodeKind::Doctype: order += "!doctype "; break;
            case NodeKind::Text: order += '"' + std::string((*node)->text()) + "\" "; break;
            default: order += "? ";
        }
    }
    EXPECT_EQ(order, "!doctype html head title \"T\" body p \"x\" b \"y\" ");
}

// The walk without handles visits what the handle walk yields, in the same order, and a visitor
// that answers false ends it at once.
TEST(Dom, ReadOnlyWalkFollowsTheHandleWalkAndStopsWhenAsked) {
    const char* documents[] = {
        "<!DOCTYPE html><title>T</title><p>x<b>y</b></p>",
        "<ul><li>a<li>b<ol><li>c</ol></ul><table><tr><td>d</table><!--e-->",
        "",
    };
    for (const char* source : documents) {
        NodeRef document = parse_html_document(source);
        std::vector<const Node*> expected;
        std::vector<NodeRef> stack;
        dom_seed_with_children(stack, document);
        while (std::optional<NodeRef> node = dom_descendants_next(stack)) expected.push_back(node->get());
        std::vector<const Node*> visited;
        dom_walk_descendants(document, [&](const NodeRef& node) {
            visited.push_back(node.get());
            return true;
        });
        EXPECT_EQ(visited, expected) << source;
        for (std::size_t stop = 1; stop <= expected.size(); ++stop) {
            std::size_t seen = 0;
            dom_walk_descendants(document, [&](const NodeRef&) { return ++seen < stop; });
            EXPECT_EQ(seen, stop) << source;
        }
    }
}

TEST(Dom, ParentDroppedReadsAsNone) {
    NodeRef child = element("child");
    {
        NodeRef parent = element("parent");
        Node::append_child(parent, child);
        EXPECT_TRUE(Node::parent(child).has_value());
    }
    EXPECT_FALSE(Node::parent(child).has_value());
    EXPECT_EQ(child.strong_count(), 1);
}

TEST(Dom, AttributesIterateInByteOrderAndFirstValueWins) {
    NodeRef document = parse_html_document("<div style=s id=i class=c data-b=1 data=0 ID=dup></div>");
    NodeRef div = testing::find_first_element(document, "div");
    std::string order;
    for (const auto& [name, value] : div->attributes()) order += name + "=" + value + ";";
    EXPECT_EQ(order, "class=c;data=0;data-b=1;id=i;style=s;");
    dom_add_attribute_if_absent(div, "id", "other");
    dom_add_attribute_if_absent(div, "title", "t");
    EXPECT_EQ(div->attribute("id"), "i");
    EXPECT_EQ(div->attribute("title"), "t");
    EXPECT_FALSE(div->attribute("missing").has_value());
}

// Elements made without attributes, parsed or not, in any namespace, take attributes later and
// keep their namespace beside them.
TEST(Dom, ElementsWithoutAttributesTakeThemLater) {
    AttributeMap given;
    given.emplace("lang", "en");
    struct Case {
        const char* name;
        NodeRef node;
        std::string_view namespace_uri;
        std::string before;
    };
    const Case cases[] = {
        {"parsed", testing::find_first_element(parse_html_document("<p>x</p>"), "p"), kXhtmlNamespace, ""},
        {"parsed with one", testing::find_first_element(parse_html_document("<p lang=en>x</p>"), "p"), kXhtmlNamespace,
         "lang=en;"},
        {"made", element("div"), kXhtmlNamespace, ""},
        {"made in another namespace", NodeRef::new_element("urn:x", "thing", {}), "urn:x", ""},
        {"made in another namespace with one", NodeRef::new_element("urn:x", "thing", given), "urn:x", "lang=en;"},
    };
    const auto listed = [](const NodeRef& node) {
        std::string out;
        for (const auto& [name, value] : node->attributes()) out += name + "=" + value + ";";
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(listed(c.node), c.before);
        EXPECT_EQ(c.node->attribute("id"), std::nullopt);
        EXPECT_TRUE(c.node->add_attribute_if_absent("id", "i"));
        EXPECT_FALSE(c.node->add_attribute_if_absent("id", "other"));
        EXPECT_EQ(c.node->attribute("id"), "i");
        EXPECT_EQ(listed(c.node), "id=i;" + c.before);
        EXPECT_EQ(c.node->namespace_uri(), c.namespace_uri);
    }
}

TEST(Dom, RemovingAndTakingChildrenClearsParentLinks) {
    NodeRef parent = element("div");
    NodeRef a = element("a"), b = element("b");
    Node::append_child(parent, a);
    Node::append_child(parent, b);
    EXPECT_TRUE(Node::remove_child(parent, a));
    EXPECT_FALSE(Node::remove_child(parent, a));
    EXPECT_FALSE(Node::parent(a).has_value());
    std::vector<NodeRef> taken = Node::take_children(parent);
    EXPECT_EQ(names(taken), "b");
    EXPECT_EQ(parent->child_count(), 0u);
    EXPECT_FALSE(Node::parent(b).has_value());
}

// A chain far deeper than any stack frame budget: building, walking, reading the text and
// dropping it must all run without recursion.
TEST(Dom, DeepTreesAreWalkedAndDroppedIteratively) {
    constexpr int kDepth = 200'000;
    NodeRef root = element("root");
    NodeRef tip = root;
    for (int i = 0; i < kDepth; ++i) {
        NodeRef next = element("d");
        Node::append_child(tip, next);
        tip = next;
    }
    Node::append_child(tip, NodeRef::new_text("end"));
    tip = NodeRef();
    std::string text;
    Node::text_content(root, text);
    EXPECT_EQ(text, "end");
    root = NodeRef();  // must not overflow the stack
}

TEST(Dom, SurvivingSubtreeKeepsItsChildren) {
    NodeRef kept;
    {
        NodeRef root = element("root");
        NodeRef middle = element("middle");
        Node::append_child(root, middle);
        Node::append_child(middle, NodeRef::new_text("inside"));
        kept = middle;
    }
    EXPECT_FALSE(Node::parent(kept).has_value());
    std::string text;
    Node::text_content(kept, text);
    EXPECT_EQ(text, "inside");
}

TEST(Dom, DumpShowsKindsNamespacesAndEscapes) {
    NodeRef document = parse_html_document("<!doctype html><p a='1'>x\"\n<!--c--><svg viewbox=0></svg>");
    EXPECT_EQ(dump(document), R"(#document
  <!DOCTYPE html>
  <html>
    <head>
    <body>
      <p a="1">
        "x\"\n"
        <!-- c -->
        <svg:svg viewBox="0">
)");
}

}  // namespace
}  // namespace qm::html
