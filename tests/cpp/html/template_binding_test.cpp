#include "html/template_binding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "html/tree_builder.h"

#include "html_test_util.h"

namespace qm::html {
namespace {

struct Bound {
    HtmlTemplateNode root;
    HtmlTemplateInstance instance;
};

Bound make(const char* html, const SlotIndexMap& slots) {
    Bound bound;
    bound.root = lower_bind_html_slots(parse_html_document(html), slots);
    bound.instance = instantiate_html_template(bound.root, 4, 4);
    return bound;
}

std::string body_of(const HtmlTemplateInstance& instance) {
    return dump(testing::find_first_element(instance.root, "body"));
}

std::vector<std::string> values(const HtmlTemplateInstance& instance) {
    std::vector<std::string> out;
    for (const auto& value : instance.bound_values) out.push_back(*value);
    return out;
}

TEST(TemplateBinding, TextSlotsOnlyNeverParse) {
    Bound b = make("<p>[{{a}}] and {{b}}.</p>", {{"a", 0}, {"b", 1}});
    BindingColumns columns{{"x", ""}, {"<b>y</b>", "z"}};
    ASSERT_TRUE(parse_trusted_binding_fragment(b.instance, columns, 0).is_ok());
    EXPECT_EQ(body_of(b.instance), "<body>\n  <p>\n    \"[x] and <b>y</b>.\"\n");
    EXPECT_EQ(values(b.instance), (std::vector<std::string>{"[x] and <b>y</b>."}));
    ASSERT_TRUE(parse_trusted_binding_fragment(b.instance, columns, 1).is_ok());
    EXPECT_EQ(body_of(b.instance), "<body>\n  <p>\n    \"[] and z.\"\n");
}

TEST(TemplateBinding, FragmentsLandInTheirContext) {
    struct Case {
        const char* name;
        const char* html;
        const char* fragment;
        const char* expected;
    } cases[] = {
        {"td text", "<table><tr><td data-qm-bind-html=s></td></tr></table>", "a &amp; b", R"(<body>
  <table>
    <tbody>
      <tr>
        <td data-qm-bind-html="s">
          "a & b"
)"},
        {"tr cells", "<table><tr data-qm-bind-html=s></tr></table>", "<td>1</td><td>2</td>", R"(<body>
  <table>
    <tbody>
      <tr data-qm-bind-html="s">
        <td>
          "1"
        <td>
          "2"
)"},
        {"tbody rows", "<table><tbody data-qm-bind-html=s></tbody></table>", "<tr><td>1", R"(<body>
  <table>
    <tbody data-qm-bind-html="s">
      <tr>
        <td>
          "1"
)"},
        {"select options", "<select data-qm-bind-html=s></select>", "<option>o", R"(<body>
  <select data-qm-bind-html="s">
    <option>
      "o"
)"},
        {"section in a div", "<section data-qm-bind-html=s>old</section>", "<p>new</p>tail", R"(<body>
  <section data-qm-bind-html="s">
    <p>
      "new"
    "tail"
)"},
        {"empty fragment", "<div data-qm-bind-html=s>old</div>", "", R"(<body>
  <div data-qm-bind-html="s">
)"},
    };
    for (const Case& c : cases) {
        Bound b = make(c.html, {{"s", 0}});
        BindingColumns columns{{c.fragment}};
        auto result = parse_trusted_binding_fragment(b.instance, columns, 0);
        ASSERT_TRUE(result.is_ok()) << c.name << ": " << result.error();
        EXPECT_EQ(body_of(b.instance), c.expected) << c.name;
    }
}

TEST(TemplateBinding, BoundValuesAndRebinding) {
    Bound b = make("<h1>{{t}}</h1><div data-qm-bind-html=x></div><ul data-qm-bind-html=y></ul>",
                   {{"t", 0}, {"x", 1}, {"y", 2}});
    BindingColumns columns{{"Title", "Other"}, {"<i>a</i>b", "c"}, {"<li>1<li>2", "<li>3"}};
    ASSERT_TRUE(parse_trusted_binding_fragment(b.instance, columns, 0).is_ok());
    const std::string first_dump = body_of(b.instance);
    EXPECT_EQ(values(b.instance), (std::vector<std::string>{"Title", "a", "b", "1", "2"}));
    NodeRef old_child = b.instance.html_slots[0].node->first_child();

    ASSERT_TRUE(parse_trusted_binding_fragment(b.instance, columns, 1).is_ok());
    EXPECT_EQ(values(b.instance), (std::vector<std::string>{"Other", "c", "3"}));
    EXPECT_FALSE(Node::parent(old_child).has_value());  // detached from the slot element

    ASSERT_TRUE(parse_trusted_binding_fragment(b.instance, columns, 0).is_ok());
    EXPECT_EQ(body_of(b.instance), first_dump);
    ASSERT_TRUE(parse_trusted_binding_fragment(b.instance, columns, 0).is_ok());
    EXPECT_EQ(body_of(b.instance), first_dump);
    EXPECT_EQ(values(b.instance), (std::vector<std::string>{"Title", "a", "b", "1", "2"}));
    // New children point at the slot element.
    NodeRef bound_child = b.instance.html_slots[0].node->first_child();
    ASSERT_TRUE(Node::parent(bound_child).has_value());
    EXPECT_EQ(*Node::parent(bound_child), b.instance.html_slots[0].node);
}

TEST(TemplateBinding, ReservedAttributeIsRefused) {
    const char* fragments[] = {
        "<b data-quillmark-compiler-binding-root=0>x</b>",
        "<b data-quillmark-compiler-binding-root=1>x</b>",
        "<b data-quillmark-compiler-binding-root=5>x</b>",
        "<b data-quillmark-compiler-binding-root=word>x</b>",
        "<b DATA-QUILLMARK-COMPILER-BINDING-ROOT='+1'>x</b>",
        "<b data-quillmark-compiler-binding-root=''>x</b>",
        "<b data-quillmark-compiler-binding-root=-0>x</b>",
        "<b data-quillmark-compiler-binding-root=99999999999999999999999>x</b>",
    };
    for (const char* fragment : fragments) {
        Bound b = make("<p>{{t}}</p><div data-qm-bind-html=a>keep</div><div data-qm-bind-html=b>keep</div>",
                       {{"a", 0}, {"b", 1}, {"t", 2}});
        BindingColumns columns{{"ok"}, {fragment}, {"T"}};
        auto result = parse_trusted_binding_fragment(b.instance, columns, 0);
        ASSERT_TRUE(result.is_err()) << fragment;
        EXPECT_EQ(result.error(),
                  "trusted HTML binding content must not use the reserved data-quillmark-compiler-binding-root "
                  "attribute")
            << fragment;
        // Text slots already show the row; HTML slots are unchanged (empty as instantiated).
        EXPECT_EQ(b.instance.text_slots[0].node->text(), "T");
        EXPECT_EQ(b.instance.html_slots[0].node->child_count(), 0u);
    }
}

TEST(TemplateBinding, WrappersThatDoNotSurviveFail) {
    struct Case {
        const char* fragment;
        const char* error;
    } cases[] = {
        // An open div takes the wrapper's end tag, so the next wrapper opens inside this one.
        {"<div>", "failed to materialize <section> HTML binding fragment"},
        // Inside an open select the next wrapper's tags are dropped.
        {"<select>", "failed to materialize <p> HTML binding fragment"},
        // A template swallows the rest of the wrapper text.
        {"<template>", "failed to materialize <p> HTML binding fragment"},
        {"<plaintext>", "failed to materialize <p> HTML binding fragment"},
        {"<!--", "failed to materialize <p> HTML binding fragment"},
    };
    for (const Case& c : cases) {
        Bound b = make("<section data-qm-bind-html=a></section><p data-qm-bind-html=b></p>", {{"a", 0}, {"b", 1}});
        BindingColumns columns{{c.fragment}, {"second"}};
        auto result = parse_trusted_binding_fragment(b.instance, columns, 0);
        ASSERT_TRUE(result.is_err()) << c.fragment;
        EXPECT_EQ(result.error(), c.error) << c.fragment;
        EXPECT_EQ(b.instance.html_slots[1].node->child_count(), 0u);
    }
}

TEST(TemplateBinding, MissingValuesAreAnErrorNotARead) {
    Bound b = make("<p>{{a}}</p><div data-qm-bind-html=b></div>", {{"a", 0}, {"b", 1}});
    BindingColumns short_columns{{"only row 0"}, {"x"}};
    auto result = parse_trusted_binding_fragment(b.instance, short_columns, 1);
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(result.error(), "no bound value for slot 0 in row 1");
    BindingColumns one_column{{"v"}};
    result = parse_trusted_binding_fragment(b.instance, one_column, 0);
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(result.error(), "no bound value for slot 1 in row 0");
    EXPECT_EQ(b.instance.text_slots[0].node->text(), "");  // nothing changed
}


std::size_t deepest(const NodeRef& root) {
    std::size_t most = 0;
    std::vector<std::pair<NodeRef, std::size_t>> stack{{root, 0}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        most = std::max(most, depth);
        for (const NodeRef& child : Node::children(node)) stack.emplace_back(child, depth + 1);
    }
    return most;
}

TEST(TemplateBinding, DeepFragmentsStayWithinTheParsersDepth) {
    std::string nested;
    for (int i = 0; i < 600; ++i) nested += "<b>";
    nested += "inner";
    for (const char* slot_element : {"div", "td"}) {
        std::string html = "<body>";
        for (int i = 0; i < 7; ++i) html += "<section>";
        html += std::string("<table><tr><") + slot_element + " data-qm-bind-html=\"x\"></" + slot_element +
                "></tr></table>";
        Bound b = make(html.c_str(), {{"x", 0}});
        ASSERT_TRUE(parse_trusted_binding_fragment(b.instance, {{nested}}, 0).is_ok()) << slot_element;
        EXPECT_LE(deepest(b.instance.root), kMaxOpenElements + 1) << slot_element;  // the text below the last element
        EXPECT_GE(deepest(b.instance.root), kMaxOpenElements) << slot_element;
        std::string text;
        Node::text_content(b.instance.root, text);
        EXPECT_EQ(text, "inner") << slot_element;
    }
}

}  // namespace
}  // namespace qm::html
