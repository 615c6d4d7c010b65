#include "css/value_border_store.h"

#include <gtest/gtest.h>

#include "css/value_length.h"

namespace qm::css {
namespace {

using style::CssColorValue;
using style::SpecifiedStyle;
const CssColorValue kRed{CssColorValue::Opaque{{1, 0, 0}}};
const CssColorValue kBlue{CssColorValue::Opaque{{0, 0, 1}}};

std::size_t log_size(const SpecifiedStyle& s) { return s.border_declarations.value_or_default().size(); }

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
    EXPECT_EQ(*s.border_right_width_raw, (style::ScaledRawText{"var(--w)", 1.0f}));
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
    EXPECT_TRUE(s.revert_layer_requested(style::kFlagBorderRightWidth));
    EXPECT_TRUE(s.revert_layer_requested(style::kFlagBorderTopColor));
    EXPECT_TRUE(s.revert_layer_requested(style::kFlagBorderLeftColor));
    set_border_width_side(2, s, LengthOrRaw{CssLength::absolute(Pt{})});
    EXPECT_FALSE(s.revert_layer_requested(style::kFlagBorderRightWidth));
}

}  // namespace
}  // namespace qm::css
