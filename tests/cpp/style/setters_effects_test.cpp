#include "style/setters_effects.h"

#include <gtest/gtest.h>

#include "css/value_length.h"
#include "css/value_position.h"
#include "css/value_shape.h"
#include "setter_test_support.h"

namespace qm::style {
namespace {

using namespace qm::style::testing;

TEST(EffectSetters, WillChangeTransformBoxOriginsAndPerspective) {
    EXPECT_EQ(after("will-change", "transform, opacity").will_change, 1);
    EXPECT_EQ(after("will-change", "transform").will_change, 0);
    EXPECT_EQ(after("will-change", "AUTO").will_change, 0);
    SpecifiedStyle s = after("will-change", "revert-layer");
    EXPECT_EQ(s.will_change, kUnsetTriState);
    EXPECT_TRUE(s.revert_layer_requested(kFlagWillChange));

    EXPECT_EQ(after("transform-box", "fill-box").transform_box, 0);
    EXPECT_EQ(after("transform-box", "content-box").transform_box, 1);
    EXPECT_EQ(after("transform-origin", "left top").transform_origin,
              TransformOriginValue{*css::parse_transform_origin("left top")});
    EXPECT_EQ(after("transform-origin", "left top 5px").transform_origin,
              TransformOriginValue{*css::parse_transform_origin("left top 5px")});
    EXPECT_EQ(after("perspective-origin", "revert-layer").perspective_origin, TransformOriginValue{InitialKeyword{}});
    EXPECT_EQ(after("perspective", "-100px").perspective, PerspectiveValue{*css::parse_css_length("-100px")});
    EXPECT_EQ(after("perspective", "0").perspective, PerspectiveValue{CssLength::absolute(Pt{})});
    EXPECT_EQ(after("perspective", "none").perspective, PerspectiveValue{NoneKeyword{}});
    s = after("perspective", "revert-layer");
    EXPECT_FALSE(s.perspective.has_value());
    EXPECT_TRUE(s.revert_layer_requested(kFlagPerspective));

    // will-change reports a value that writes nothing as not applied, so typos are reported.
    expect_refusals_leave_block_unchanged({{"will-change", "opacity", "opacity,"},
                                           {"will-change", "opacity", ",opacity"},
                                           {"will-change", "opacity", "a,,b"},
                                           {"will-change", "opacity", ""},
                                           {"transform-box", "view-box", "padding-box"},
                                           {"perspective-origin", "left top", "left top 5px"},
                                           {"perspective", "1px", "100"}});
    expect_held_for_substitution({{"will-change", "var(--w)"}});
}

TEST(EffectSetters, FiltersClippingAndBlending) {
    SpecifiedStyle s = after("filter", "none");
    EXPECT_TRUE(s.filter.has_value());
    EXPECT_EQ(*s.filter_text, "none");
    s = after("backdrop-filter", "Blur(2px)");
    EXPECT_EQ(*s.backdrop_filter, *parse_block_filter_list("blur(2px)"));
    EXPECT_EQ(*s.backdrop_filter_text, "Blur(2px)");
    EXPECT_FALSE(s.filter.has_value());
    s = block({{"filter", "blur(1px)"}, {"filter", "revert-layer"}});
    EXPECT_FALSE(s.filter.has_value());
    EXPECT_FALSE(s.filter_text.has_value());
    EXPECT_TRUE(s.revert_layer_requested(kFlagFilter));
    EXPECT_FALSE(s.revert_layer_requested(kFlagBackdropFilter));

    EXPECT_EQ(after("clip", "none").clip, (ClipValue{ClipValue::Kind::Auto, {}}));
    const CssLength one = *css::parse_css_length("1px"), four = *css::parse_css_length("4px");
    const auto rect = after("clip", "rect(1px, 2px, 3px, 4px)").clip;
    ASSERT_TRUE(rect.has_value());
    EXPECT_EQ(rect->kind, ClipValue::Kind::Rect);
    EXPECT_EQ(rect->rect[0], one);
    EXPECT_EQ(rect->rect[3], four);
    EXPECT_EQ(after("clip-path", "circle(50%) padding-box").clip_path->kind, ClipPathValue::Kind::Shape);
    EXPECT_EQ(after("clip-path", "none").clip_path->kind, ClipPathValue::Kind::None);
    EXPECT_EQ(after("mix-blend-mode", "PLUS-LIGHTER").mix_blend_mode, 16);
    s = after("mix-blend-mode", "revert-layer");
    EXPECT_EQ(s.mix_blend_mode, 255);
    EXPECT_TRUE(s.revert_layer_requested(kFlagMixBlendMode));

    EXPECT_TRUE(after("transform", "NONE").transform.has_value());
    EXPECT_EQ(*after("transform", "translateX(var(--X))").transform_raw, "translatex(var(--x))");
    EXPECT_EQ(after("transform-style", "preserve-3d").transform_style, 1);

    // filter and backdrop-filter report a value that writes nothing as not applied.
    expect_refusals_leave_block_unchanged({{"filter", "blur(1px)", "bogus(1px)"},
                                           {"backdrop-filter", "none", "inherit"},
                                           {"clip", "auto", "rect(1px, 2px, 3px, 4px round 2px)"},
                                           {"clip", "auto", "bogus rect(1px, 2px, 3px, 4px)"},
                                           {"clip-path", "none", "star(5)"},
                                           {"mix-blend-mode", "multiply", "inherit"},
                                           {"transform", "none", "rotate(1 2)"},
                                           {"transform-style", "flat", "auto"}});
}

}  // namespace
}  // namespace qm::style
