#include "style/post_cascade.h"

#include <gtest/gtest.h>

#include <string>

#include "css/definition_rules.h"
#include "css/value_font.h"
#include "css/value_length.h"
#include "style_test_util.h"

namespace qm::style {
namespace {

using testing::milli;

ComputedStyle ten_pt() {
    ComputedStyle style = root_computed_style(milli(16000).value);
    style.font_size = milli(10000).value;
    return style;
}

TEST(StylePostCascade, AbsoluteLineHeight) {
    const struct Case {
        std::string value;
        LineHeightValue expected;
    } cases[] = {
        {"1.5", *css::parse_line_height("1.5")},
        {"150%", LineHeightValue{LineHeightValue::Length{milli(15000)}}},
        {"1.5em", LineHeightValue{LineHeightValue::Length{milli(15000)}}},
        {"calc(1em + 2pt)", LineHeightValue{LineHeightValue::Length{milli(12000)}}},
        {"calc(2pt - 1em)", *css::parse_line_height("calc(2pt - 1em)")},
        {"normal", LineHeightValue{}},
        {"14pt", LineHeightValue{LineHeightValue::Length{milli(14000)}}},
    };
    for (const Case& c : cases) {
        ComputedStyle style = ten_pt();
        const auto parsed = css::parse_line_height(c.value);
        ASSERT_TRUE(parsed) << c.value;
        style.line_height = *parsed;
        absolutize_line_height(style, Pt{}, Pt{});
        EXPECT_EQ(style.line_height, c.expected) << c.value;
    }
}

TEST(StylePostCascade, PendingFontSizeAndLineHeight) {
    ComputedStyle style = ten_pt();
    style.set_custom_property("--s", "2em");
    style.font_size_text.set("var(--s)");
    style.line_height_text.set("var(--missing)");
    resolve_pending_font_size(style, Pt{}, Pt{});
    resolve_pending_line_height(style);
    EXPECT_EQ(style.font_size, milli(20000).value);
    EXPECT_FALSE(style.font_size_text.has_value());
    EXPECT_TRUE(style.line_height_text.has_value());  // kept for the later passes
}

TEST(StylePostCascade, FontSizeAdjust) {
    ComputedStyle style = ten_pt();
    apply_font_size_adjust(style, nullptr);
    EXPECT_EQ(style.font_size_adjust_factor, kUnitFactor);
    // Without metrics the x-height is half the size: a ratio of 0.5 gives the factor 1.
    style.font_size_adjust = css::i32f32_from_f32(0.5f);
    apply_font_size_adjust(style, nullptr);
    EXPECT_EQ(style.font_size_adjust_factor, kUnitFactor);
    style.font_size_adjust = css::i32f32_from_f32(0.75f);
    apply_font_size_adjust(style, nullptr);
    EXPECT_EQ(style.font_size_adjust_factor, css::i32f32_from_f32(1.5f));
    style.font_size_adjust = css::i32f32_from_f32(100000.0f);
    apply_font_size_adjust(style, nullptr);
    EXPECT_EQ(style.font_size_adjust_factor, css::i32f32_from_f32(1024.0f));
    style.font_size = I32F32{};
    apply_font_size_adjust(style, nullptr);
    EXPECT_EQ(style.font_size_adjust_factor, kUnitFactor);
}

TEST(StylePostCascade, BorderNormalisation) {
    const Color red{1, 0, 0}, blue{0, 0, 1}, green{0, 1, 0};
    const CssLength five = CssLength::absolute(milli(5000));
    ComputedStyle style = ten_pt();
    style.border_width = {five, five, five, zero_length()};
    style.border_style = {BorderStyle::Solid, BorderStyle::None, BorderStyle::Hidden, BorderStyle::Solid};
    style.border_top_color = red;
    style.border_right_color = red;
    style.border_bottom_color = red;
    style.border_left_color = blue;
    style.outline_width = five;
    normalize_border_widths(style);
    EXPECT_EQ(style.border_width, (LengthSides{five, zero_length(), zero_length(), zero_length()}));
    EXPECT_EQ(style.outline_width, zero_length());
    EXPECT_EQ(style.border_color, red);  // the zero-width blue side is skipped

    ComputedStyle mixed = ten_pt();
    mixed.border_width = {five, five, five, five};
    mixed.border_style = {BorderStyle::Solid, BorderStyle::Solid, BorderStyle::Solid, BorderStyle::Solid};
    mixed.border_top_color = red;
    mixed.border_right_color = green;
    mixed.border_bottom_color = red;
    mixed.border_left_color = red;
    normalize_border_widths(mixed);
    EXPECT_EQ(mixed.border_color, std::nullopt);
    ComputedStyle none = ten_pt();
    normalize_border_widths(none);
    EXPECT_EQ(none.border_color, std::nullopt);  // no side with a width
}

TEST(StylePostCascade, CounterStyles) {
    CounterStyleMap styles;
    css::CounterStyle thumbs = css::initial_counter_style();
    thumbs.symbols = {"+"};
    styles["thumbs"] = thumbs;
    ComputedStyle style = ten_pt();
    style.list_style_type = ListStyleKind::CustomCounterStyleName;
    style.list_style_marker.set("thumbs");
    ContentItem counter;
    counter.kind = ContentItem::Kind::Counter;
    counter.name = "c";
    counter.style = ListStyleType{ListStyleKind::CustomCounterStyleName, "thumbs", std::nullopt};
    ContentItem unknown = counter;
    unknown.style->marker = "nope";
    style.content.set({counter, unknown});
    attach_counter_styles(style, styles);
    EXPECT_EQ(**style.list_style_symbols, thumbs);
    // Each counter shares the document's definition.
    EXPECT_TRUE(style.content->at(0).style->symbols->shares_storage_with(styles.at("thumbs")));
    EXPECT_EQ(style.content->at(1).style->symbols, std::nullopt);
    ComputedStyle undefined = ten_pt();
    undefined.list_style_type = ListStyleKind::CustomCounterStyleName;
    undefined.list_style_marker.set("Thumbs");
    attach_counter_styles(undefined, styles);
    EXPECT_FALSE(undefined.list_style_symbols.has_value());

    // A rule named after a predefined style replaces it; the others stay predefined.
    styles["upper-roman"] = thumbs;
    ComputedStyle redefined = ten_pt();
    redefined.list_style_type = ListStyleKind::UpperRoman;
    ContentItem roman = counter;
    roman.style = ListStyleType{ListStyleKind::UpperRoman, std::nullopt, std::nullopt};
    ContentItem alpha = counter;
    alpha.style = ListStyleType{ListStyleKind::UpperAlpha, std::nullopt, std::nullopt};
    redefined.content.set({roman, alpha});
    attach_counter_styles(redefined, styles);
    EXPECT_EQ(redefined.list_style_type, ListStyleKind::CustomCounterStyleName);
    EXPECT_EQ(**redefined.list_style_symbols, thumbs);
    EXPECT_EQ(redefined.content->at(0).style, (ListStyleType{ListStyleKind::CustomCounterStyleName, "upper-roman", thumbs}));
    EXPECT_EQ(redefined.content->at(1).style, (ListStyleType{ListStyleKind::UpperAlpha, std::nullopt, std::nullopt}));

    // Of a kind's two names only the one the rule is written for is replaced.
    styles["lower-latin"] = thumbs;
    ComputedStyle latin = ten_pt();
    latin.list_style_type = ListStyleKind::LowerAlpha;
    latin.list_style_marker.set("lower-latin");
    attach_counter_styles(latin, styles);
    EXPECT_EQ(latin.list_style_type, ListStyleKind::CustomCounterStyleName);
    EXPECT_TRUE(latin.list_style_symbols->shares_storage_with(styles.at("lower-latin")));
    ComputedStyle alpha_list = ten_pt();
    alpha_list.list_style_type = ListStyleKind::LowerAlpha;
    attach_counter_styles(alpha_list, styles);
    EXPECT_EQ(alpha_list.list_style_type, ListStyleKind::LowerAlpha);
    EXPECT_FALSE(alpha_list.list_style_symbols.has_value());

    // Margin boxes of every @page rule share the definition their page counters name.
    css::MarginContentItem page;
    page.kind = css::MarginContentItem::Kind::PageNumber;
    page.counter_style = ListStyleType{ListStyleKind::CustomCounterStyleName, "thumbs", std::nullopt};
    css::PageRules rules;
    rules.styles[0].margin_boxes.resize(1);
    rules.styles[0].margin_boxes[0].content = std::vector<css::MarginContentItem>{page};
    rules.named.push_back(css::NamedPageRules{"wide", 0, rules.styles});
    attach_margin_counter_styles(rules, styles);
    for (const css::PageStyles* page_styles : {&rules.styles, &rules.named[0].styles}) {
        const ListStyleType& shown = page_styles->at(0).margin_boxes[0].content->at(0).counter_style;
        ASSERT_TRUE(shown.symbols);
        EXPECT_TRUE(shown.symbols->shares_storage_with(styles.at("thumbs")));
    }
}

}  // namespace
}  // namespace qm::style
