#include "html/tree_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "html_test_util.h"

namespace qm::html {
namespace {

using testing::check_body_shapes;
using testing::ShapeCase;
using testing::dump_body;
using testing::dump_document;

TEST(TreeBuilder, FullDocumentPlacesWhitespaceAndLateText) {
    EXPECT_EQ(dump_document("<!DOCTYPE html>\n<html><head><title>T</title></head><body><p>x</p></body></html>\n"),
              R"(#document
  <!DOCTYPE html>
  <html>
    <head>
      <title>
        "T"
    <body>
      <p>
        "x"
      "\n"
    "\n"
)");
}

TEST(TreeBuilder, HeadElementsBeforeTheBody) {
    EXPECT_EQ(dump_document("<title>T</title>x"), R"(#document
  <html>
    <head>
      <title>
        "T"
    <body>
      "x"
)");
    EXPECT_EQ(dump_document("<meta charset=utf-8><template>a<b></template><style>s</style>y"), R"(#document
  <html>
    <head>
      <meta charset="utf-8">
      <template>
      <style>
        "s"
    <body>
      "y"
)");
    EXPECT_EQ(dump_document("<b>x</head><script>s</script>"), R"(#document
  <html>
    <head>
      <script>
        "s"
    <body>
      <b>
        "x"
)");
    // A second head start tag is ignored; the first adds its attributes.
    EXPECT_EQ(dump_document("<head lang=en><head id=x><html class=c><body id=b><html class=d>"), R"(#document
  <html class="c">
    <head lang="en">
    <body id="b">
)");
}

TEST(TreeBuilder, ImpliedEndTags) {
    const ShapeCase cases[] = {
        {"p closes p", "<p>a<p>b", "<body>\n  <p>\n    \"a\"\n  <p>\n    \"b\"\n"},
        {"div closes p", "<p>a<div>b", "<body>\n  <p>\n    \"a\"\n  <div>\n    \"b\"\n"},
        {"lone </p>", "</p>", "<body>\n  <p>\n"},
        {"li closes li", "<ul><li>a<li>b</ul>", "<body>\n  <ul>\n    <li>\n      \"a\"\n    <li>\n      \"b\"\n"},
        {"li in nested list", "<li>a<ul><li>b",
         "<body>\n  <li>\n    \"a\"\n    <ul>\n      <li>\n        \"b\"\n"},
        {"headings are siblings", "<h1>a<h2>b", "<body>\n  <h1>\n    \"a\"\n  <h2>\n    \"b\"\n"},
        {"heading closes through span", "<h1><span><h2>b", "<body>\n  <h1>\n    <span>\n  <h2>\n    \"b\"\n"},
        {"any heading end tag", "<h2>a</h4>b", "<body>\n  <h2>\n    \"a\"\n  \"b\"\n"},
        {"dd and dt", "<dl><dt>a<dd>b<dt>c",
         "<body>\n  <dl>\n    <dt>\n      \"a\"\n    <dd>\n      \"b\"\n    <dt>\n      \"c\"\n"},
        {"button closes button", "<button>a<button>b",
         "<body>\n  <button>\n    \"a\"\n  <button>\n    \"b\"\n"},
        {"div/ is not self-closing", "<div/>text", "<body>\n  <div>\n    \"text\"\n"},
        {"br forms", "<br/>a</br>", "<body>\n  <br>\n  \"a\"\n  <br>\n"},
        {"image becomes img", "<image src=x>", "<body>\n  <img src=\"x\">\n"},
        {"void elements are not pushed", "<p>a<img>b<hr>c",
         "<body>\n  <p>\n    \"a\"\n    <img>\n    \"b\"\n  <hr>\n  \"c\"\n"},
        {"keygen is a container", "<keygen>a", "<body>\n  <keygen>\n    \"a\"\n"},
        {"body start tag resets", "<body><div><body class=a>t",
         "<body class=\"a\">\n  <div>\n  \"t\"\n"},
        {"unmatched end tag", "<div>a</span>b", "<body>\n  <div>\n    \"ab\"\n"},
        {"content after </body>", "a</body></html>b", "<body>\n  \"ab\"\n"},
    };
    check_body_shapes(std::begin(cases), std::end(cases));
}

// Shapes of the simplified rules that a browser's full algorithm would build otherwise: no
// node moves for misnested formatting, only the listed names close a paragraph, no quirks
// mode, noscript is always raw text, and comments and doctypes go where the scan meets them.
TEST(TreeBuilder, SimplifiedRulesKeepTheirShapes) {
    const ShapeCase cases[] = {
        {"misnested end tag closes only", "<b><p></b>TEST", "<body>\n  <b>\n  <p>\n    \"TEST\"\n"},
        {"li does not close p", "<p><li>", "<body>\n  <p>\n    <li>\n"},
        {"table closes p", "<p><table></table>", "<body>\n  <p>\n  <table>\n"},
        {"keygen closes select", "<select><keygen>", "<body>\n  <select>\n  <keygen>\n"},
        {"reference too large for 32 bits", "FOO&#11111111111", "<body>\n  \"FOO&#11111111111\"\n"},
        {"svg title is text", "<svg><title><div>", "<body>\n  <svg:svg>\n    <svg:title>\n      \"<div>\"\n"},
    };
    check_body_shapes(std::begin(cases), std::end(cases));
    EXPECT_EQ(dump_body(std::string("a\0b", 3)), "<body>\n  \"a\xEF\xBF\xBD" "b\"\n");
    EXPECT_EQ(dump_document("<head><noscript><!--foo-->"), R"(#document
  <html>
    <head>
      <noscript>
        "<!--foo-->"
    <body>
)");
    EXPECT_EQ(dump_document("<!-- x --><html><!DOCTYPE html><script></script"), R"(#document
  <!DOCTYPE html>
  <html>
    <head>
      <script>
    <body>
    <!--  x  -->
)");
}

TEST(TreeBuilder, PreDropsOneLeadingLineFeed) {
    const ShapeCase cases[] = {
        {"one", "<pre>\nx</pre>", "<body>\n  <pre>\n    \"x\"\n"},
        {"two", "<pre>\n\nx</pre>", "<body>\n  <pre>\n    \"\\nx\"\n"},
        {"CRLF", "<listing>\r\nx", "<body>\n  <listing>\n    \"x\"\n"},
        {"textarea", "<textarea>\nx</textarea>", "<body>\n  <textarea>\n    \"x\"\n"},
        {"not first child", "<pre><b></b>\nx", "<body>\n  <pre>\n    <b>\n    \"\\nx\"\n"},
    };
    check_body_shapes(std::begin(cases), std::end(cases));
}

TEST(TreeBuilder, FormattingElementsCloseAndReopen) {
    const ShapeCase cases[] = {
        {"misnested", "<b>a<i>b</b>c",
         "<body>\n  <b>\n    \"a\"\n    <i>\n      \"b\"\n  <i>\n    \"c\"\n"},
        {"paragraph inside bold", "<b>a<p>b", "<body>\n  <b>\n    \"a\"\n  <p>\n    <b>\n      \"b\"\n"},
        {"a closes a", "<a href=1>x<a href=2>y",
         "<body>\n  <a href=\"1\">\n    \"x\"\n  <a href=\"2\">\n    \"y\"\n"},
        {"reopen keeps attributes", "<p><i class=k>a</p>b",
         "<body>\n  <p>\n    <i class=\"k\">\n      \"a\"\n  <i class=\"k\">\n    \"b\"\n"},
        {"end tag of closed entry", "<b>a</b>b</b>c", "<body>\n  <b>\n    \"a\"\n  \"bc\"\n"},
    };
    check_body_shapes(std::begin(cases), std::end(cases));
}

TEST(TreeBuilder, AReopenedElementNamesTheOneFirstOpened) {
    // The link and the bold run are closed before each block and opened again inside it when
    // text arrives; the bold element has no attributes.
    NodeRef document = parse_html_document("<a href=x>a<b>b<h3>c</h3><p>d</p></b></a>");
    std::vector<NodeRef> stack{document};
    std::vector<const Node*> links;
    std::vector<const Node*> bolds;
    while (std::optional<NodeRef> node = dom_descendants_next(stack)) {
        if (!(*node)->is_element()) continue;
        if ((*node)->local_name() == "a") links.push_back(node->get());
        if ((*node)->local_name() == "b") bolds.push_back(node->get());
    }
    for (const std::vector<const Node*>* copies : {&links, &bolds}) {
        ASSERT_EQ(copies->size(), 3u);
        EXPECT_EQ((*copies)[0]->reopened_from(), nullptr);
        EXPECT_EQ((*copies)[1]->reopened_from(), (*copies)[0]);
        EXPECT_EQ((*copies)[2]->reopened_from(), (*copies)[0]);
    }
}

TEST(TreeBuilder, Forms) {
    const ShapeCase cases[] = {
        {"second form ignored", "<form><form>", "<body>\n  <form>\n"},
        {"new form after end tag", "<form></form><form>", "<body>\n  <form>\n  <form>\n"},
        {"form end leaves children open", "<form><div></form>x", "<body>\n  <form>\n    <div>\n      \"x\"\n"},
        {"form end without form", "</form>x", "<body>\n  \"x\"\n"},
    };
    check_body_shapes(std::begin(cases), std::end(cases));
}

TEST(TreeBuilder, Select) {
    const ShapeCase cases[] = {
        {"options", "<select><option>a<option>b</select>",
         "<body>\n  <select>\n    <option>\n      \"a\"\n    <option>\n      \"b\"\n"},
        {"div dropped", "<select><div>x</div></select>", "<body>\n  <select>\n    \"x\"\n"},
        {"input closes select", "<select><input>", "<body>\n  <select>\n  <input>\n"},
        {"select closes select", "<select><option>a<select>b", "<body>\n  <select>\n    <option>\n      \"a\"\n  \"b\"\n"},
        {"optgroups", "<select><optgroup><option>a<optgroup><option>b",
         "<body>\n  <select>\n    <optgroup>\n      <option>\n        \"a\"\n    <optgroup>\n      <option>\n"
         "        \"b\"\n"},
        {"hr in select", "<select><option>a<hr><option>b",
         "<body>\n  <select>\n    <option>\n      \"a\"\n    <hr>\n    <option>\n      \"b\"\n"},
        {"script in select ends", "<select><script>s</script><option>o</select>x",
         "<body>\n  <select>\n    <script>\n      \"s\"\n    <option>\n      \"o\"\n  \"x\"\n"},
    };
    check_body_shapes(std::begin(cases), std::end(cases));
}

TEST(TreeBuilder, TemplateContentsAreSkipped) {
    const ShapeCase cases[] = {
        {"in a div", "<div><template><p>x</p></template>y</div>", "<body>\n  <div>\n    <template>\n    \"y\"\n"},
        {"nested", "<body><template><template></template>x</template>y", "<body>\n  <template>\n  \"y\"\n"},
        {"end tag in script", "<body><template><script>'</template>'</script></template>z",
         "<body>\n  <template>\n  \"z\"\n"},
        {"end tag in comment", "<body><template><!--</template>--></template>z", "<body>\n  <template>\n  \"z\"\n"},
        {"quoted >", "<body><template><a title='></template>'></template>z", "<body>\n  <template>\n  \"z\"\n"},
        {"unterminated", "<body><template><p>x", "<body>\n  <template>\n"},
        {"self-closing still skips", "<body><template/>a</template>b", "<body>\n  <template>\n  \"b\"\n"},
    };
    check_body_shapes(std::begin(cases), std::end(cases));
}

TEST(TreeBuilder, Frameset) {
    EXPECT_EQ(dump_document("<!-- c --><frameset><frame></frameset>"), R"(#document
  <html>
    <head>
    <!--  c  -->
    <frameset>
      <frame>
)");
    EXPECT_EQ(dump_body("<p>x<frameset>y"), "<body>\n  <p>\n    \"xy\"\n");
}

TEST(TreeBuilder, NestingIsCappedAndFlattened) {
    std::string html;
    constexpr int kDivs = 2000;
    for (int i = 0; i < kDivs; ++i) html += "<div>";
    html += "x";
    NodeRef document = parse_html_document(html);
    int divs = 0;
    std::size_t max_depth = 0;
    std::vector<std::pair<NodeRef, std::size_t>> stack{{document, 0}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        if (node->is_element() && node->local_name() == "div") ++divs;
        max_depth = std::max(max_depth, depth);
        for (const NodeRef& child : Node::children(node)) stack.emplace_back(child, depth + 1);
    }
    EXPECT_EQ(divs, kDivs);
    // html and body take two of the open slots; the text sits in the deepest open div.
    EXPECT_EQ(max_depth, kMaxOpenElements + 1);
    NodeRef deepest = testing::find_first_element(document, "body");
    for (std::size_t i = 2; i < kMaxOpenElements; ++i) deepest = deepest->first_child();
    EXPECT_EQ(deepest->child_count(), static_cast<std::size_t>(kDivs - (kMaxOpenElements - 2)) + 1);
    EXPECT_TRUE(deepest->last_child()->is_text());
}

TEST(TreeBuilder, FormattingIsNotReopenedOnAFullStack) {
    // html, body and 510 divs fill the stack; the <b> is inserted but cannot be opened, and
    // later text must not make a fresh copy of it for every run.
    std::string html;
    for (std::size_t i = 0; i + 2 < kMaxOpenElements; ++i) html += "<div>";
    html += "<b>";
    for (int i = 0; i < 50; ++i) html += "x<br>";
    NodeRef document = parse_html_document(html);
    std::vector<NodeRef> stack{document};
    int bold = 0, breaks = 0;
    while (std::optional<NodeRef> node = dom_descendants_next(stack)) {
        if ((*node)->is_element() && (*node)->local_name() == "b") ++bold;
        if ((*node)->is_element() && (*node)->local_name() == "br") ++breaks;
    }
    EXPECT_EQ(bold, 1);
    EXPECT_EQ(breaks, 50);
}

TEST(TreeBuilder, ReopenedFormattingIsBoundedByTheInputSize) {
    // 400 distinct formatting elements, then short paragraphs: each paragraph would re-open
    // all 400 inside itself.
    std::string html;
    for (int i = 0; i < 400; ++i) html += "<b id=" + std::to_string(i) + ">";
    for (int i = 0; i < 2000; ++i) html += "<p>x";
    NodeRef document = parse_html_document(html);
    std::vector<NodeRef> stack{document};
    std::size_t bold = 0;
    while (std::optional<NodeRef> node = dom_descendants_next(stack))
        if ((*node)->is_element() && (*node)->local_name() == "b") ++bold;
    EXPECT_EQ(bold, 400 + kMinReopenBudget + html.size() / kInputBytesPerReopen);
    EXPECT_LT(bold, 400u * 2000u);
}

// Elements, texts and attribute bytes of a parsed document.
struct NodeCounts {
    std::size_t elements = 0;
    std::size_t texts = 0;
    std::size_t attribute_bytes = 0;
};

NodeCounts count_nodes(const NodeRef& root) {
    NodeCounts counts;
    std::vector<NodeRef> stack{root};
    while (std::optional<NodeRef> node = dom_descendants_next(stack)) {
        if ((*node)->is_text()) ++counts.texts;
        if (!(*node)->is_element()) continue;
        ++counts.elements;
        for (const auto& [name, value] : (*node)->attributes()) counts.attribute_bytes += name.size() + value.size();
    }
    return counts;
}

std::size_t count_named(const NodeRef& root, std::string_view name) {
    std::vector<NodeRef> stack{root};
    std::size_t n = 0;
    while (std::optional<NodeRef> node = dom_descendants_next(stack))
        if ((*node)->is_element() && (*node)->local_name() == name) ++n;
    return n;
}

TEST(TreeBuilder, FormattingListKeepsItsNewestEntries) {
    auto bold_run = [](int count) {
        std::string html;
        for (int i = 0; i < count; ++i) html += "<b id=" + std::to_string(i) + ">";
        return html + "<p>x";
    };
    // A full list: the paragraph closes every bold element and re-opens all of them inside it.
    NodeRef full = parse_html_document(bold_run(static_cast<int>(kMaxFormattingEntries)));
    NodeRef paragraph = testing::find_first_element(full, "p");
    EXPECT_EQ(Node::parent(paragraph).value()->local_name(), "body");
    EXPECT_EQ(count_named(paragraph, "b"), kMaxFormattingEntries);
    // One more: the oldest entry is dropped, its element stays open and takes the paragraph,
    // and only the newest entries are re-opened.
    NodeRef over = parse_html_document(bold_run(static_cast<int>(kMaxFormattingEntries) + 1));
    paragraph = testing::find_first_element(over, "p");
    EXPECT_EQ(Node::parent(paragraph).value()->attribute("id"), "0");
    EXPECT_EQ(count_named(paragraph, "b"), kMaxFormattingEntries);
    EXPECT_EQ(testing::find_first_element(paragraph, "b")->attribute("id"), "1");
}

TEST(TreeBuilder, HostileFormattingBuildsNodesLinearInTheInput) {
    auto repeat = [](int count, auto&& piece) {
        std::string html;
        for (int i = 0; i < count; ++i) html += piece(std::to_string(i));
        return html;
    };
    std::string bold_then_paragraphs = repeat(3200, [](const std::string& n) { return "<b id=" + n + ">"; });
    bold_then_paragraphs += repeat(10000, [](const std::string&) { return std::string("<p>x"); });
    const struct {
        const char* name;
        std::string html;
    } cases[] = {
        {"distinct bold runs", repeat(4000, [](const std::string& n) { return "<b id=" + n + ">x"; })},
        {"distinct font runs", repeat(4000, [](const std::string& n) { return "<font color=" + n + ">x"; })},
        {"bold runs then paragraphs", bold_then_paragraphs},
        {"links, bold and paragraphs",
         repeat(2000, [](const std::string& n) { return "<a href=" + n + "><b id=" + n + "><i class=" + n + ">x<p>y"; })},
        {"formatting in table cells",
         "<table><tr>" + repeat(2000, [](const std::string& n) { return "<td><b id=" + n + "><s id=" + n + ">x"; })},
        {"formatting in fostered paragraphs",
         "<table>" + repeat(2000, [](const std::string& n) { return "<p><i id=" + n + ">x<tr><td>y"; })},
        {"text fostered before a table", "<table>" + repeat(4000, [](const std::string&) { return std::string("<input>x"); })},
        {"large attribute re-opened",
         "<b title='" + std::string(8192, 'a') + "'>" + repeat(5000, [](const std::string&) { return std::string("<p>x"); })},
    };
    for (const auto& c : cases) {
        const std::size_t tags = static_cast<std::size_t>(std::count(c.html.begin(), c.html.end(), '<'));
        const NodeCounts counts = count_nodes(parse_html_document(c.html));
        // Every tag makes at most one element and one text; re-opened copies stay a small share.
        EXPECT_LE(counts.elements, 2 * tags + kMinReopenBudget) << c.name;
        EXPECT_LE(counts.texts, tags + 1) << c.name;
        EXPECT_LE(counts.attribute_bytes, 2 * c.html.size() + kMinReopenBudget * kReopenAttributeBytesPerUnit)
            << c.name;
    }
}

TEST(TreeBuilder, EqualFormattingEntriesAreBounded) {
    auto count = [](const NodeRef& root, std::string_view name) {
        std::vector<NodeRef> stack{root};
        int n = 0;
        while (std::optional<NodeRef> node = dom_descendants_next(stack))
            if ((*node)->is_element() && (*node)->local_name() == name) ++n;
        return n;
    };
    std::string html;
    for (int i = 0; i < 100; ++i) html += "<b>";
    for (int i = 0; i < 100; ++i) html += "<p>x";
    EXPECT_EQ(count(parse_html_document(html), "b"), 100 + 3 * 100);
    // The fifth <b> drops the entry of the second, which then stays open under the paragraph;
    // the entry with other attributes is kept.
    EXPECT_EQ(dump_body("<b id=1><b><b><b><b><p>x"), R"(<body>
  <b id="1">
    <b>
      <b>
        <b>
          <b>
      <p>
        <b>
          <b>
            <b>
              "x"
)");
}

}  // namespace
}  // namespace qm::html
