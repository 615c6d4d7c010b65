#include "css/value_keywords.h"

#include <gtest/gtest.h>

#include "css/value_display.h"

namespace qm::css {
namespace {

TEST(KeywordParsers, Codes) {
    using Parser = std::uint8_t (*)(std::string_view);
    struct Case {
        Parser parse;
        const char* text;
        std::uint8_t want;
    } cases[] = {
        {parse_hyphens, "  AUTO ", 2},
        {parse_hyphens, "\xD0\xB0uto", 255},  // Cyrillic look-alike letter
        {parse_hyphens, "", 255},
        {parse_line_break, "anywhere", 4},
        {parse_text_wrap_mode, "NoWrap", 1},
        {parse_text_wrap_mode, "balance", 2},
        {parse_text_wrap_style, "avoid-orphans", 4},
        {parse_text_justify, "none", 1},
        {parse_text_justify, "distribute", 3},
        {parse_text_justify, "inter-character", 3},
        {parse_white_space_collapse, "preserve-breaks", 5},
        {parse_white_space_collapse, "pre", 255},
        {parse_mask_mode, "luminance", 2},
        {parse_attachment_keyword, "inherit", 255},
        {parse_attachment_keyword, "revert-layer", 0},
        {parse_attachment_keyword, "Local", 2},
        {parse_align_self, "self-start", 1},
        {parse_align_items, "baseline", 4},
        {parse_justify_content, "stretch", 0},
        {parse_justify_content, "self-start", 255},
        {parse_justify_content, "space-evenly", 6},
        {border_style_keyword, "hidden", 9},
        {border_style_keyword, "none", 8},
        {parse_outline_style, "hidden", 254},
        {parse_outline_style, "none", 255},
        {parse_outline_style, "auto", 0},
        {parse_border_style_value, "revert-layer", 255},
        {parse_border_style_value, "inherit", 255},
        {parse_border_style_value, " Unset ", 8},
        {parse_border_style_value, "DOUBLE", 3},
        {parse_text_emphasis_style, "filled", 2},
        {parse_text_emphasis_style, "dot filled", 1},
        {parse_text_emphasis_style, "dot dot", 1},
        {parse_text_emphasis_style, "dot circle", 2},
        {parse_text_emphasis_style, "none", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.parse(c.text), c.want) << c.text;

    EXPECT_EQ(parse_mask_composite("source-out", false), 255);
    EXPECT_EQ(parse_mask_composite("source-out", true), 2);
    EXPECT_EQ(parse_mask_composite("xor", false), 4);
    EXPECT_EQ(parse_mask_composite("xor", true), 4);
    EXPECT_EQ(parse_content_quote_keyword(""), -1);
    EXPECT_EQ(parse_content_quote_keyword(" open-quote"), -1);
    EXPECT_EQ(parse_content_quote_keyword("no-close-quote"), 11);
}

TEST(KeywordParsers, CssWideAndIdentifiers) {
    EXPECT_TRUE(css_wide_keyword("revert-layer"));
    EXPECT_FALSE(css_wide_keyword("INHERIT"));
    EXPECT_FALSE(is_custom_ident("Inherit"));
    EXPECT_FALSE(is_custom_ident("NONE"));
    EXPECT_FALSE(is_custom_ident(""));
    EXPECT_TRUE(is_custom_ident(" none"));
    EXPECT_TRUE(is_custom_ident("chapter"));
    EXPECT_TRUE(gap_is_normal(" Normal "));
    EXPECT_TRUE(gap_is_normal("revert"));
    EXPECT_FALSE(gap_is_normal("inherit"));
    EXPECT_FALSE(gap_is_normal("revert-layer"));
}

TEST(KeywordParsers, Opacity) {
    using O = OpacityValue;
    EXPECT_EQ(parse_opacity_value("revert-layer"), (O{O::Initial{}}));
    EXPECT_EQ(parse_opacity_value("INHERIT"), (O{O::Inherit{}}));
    EXPECT_EQ(parse_opacity_value("150%"), (O{O::Value{1}}));
    EXPECT_EQ(parse_opacity_value("-2"), (O{O::Value{0}}));
    EXPECT_EQ(parse_opacity_value("0.25"), (O{O::Value{0.25f}}));
    EXPECT_FALSE(parse_opacity_value("half").has_value());
    EXPECT_FALSE(parse_opacity_value("").has_value());
}

TEST(Display, Forms) {
    struct Case {
        const char* text;
        std::uint8_t want;
    } cases[] = {
        {"-webkit-box", 0},       {"-webkit-inline-box", 2}, {"ruby", 0},           {"ruby-base", 0},
        {"ruby-text-container", 0}, {"inline ruby", 2},      {"flow list-item", 4}, {"inline flow-root", 255},
        {"inline table", 255},    {"block flow", 255},       {"run-in", 255},       {"  INLINE-FLEX ", 17},
        {"inline  flex", 255},    {"inherit", 255},          {"grid inline", 19},   {"list-item inline", 5},
        {"contents", 21},         {"none", 20},              {"table-caption", 15}, {"", 255},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_display(c.text), c.want) << c.text;
    // Every canonical keyword reads back as its own code.
    for (std::uint8_t code = 0; code <= 21; ++code) EXPECT_EQ(parse_display(display_keyword(code)), code);
    EXPECT_EQ(display_keyword(22), "");
}

}  // namespace
}  // namespace qm::css
