#include "style/setters_generated.h"

#include <gtest/gtest.h>

#include "setter_test_support.h"

namespace qm::style {
namespace {

using namespace qm::style::testing;
using Item = ContentItem;

TEST(ContentSetter, TextItemsAndKeywords) {
    EXPECT_EQ(*after("content", "''").content, (ContentValue{2, "", {}}));
    EXPECT_EQ(*after("content", "'a' \"b\"").content, (ContentValue{2, "ab", {}}));
    EXPECT_EQ(*after("content", "'a' / 'b'").content, (ContentValue{2, "ab", {}}));
    EXPECT_EQ(after("content", "NONE").content->kind, 1);
    EXPECT_EQ(after("content", "revert-layer").content->kind, 5);
    EXPECT_EQ(after("content", "inherit").content->kind, 4);

    ContentValue v = *after("content", "'Ch. ' counter(chapter)").content;
    ASSERT_EQ(v.kind, 3);
    ASSERT_EQ(v.items.size(), 2u);
    EXPECT_EQ(v.items[1].kind, Item::Kind::Counter);
    EXPECT_EQ(v.items[1].name, "chapter");
    EXPECT_FALSE(v.items[1].style.has_value());

    v = *after("content", "url(img/a.png) / 'alt'").content;
    EXPECT_EQ(v.items[0].kind, Item::Kind::Url);
    EXPECT_EQ(v.items[0].text, "img/a.png");
    EXPECT_EQ(v.items[1].kind, Item::Kind::Text);

    v = *after("content", "leader(dotted) counters(s, '.', upper-roman) attr(DATA-X) open-quote").content;
    EXPECT_EQ(v.items[0].text, ".");
    EXPECT_EQ(v.items[1].separator, ".");
    EXPECT_EQ(v.items[1].style->kind, ListStyleKind::UpperRoman);
    EXPECT_EQ(v.items[2].text, "data-x");
    EXPECT_EQ(v.items[3].kind, Item::Kind::OpenQuote);
    EXPECT_EQ(after("content", "counter(c, 3)").content->items[0].style, std::nullopt);

    v = *after("content", "target-text(attr(HREF), before) target-counter(attr(href), page, decimal)").content;
    EXPECT_EQ(v.items[0].kind, Item::Kind::TargetText);
    EXPECT_EQ(v.items[0].text, "href");
    EXPECT_EQ(v.items[1].name, "page");
    EXPECT_EQ(v.items[1].style->kind, ListStyleKind::Decimal);

    expect_refusals_leave_block_unchanged({{"content", "'x'", "none 'a'"},
                                           {"content", "'x'", "counter(none)"},
                                           {"content", "'x'", "counters(a)"},
                                           {"content", "'x'", "target-text(attr(href), middle)"},
                                           {"content", "'x'", "3"},
                                           {"content", "'x'", "/"}});
    expect_held_for_substitution({{"content", "var(--c)"}});
}

TEST(QuotesSetter, PairsAndKeywords) {
    EXPECT_EQ(*after("quotes", "'«' '»' '‹' '›'").quotes,
              (QuotesValue{std::vector<QuotePair>{{"«", "»"}, {"‹", "›"}}}));
    EXPECT_EQ(*after("quotes", "none").quotes, (QuotesValue{std::vector<QuotePair>{}}));
    EXPECT_EQ(*after("quotes", "revert-layer").quotes, (QuotesValue{AutoKeyword{}}));
    EXPECT_EQ(*after("quotes", "match-parent").quotes, (QuotesValue{InheritKeyword{}}));
    expect_refusals_leave_block_unchanged({{"quotes", "none", "'a'"}, {"quotes", "none", "'a' 'b' 'c'"}});
}

TEST(ListStyleSetters, LonghandsAndShorthand) {
    EXPECT_EQ(after("list-style-type", "upper-latin").list_style_type->kind, ListStyleKind::UpperAlpha);
    EXPECT_EQ(*after("list-style-type", "'→'").list_style_type,
              (ListStyleType{ListStyleKind::CustomString, "→", std::nullopt}));
    EXPECT_EQ(*after("list-style-type", "Fancy").list_style_type,
              (ListStyleType{ListStyleKind::CustomCounterStyleName, "Fancy", std::nullopt}));
    EXPECT_FALSE(after("list-style-type", "inherit").list_style_type.has_value());
    EXPECT_EQ(after("list-style-type", "initial").list_style_type->kind, ListStyleKind::Disc);
    EXPECT_EQ(after("list-style-position", "INSIDE").list_style_position, 1);
    EXPECT_EQ(after("list-style-position", "unset").list_style_position, 2);
    EXPECT_EQ(after("list-style-image", "none").list_style_image->kind, ListStyleImage::Kind::Initial);
    EXPECT_EQ(after("list-style-image", "url('m.png')").list_style_image->text, "m.png");
    EXPECT_EQ(after("list-style-image", "bogus-gradient(x)").list_style_image->kind, ListStyleImage::Kind::None);

    SpecifiedStyle s = after("list-style", "square inside");
    EXPECT_EQ(s.list_style_type->kind, ListStyleKind::Square);
    EXPECT_EQ(s.list_style_position, 1);
    EXPECT_EQ(s.list_style_image->kind, ListStyleImage::Kind::None);
    for (std::string_view v : {"none", "none none"}) {
        s = after("list-style", v);
        EXPECT_EQ(s.list_style_type->kind, ListStyleKind::None) << v;
        EXPECT_EQ(s.list_style_image->kind, ListStyleImage::Kind::None) << v;
    }
    s = after("list-style", "none url(a.png)");
    EXPECT_EQ(s.list_style_type->kind, ListStyleKind::None);
    EXPECT_EQ(s.list_style_image->kind, ListStyleImage::Kind::UrlText);
    s = after("list-style", "  ");
    EXPECT_EQ(s.list_style_type->kind, ListStyleKind::Disc);
    EXPECT_EQ(s.list_style_position, 0);
    s = after("list-style", "inherit");
    EXPECT_EQ(s.list_style_position, 2);
    EXPECT_FALSE(s.revert_layer_requested(kFlagListStyleImage));
    s = after("list-style", "revert-layer");
    EXPECT_TRUE(s.revert_layer_requested(kFlagListStyleType));
    EXPECT_TRUE(s.revert_layer_requested(kFlagListStylePosition));

    expect_refusals_leave_block_unchanged({{"list-style-type", "disc", "3"},
                                           {"list-style-image", "none", "image-set(url(a.png) 1x)"},
                                           {"list-style", "disc", "disc circle"},
                                           {"list-style", "disc", "inside outside"}});
}

TEST(CounterSetters, ListsAndNamedStrings) {
    EXPECT_EQ(*after("counter-increment", "item").counter_increment, (CounterList{{"item", 1, false, false}}));
    EXPECT_EQ(*after("counter-reset", "item").counter_reset, (CounterList{{"item", 0, false, false}}));
    EXPECT_EQ(*after("counter-reset", "item -2").counter_reset, (CounterList{{"item", -2, false, false}}));
    EXPECT_EQ(*after("counter-reset", "reversed(item)").counter_reset, (CounterList{{"item", 0, true, true}}));
    EXPECT_EQ(*after("counter-reset", "reversed(item) 4").counter_reset, (CounterList{{"item", 4, true, false}}));
    EXPECT_EQ(*after("counter-reset", "a 1 b 2 a 3").counter_reset, (CounterList{{"b", 2, false, false}, {"a", 3, false, false}}));
    EXPECT_EQ(after("counter-increment", "a 1 b 2 a 3").counter_increment->size(), 3u);
    EXPECT_EQ(*after("counter-set", "none").counter_set, CounterList{});
    EXPECT_EQ(*after("counter-set", "revert-layer").counter_set, CounterList{});
    EXPECT_EQ(after("counter-set", "a, b").counter_set->size(), 2u);

    EXPECT_EQ(*after("string-set", "title content()").string_set,
              (StringSetValue{std::vector<StringSetEntry>{{"title", StringSetEntry::Source::Content, ""}}}));
    EXPECT_EQ(*after("string-set", "t attr(data-Name), u 'x'").string_set,
              (StringSetValue{std::vector<StringSetEntry>{{"t", StringSetEntry::Source::Attr, "data-Name"},
                                                          {"u", StringSetEntry::Source::String, "x"}}}));
    EXPECT_EQ(*after("string-set", "inherit").string_set, StringSetValue{InheritKeyword{}});
    EXPECT_EQ(*after("string-set", "none").string_set, StringSetValue{NoneKeyword{}});

    expect_refusals_leave_block_unchanged({{"counter-reset", "a", "a 3.5"},
                                           {"counter-reset", "a", "a 2147483648"},
                                           {"counter-set", "a", "inherit"},
                                           {"string-set", "t 'x'", "t content(before)"},
                                           {"string-set", "t 'x'", "t 'a' 'b'"},
                                           {"string-set", "t 'x'", "revert-layer"}});
}

// A calculated counter value is rounded to the nearest whole number, halves upward, and held to
// 32 bits; one that is no number leaves the declaration out.
TEST(CounterSetters, CalculatedValues) {
    struct Case {
        std::string_view property, value;
        CounterList expected;
    };
    const Case cases[] = {
        {"counter-reset", "a calc(3 + 5)", {{"a", 8, false, false}}},
        {"counter-increment", "b CALC(4 + 6) c", {{"b", 10, false, false}, {"c", 1, false, false}}},
        {"counter-set", "a calc(2.5) b calc(-2.5)", {{"a", 3, false, false}, {"b", -2, false, false}}},
        {"counter-increment", "a min(7, 2 * 3)", {{"a", 6, false, false}}},
        {"counter-reset", "reversed(a) calc(1 + 1)", {{"a", 2, true, false}}},
        {"counter-reset", "a calc(3e9)", {{"a", INT32_MAX, false, false}}},
        {"counter-increment", "a calc(-3e9)", {{"a", INT32_MIN, false, false}}},
    };
    for (const Case& c : cases) {
        const SpecifiedStyle s = after(c.property, c.value);
        const Cow<CounterList>& list = c.property == "counter-reset" ? s.counter_reset
                                       : c.property == "counter-set" ? s.counter_set
                                                                     : s.counter_increment;
        ASSERT_TRUE(list.has_value()) << c.value;
        EXPECT_EQ(*list, c.expected) << c.value;
    }
    expect_refusals_leave_block_unchanged({{"counter-reset", "a", "a calc(1px)"},
                                           {"counter-increment", "a", "a calc(50%)"},
                                           {"counter-set", "a", "a calc(1 +)"}});
}

}  // namespace
}  // namespace qm::style
