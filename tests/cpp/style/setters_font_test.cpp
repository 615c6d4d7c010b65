#include "style/setters_font.h"

#include <gtest/gtest.h>

#include "css/value_font.h"
#include "css/value_length.h"
#include "setter_test_support.h"

namespace qm::style {
namespace {

using namespace qm::style::testing;
using K = CssLength::Kind;
using V = CssColorValue;

TEST(FontShorthandSetter, CssWideFormsAndParsedValues) {
    const SpecifiedStyle inherit = after("font", "inherit");
    for (std::string_view same : {"unset", "revert-layer"}) {
        EXPECT_TRUE(after("font", same) == inherit) << same;
    }
    EXPECT_EQ(inherit.font_style.kind, -1);
    EXPECT_EQ(inherit.font_weight.tag, 1);
    EXPECT_EQ(inherit.font_kerning, 2);
    EXPECT_EQ(inherit.font_variant_caps, 2);
    EXPECT_EQ(inherit.font_stretch.tag, 1);
    EXPECT_EQ(inherit.font_size_adjust.tag, 2);

    const SpecifiedStyle initial = after("font", "initial");
    EXPECT_TRUE(after("font", "caption") == initial);
    EXPECT_EQ(initial.font_style.kind, 0);
    EXPECT_EQ(initial.font_weight.tag, 2);
    EXPECT_EQ(initial.font_size_adjust.tag, 3);

    SpecifiedStyle s = after("font", "italic bold 12pt/1.5 serif");
    EXPECT_EQ(s.font_style.kind, 1);
    EXPECT_EQ(s.font_weight, (FontWeightValue{0, 700}));
    EXPECT_EQ(s.font_size, css::parse_font_size("12pt"));
    EXPECT_EQ(s.line_height, css::parse_line_height("1.5"));
    EXPECT_EQ(*s.font_family, *css::parse_font_family_value("serif"));
    EXPECT_EQ(s.font_kerning, 3);
    EXPECT_EQ(after("font", "small-caps 12pt serif").font_variant_caps, 3);

    s = after("font", "VAR(--f) serif");
    const std::string marker = std::string(kFontShorthandMarker) + "VAR(--f) serif";
    EXPECT_EQ(*s.font_family_raw, marker);
    EXPECT_EQ(*s.font_size_raw, marker);
    EXPECT_EQ(*s.line_height_raw, marker);
    EXPECT_EQ(*s.font_style_raw, marker);
    EXPECT_EQ(*s.font_weight_raw, marker);
    EXPECT_FALSE(s.font_size.has_value());
    EXPECT_EQ(s.font_kerning, kUnsetKeyword);  // not carried by the marker
    ASSERT_TRUE(dispatch_property("font", "10pt serif", s));
    EXPECT_FALSE(s.font_family_raw.has_value());
    EXPECT_FALSE(s.font_weight_raw.has_value());

    expect_refusals_leave_block_unchanged({{"font", "12pt serif", ""}, {"font", "12pt serif", "   "},
                                           {"font", "12pt serif", "bold"}});
}

TEST(FontLonghandSetters, ValuesKeywordsAndRawText) {
    EXPECT_EQ(after("font-weight", "1000").font_weight, (FontWeightValue{0, 1000}));
    EXPECT_EQ(after("font-weight", "+300").font_weight, (FontWeightValue{0, 300}));
    EXPECT_EQ(after("font-style", "oblique 20deg").font_style, (FontStyleValue{2, 2000}));
    EXPECT_EQ(after("font-style", "oblique 120deg").font_style, (FontStyleValue{2, 9000}));
    EXPECT_EQ(after("font-style", "oblique").font_style, (FontStyleValue{2, 1400}));
    EXPECT_EQ(after("font-style", "revert-layer").font_style.kind, -1);
    EXPECT_EQ(after("font-style", "inherit").font_style.kind, -1);
    EXPECT_EQ(after("font-style", "initial").font_style.kind, 0);

    SpecifiedStyle s = after("font-size", "var(--S)");
    EXPECT_FALSE(s.font_size.has_value());
    EXPECT_EQ(*s.font_size_raw, "var(--s)");
    ASSERT_TRUE(dispatch_property("font-size", "12pt", s));
    EXPECT_FALSE(s.font_size_raw.has_value());

    s = after("font-family", "Var(--F)");
    EXPECT_FALSE(s.font_family.has_value());
    EXPECT_EQ(*s.font_family_raw, "Var(--F)");

    s = after("font-variant", "small-caps");
    EXPECT_EQ(s.font_variant_caps, 1);
    EXPECT_EQ(s.font_variant_ligatures, kUnsetKeyword);
    s = after("font-variant", "normal");
    EXPECT_EQ(s.font_variant_ligatures, 1);
    EXPECT_EQ(s.font_variant_caps, 0);
    EXPECT_EQ(after("font-variant-ligatures", "common-ligatures discretionary-ligatures").font_variant_ligatures, 1);
    EXPECT_EQ(after("font-feature-settings", "'liga' off").font_variant_ligatures, 0);
    EXPECT_EQ(after("font-feature-settings", "\"liga\" 1").font_variant_ligatures, 1);
    EXPECT_EQ(after("font-synthesis", "style").font_synthesis, 1);
    EXPECT_EQ(after("font-synthesis", "style small-caps").font_synthesis, 0);
    EXPECT_EQ(after("font-synthesis", "weight style").font_synthesis, 1);
    EXPECT_EQ(after("font-size-adjust", "0.5").font_size_adjust, (FontSizeAdjustValue{1, css::i32f32_from_f32(0.5f)}));
    EXPECT_EQ(after("font-size-adjust", "-0").font_size_adjust.tag, 1);
    EXPECT_EQ(after("font-kerning", "revert-layer").font_kerning, kUnsetKeyword);  // taken, nothing written
    EXPECT_EQ(after("font-kerning", "unset").font_kerning, 2);
    EXPECT_EQ(after("font-stretch", "150%").font_stretch, (FontStretchValue{0, 1500}));

    expect_refusals_leave_block_unchanged({{"font-weight", "bold", "1001"},
                                           {"font-weight", "bold", "0"},
                                           {"font-weight", "bold", "350.5"},
                                           {"font-variant-ligatures", "none", "no-common-ligatures discretionary-ligatures"},
                                           {"font-feature-settings", "normal", "\"kern\" 1"},
                                           {"font-synthesis", "none", "bold"},
                                           {"font-size-adjust", "1", "-0.5"},
                                           {"font-family", "serif", "''"},
                                           {"font-family", "serif", ",,"},
                                           {"font-kerning", "none", ""},
                                           {"font-stretch", "normal", ""}});
}

TEST(ColorAndSpacingSetters, ColoursAreFlattenedOverWhite) {
    EXPECT_EQ(after("color", "currentcolor").color, after("color", "inherit").color);
    EXPECT_EQ(after("color", "transparent").color, (V{V::Translucent{{0, 0, 0}, 0}}));
    EXPECT_EQ(after("color", "rgba(0, 0, 0, 0.5)").color, (V{V::Opaque{{0.5f, 0.5f, 0.5f}}}));
    EXPECT_EQ(after("color", "initial").color, (V{V::Initial{}}));
    SpecifiedStyle s = after("color", "var(--c)");
    EXPECT_FALSE(s.color.has_value());
    EXPECT_EQ(*s.color_raw, "var(--c)");
    EXPECT_FALSE(after("color", "color-mix(in srgb, red, blue)").color_raw.has_value());
    s = after("color", "REVERT-LAYER");
    EXPECT_TRUE(s.revert_layer_requested(kFlagColor));
    ASSERT_TRUE(dispatch_property("color", "red", s));
    EXPECT_FALSE(s.revert_layer_requested(kFlagColor));

    EXPECT_EQ(after("letter-spacing", "normal").letter_spacing, CssLength::absolute(Pt{}));
    EXPECT_EQ(after("letter-spacing", "unset").letter_spacing, CssLength::keyword(K::Inherit));
    s = block({{"letter-spacing", "1px"}, {"word-spacing", "Revert-Layer"}});
    EXPECT_TRUE(s.revert_layer_requested(kFlagWordSpacing));
    EXPECT_FALSE(s.revert_layer_requested(kFlagLetterSpacing));
    EXPECT_TRUE(s.letter_spacing.has_value());

    expect_refusals_leave_block_unchanged({{"color", "red", "bluish"}, {"word-spacing", "2px", ""}});
    expect_held_for_substitution({{"letter-spacing", "var(--s)"}, {"word-spacing", "var(--s)"}});
}

}  // namespace
}  // namespace qm::style
