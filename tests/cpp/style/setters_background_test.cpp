#include "style/setters_background.h"

#include <gtest/gtest.h>

#include "css/value_image.h"
#include "css/value_length.h"
#include "css/value_position.h"
#include "setter_test_support.h"

namespace qm::style {
namespace {

using namespace qm::style::testing;
using K = CssLength::Kind;

CssImage url(const char* source) { return CssImage{CssImage::Image{SharedString(source)}}; }
const CssImage kNone{CssImage::None{}};
BackgroundPosition position(std::string_view text) { return *css::parse_background_position(text); }

TEST(BackgroundShorthand, ColourLayersAndKeywords) {
    SpecifiedStyle s = after("background", "red");
    EXPECT_EQ(s.background_color, (BackgroundColorValue{0, {1, 0, 0}, 1.0f}));
    EXPECT_FALSE(s.background_position.has_value());
    EXPECT_EQ(s.background_keyword, 1);
    EXPECT_EQ(after("background", "transparent").background_color.kind, 1);
    EXPECT_EQ(after("background", "currentcolor").background_color.kind, 4);
    EXPECT_EQ(after("background", "rgb(0 0 255 / 2)").background_color.alpha, 1.0f);
    EXPECT_EQ(after("background", "inherit").background_keyword, 0);
    EXPECT_EQ(after("background", "unset").background_keyword, 2);

    // revert declares nothing: it asks for the layers and the colour of the origin below.
    s = after("background", "revert");
    EXPECT_FALSE(s.background_attachment.has_value());
    EXPECT_FALSE(s.background_image.has_value());
    EXPECT_EQ(s.background_keyword, kUnsetKeyword);
    EXPECT_EQ(s.revert_layer[kFlagBackgroundImage], kRevertOrigin);
    EXPECT_EQ(s.revert_layer[kFlagBackgroundColor], kRevertOrigin);

    s = after("background", "url(a.png) url(b.png)");
    EXPECT_EQ(*s.background_image, (ImageList{url("a.png"), url("b.png")}));
    EXPECT_EQ(*s.background_first_image, url("a.png"));
    EXPECT_EQ(s.background_position->size(), 1u);

    s = after("background", "url(a.png) no-repeat fixed padding-box content-box 10px 20px / cover");
    EXPECT_EQ(*s.background_position, (BackgroundPositionList{position("10px 20px")}));
    EXPECT_EQ(s.background_size->front().mode, BackgroundSize::Mode::Cover);
    EXPECT_EQ(s.background_repeat->front(), (BackgroundRepeat{RepeatStyle::NoRepeat, RepeatStyle::NoRepeat}));
    EXPECT_EQ(*s.background_attachment, ByteList{1});
    EXPECT_EQ(*s.background_origin, ByteList{1});
    EXPECT_EQ(*s.background_clip, ByteList{2});

    s = after("background", "a / b / c");
    EXPECT_TRUE(s.background_position->empty());
    EXPECT_FALSE(s.background_image.has_value());

    s = after("background", "url(a.png), red");
    EXPECT_EQ(s.background_color.kind, 0);
    EXPECT_EQ(s.background_origin->size(), 2u);

    s = after("background", "url(a.png) VAR(--c)");
    EXPECT_EQ(s.background_color.kind, -1);
    EXPECT_EQ(*s.background_color_raw, "url(a.png) var(--c)");
    EXPECT_EQ(s.background_image->size(), 1u);
}

TEST(BackgroundLonghands, ListsAppliedOnlyWhenAnItemReads) {
    EXPECT_EQ(*after("background-attachment", "fixed, bogus, local").background_attachment, (ByteList{1, 2}));
    EXPECT_EQ(*after("background-attachment", "initial").background_attachment, ByteList{0});
    SpecifiedStyle s = block({{"background-position-x", "right"}, {"background-position", "10px 20px"}});
    EXPECT_EQ(s.background_position->size(), 1u);
    EXPECT_FALSE(s.background_position_x.has_value());
    s = block({{"background-position", "10px 20px"}, {"background-position-x", "right 10px"}});
    EXPECT_EQ(*s.background_position_x, PositionComponentList{position("right 10px top").x});
    EXPECT_EQ(s.background_position->size(), 1u);
    EXPECT_EQ(*after("background-position-y", "bogus, bottom").background_position_y,
              PositionComponentList{position("left bottom").y});
    EXPECT_EQ(after("background-size", "10px").background_size->front().height, CssLength::keyword(K::Auto));
    EXPECT_EQ(*after("background-blend-mode", "multiply, screen").background_blend_mode, (ByteList{1, 2}));
    EXPECT_EQ(*after("background-blend-mode", "revert-layer").background_blend_mode, ByteList{0});
    EXPECT_EQ(after("background-size", "-1px, cover").background_size->size(), 1u);

    EXPECT_EQ(after("background-color", "revert-layer").background_color.kind, -1);
    EXPECT_TRUE(after("background-color", "revert-layer").revert_layer_requested(kFlagBackgroundColor));
    s = after("background-color", "var(--bg)");
    EXPECT_EQ(*s.background_color_raw, "var(--bg)");
    s = after("background-image", "none");
    EXPECT_EQ(*s.background_image, ImageList{kNone});
    EXPECT_EQ(*s.background_first_image, kNone);
    s = block({{"background-image", "url(a.png)"}, {"background-image", "var(--img)"}});
    EXPECT_EQ(*s.background_image, ImageList{url("a.png")});
    EXPECT_EQ(*s.background_color_raw, "var(--img)");
    // An image held for the cascade leaves the background colour beside it.
    s = block({{"background-color", "red"}, {"background-image", "linear-gradient(currentColor, red)"}});
    EXPECT_EQ(s.background_color.kind, 0);
    EXPECT_EQ(*s.background_color_raw, "linear-gradient(currentcolor, red)");

    // A value with no readable item writes nothing and is reported as not applied.
    expect_refusals_leave_block_unchanged({{"background-attachment", "fixed", "inherit"},
                                           {"background-blend-mode", "screen", "inherit"},
                                           {"background-clip", "content-box", "text"},
                                           {"background-origin", "content-box", "nowhere"},
                                           {"background-position", "left", "sideways"},
                                           {"background-repeat", "no-repeat", "repeat-z"},
                                           {"background-size", "cover", "-1px"},
                                           {"background-color", "red", "reddish"},
                                           {"background-image", "none", "picture.png"}});
}

TEST(MaskSetters, ShorthandLayersAndLonghands) {
    SpecifiedStyle initial = after("mask", "none");
    for (std::string_view v : {"unset", "initial", "inherit"}) {
        EXPECT_TRUE(after("mask", v) == initial) << v;
    }
    EXPECT_EQ(*initial.mask_image, ImageList{kNone});
    EXPECT_EQ(*initial.mask_origin, ByteList{0});
    EXPECT_EQ(initial.mask_has_image, 0);

    SpecifiedStyle s = after("-webkit-mask", "url(m.png) luminance subtract content-box no-repeat");
    EXPECT_EQ(*s.mask_mode, ByteList{2});
    EXPECT_EQ(*s.mask_composite, ByteList{1});
    EXPECT_EQ(*s.mask_clip, ByteList{2});
    EXPECT_EQ(s.mask_repeat->front(), (BackgroundRepeat{RepeatStyle::NoRepeat, RepeatStyle::NoRepeat}));
    EXPECT_EQ(s.mask_has_image, 1);
    s = after("mask", "url(m.png), none");
    EXPECT_EQ(s.mask_image->size(), 2u);
    EXPECT_EQ(s.mask_has_image, 1);
    EXPECT_EQ(after("mask", "none, none").mask_has_image, 0);
    s = block({{"mask", "url(m.png)"}, {"mask", "revert-layer"}});
    EXPECT_EQ(s.mask_has_image, 2);
    EXPECT_EQ(s.mask_image->size(), 1u);
    EXPECT_TRUE(s.revert_layer_requested(kFlagMask));

    EXPECT_EQ(*after("-webkit-mask-composite", "source-out").mask_composite, ByteList{2});
    EXPECT_EQ(*after("mask-composite", "xor").mask_composite, ByteList{4});
    EXPECT_EQ(*after("mask-mode", "alpha, bogus").mask_mode, ByteList{1});
    s = after("mask-image", "none");
    EXPECT_EQ(s.mask_has_image, 0);

    // The shorthand parses first: a refused value leaves the earlier mask untouched.
    expect_refusals_leave_block_unchanged({{"mask", "url(m.png)", "a / b / c"},
                                           {"mask", "url(m.png)", ""},
                                           {"mask-composite", "add", "source-out"},
                                           {"mask-image", "none", "picture"}});
}

TEST(ImageBorderSetters, ShorthandGroupsAndLonghands) {
    SpecifiedStyle s = after("border-image", "url(b.png) 30 / 10px round");
    const BorderImageValue& b = *s.border_image;
    EXPECT_EQ(b.source, std::optional<CssImage>(url("b.png")));
    EXPECT_EQ(b.slice->at(2), (BorderImageValue::Slice{0, 30}));
    EXPECT_EQ(b.fill, 0);
    EXPECT_EQ(std::get<CssLength>(b.width->at(3)), *css::parse_css_length("10px"));
    EXPECT_EQ(b.repeat, (std::array<BorderImageRepeat, 2>{BorderImageRepeat::Round, BorderImageRepeat::Round}));
    EXPECT_FALSE(b.outset.has_value());
    EXPECT_EQ(b.shorthand, 1);

    s = after("border-image", "url(b.png) fill 30%");
    EXPECT_EQ(s.border_image->fill, 1);
    EXPECT_EQ(s.border_image->slice->at(0), (BorderImageValue::Slice{1, 0.3f}));
    s = after("border-image", "none");
    ASSERT_TRUE(s.border_image->source.has_value());  // the source is set, and it is none
    EXPECT_FALSE(s.border_image->source->has_value());

    s = after("border-image-slice", "10 20 30");
    EXPECT_EQ(s.border_image->slice->at(3).value, 20.0f);
    EXPECT_EQ(s.border_image->shorthand, 0);
    EXPECT_EQ(after("border-image-repeat", "stretch space").border_image->repeat,
              (std::array<BorderImageRepeat, 2>{BorderImageRepeat::Stretch, BorderImageRepeat::Space}));
    EXPECT_EQ(after("border-image-width", "auto 2").border_image->width->at(1), BorderImageValue::WidthValue{2.0f});
    EXPECT_EQ(after("border-image-outset", "1").border_image->outset->at(3), BorderImageValue::NumberOrLength{1.0f});

    s = after("mask-border", "linear-gradient(red, blue) 20");
    EXPECT_FALSE(s.border_image.has_value());
    EXPECT_EQ(s.mask_border->slice->at(0).value, 20.0f);

    expect_refusals_leave_block_unchanged({{"border-image", "none", "url(a.png) 1 / 2 / 3 / 4"},
                                           {"border-image", "none", "url(a.png) 30/10px"},
                                           {"border-image", "none", "url(a.png) url(b.png)"},
                                           {"border-image", "none", "inherit"},
                                           {"border-image-slice", "1", "fill"},
                                           {"border-image-slice", "1", "1 2 3 4 5"},
                                           {"border-image-slice", "1", "-1"},
                                           {"border-image-slice", "1", "fill fill 1"},
                                           {"border-image-repeat", "round", "round round round"},
                                           {"border-image-width", "1", "-1px"},
                                           {"border-image-width", "1", "1 -2"},
                                           {"border-image-outset", "1", "10%"},
                                           {"border-image-outset", "1", "auto"},
                                           {"border-image-source", "none", "inherit"},
                                           {"mask-border", "none", "url(a.png) bogus"}});
}

}  // namespace
}  // namespace qm::style
