#include "style/specified_style.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "style/custom_maps.h"

namespace qm::style {
namespace {

using canvas::Pt;

TEST(SpecifiedStyle, NewRecordIsAllUnset) {
    const SpecifiedStyle style = SpecifiedStyle::new_unset();
    EXPECT_TRUE(style.is_all_unset());
    EXPECT_EQ(style.display, kUnsetKeyword);
    EXPECT_EQ(style.box_sizing, kUnsetTriState);
    EXPECT_FALSE(style.width.has_value());
    EXPECT_FALSE(style.color_raw.has_value());
    EXPECT_FALSE(style.background_image.has_value());
    EXPECT_EQ(style.all_keyword, kUnsetKeyword);
    EXPECT_EQ(style.background_keyword, kUnsetKeyword);
    EXPECT_EQ(style.background_color.kind, -1);
    EXPECT_EQ(style.opacity.kind, -1);
    EXPECT_EQ(style.z_index.kind, kUnsetKeyword);
    EXPECT_EQ(style.font_weight.tag, 0xFFFF);
    EXPECT_EQ(style.page.mode, 2);
    EXPECT_EQ(style.line_clamp.kind, 2);
    for (std::uint8_t flag : style.revert_layer) EXPECT_EQ(flag, 0);
}

// One write per slot kind; each makes the block declare something.
TEST(SpecifiedStyle, AnySingleWriteEndsAllUnset) {
    struct Case {
        const char* what;
        std::function<void(SpecifiedStyle&)> write;
    };
    const Case cases[] = {
        {"keyword byte", [](SpecifiedStyle& s) { s.display = 0; }},
        {"keyword code 0 of a list", [](SpecifiedStyle& s) { s.text_align = 0; }},
        {"tri-state", [](SpecifiedStyle& s) { s.box_sizing = 1; }},
        {"tri-state 0", [](SpecifiedStyle& s) { s.border_collapse = 0; }},
        {"length", [](SpecifiedStyle& s) { s.width = CssLength{}; }},
        {"raw text", [](SpecifiedStyle& s) { s.color_raw = std::string("var(--x)"); }},
        {"scaled raw text",
         [](SpecifiedStyle& s) { s.margin_top_raw = ScaledRawText{"var(--m)", 1.0f}; }},
        {"colour", [](SpecifiedStyle& s) { s.outline_color = CssColorValue{}; }},
        {"background colour", [](SpecifiedStyle& s) { s.background_color.kind = 1; }},
        {"number pair", [](SpecifiedStyle& s) { s.opacity = OpacityValue{0, 0.5f}; }},
        {"present but empty layer list",
         [](SpecifiedStyle& s) { s.background_image = ImageList{}; }},
        {"counter list", [](SpecifiedStyle& s) { s.counter_reset = CounterList{}; }},
        {"border declaration", [](SpecifiedStyle& s) { s.border_declarations.mut().emplace_back(); }},
        {"corner declaration",
         [](SpecifiedStyle& s) { s.corner_radius_declarations.mut().emplace_back(); }},
        {"custom map", [](SpecifiedStyle& s) { insert_custom(s.custom_declared, "--a", std::string("1")); }},
        {"revert-layer flag", [](SpecifiedStyle& s) { s.set_revert_layer(kFlagDisplay, true); }},
        {"last revert-layer flag", [](SpecifiedStyle& s) { s.set_revert_layer(kFlagInsetBlockEnd, true); }},
        {"all keyword", [](SpecifiedStyle& s) { s.all_keyword = 1; }},
        {"background keyword", [](SpecifiedStyle& s) { s.background_keyword = 0; }},
        {"mask border", [](SpecifiedStyle& s) { s.mask_border = BorderImageValue{}; }},
        {"indent flag", [](SpecifiedStyle& s) { s.text_indent_hanging = true; }},
        {"grid line", [](SpecifiedStyle& s) { s.grid_row_start = GridLine{}; }},
        {"filter text", [](SpecifiedStyle& s) { s.filter_text = std::string("blur(2px)"); }},
    };
    for (const Case& c : cases) {
        SpecifiedStyle style = SpecifiedStyle::new_unset();
        c.write(style);
        EXPECT_FALSE(style.is_all_unset()) << c.what;
    }
}

TEST(SpecifiedStyle, EmptyDeclarationListsAndMapsStillCountAsUnset) {
    SpecifiedStyle style = SpecifiedStyle::new_unset();
    style.border_declarations = BorderDeclarationList{};
    style.corner_radius_declarations = CornerRadiusDeclarationList{};
    style.custom_declared = CustomMap<std::string>{};
    EXPECT_TRUE(style.is_all_unset());
}

TEST(SpecifiedStyle, RevertLayerFlagNumbers) {
    struct Case {
        RevertLayerFlag flag;
        int index;
        std::string_view name;
    };
    const Case cases[] = {
        {kFlagColor, 0, "color"},
        {kFlagBackgroundColor, 1, "background-color"},
        {kFlagDisplay, 5, "display"},
        {kFlagZIndex, 12, "z-index"},
        {kFlagMask, 22, "mask"},
        {kFlagIsolation, 59, "isolation"},
        {kFlagOverflowX, 60, "overflow-x"},
        {kFlagMarginTop, 68, "margin-top"},
        {kFlagPaddingLeft, 75, "padding-left"},
        {kFlagBorderTopColor, 76, "border-top-color"},
        {kFlagBorderTopWidth, 80, "border-top-width"},
        {kFlagBorderLeftStyle, 87, "border-left-style"},
        {kFlagTop, 88, "top"},
        {kFlagLeft, 91, "left"},
        {kFlagMarginInlineStart, 92, "margin-inline-start"},
        {kFlagBorderInlineStartColor, 100, "border-inline-start-color"},
        {kFlagBorderBlockEndStyle, 111, "border-block-end-style"},
        {kFlagInsetInlineStart, 112, "inset-inline-start"},
        {kFlagInsetBlockEnd, 115, "inset-block-end"},
        {kFlagFontSize, 116, "font-size"},
        {kFlagFontWeight, 118, "font-weight"},
        {kFlagOrder, 119, "order"},
        {kFlagLineHeight, 217, "line-height"},
        {kFlagInitialLetter, 224, "initial-letter"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(c.flag), c.index) << c.name;
        EXPECT_EQ(revert_layer_flag_name(c.flag), c.name);
    }
    EXPECT_EQ(kRevertLayerFlagCount, 225u);
}

TEST(SpecifiedStyle, RevertLayerOnAnyFlaggedPropertyEndsAllUnset) {
    for (std::size_t i = 0; i < kRevertLayerFlagCount; ++i) {
        SpecifiedStyle style = SpecifiedStyle::new_unset();
        style.set_revert_layer(static_cast<RevertLayerFlag>(i), true);
        EXPECT_FALSE(style.is_all_unset()) << revert_layer_flag_name(static_cast<RevertLayerFlag>(i));
    }
}

TEST(SpecifiedStyle, RevertLayerFlagsAreIndependent) {
    SpecifiedStyle style = SpecifiedStyle::new_unset();
    style.set_revert_layer(kFlagDisplay, true);
    EXPECT_TRUE(style.revert_layer_requested(kFlagDisplay));
    EXPECT_FALSE(style.revert_layer_requested(kFlagVisibility));
    EXPECT_FALSE(style.revert_layer_requested(kFlagBoxSizing));
    EXPECT_EQ(style.revert_layer[5], 1);

    // A later accepted value clears the flag again.
    style.set_revert_layer(kFlagDisplay, false);
    EXPECT_TRUE(style.is_all_unset());
}

TEST(SpecifiedStyle, CopySharesListsUntilOneSideWrites) {
    SpecifiedStyle rule = SpecifiedStyle::new_unset();
    rule.background_image = ImageList{CssImage{CssImage::Image{SharedString("a.png")}}};
    rule.color_raw = std::string("var(--c)");
    insert_custom(rule.custom_declared, "--gap", std::string("4pt"));

    SpecifiedStyle copy = rule;
    EXPECT_TRUE(copy.background_image.shares_storage_with(rule.background_image));
    EXPECT_TRUE(copy.color_raw.shares_storage_with(rule.color_raw));
    EXPECT_TRUE(copy.custom_declared.shares_storage_with(rule.custom_declared));
    EXPECT_EQ(copy, rule);

    copy.background_image.mut().push_back(CssImage{CssImage::None{}});
    insert_custom(copy.custom_declared, "--gap", std::string("8pt"));

    ASSERT_EQ(rule.background_image->size(), 1u);
    EXPECT_EQ(copy.background_image->size(), 2u);
    EXPECT_EQ(*find_custom(rule.custom_declared, "--gap"), "4pt");
    EXPECT_EQ(*find_custom(copy.custom_declared, "--gap"), "8pt");
    // The untouched slot is still shared.
    EXPECT_TRUE(copy.color_raw.shares_storage_with(rule.color_raw));
    EXPECT_FALSE(copy == rule);
}

TEST(SpecifiedStyle, EraseCustomPropertyRemovesTheNameFromEveryMap) {
    SpecifiedStyle style = SpecifiedStyle::new_unset();
    insert_custom(style.custom_declared, "--brand", std::string("red"));
    insert_custom(style.custom_colors, "--brand", Color{1.0f, 0.0f, 0.0f});
    insert_custom(style.custom_alphas, "--brand", 1.0f);
    insert_custom(style.custom_lengths, "--other", CssLength::absolute(Pt::from_raw(1)));
    insert_custom(style.custom_declared, "--other", std::string("1pt"));

    SpecifiedStyle before = style;
    style.remove_custom_property("--Brand");

    EXPECT_EQ(find_custom(style.custom_declared, "--brand"), nullptr);
    EXPECT_EQ(find_custom(style.custom_colors, "--brand"), nullptr);
    EXPECT_EQ(find_custom(style.custom_alphas, "--brand"), nullptr);
    ASSERT_NE(find_custom(style.custom_lengths, "--other"), nullptr);
    ASSERT_NE(find_custom(style.custom_declared, "--other"), nullptr);
    // The copy taken before the erase keeps its entries.
    EXPECT_NE(find_custom(before.custom_colors, "--brand"), nullptr);
    // Erasing a name that no map holds copies nothing.
    SpecifiedStyle again = style;
    again.remove_custom_property("--missing");
    EXPECT_TRUE(again.custom_declared.shares_storage_with(style.custom_declared));
}

}  // namespace
}  // namespace qm::style
