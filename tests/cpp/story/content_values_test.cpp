#include "story/content_values.h"

#include <gtest/gtest.h>

#include "story/counters.h"
#include "story_test_util.h"

namespace qm::story {
namespace {

using Kind = style::ContentItem::Kind;

style::ContentItem text(std::string t) { return style::ContentItem{Kind::Text, std::move(t), {}, {}, {}}; }
style::ContentItem of_kind(Kind kind) { return style::ContentItem{kind, {}, {}, {}, {}}; }
style::ContentItem counter(std::string name) { return style::ContentItem{Kind::Counter, {}, std::move(name), {}, {}}; }
style::ContentItem counters(std::string name, std::string separator) {
    return style::ContentItem{Kind::Counters, {}, std::move(name), std::move(separator), {}};
}

style::ComputedStyle with_content(std::vector<style::ContentItem> items) {
    style::ComputedStyle s = testing::default_style();
    s.content = std::move(items);
    return s;
}

ContentItem out_text(std::string t) { return ContentItem{ContentItem::Kind::Text, std::move(t)}; }

TEST(StoryContentValues, AbsentContentAndPlainStrings) {
    StoryBuildContext context;
    style::ComputedStyle s = testing::default_style();
    EXPECT_EQ(evaluate_content_items(s, context), std::nullopt);
    EXPECT_EQ(pseudo_content_text(s, context), std::nullopt);
    s.content_text = std::string("plain");
    EXPECT_EQ(evaluate_content_items(s, context), (std::vector<ContentItem>{out_text("plain")}));
}

TEST(StoryContentValues, AdjacentTextsMergeAndImagesSplit) {
    StoryBuildContext context;
    set_counter_value("n", context, 4);
    EXPECT_EQ(evaluate_content_items(with_content({text("a"), counter("n"), text("b")}), context),
              (std::vector<ContentItem>{out_text("a4b")}));
    style::ContentItem url = of_kind(Kind::Url);
    url.text = "img.png";
    const auto items = evaluate_content_items(with_content({text("a"), url, text("b")}), context);
    EXPECT_EQ(items, (std::vector<ContentItem>{out_text("a"), ContentItem{ContentItem::Kind::ImageReference, "img.png"},
                                               out_text("b")}));
    EXPECT_EQ(pseudo_content_text(with_content({text("a"), url, text("b")}), context), "ab");
}

TEST(StoryContentValues, CountersJoinEveryInstance) {
    StoryBuildContext context;
    EXPECT_EQ(pseudo_content_text(with_content({counters("x", ".")}), context), "0");
    context.counters["x"] = {1, 2};
    EXPECT_EQ(pseudo_content_text(with_content({counters("x", ".")}), context), "1.2");
    style::ContentItem roman = counter("x");
    roman.style = css::ListStyleType{css::ListStyleKind::UpperRoman, std::nullopt, std::nullopt};
    EXPECT_EQ(pseudo_content_text(with_content({roman}), context), "II");
}

TEST(StoryContentValues, QuotesWalkTheDepth) {
    StoryBuildContext context;
    style::ComputedStyle s = with_content({of_kind(Kind::OpenQuote), of_kind(Kind::OpenQuote), of_kind(Kind::OpenQuote),
                                           of_kind(Kind::CloseQuote), of_kind(Kind::CloseQuote),
                                           of_kind(Kind::CloseQuote), of_kind(Kind::CloseQuote)});
    s.quotes = std::vector<style::QuotePair>{{"<", ">"}, {"[", "]"}};
    EXPECT_EQ(pseudo_content_text(s, context), "<[[]]>");
    EXPECT_EQ(context.quote_depth, 0u);
    s.content = std::vector<style::ContentItem>{of_kind(Kind::NoOpenQuote), of_kind(Kind::OpenQuote)};
    EXPECT_EQ(pseudo_content_text(s, context), "[");
    EXPECT_EQ(context.quote_depth, 2u);
    s.quotes = std::vector<style::QuotePair>{};
    EXPECT_EQ(pseudo_content_text(with_content({of_kind(Kind::OpenQuote)}), context), "\u2018");
    EXPECT_EQ(context.quote_depth, 3u);
}

TEST(StoryContentValues, CrossReferences) {
    StoryBuildContext context;
    context.cross_reference_texts = std::make_shared<CrossReferenceTexts>(CrossReferenceTexts{{"intro", "Intro text"}});
    context.cross_reference_pages = std::make_shared<CrossReferencePages>(CrossReferencePages{{"intro", 7}, {"neg", -3}});
    style::ContentItem target_text = of_kind(Kind::TargetText);
    target_text.text = "#intro";
    style::ContentItem missing = of_kind(Kind::TargetText);
    missing.text = "#nope";
    EXPECT_EQ(pseudo_content_text(with_content({target_text, missing}), context), "Intro text");
    auto target_counter = [](std::string url, std::string name) {
        style::ContentItem item = of_kind(Kind::TargetCounter);
        item.text = std::move(url);
        item.name = std::move(name);
        return item;
    };
    struct Case {
        std::string url, name, expected;
    } cases[] = {{"#intro", "PAGE", "7"}, {"#intro", "page", "7"}, {"intro", "page", "0"},
                 {"#intro", "section", "0"}, {"#neg", "page", "0"}, {"#nope", "page", "0"}};
    for (const Case& c : cases)
        EXPECT_EQ(pseudo_content_text(with_content({target_counter(c.url, c.name)}), context), c.expected) << c.url;
}

}  // namespace
}  // namespace qm::story
