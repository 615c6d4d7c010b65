#include "story/style_fixups.h"

#include <gtest/gtest.h>

#include "html/tokenizer.h"

namespace qm::story {
namespace {

html::NodeRef clip_path(std::string_view markup) {
    html::NodeRef doc = html::parse_html_document(std::string("<svg>") + std::string(markup) + "</svg>");
    std::vector<html::NodeRef> stack{doc};
    while (auto node = html::dom_descendants_next(stack))
        if ((*node)->is_element_named("clippath")) return *node;
    ADD_FAILURE() << "no clipPath";
    return html::NodeRef();
}

TEST(StoryStyleFixups, ClipRule) {
    struct Case {
        const char* markup;
        bool expected;
    } cases[] = {
        {"<clipPath clip-rule=' EvenOdd '></clipPath>", true},
        {"<clipPath clip-rule=nonzero style='clip-rule: evenodd'></clipPath>", true},
        {"<clipPath><path style='fill: red; CLIP-RULE : EVENODD'/></clipPath>", true},
        {"<clipPath><g><path clip-rule=evenodd/></g></clipPath>", false},
        {"<clipPath style='clip-rule'></clipPath>", false},
        {"<clipPath style='clip-rule: evenodd odd'></clipPath>", false},
        {"<clipPath></clipPath>", false},
    };
    for (const Case& c : cases) EXPECT_EQ(clip_path_uses_evenodd(clip_path(c.markup)), c.expected) << c.markup;
}

TEST(StoryStyleFixups, SubgridLineNames) {
    const css::LineNameLists parent{{"a"}, {"b", "c"}, {"d"}};
    struct Case {
        std::uint32_t start, span;
        css::LineNameLists own, expected;
    } cases[] = {
        {1, 1, {}, {{"b", "c"}, {"d"}}},
        {1, 1, {{"x"}, {"b", "y"}}, {{"b", "c", "x"}, {"d", "b", "y"}}},
        {1, 1, {{"x", "x"}}, {{"b", "c", "x"}, {"d"}}},
        {9, 1, {{"x"}}, {{"x"}, {}}},
        {0, 1, {{"p"}, {"q"}, {"r", "q"}}, {{"a", "p"}, {"b", "c", "q", "r"}}},
        {0, 0, {}, {{"a"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(merge_subgrid_line_names(parent, c.start, c.span, c.own), c.expected) << c.start << " " << c.span;
    EXPECT_EQ(merge_subgrid_line_names(parent, 0, 4000000000u, {}).size(), kMaxSubgridSpan + 1u);
}

}  // namespace
}  // namespace qm::story
