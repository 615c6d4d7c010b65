#include "style/var_resolvers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "css/value_length.h"

namespace qm::style {
namespace {

ComputedStyle with_customs(std::initializer_list<std::pair<std::string, std::string>> customs) {
    ComputedStyle style = root_computed_style(canvas::pt_from_milli(12000).value);
    for (const auto& [name, value] : customs) style.set_custom_property(name, value);
    return style;
}

// --c1 holds var(--c2) ... --c<n> holds `value`.
ComputedStyle chain(int n, const std::string& value) {
    ComputedStyle style = with_customs({});
    for (int i = 1; i < n; ++i)
        style.set_custom_property("--c" + std::to_string(i), "var(--c" + std::to_string(i + 1) + ")");
    style.set_custom_property("--c" + std::to_string(n), value);
    return style;
}

TEST(StyleVarResolvers, KeywordReferencesAndDepth) {
    const ComputedStyle style = with_customs({{"--h", "Manual"}, {"--x", "--lb"}, {"--lb", "strict"}});
    EXPECT_EQ(resolve_hyphens_var("var(--h)", style, 0), std::uint8_t{1});
    EXPECT_EQ(resolve_hyphens_var("var(--undefined)", style, 0), std::nullopt);
    EXPECT_EQ(resolve_hyphens_var("var(--undefined, auto)", style, 0), std::uint8_t{2});
    EXPECT_EQ(resolve_line_break_var("var(--x)", style, 0), std::uint8_t{3});  // a bare name stands for the property
    EXPECT_EQ(resolve_hyphens_var("  ", style, 0), std::nullopt);
    // Each reference costs two levels: six resolve, seven do not.
    EXPECT_EQ(resolve_hyphens_var("var(--c1)", chain(6, "none"), 0), std::uint8_t{0});
    EXPECT_EQ(resolve_hyphens_var("var(--c1)", chain(7, "none"), 0), std::nullopt);
    // A cycle ends at the depth limit; an outer fallback is still tried.
    const ComputedStyle cycle = with_customs({{"--a", "var(--b)"}, {"--b", "var(--a)"}});
    EXPECT_EQ(resolve_line_break_var("var(--a)", cycle, 0), std::nullopt);
    EXPECT_EQ(resolve_line_break_var("var(--a, loose)", cycle, 0), std::uint8_t{1});
}

TEST(StyleVarResolvers, FontWeightAndLineHeight) {
    const struct Case {
        std::uint16_t current;
        std::string custom;
        std::optional<std::uint16_t> expected;
    } cases[] = {
        {500, "bolder", 700}, {800, "lighter", 700}, {300, "lighter", 100}, {900, "bolder", 900},
        {500, "inherit", 500}, {500, "initial", 400}, {500, "bold", 700}, {500, "heavy", std::nullopt},
    };
    for (const Case& c : cases) {
        ComputedStyle style = with_customs({{"--w", c.custom}});
        style.font_weight = c.current;
        EXPECT_EQ(resolve_font_weight_var("var(--w)", style, 0), c.expected) << c.custom;
    }
    ComputedStyle style = with_customs({{"--lh", "inherit"}, {"--init", "initial"}, {"--n", "1.5"}});
    style.line_height = *css::parse_line_height("2");
    EXPECT_EQ(resolve_line_height_var("var(--lh)", style, 0), style.line_height);
    EXPECT_EQ(resolve_line_height_var("var(--init)", style, 0), LineHeightValue{});
    EXPECT_EQ(resolve_line_height_var("var(--n)", style, 0), css::parse_line_height("1.5"));
}

TEST(StyleVarResolvers, VerticalAlignWhiteSpaceAndLengthSteps) {
    ComputedStyle style = with_customs({{"--v", "INHERIT"}, {"--u", "unset"}, {"--ws", "initial"}, {"--inh", "inherit"},
                                        {"--len", "2pt"}});
    style.parent_vertical_align = VerticalAlignKeyword::Middle;
    style.white_space = WhiteSpace::Pre;
    EXPECT_EQ(resolve_vertical_align_var("var(--v)", style, 0), VerticalAlignValue{VerticalAlignKeyword::Middle});
    EXPECT_EQ(resolve_vertical_align_var("var(--u)", style, 0), VerticalAlignValue{VerticalAlignKeyword::Baseline});
    EXPECT_EQ(resolve_white_space_var("var(--ws)", style, 0), std::uint8_t{0});
    EXPECT_EQ(resolve_white_space_var("var(--inh)", style, 0), static_cast<std::uint8_t>(WhiteSpace::Pre));
    const auto offset = resolve_text_underline_offset_var("calc(var(--len) * 2)", style, 0);
    ASSERT_TRUE(offset);
    EXPECT_EQ(*offset, (std::variant<AutoKeyword, CssLength>{CssLength::absolute(canvas::pt_from_milli(4000))}));
    EXPECT_EQ(resolve_text_decoration_thickness_var("var(--len)", style, 0),
              DecorationThickness{CssLength::absolute(canvas::pt_from_milli(2000))});
}

TEST(StyleVarResolvers, ShorthandMarkers) {
    const ComputedStyle font = with_customs({{"--f", "italic bold 12pt/1.5 Georgia"}});
    const std::string marker = "__quillmark_font_shorthand__:var(--f)";
    EXPECT_EQ(resolve_font_style_var(marker, font, 0), (FontStyle{FontStyle::Kind::Italic, 1400}));
    EXPECT_EQ(resolve_font_weight_var(marker, font, 0), std::uint16_t{700});
    EXPECT_EQ(resolve_font_size_var(marker, font, 0, Pt{}, Pt{}), canvas::pt_from_milli(12000).value);
    EXPECT_EQ(resolve_line_height_var(marker, font, 0), css::parse_line_height("1.5"));
    const auto family = resolve_font_family_var(font, marker);
    ASSERT_TRUE(family);
    const auto* names = std::get_if<std::vector<SharedString>>(&family->value);
    ASSERT_TRUE(names);
    EXPECT_EQ(*names->front(), "Georgia");

    ComputedStyle inherit = with_customs({{"--f", "inherit"}});
    inherit.font_weight = 600;
    EXPECT_EQ(resolve_font_weight_var(marker, inherit, 0), std::uint16_t{600});
    EXPECT_TRUE(std::holds_alternative<FontFamilyValue::Inherit>(resolve_font_family_var(inherit, marker)->value));
    // var() for only a part of the value cannot be expanded.
    const ComputedStyle partial = with_customs({{"--size", "12pt"}});
    EXPECT_EQ(resolve_font_weight_var("__quillmark_font_shorthand__:bold var(--size) serif", partial, 0), std::nullopt);
    // The bare marker with nothing after it expands nothing.
    EXPECT_EQ(resolve_font_style_var("__quillmark_font_shorthand__:", partial, 0), std::nullopt);

    const ComputedStyle wrap = with_customs({{"--tw", "balance"}, {"--tw2", "nowrap pretty"}, {"--ws", "initial"}});
    EXPECT_EQ(resolve_text_wrap_mode_var("__quillmark_text_wrap_shorthand__:var(--tw)", wrap, 0), std::uint8_t{0});
    EXPECT_EQ(resolve_text_wrap_style_var("__quillmark_text_wrap_shorthand__:var(--tw)", wrap, 0), std::uint8_t{1});
    EXPECT_EQ(resolve_text_wrap_mode_var("__quillmark_text_wrap_shorthand__:var(--tw2)", wrap, 0), std::uint8_t{1});
    EXPECT_EQ(resolve_text_wrap_style_var("__quillmark_text_wrap_shorthand__:var(--tw2)", wrap, 0), std::uint8_t{3});
    EXPECT_EQ(resolve_white_space_var("__quillmark_white_space_shorthand__:var(--ws)", wrap, 0), std::uint8_t{0});
    EXPECT_EQ(resolve_text_wrap_mode_var("__quillmark_white_space_shorthand__:var(--ws)", wrap, 0), std::uint8_t{0});
}

TEST(StyleVarResolvers, ListShape) {
    const ComputedStyle style =
        with_customs({{"--r", "4pt 2pt"}, {"--a", "var(--b)"}, {"--b", "var(--a)"}, {"--fam", "'A', serif"}});
    NameStack names;
    const auto radii = resolve_border_radius_var("var(--r)", style, 0, names);
    ASSERT_TRUE(radii);
    EXPECT_EQ((*radii)[1], CssLength::absolute(canvas::pt_from_milli(2000)));
    EXPECT_TRUE(names.empty());
    // A cycle is found at once; an outer fallback still applies.
    EXPECT_EQ(resolve_border_radius_var("var(--a)", style, 0, names), std::nullopt);
    EXPECT_TRUE(resolve_border_radius_var("var(--a, 1px)", style, 0, names));
    // Eight references resolve within the list depth limit; nine do not.
    EXPECT_TRUE(resolve_border_radius_var("var(--c1)", chain(8, "3pt"), 0, names));
    EXPECT_FALSE(resolve_border_radius_var("var(--c1)", chain(9, "3pt"), 0, names));
    const auto family = resolve_font_family_var(style, "var(--fam)");
    ASSERT_TRUE(family);
    const auto* list = std::get_if<std::vector<SharedString>>(&family->value);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 5u);  // 'A' and the four serif families
}

TEST(StyleVarResolvers, AllKeywordKeepsCustomPropertiesAndDirection) {
    ComputedStyle target = with_customs({{"--mine", "1pt"}});
    target.direction = Direction::Rtl;
    target.root_font_size = canvas::pt_from_milli(20000).value;
    target.color = Color{1, 0, 0};
    ComputedStyle source = with_customs({{"--theirs", "2pt"}});
    source.color = Color{0, 0, 1};
    replace_for_all_keyword(target, source);
    EXPECT_EQ(target.color, (Color{0, 0, 1}));
    EXPECT_EQ(target.direction, Direction::Rtl);
    EXPECT_EQ(target.root_font_size, canvas::pt_from_milli(20000).value);
    EXPECT_TRUE(target.custom_declared->contains("--mine"));
    EXPECT_FALSE(target.custom_declared->contains("--theirs"));
}

}  // namespace
}  // namespace qm::style
