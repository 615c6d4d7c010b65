#include "story/element_dispatch.h"

#include <gtest/gtest.h>

#include "html/tokenizer.h"
#include "layout/flowable_dump.h"
#include "story/text_runs.h"
#include "story_build_support.h"

namespace qm::story {
namespace {

using testing::StoryFixture;
using testing::story_dump;

// The items html_element_to_story makes for the element with id "t", styled down from the root.
struct ElementProbe {
    explicit ElementProbe(std::string_view html, std::string_view css = "") : fixture(css), env(fixture.inputs) {
        document = html::parse_html_document(html);
        std::vector<html::NodeRef> stack;
        html::dom_seed_with_children(stack, document);
        html::NodeRef target;
        while (auto node = html::dom_descendants_next(stack))
            if ((*node)->is_element() && (*node)->attribute("id") == std::optional<std::string_view>("t")) target = *node;
        EXPECT_TRUE(target);
        std::vector<html::NodeRef> chain;
        for (auto up = html::Node::parent(target); up && (*up)->is_element(); up = html::Node::parent(*up))
            chain.insert(chain.begin(), *up);
        style::ComputedStyle parent = style::root_computed_style(fixture.styles.cascade());
        for (const html::NodeRef& ancestor : chain) {
            css::ElementInfo info = env.element_info(ancestor);
            parent = env.resolve_style(info, ancestor, parent);
            env.ancestors().push_back(std::move(info));
        }
        items = html_element_to_story(target, parent, env, context);
    }

    StoryFixture fixture;
    BuildEnv env;
    StoryBuildContext context;
    html::NodeRef document;
    StoryItems items;
};

TEST(StoryElementDispatch, FlexItemBasis) {
    struct Case {
        const char* container;
        const char* item;
        std::optional<css::CssLength> basis;
    } cases[] = {
        {"display:flex", "width:100px", css::CssLength::absolute(canvas::pt_from_milli(75000))},
        {"display:flex;flex-direction:column", "width:100px", std::nullopt},
        {"display:flex;flex-direction:column", "height:10pt", css::CssLength::absolute(canvas::pt_from_milli(10000))},
        {"display:grid", "width:100px", css::CssLength::absolute(canvas::pt_from_milli(75000))},
        {"display:flex", "flex-basis:20pt;width:100px", css::CssLength::absolute(canvas::pt_from_milli(20000))},
        {"display:block", "width:100px", std::nullopt},
    };
    for (const Case& c : cases) {
        const ElementProbe probe(std::string("<div style='") + c.container + "'><p id=t style='" + c.item +
                                 ";flex-grow:-1;order:3;float:left'>x</p></div>");
        ASSERT_EQ(probe.items.size(), 1u) << c.container;
        const ItemBox& box = probe.items[0].box;
        EXPECT_EQ(box.flex_basis, c.basis) << c.container << " / " << c.item;
        const bool flex_item = std::string_view(c.container) != "display:block";
        // float has no effect on a flex item; its factors and order are the element's.
        EXPECT_EQ(box.flowable->is_out_of_flow(), !flex_item) << c.container;
        if (flex_item) {
            EXPECT_EQ(box.flex_grow, 0.0f);
            EXPECT_EQ(box.order, 3);
        }
    }
}

TEST(StoryElementDispatch, DisplayNoneAndContents) {
    const ElementProbe hidden("<div id=t style='display:none;counter-reset:x 5'>a</div>");
    EXPECT_TRUE(hidden.items.empty());
    EXPECT_TRUE(hidden.context.counters.empty());
    const ElementProbe contents("<div id=t class=c style='display:contents;counter-increment:x'><p>a</p></div>",
                                ".c::before{content:'b'}");
    EXPECT_TRUE(contents.context.counters.empty());
    ASSERT_EQ(contents.items.size(), 2u);
    EXPECT_EQ(layout::dump(*contents.items[0].box.flowable), "Paragraph role=Span \"b\"\n");
}

TEST(StoryElementDispatch, KeepTogetherAvoidsBreaksInside) {
    const ElementProbe probe("<div id=t class=keep-together><p>a</p><p>b</p></div>");
    ASSERT_EQ(probe.items.size(), 1u);
    EXPECT_EQ(probe.items[0].box.flowable->break_hints().break_inside, style::BreakInsideValue::Avoid);
}

TEST(StoryElementDispatch, DirectionAuto) {
    // The rules of the document's default sheet that map dir to direction.
    const char* dir_rules =
        "[dir=rtl i],[dir=auto i]:dir(rtl){direction:rtl} [dir=ltr i],[dir=auto i]:dir(ltr){direction:ltr}";
    EXPECT_NE(story_dump("<p dir=AUTO>\u05e9\u05dc\u05d5\u05dd</p>", dir_rules).find("align=right"), std::string::npos);
    EXPECT_EQ(story_dump("<p dir=auto>123</p>", dir_rules).find("align="), std::string::npos);
    EXPECT_NE(story_dump("<div dir=rtl><p dir=auto>123</p></div>", dir_rules).find("align=right"), std::string::npos);
    // The direction is known to the cascade: a rule on :dir() and a child's inherited
    // direction both see it.
    EXPECT_NE(story_dump("<div dir=auto>\u05d0<p>x</p></div>", std::string(dir_rules) + " p:dir(rtl){text-align:center}")
                  .find("align=center"),
              std::string::npos);
}

TEST(StoryElementDispatch, ReversedCountersCountDown) {
    const char* css =
        "ol{counter-reset:reversed(item)} li{counter-increment:item -1} li::before{content:counter(item) '.'}";
    const std::string five = story_dump("<ol><li>a</li><li>b</li><li>c</li><li>d</li><li>e</li></ol>", css);
    // Generated text and the items' own text are spans, in order; the empty ones are line struts.
    std::string seen;
    const std::string span = "Paragraph role=Span \"";
    for (std::size_t at = five.find(span); at != std::string::npos; at = five.find(span, at + 1)) {
        const std::size_t start = at + span.size();
        const std::string text = five.substr(start, five.find('"', start) - start);
        if (!text.empty()) seen += text + "|";
    }
    EXPECT_EQ(seen, "5.|a|4.|b|3.|c|2.|d|1.|e|");
    // A nested list that resets the same counter is not counted in the outer scope; items of
    // -2 count 8, 6, 4, 2.
    const std::string nested = story_dump(
        "<ol><li>a</li><li>b<ol><li>x</li><li>y</li></ol></li></ol>", css);
    EXPECT_NE(nested.find("\"2.\""), std::string::npos);
    EXPECT_NE(nested.find("\"1.\""), std::string::npos);
    const std::string steps = story_dump("<ol><li>a</li><li>b</li><li>c</li><li>d</li></ol>",
                                         "ol{counter-reset:reversed(item)} li{counter-increment:item -2}"
                                         "li::before{content:counter(item) '.'}");
    EXPECT_LT(steps.find("\"8.\""), steps.find("\"6.\""));
    EXPECT_LT(steps.find("\"4.\""), steps.find("\"2.\""));
}

TEST(StoryElementDispatch, TextNodeItems) {
    const StoryFixture fixture;
    BuildEnv env(fixture.inputs);
    style::ComputedStyle normal = style::root_computed_style(fixture.styles.cascade());
    style::ComputedStyle pre = normal;
    pre.white_space = style::WhiteSpace::Pre;
    auto dumped = [&](std::string_view text, const style::ComputedStyle& s, bool trim, bool inline_items) {
        std::string out;
        for (const StoryItem& item : build_text_node_items(text, s, trim, trim, env, inline_items))
            out += (item.is_inline() ? "inline " : "block ") + layout::dump(*item.box.flowable);
        return out;
    };
    const std::string space = "MetaFlowable {qm.reading.layout=\"block\"}\n  CollapsibleSpaceFlowable\n";
    struct Case {
        const char* text;
        bool pre;
        bool trim;
        std::string expected;
    } cases[] = {
        {"", false, false, ""},
        {" \n ", false, true, ""},
        {"  a  b  ", false, false,
         "block " + space + "block MetaFlowable {qm.reading.layout=\"block\"}\n  Paragraph role=P \"a b\"\nblock " + space},
        {"  a  b  ", false, true, "block MetaFlowable {qm.reading.layout=\"block\"}\n  Paragraph role=P \"a b\"\n"},
        {"   ", false, false, "block " + space},
        {"  a ", true, true, "block MetaFlowable {qm.reading.layout=\"block\"}\n  Paragraph role=P \"  a \"\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(dumped(c.text, c.pre ? pre : normal, c.trim, false), c.expected) << c.text;
    EXPECT_EQ(dumped("x", normal, true, true), "inline MetaFlowable {qm.reading.layout=\"inline\"}\n  Paragraph role=Span \"x\"\n");
}

TEST(StoryElementDispatch, FirstLetterAndFirstLine) {
    struct Case {
        const char* html;
        const char* css;
        const char* expected;
    } cases[] = {
        {"<p>\u201cHello\u201d world</p>", "p::first-letter{color:red}",
         "Paragraph role=P \"ello\u201d world\" first-letter=\"\u201cH\""},
        {"<p>(a) b</p>", "p::first-letter{color:red}", "Paragraph role=P \" b\" first-letter=\"(a)\""},
        {"<p>... </p>", "p::first-letter{color:red}", "Paragraph role=P \"...\"\n"},
        {"<p>abc</p>", "p::first-letter{}", "Paragraph role=P \"abc\"\n"},
        {"<p>abc</p>", "p::first-letter{initial-letter:0.5}", "Paragraph role=P \"abc\"\n"},
        {"<p>abc</p>", "p::first-line{color:red}", "Paragraph role=P \"abc\" first-line"},
    };
    for (const Case& c : cases) EXPECT_NE(story_dump(c.html, c.css).find(c.expected), std::string::npos) << c.html << c.css;
}

}  // namespace
}  // namespace qm::story
