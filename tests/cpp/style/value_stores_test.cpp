#include "style/value_stores.h"

#include <gtest/gtest.h>

#include "css/value_color.h"
#include "css/value_length.h"
#include "css/value_var.h"
#include "setter_test_support.h"

namespace qm::style {
namespace {

using K = CssLength::Kind;
using testing::kBlue;
using testing::kRed;

using testing::log_size;

GridTrackSize fixed(float px) {
    TrackBreadth b{TrackBreadth::Kind::Length, CssLength::absolute(canvas::pt_from_f32(px * 0.75f)), 0};
    return GridTrackSize{b, b};
}

template <typename V>
const V* find(const Cow<CustomMap<V>>& map, const char* key) {
    return find_custom(map, key);
}

TEST(BoxStores, SizesFlexAndEdges) {
    SpecifiedStyle s = SpecifiedStyle::new_unset();
    s.set_revert_layer(kFlagWidth, true);
    EXPECT_TRUE(set_size_property_value("inline-size", LengthOrRaw{CssLength::em(2)}, s));
    EXPECT_EQ(s.inline_size, CssLength::em(2));
    EXPECT_TRUE(s.revert_layer_requested(kFlagWidth));  // untouched by inline-size
    EXPECT_TRUE(set_size_property_value("width", LengthOrRaw{std::string("var(--w)")}, s));
    EXPECT_FALSE(s.width.has_value());
    EXPECT_EQ(*s.width_raw, "var(--w)");
    EXPECT_FALSE(s.revert_layer_requested(kFlagWidth));
    EXPECT_TRUE(set_size_property_value("width", LengthOrRaw{CssLength::percent(0.5f)}, s));
    EXPECT_FALSE(s.width_raw.has_value());
    EXPECT_FALSE(set_size_property_value("depth", LengthOrRaw{CssLength::em(1)}, s));

    store_flex_values(s, 2, 0, LengthOrRaw{CssLength::keyword(K::Content)});
    EXPECT_EQ(s.flex_grow, 2.0f);
    EXPECT_EQ(s.flex_shrink, 0.0f);
    EXPECT_EQ(s.flex_basis, CssLength::keyword(K::Content));

    s.margin_inline_start_raw.set(ScaledRawText{"var(--m)", 1});
    s.set_revert_layer(kFlagMarginInlineStart, true);
    store_inline_start_end_lengths(true, s, std::nullopt, CssLength::em(1));
    EXPECT_TRUE(s.margin_inline_start_raw.has_value());
    EXPECT_TRUE(s.revert_layer_requested(kFlagMarginInlineStart));
    EXPECT_EQ(s.margin_inline_end, CssLength::em(1));
    store_block_start_end_lengths(false, s, CssLength::em(3), std::nullopt);
    EXPECT_EQ(s.padding_block_start, CssLength::em(3));
    EXPECT_FALSE(s.padding_block_end.has_value());

    s.outline_offset = CssLength::em(1);
    store_outline_offset_raw(s, "var(--o)");
    EXPECT_FALSE(s.outline_offset.has_value());
    EXPECT_EQ(*s.outline_offset_raw, "var(--o)");
}

TEST(BorderStore, AllSidesColourThenOneSide) {
    SpecifiedStyle s = SpecifiedStyle::new_unset();
    set_border_color_side(0, s, kRed);
    EXPECT_EQ(s.border_color, kRed);
    set_border_color_side(1, s, kBlue);
    EXPECT_EQ(s.border_top_color, kBlue);
    EXPECT_EQ(s.border_right_color, kRed);
    EXPECT_EQ(s.border_bottom_color, kRed);
    EXPECT_EQ(s.border_left_color, kRed);
    EXPECT_FALSE(s.border_color.has_value());
    EXPECT_EQ(log_size(s), 2u);
}

TEST(BorderStore, SideZeroLeavesLogicalSides) {
    SpecifiedStyle s = SpecifiedStyle::new_unset();
    set_border_color_side(5, s, kBlue);
    set_border_color_side(0, s, kRed);
    EXPECT_EQ(s.border_inline_start_color, kBlue);
    EXPECT_EQ(s.border_left_color, kRed);
    // A colour for side 5 clears only the inline-start colour.
    set_border_color_side(5, s, CssColorValue{CssColorValue::Raw{"var(--c)"}});
    EXPECT_FALSE(s.border_inline_start_color.has_value());
    EXPECT_EQ(*s.border_inline_start_color_raw, "var(--c)");
    EXPECT_EQ(s.border_top_color, kRed);
    const auto& last = s.border_declarations->back();
    EXPECT_EQ(last.value, (decltype(last.value){std::string("var(--c)")}));
}

TEST(BorderStore, WidthsStylesAndRevertLayer) {
    SpecifiedStyle s = SpecifiedStyle::new_unset();
    set_border_width_side(2, s, LengthOrRaw{std::string("var(--w)")});
    EXPECT_FALSE(s.border_right_width.has_value());
    EXPECT_EQ(*s.border_right_width_raw, (ScaledRawText{"var(--w)", 1.0f}));
    set_border_width_side(0, s, LengthOrRaw{CssLength::absolute(canvas::pt_from_f32(1.5f))});
    EXPECT_FALSE(s.border_right_width_raw.has_value());
    EXPECT_EQ(s.border_bottom_width, CssLength::absolute(canvas::pt_from_f32(1.5f)));
    set_border_style_side(0, s, 3);
    EXPECT_EQ(s.border_left_style, 3);
    EXPECT_EQ(log_size(s), 3u);

    revert_layer_border_width_side(s, 2);
    revert_layer_border_color_side(s, 0);
    EXPECT_EQ(log_size(s), 3u);  // revert-layer writes no log entry
    EXPECT_FALSE(s.border_right_width.has_value());
    EXPECT_TRUE(s.revert_layer_requested(kFlagBorderRightWidth));
    EXPECT_TRUE(s.revert_layer_requested(kFlagBorderTopColor));
    EXPECT_TRUE(s.revert_layer_requested(kFlagBorderLeftColor));
    set_border_width_side(2, s, LengthOrRaw{CssLength::absolute(Pt{})});
    EXPECT_FALSE(s.revert_layer_requested(kFlagBorderRightWidth));
}

TEST(GridTemplateStore, ReplacesWhatWasThere) {
    SpecifiedStyle s = SpecifiedStyle::new_unset();
    s.grid_template_columns_raw.set(std::string("var(--c)"));
    apply_grid_template(s, *css::parse_grid_template_shorthand("'a b' 'c d' 'e f' / 1fr 2fr"));
    EXPECT_EQ(s.grid_rows, 3);
    EXPECT_EQ(s.grid_columns, 2);
    EXPECT_EQ(s.grid_template_columns->size(), 2u);
    EXPECT_EQ(*s.grid_template_columns_raw, GridTemplateRaw{NoneKeyword{}});
    EXPECT_EQ(*s.grid_template_rows_auto_repeat, GridAutoRepeatSlot{NoneKeyword{}});
    apply_grid_template(s, *css::parse_grid_template_shorthand("10px / 20px"));
    EXPECT_EQ(s.grid_rows, 1);
    EXPECT_EQ(s.grid_columns, 1);
    EXPECT_EQ(*s.grid_template_areas, GridAreaRows{});
    EXPECT_EQ(*s.grid_template_rows, std::vector<GridTrackSize>{fixed(10)});
}

TEST(CustomPropertyFiling, OneTypedReadingPerName) {
    SpecifiedStyle s = SpecifiedStyle::new_unset();
    auto maps = custom_maps_of(s);
    file_custom_property(maps, "--Brand", "  rgba(255, 0, 0, 0.5) ");
    file_custom_property(maps, "--triple", "255, 0, 0");
    file_custom_property(maps, "--gap", "12px");
    file_custom_property(maps, "--ref", "calc(VAR(--gap) * 2)");
    file_custom_property(maps, "--fonts", "'Open Sans', serif");
    file_custom_property(maps, "--word", " , ");
    file_custom_property(maps, "--empty", "   ");

    // Translucent colours keep their channels as declared, with the alpha beside them.
    ASSERT_NE(find(s.custom_colors, "--brand"), nullptr);
    EXPECT_EQ(*find(s.custom_colors, "--brand"), (canvas::Color{1, 0, 0}));
    EXPECT_EQ(*find(s.custom_alphas, "--brand"), 0.5f);
    EXPECT_EQ(*find(s.custom_declared, "--brand"), "rgba(255, 0, 0, 0.5)");
    EXPECT_EQ(*find(s.custom_colors, "--triple"), (canvas::Color{1, 0, 0}));
    EXPECT_EQ(*find(s.custom_alphas, "--triple"), 1.0f);
    EXPECT_EQ(*find(s.custom_lengths, "--gap"), CssLength::absolute(canvas::pt_from_f32(9)));
    EXPECT_EQ(find(s.custom_lengths, "--ref"), nullptr);
    EXPECT_EQ(*find(s.custom_unparsed, "--ref"), "calc(var(--gap) * 2)");
    ASSERT_NE(find(s.custom_font_families, "--fonts"), nullptr);
    EXPECT_EQ(find(s.custom_font_families, "--fonts")->size(), 5u);  // Open Sans and the four serif families
    EXPECT_EQ(*find(s.custom_unparsed, "--word"), ",");
    EXPECT_EQ(*find(s.custom_declared, "--empty"), "");
    EXPECT_EQ(*find(s.custom_unparsed, "--empty"), "");

    // Re-filing a name replaces every reading it had.
    file_custom_property(maps, "--gap", "blue");
    EXPECT_EQ(find(s.custom_lengths, "--gap"), nullptr);
    EXPECT_EQ(*find(s.custom_colors, "--gap"), (canvas::Color{0, 0, 1}));
}

TEST(CustomPropertyFiling, TranslucentColourIsFlattenedOnce) {
    // A 50% red through var() ends as (1, 0.5, 0.5) when flattened where the field resolves.
    SpecifiedStyle s = SpecifiedStyle::new_unset();
    file_custom_property(custom_maps_of(s), "--brand", "rgba(255, 0, 0, 0.5)");
    css::CustomPropertyView view{nullptr, &*s.custom_colors, &*s.custom_alphas, nullptr, &*s.custom_declared, {}};
    auto c = css::resolve_color_value(view, "var(--brand)", 0);
    ASSERT_TRUE(c);
    auto flat = [&](float v) { return v * c->a + (1.0f - c->a); };
    EXPECT_EQ(flat(c->r), 1.0f);
    EXPECT_EQ(flat(c->g), 0.5f);
    EXPECT_EQ(flat(c->b), 0.5f);
}

TEST(BoxSides, Clear) {
    struct Case {
        std::uint8_t side;
        std::array<bool, 4> kept;
    } cases[] = {{0, {false, false, false, false}}, {5, {false, false, false, false}}, {3, {true, true, false, true}}};
    for (const auto& c : cases) {
        SpecifiedStyle s = SpecifiedStyle::new_unset();
        auto sides = margin_sides(s);
        for (int i = 0; i < 4; ++i) {
            *sides.values[i] = CssLength::em(1);
            sides.raw_texts[i]->set(ScaledRawText{"var(--m)", 1.0f});
        }
        clear_box_side_value(sides, c.side);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(sides.values[i]->has_value(), c.kept[i]) << int(c.side) << " " << i;
            EXPECT_EQ(sides.raw_texts[i]->has_value(), c.kept[i]) << int(c.side) << " " << i;
        }
    }
    EXPECT_EQ(css::parse_rgb_triplet("1, 2"), std::nullopt);
    EXPECT_EQ(css::parse_rgb_triplet(" 255 ,, 510, 0"), (canvas::Color{1, 2, 0}));
}

}  // namespace
}  // namespace qm::style
