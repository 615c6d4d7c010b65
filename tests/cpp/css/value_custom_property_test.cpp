#include "css/value_custom_property.h"
#include "css/value_box_store.h"

#include <gtest/gtest.h>

#include "css/value_length.h"
#include "css/value_var.h"
#include "style/specified_style.h"

namespace qm::css {
namespace {

using style::SpecifiedStyle;

template <typename V>
const V* find(const style::Cow<style::CustomMap<V>>& map, const char* key) {
    return style::find_custom(map, key);
}

TEST(CustomPropertyFiling, OneTypedReadingPerName) {
    SpecifiedStyle s = SpecifiedStyle::new_unset();
    auto maps = style::custom_maps_of(s);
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
    EXPECT_EQ(find(s.custom_font_families, "--fonts")->size(), 2u);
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
    file_custom_property(style::custom_maps_of(s), "--brand", "rgba(255, 0, 0, 0.5)");
    CustomPropertyView view{nullptr, &*s.custom_colors, &*s.custom_alphas, nullptr, &*s.custom_declared, {}};
    auto c = resolve_color_value(view, "var(--brand)", 0);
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
            sides.raw_texts[i]->set(style::ScaledRawText{"var(--m)", 1.0f});
        }
        clear_box_side_value(sides, c.side);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(sides.values[i]->has_value(), c.kept[i]) << int(c.side) << " " << i;
            EXPECT_EQ(sides.raw_texts[i]->has_value(), c.kept[i]) << int(c.side) << " " << i;
        }
    }
    EXPECT_EQ(parse_rgb_triplet("1, 2"), std::nullopt);
    EXPECT_EQ(parse_rgb_triplet(" 255 ,, 510, 0"), (canvas::Color{1, 2, 0}));
}

}  // namespace
}  // namespace qm::css
