#include "style/setters_box.h"

#include <gtest/gtest.h>

#include "css/value_length.h"
#include "setter_test_support.h"
#include "style/custom_maps.h"

namespace qm::style {
namespace {

using namespace qm::style::testing;
using K = CssLength::Kind;

using testing::len;
CssLength kw(K kind) { return CssLength::keyword(kind); }

TEST(DisplaySetter, KeywordsAndRevertLayer) {
    struct Row {
        std::string_view value;
        std::uint8_t code;
    };
    const Row rows[] = {{"  Flex  ", 16},          {"INHERIT", 22},  {"initial", 23}, {"unset", 23},
                        {"inline list-item", 5}, {"contents", 21}};
    for (const auto& row : rows) EXPECT_EQ(after("display", row.value).display, row.code) << row.value;

    SpecifiedStyle s = after("display", "revert-layer");
    EXPECT_EQ(s.display, 255);
    EXPECT_TRUE(s.revert_layer_requested(kFlagDisplay));
    ASSERT_TRUE(dispatch_property("display", "block", s));
    EXPECT_EQ(s.display, 0);
    EXPECT_FALSE(s.revert_layer_requested(kFlagDisplay));

    expect_refusals_leave_block_unchanged({{"display", "grid", "   "}, {"display", "grid", "blocky"}});
    expect_held_for_substitution({{"display", "var(--d)"}});
}

TEST(AllSetter, ResetsEverythingButDirectionAndCustomProperties) {
    SpecifiedStyle s = block({{"--brand", "red"}, {"color", "blue"}, {"width", "10px"}, {"all", "initial"},
                              {"direction", "rtl"}});
    EXPECT_EQ(s.all_keyword, 1);
    EXPECT_EQ(s.direction, 1);
    EXPECT_FALSE(s.width.has_value());
    EXPECT_NE(find_custom(s.custom_declared, "--brand"), nullptr);

    s = block({{"direction", "rtl"}, {"display", "revert-layer"}, {"all", "unset"}});
    EXPECT_EQ(s.direction, 1);
    EXPECT_EQ(s.all_keyword, 2);
    EXPECT_FALSE(s.revert_layer_requested(kFlagDisplay));

    expect_refusals_leave_block_unchanged({{"all", "inherit", "none"}, {"all", "inherit", " "}});
}

TEST(BoxSizeSetter, KeywordsLengthsAndRawText) {
    struct Row {
        std::string_view name;
        std::string_view value;
        std::optional<CssLength> expected;
    };
    const Row rows[] = {
        {"width", "calc(0px - 10px)", len("calc(0px - 10px)")},  // inside a function: unchecked
        {"width", "0", CssLength::absolute(Pt{})},
        {"max-width", "none", kw(K::Auto)},
        {"min-width", "auto", kw(K::Auto)},
        {"height", "FIT-CONTENT", kw(K::FitContent)},
        {"height", "inherit", kw(K::Inherit)},
        {"min-height", "revert-layer", kw(K::Initial)},
        {"max-block-size", "unset", kw(K::Initial)},
        {"inline-size", "50%", CssLength::percent(0.5f)},
    };
    for (const auto& row : rows) {
        SpecifiedStyle s = after(row.name, row.value);
        const auto& slot = row.name == "width" ? s.width
                           : row.name == "max-width" ? s.max_width
                           : row.name == "min-width" ? s.min_width
                           : row.name == "height" ? s.height
                           : row.name == "min-height" ? s.min_height
                           : row.name == "max-block-size" ? s.max_block_size
                                                          : s.inline_size;
        EXPECT_EQ(slot, row.expected) << row.name << ": " << row.value;
    }
    EXPECT_FALSE(after("inline-size", "5em").width.has_value());

    SpecifiedStyle s = after("width", "var(--Wide)");
    EXPECT_FALSE(s.width.has_value());
    EXPECT_EQ(*s.width_raw, "var(--wide)");
    ASSERT_TRUE(dispatch_property("width", "revert-layer", s));
    EXPECT_FALSE(s.width_raw.has_value());
    EXPECT_TRUE(s.revert_layer_requested(kFlagWidth));
    ASSERT_TRUE(dispatch_property("width", "3px", s));
    EXPECT_FALSE(s.revert_layer_requested(kFlagWidth));

    expect_refusals_leave_block_unchanged({{"width", "10px", "-10px"},
                                           {"max-width", "10px", "auto"},
                                           {"min-width", "10px", "none"},
                                           {"height", "10px", ""},
                                           {"width", "var(--w)", "10 px"},
                                           {"width", "10px", "Revert-Layer 1px"}});
}

TEST(AspectRatioAndBoxSizingSetters, Values) {
    EXPECT_EQ(after("aspect-ratio", "16 / 9").aspect_ratio, (AspectRatioValue{1, 16.0f / 9.0f}));
    EXPECT_EQ(after("aspect-ratio", "2").aspect_ratio, (AspectRatioValue{1, 2.0f}));
    EXPECT_EQ(after("aspect-ratio", "auto 4/3").aspect_ratio, (AspectRatioValue{1, 4.0f / 3.0f}));
    EXPECT_EQ(after("aspect-ratio", "AUTO").aspect_ratio.kind, 0);
    EXPECT_EQ(after("aspect-ratio", "inherit").aspect_ratio.kind, 2);
    EXPECT_EQ(after("aspect-ratio", "initial").aspect_ratio.kind, 3);
    EXPECT_EQ(after("box-sizing", "Border-Box").box_sizing, 1);
    SpecifiedStyle s = after("box-sizing", "revert-layer");
    EXPECT_EQ(s.box_sizing, kUnsetTriState);
    EXPECT_TRUE(s.revert_layer_requested(kFlagBoxSizing));

    expect_refusals_leave_block_unchanged({{"aspect-ratio", "2", "0/1"},
                                           {"aspect-ratio", "2", "1/0"},
                                           {"aspect-ratio", "2", "1/2/3"},
                                           {"aspect-ratio", "2", "4/3 auto"},
                                           {"aspect-ratio", "2", "unset"},
                                           {"aspect-ratio", "2", "revert-layer"},
                                           {"box-sizing", "border-box", "inherit"}});
}

TEST(BoxSideSetter, ShorthandsExpandOverTheSides) {
    SpecifiedStyle s = after("margin", "1px 2px 3px");
    EXPECT_EQ(s.margin_top, len("1px"));
    EXPECT_EQ(s.margin_right, len("2px"));
    EXPECT_EQ(s.margin_bottom, len("3px"));
    EXPECT_EQ(s.margin_left, len("2px"));

    s = after("margin", "inherit");
    EXPECT_EQ(s.margin_left, kw(K::Inherit));
    s = after("margin", "auto");
    EXPECT_EQ(s.margin_bottom, kw(K::Auto));
    EXPECT_EQ(after("margin-left", "-1px").margin_left, len("-1px"));

    // How many sides a var() of a shorthand stands for shows only after substitution.
    expect_held_for_substitution({{"margin", "10px VAR(--x)"}, {"margin", "var(--x)"}, {"padding", "var(--x)"},
                                  {"margin-inline", "var(--x)"}, {"inset", "var(--x)"}});
    s = after("margin-top", "VAR(--x)");
    EXPECT_FALSE(s.margin_top.has_value());
    EXPECT_EQ(*s.margin_top_raw, (ScaledRawText{"var(--x)", 1.0f}));

    s = after("padding-inline", "1px 2px");
    EXPECT_EQ(s.padding_inline_start, len("1px"));
    EXPECT_EQ(s.padding_inline_end, len("2px"));
    EXPECT_FALSE(s.padding_left.has_value());
    s = after("margin-block", "4px");
    EXPECT_EQ(s.margin_block_start, len("4px"));
    EXPECT_EQ(s.margin_block_end, len("4px"));

    s = block({{"margin", "1px"}, {"margin-top", "revert-layer"}});
    EXPECT_FALSE(s.margin_top.has_value());
    EXPECT_TRUE(s.revert_layer_requested(kFlagMarginTop));
    EXPECT_FALSE(s.revert_layer_requested(kFlagMarginLeft));
    EXPECT_EQ(s.margin_left, len("1px"));

    expect_refusals_leave_block_unchanged({{"margin", "1px", "1px inherit"},
                                           {"padding", "1px", "auto"},
                                           {"padding", "1px", "-1px"},
                                           {"padding", "1px", "1px 2px 3px 4px 5px"},
                                           {"margin-inline", "1px", "1px 2px 3px"},
                                           {"padding-top", "1px", "1px 2px"},
                                           {"margin", "1px", ""}});
}

TEST(InsetSetter, PhysicalAndLogicalSides) {
    SpecifiedStyle s = after("inset", "auto");
    EXPECT_EQ(s.top, kw(K::Auto));
    EXPECT_EQ(s.left, kw(K::Auto));
    EXPECT_FALSE(s.inset_inline_start.has_value());

    s = block({{"left", "3px"}, {"inset-inline-start", "4px"}, {"left", "revert-layer"}, {"left", "5px"},
               {"inset-inline-start", "revert-layer"}});
    EXPECT_FALSE(s.inset_inline_start.has_value());
    EXPECT_TRUE(s.revert_layer_requested(kFlagInsetInlineStart));
    EXPECT_FALSE(s.left.has_value());                       // its physical partner is unset too
    EXPECT_FALSE(s.revert_layer_requested(kFlagLeft));       // and keeps its own flag

    s = block({{"margin-left", "2px"}, {"margin-inline-start", "revert-layer"}});
    EXPECT_EQ(s.margin_left, len("2px"));

    expect_held_for_substitution({{"inset-block", "1px var(--b)"}});
    EXPECT_EQ(*after("inset-block-end", "var(--b)").inset_block_end_raw, "var(--b)");

    expect_refusals_leave_block_unchanged({{"top", "1px", "1px 2px"}, {"inset", "1px", "1px 2px 3px 4px 5px"}});
}

TEST(PositionSetters, PositionRunningZIndexFloatClearOrder) {
    SpecifiedStyle s = after("position", "RUNNING('header')");
    EXPECT_EQ(s.position, 0);
    ASSERT_EQ(s.running_name.state, RunningName::State::Named);
    EXPECT_EQ(*s.running_name.name, "header");

    s = after("position", "AbSolute");
    EXPECT_EQ(s.position, 3);
    EXPECT_EQ(s.running_name.state, RunningName::State::NoName);
    ASSERT_TRUE(dispatch_property("position", "revert-layer", s));
    EXPECT_EQ(s.position, 255);
    EXPECT_EQ(s.running_name.state, RunningName::State::NotDeclared);
    EXPECT_TRUE(s.revert_layer_requested(kFlagPosition));

    EXPECT_EQ(after("z-index", "-5").z_index, (ZIndexValue{1, -5}));
    EXPECT_EQ(after("z-index", "+7").z_index, (ZIndexValue{1, 7}));
    EXPECT_EQ(after("z-index", "2147483647").z_index, (ZIndexValue{1, 2147483647}));
    // Past the integers: clamped, not refused.
    EXPECT_EQ(after("z-index", "2147483648").z_index, (ZIndexValue{1, INT32_MAX}));
    EXPECT_EQ(after("z-index", "-2147483649").z_index, (ZIndexValue{1, INT32_MIN}));
    EXPECT_EQ(after("z-index", "initial").z_index, (ZIndexValue{0, 0}));
    EXPECT_EQ(after("z-index", "inherit").z_index.kind, 2);
    EXPECT_EQ(after("float", "inline-end").float_side, 2);
    EXPECT_EQ(after("float", "footnote").float_side, 3);
    EXPECT_EQ(after("clear", "both").clear_side, 3);
    EXPECT_EQ(after("order", "-1").order, -1);
    EXPECT_EQ(after("-webkit-box-ordinal-group", "2").order, 2);

    expect_refusals_leave_block_unchanged({{"position", "fixed", "running()"},
                                           {"position", "fixed", "running(a b)"},
                                           {"position", "fixed", "inherit"},
                                           {"z-index", "1", "-"},
                                           {"z-index", "1", "1.5"},
                                           {"z-index", "1", "2147483648x"},
                                           {"float", "left", "both"},
                                           {"clear", "left", "inherit"},
                                           {"order", "1", "initial"},
                                           {"order", "1", "revert-layer"}});
}

TEST(OverflowSetters, KeywordsCollapseToThreeCodes) {
    SpecifiedStyle s = after("overflow", "hidden visible");
    EXPECT_EQ(s.overflow_x, 1);
    EXPECT_EQ(s.overflow_y, 0);
    s = after("overflow", "scroll");
    EXPECT_EQ(s.overflow_y, 1);
    EXPECT_EQ(after("overflow-y", "clip").overflow_y, 2);
    EXPECT_EQ(after("overflow-block", "auto").overflow_block, 1);

    s = block({{"overflow-inline", "clip"}, {"overflow", "hidden"}, {"overflow", "revert-layer"}});
    EXPECT_EQ(s.overflow_x, 255);
    EXPECT_EQ(s.overflow_y, 255);
    EXPECT_TRUE(s.revert_layer_requested(kFlagOverflowX));
    EXPECT_TRUE(s.revert_layer_requested(kFlagOverflowY));
    EXPECT_EQ(s.overflow_inline, 2);

    EXPECT_EQ(after("overflow-clip-margin", "initial").overflow_clip_margin, CssLength::absolute(Pt{}));
    EXPECT_EQ(after("overflow-clip-margin", "inherit").overflow_clip_margin, kw(K::Inherit));
    EXPECT_EQ(after("scrollbar-gutter", "BOTH-EDGES STABLE").scrollbar_gutter, 2);
    EXPECT_EQ(after("visibility", "unset").visibility, 3);
    EXPECT_EQ(after("visibility", "force-hidden").visibility, 1);
    s = after("isolation", "isolate");
    EXPECT_EQ(s.isolation, 1);
    s = after("isolation", "revert-layer");
    EXPECT_EQ(s.isolation, 255);
    EXPECT_TRUE(s.revert_layer_requested(kFlagIsolation));

    expect_refusals_leave_block_unchanged({{"overflow", "clip", "hidden visible clip"},
                                           {"overflow", "clip", "inherit"},
                                           {"overflow-x", "clip", "overlay"},
                                           {"overflow-clip-margin", "4px", "-4px"},
                                           {"overflow-clip-margin", "4px", "4"},
                                           {"scrollbar-gutter", "stable", "stable  both-edges"},
                                           {"scrollbar-gutter", "stable", "inherit"}});
    expect_held_for_substitution({{"visibility", "var(--v)"}});
}

TEST(OpacitySetter, NumbersKeywordsAndRawText) {
    EXPECT_EQ(after("opacity", "50%").opacity, (OpacityValue{0, 0.5f}));
    EXPECT_EQ(after("opacity", "1.5").opacity, (OpacityValue{0, 1.0f}));
    EXPECT_EQ(after("opacity", "-2").opacity, (OpacityValue{0, 0.0f}));
    EXPECT_EQ(after("opacity", "none").opacity, (OpacityValue{0, 1.0f}));
    EXPECT_EQ(after("opacity", "inherit").opacity.kind, 1);
    SpecifiedStyle s = after("opacity", "VAR(--O)");
    EXPECT_EQ(s.opacity.kind, -1);
    EXPECT_EQ(*s.opacity_raw, "var(--o)");
    ASSERT_TRUE(dispatch_property("opacity", "revert-layer", s));
    EXPECT_FALSE(s.opacity_raw.has_value());
    EXPECT_TRUE(s.revert_layer_requested(kFlagOpacity));

    expect_refusals_leave_block_unchanged({{"opacity", "0.5", "half"}, {"opacity", "0.5", ""}});
}

}  // namespace
}  // namespace qm::style
