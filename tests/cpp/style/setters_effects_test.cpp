#include "style/setters_effects.h"

#include <gtest/gtest.h>

#include "css/value_length.h"
#include "css/value_position.h"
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
                                           {"will-change", "opacity", "var(--w)"},
                                           {"will-change", "opacity", ""},
                                           {"transform-box", "view-box", "padding-box"},
                                           {"perspective-origin", "left top", "left top 5px"},
                                           {"perspective", "1px", "100"}});
}

}  // namespace
}  // namespace qm::style
