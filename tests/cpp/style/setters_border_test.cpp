#include "style/setters_border.h"

#include <gtest/gtest.h>

#include "css/value_length.h"
#include "setter_test_support.h"

namespace qm::style {
namespace {

using namespace qm::style::testing;
using K = CssLength::Kind;
using V = CssColorValue;

using testing::len;
using testing::kRed;
using testing::log_size;

TEST(BorderSetter, LonghandsOverTheirSides) {
    SpecifiedStyle s = after("border-inline-width", "1px 2px");
    EXPECT_EQ(s.border_inline_start_width, len("1px"));
    EXPECT_EQ(s.border_inline_end_width, len("2px"));
    EXPECT_FALSE(s.border_left_width.has_value());

    s = after("border-color", "red");
    EXPECT_EQ(s.border_color, kRed);
    EXPECT_EQ(s.border_top_color, kRed);
    ASSERT_EQ(log_size(s), 1u);
    EXPECT_EQ(s.border_declarations->front().side, SideKeyword::All);

    s = block({{"border-color", "blue"}, {"border-color", "red red"}});
    EXPECT_FALSE(s.border_color.has_value());
    EXPECT_EQ(log_size(s), 5u);
    EXPECT_EQ(s.border_left_color, kRed);

    EXPECT_EQ(after("border-width", "inherit").border_bottom_width, CssLength::keyword(K::Inherit));
    EXPECT_EQ(after("border-style", "initial").border_right_style, 8);
    EXPECT_EQ(after("border-style", "solid dashed").border_left_style, 2);
    s = after("border-top-color", "var(--c)");
    EXPECT_EQ(*s.border_top_color_raw, "var(--c)");

    s = block({{"border-left", "1px solid red"}, {"border-left", "REVERT-LAYER"}});
    EXPECT_EQ(s.border_left_style, 255);
    EXPECT_FALSE(s.border_left_width.has_value());
    EXPECT_FALSE(s.border_left_color.has_value());
    EXPECT_TRUE(s.revert_layer_requested(kFlagBorderLeftStyle));
    EXPECT_TRUE(s.revert_layer_requested(kFlagBorderLeftWidth));
    EXPECT_TRUE(s.revert_layer_requested(kFlagBorderLeftColor));

    expect_refusals_leave_block_unchanged({{"border-top-color", "blue", "red blue"},
                                           {"border-block-style", "solid", "solid dashed dotted"},
                                           {"border-width", "1px", "1px inherit"},
                                           {"border-style", "solid", "inherit"},
                                           {"border-color", "red", ""}});
    // Styles keep no text, and over several sides a var() may stand for several values.
    expect_held_for_substitution({{"border-style", "var(--s)"}, {"border-top-style", "var(--s)"},
                                  {"border-width", "var(--w) 1px"}, {"border-color", "var(--c)"},
                                  {"border-inline-color", "red var(--c)"}});
}

TEST(BorderSetter, ShorthandsWriteWidthStyleAndColour) {
    SpecifiedStyle s = after("border", "none");
    EXPECT_EQ(s.border_top_width, CssLength::absolute(canvas::pt_from_f32(2.25f)));
    EXPECT_EQ(s.border_left_style, 8);
    EXPECT_EQ(s.border_right_color, (V{V::CurrentColor{}}));
    EXPECT_EQ(s.border_image->shorthand, 1);
    EXPECT_FALSE(after("border-top", "none").border_image.has_value());

    s = after("border-block", "2px solid");
    EXPECT_EQ(s.border_block_start_width, len("2px"));
    EXPECT_EQ(s.border_block_end_style, 0);
    EXPECT_FALSE(s.border_top_width.has_value());

    s = after("border", "inherit");
    EXPECT_EQ(s.border_top_width, CssLength::keyword(K::Inherit));
    EXPECT_EQ(s.border_top_color, (V{V::Inherit{}}));
    EXPECT_EQ(after("border", "thick").border_top_width, CssLength::absolute(canvas::pt_from_f32(3.75f)));

    // Which parts a var() stands for shows only after substitution.
    expect_held_for_substitution({{"border", "var(--b)"}, {"border", "var(--w) solid red"},
                                  {"border-top", "2px dotted var(--c)"}, {"border-block", "var(--w) solid"}});

    expect_refusals_leave_block_unchanged({{"border", "1px solid red", "1px solid red blue"},
                                           {"border-top", "1px", "solid solid"}});
}

TEST(BorderRadiusSetters, ShorthandCornersAndLog) {
    SpecifiedStyle s = after("border-radius", "10px 20px");
    const CssLength a = len("10px"), b = len("20px");
    EXPECT_EQ(s.border_radius, (CornerRadiusLengths{a, b, a, b, a, b, a, b}));
    s = after("border-radius", "10px / 20px 30px");
    const CssLength c = len("30px");
    EXPECT_EQ(s.border_radius, (CornerRadiusLengths{a, a, a, a, b, c, b, c}));
    s = after("border-radius", "var(--r)");
    EXPECT_FALSE(s.border_radius.has_value());
    EXPECT_EQ(*s.border_radius_raw, "var(--r)");
    EXPECT_EQ(s.corner_radius_declarations.value_or_default().size(), 0u);

    s = block({{"border-radius", "0"}, {"border-top-left-radius", "10px 5px"}});
    ASSERT_EQ(s.corner_radius_declarations->size(), 2u);
    EXPECT_EQ(s.corner_radius_declarations->back(),
              (CornerRadiusDeclaration{CornerRadiusDeclaration::Corner{0, a, len("5px")}}));
    EXPECT_EQ(s.border_radius, (CornerRadiusLengths{CssLength::absolute(Pt{}), CssLength::absolute(Pt{}), CssLength::absolute(Pt{}), CssLength::absolute(Pt{}), CssLength::absolute(Pt{}), CssLength::absolute(Pt{}), CssLength::absolute(Pt{}), CssLength::absolute(Pt{})}));  // a corner leaves it alone
    EXPECT_EQ(after("border-end-end-radius", "10px").corner_radius_declarations->back(),
              (CornerRadiusDeclaration{CornerRadiusDeclaration::Corner{7, a, a}}));

    expect_refusals_leave_block_unchanged({{"border-radius", "1px", "1px / 2px / 3px"},
                                           {"border-radius", "1px", "-1px"},
                                           {"border-radius", "1px", "5"},
                                           {"border-radius", "1px", "inherit"},
                                           {"border-top-left-radius", "1px", "1px 2px 3px"}});
    expect_held_for_substitution({{"border-top-left-radius", "var(--r)"}, {"border-radius", "var(--r) 0"},
                                  {"border-radius", "1px / var(--r)"}});
}

TEST(OutlineSetters, ShorthandAndLonghands) {
    SpecifiedStyle s = after("outline", "2px dotted red");
    EXPECT_EQ(s.outline_width, len("2px"));
    EXPECT_EQ(s.outline_style, 1);
    EXPECT_EQ(s.outline_visible, 1);
    EXPECT_EQ(s.outline_color, kRed);
    EXPECT_TRUE(after("outline", "dotted 2px red") == s);
    s = after("outline", "none");
    EXPECT_EQ(s.outline_style, 255);
    EXPECT_EQ(s.outline_visible, 0);
    EXPECT_EQ(s.outline_color, (V{V::CurrentColor{}}));
    EXPECT_EQ(after("outline", "auto").outline_style, 0);
    EXPECT_EQ(after("outline", "inherit").outline_width, CssLength::keyword(K::Inherit));
    EXPECT_EQ(after("outline-style", "initial").outline_visible, 0);
    EXPECT_EQ(after("outline-offset", "-2px").outline_offset, len("-2px"));
    EXPECT_EQ(*after("outline-offset", "var(--o)").outline_offset_raw, "var(--o)");
    s = block({{"outline-offset", "1px"}, {"outline", "REVERT-LAYER"}});
    EXPECT_EQ(s.outline_offset, len("1px"));
    EXPECT_TRUE(s.revert_layer_requested(kFlagOutlineStyle));

    expect_refusals_leave_block_unchanged({{"outline", "1px solid blue", "2px red blue"},
                                           {"outline-style", "solid", "hidden"},
                                           {"outline-style", "solid", "inherit"},
                                           {"outline-offset", "1px", "auto"}});
    // The outline keeps no var() text of its own: such values are held whole.
    expect_held_for_substitution({{"outline", "2px dashed var(--c)"}, {"outline", "var(--w) solid"},
                                  {"outline-width", "var(--w)"}, {"outline-color", "var(--c)"}});
}

TEST(BoxShadowSetter, ListsAndRevertLayer) {
    SpecifiedStyle s = after("box-shadow", "none");
    EXPECT_TRUE(s.box_shadow->empty());
    EXPECT_FALSE(s.first_box_shadow.has_value());
    s = after("box-shadow", "2px 3px");
    EXPECT_EQ(s.first_box_shadow->color_raw, "currentcolor");
    EXPECT_FALSE(s.first_box_shadow->inset);
    EXPECT_TRUE(after("box-shadow", "2px 3px 4px 5px red inset") == after("box-shadow", "inset red 2px 3px 4px 5px"));
    EXPECT_EQ(after("box-shadow", "2px 3px 4px -1px").first_box_shadow->spread, len("-1px"));
    EXPECT_EQ(after("box-shadow", "2px 3px VAR(--C)").first_box_shadow->color_raw, "var(--c)");
    s = after("box-shadow", "1px 1px red, 2px 2px blue");
    ASSERT_EQ(s.box_shadow->size(), 2u);
    EXPECT_EQ(s.first_box_shadow->color, (Color{1, 0, 0}));
    s = after("box-shadow", "revert-layer");
    EXPECT_TRUE(s.revert_layer_requested(kFlagBoxShadow));

    expect_refusals_leave_block_unchanged({{"box-shadow", "none", "2px 3px -1px"},
                                           {"box-shadow", "none", "10% 3px"},
                                           {"box-shadow", "none", "2 3"},
                                           {"box-shadow", "none", "2px 3px red blue"},
                                           {"box-shadow", "none", "2px 3px inset inset"},
                                           {"box-shadow", "none", "1px 1px red,"},
                                           {"box-shadow", "none", "inherit"}});
    EXPECT_EQ(after("box-shadow", "1em 2rem").box_shadow->size(), 1u);
    EXPECT_EQ(after("box-shadow", "0 0").box_shadow->size(), 1u);
}

}  // namespace
}  // namespace qm::style
