#include "story/owner_metadata.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "html/tokenizer.h"
#include "story_test_util.h"
#include "style/element_identity.h"

namespace qm::story {
namespace {

using Pairs = OwnerMetadata;

TEST(StoryOwnerMetadata, QmPairs) {
    EXPECT_EQ(parse_qm_pairs("a=1; =2; b; c = 3 ;"), (Pairs{{"a", "1"}, {"c", "3"}}));
    EXPECT_EQ(parse_qm_pairs("x="), (Pairs{{"x", ""}}));
    EXPECT_EQ(parse_qm_pairs("k=a=b;k=2"), (Pairs{{"k", "a=b"}, {"k", "2"}}));
    EXPECT_EQ(parse_qm_pairs(std::nullopt), Pairs{});
}

TEST(StoryOwnerMetadata, SetEntryReplacesInPlaceAndIgnoresBlankValues) {
    Pairs list{{"a", "1"}, {"b", "2"}};
    set_owner_metadata_entry(list, "a", "  9 ");
    set_owner_metadata_entry(list, "c", "3");
    set_owner_metadata_entry(list, "b", "  ");
    set_owner_metadata_entry(list, "d", std::nullopt);
    EXPECT_EQ(list, (Pairs{{"a", "9"}, {"b", "2"}, {"c", "3"}}));
}

css::ElementInfo element(std::string_view html, std::string_view tag) {
    html::NodeRef doc = html::parse_html_document(html);
    std::vector<html::NodeRef> stack{doc};
    while (auto node = html::dom_descendants_next(stack))
        if ((*node)->is_element() && (*node)->local_name() == tag) return style::build_element_info(*node, false);
    ADD_FAILURE() << "no " << tag;
    return {};
}

TEST(StoryOwnerMetadata, WhoGetsMetadata) {
    const style::ComputedStyle plain = testing::default_style();
    struct Case {
        const char* html;
        const char* tag;
        bool expected;
    } cases[] = {
        {"<div>x</div>", "div", false},
        {"<div id='  '>x</div>", "div", true},
        {"<div class=a>x</div>", "div", true},
        {"<div data-qm-role=''>x</div>", "div", true},
        {"<div data-qm-page=3>x</div>", "div", false},
        {"<section>x</section>", "section", true},
        {"<table><tr><td>x</td></tr></table>", "td", true},
    };
    for (const Case& c : cases) {
        const css::ElementInfo info = element(c.html, c.tag);
        const Pairs pairs = parse_qm_pairs(info.attributes.contains("data-qm")
                                               ? std::optional<std::string_view>(info.attributes.at("data-qm"))
                                               : std::nullopt);
        EXPECT_EQ(wants_owner_metadata(info, pairs, plain), c.expected) << c.html;
    }
    style::ComputedStyle fixed = plain;
    fixed.position = style::Position::Fixed;
    EXPECT_TRUE(wants_owner_metadata(element("<div>x</div>", "div"), {}, fixed));
    EXPECT_TRUE(wants_owner_metadata(element("<div data-qm='x='>x</div>", "div"), parse_qm_pairs("x="), plain));
}

TEST(StoryOwnerMetadata, KeysInOrder) {
    html::NodeRef doc = html::parse_html_document(
        "<section><p>a</p><div id=Main class='  a   b ' data-qm-id=src data-qm-page=2 "
        "data-qm-role=r2>x</div></section>");
    std::vector<html::NodeRef> stack{doc};
    std::vector<css::ElementInfo> chain;
    html::NodeRef div;
    while (auto node = html::dom_descendants_next(stack)) {
        if (!(*node)->is_element()) continue;
        if ((*node)->local_name() == "div") div = *node;
        else if ((*node)->local_name() != "p" && (*node)->local_name() != "head")
            chain.push_back(style::build_element_info(*node, false));
    }
    const Pairs got =
        build_owner_metadata(style::build_element_info(div, false), chain, parse_qm_pairs("qm.owner.role=r1"));
    EXPECT_EQ(got, (Pairs{{"qm.owner.role", "r2"},
                          {"qm.owner.tag", "div"},
                          {"qm.owner.selector", "div#main.a.b:nth-of-type(1)"},
                          {"qm.owner.dom_path",
                           "html:nth-of-type(1) > body:nth-of-type(1) > section:nth-of-type(1) > "
                           "div#main.a.b:nth-of-type(1)"},
                          {"qm.owner.id", "Main"},
                          {"qm.owner.source_id", "src"},
                          {"qm.owner.classes", "a b"},
                          {"qm.owner.page", "2"}}));
}

TEST(StoryOwnerMetadata, Component) {
    const css::ElementInfo with_attribute = element("<div data-qm-component=other>x</div>", "div");
    const Pairs from_pair = build_owner_metadata(with_attribute, {}, parse_qm_pairs("component=card"));
    EXPECT_EQ(from_pair.front(), (std::pair<std::string, std::string>{"component", "card"}));
    EXPECT_EQ(from_pair.back(), (std::pair<std::string, std::string>{"qm.owner.component", "card"}));
    EXPECT_EQ(build_owner_metadata(with_attribute, {}, {}).back().second, "other");
    // A blank component pair ends the search: the attribute is not consulted.
    const Pairs blank = build_owner_metadata(with_attribute, {}, parse_qm_pairs("qm.component="));
    EXPECT_TRUE(std::none_of(blank.begin(), blank.end(), [](const auto& p) { return p.first == "qm.owner.component"; }));
    const Pairs tag_pair = build_owner_metadata(element("<div>x</div>", "div"), {}, parse_qm_pairs("qm.owner.tag=custom"));
    EXPECT_EQ(tag_pair.front(), (std::pair<std::string, std::string>{"qm.owner.tag", "div"}));
}

}  // namespace
}  // namespace qm::story
