#include "html/html_template.h"

#include <gtest/gtest.h>

#include "html_test_util.h"

namespace qm::html {
namespace {

using Seg = TemplateTextSegment;

const HtmlTemplateNode* find_template(const HtmlTemplateNode& root, HtmlTemplateKind kind, std::string_view name = {}) {
    std::vector<const HtmlTemplateNode*> stack{&root};
    while (!stack.empty()) {
        const HtmlTemplateNode* node = stack.back();
        stack.pop_back();
        if (node->kind == kind && (name.empty() || node->local_name == name || node->text == name)) return node;
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.push_back(&*it);
    }
    return nullptr;
}

TEST(HtmlTemplate, TextSegments) {
    const SlotIndexMap slots{{"a", 0}, {"b", 1}, {"name", 2}};
    struct Case {
        const char* text;
        std::vector<Seg> segments;  // empty: no segments at all
    } cases[] = {
        {"Hello {{name}}!", {Seg::literal("Hello "), Seg::slot_ref(2), Seg::literal("!")}},
        {"{{name}}", {Seg::slot_ref(2)}},
        {"{{a}}{{b}}", {Seg::slot_ref(0), Seg::slot_ref(1)}},
        {"x{{ b }}", {Seg::literal("x"), Seg::slot_ref(1)}},
        {"plain {{not a slot}}", {}},
    };
    for (const Case& c : cases) {
        NodeRef document = parse_html_document(std::string("<p>") + c.text);
        HtmlTemplateNode root = lower_bind_html_slots(document, slots);
        const HtmlTemplateNode* text = find_template(root, HtmlTemplateKind::Text);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text, c.text);
        if (c.segments.empty()) {
            EXPECT_EQ(text->segments, nullptr) << c.text;
        } else {
            ASSERT_NE(text->segments, nullptr) << c.text;
            EXPECT_EQ(*text->segments, c.segments) << c.text;
        }
    }
}

TEST(HtmlTemplate, LoweringAndMaterialising) {
    const char* html =
        "<!DOCTYPE html><!-- {{a}} --><p title='{{a}}'>Hi {{a}}</p>"
        "<section data-qm-bind-html=' body '><b>placeholder</b></section>"
        "<table><tr data-qm-bind-html=rows><td>x</td></tr></table><span>{{b}}</span>";
    const SlotIndexMap slots{{"a", 0}, {"b", 1}, {"body", 2}, {"rows", 3}};
    NodeRef document = parse_html_document(html);
    HtmlTemplateNode root = lower_bind_html_slots(document, slots);
    EXPECT_EQ(root.kind, HtmlTemplateKind::DocumentNode);
    const HtmlTemplateNode* section = find_template(root, HtmlTemplateKind::SlotElement, "section");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->slot, 2u);
    EXPECT_EQ(section->children.size(), 1u);  // kept in the template
    EXPECT_EQ(section->attributes.at("data-qm-bind-html"), " body ");
    const HtmlTemplateNode* comment = find_template(root, HtmlTemplateKind::Comment);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->text, " {{a}} ");

    HtmlTemplateInstance instance = instantiate_html_template(root, 2, 2);
    // Slot text nodes start empty; slot elements have no children; the rest is a copy.
    EXPECT_EQ(dump(instance.root), R"(#document
  <!DOCTYPE html>
  <html>
    <head>
    <body>
      <p title="{{a}}">
        ""
      <section data-qm-bind-html=" body ">
      <table>
        <tbody>
          <tr data-qm-bind-html="rows">
      <span>
        ""
    <!--  {{a}}  -->
)");
    ASSERT_EQ(instance.text_slots.size(), 2u);
    EXPECT_EQ(instance.text_slots[0].segment_count, 2u);
    EXPECT_EQ(instance.text_slots[1].segment_count, 1u);
    EXPECT_EQ(instance.text_slots[0].segments, find_template(root, HtmlTemplateKind::Text, "Hi {{a}}")->segments);
    ASSERT_EQ(instance.html_slots.size(), 2u);
    EXPECT_EQ(instance.html_slots[0].name, "section");
    EXPECT_EQ(instance.html_slots[0].slot, 2u);
    EXPECT_EQ(instance.html_slots[1].name, "tr");
    EXPECT_EQ(instance.html_slots[1].slot, 3u);
    EXPECT_TRUE(instance.bound_values.empty());
    EXPECT_TRUE(instance.buffer.empty());
}

TEST(HtmlTemplate, DeepTemplatesAreBuiltAndFreedIteratively) {
    constexpr int kDepth = 100'000;
    NodeRef root = NodeRef::new_document();
    NodeRef tip = root;
    for (int i = 0; i < kDepth; ++i) {
        NodeRef next = NodeRef::new_element(kXhtmlNamespace, "div", {});
        Node::append_child(tip, next);
        tip = next;
    }
    Node::append_child(tip, NodeRef::new_text("{{v}}"));
    tip = NodeRef();
    {
        HtmlTemplateNode lowered = lower_bind_html_slots(root, SlotIndexMap{{"v", 0}});
        HtmlTemplateInstance instance = instantiate_html_template(lowered, 1, 0);
        EXPECT_EQ(instance.text_slots.size(), 1u);
    }
}

}  // namespace
}  // namespace qm::html
