#include "css/value_image.h"

#include <gtest/gtest.h>

#include "css/value_length.h"
#include "css_test_lengths.h"

namespace qm::css {
namespace {

using namespace value_test;

using Mode = BackgroundSize::Mode;
CssImage image(const char* src) { return CssImage{CssImage::Image{SharedString(src)}}; }

TEST(ImageValues, UrlAndNone) {
    struct Case {
        const char* text;
        std::optional<CssImage> want;
    } cases[] = {
        {"none", CssImage{CssImage::None{}}},
        {" NONE ", CssImage{CssImage::None{}}},
        {"url('a b.png')", image("a b.png")},
        {"url( 'x' )", image("x")},
        {"url('a.png\")", image("'a.png\"")},
        {"url()", std::nullopt},
        {"url('')", std::nullopt},
        {"URL(A.PNG)", image("A.PNG")},
        {"url(a.png) x", std::nullopt},
        {"url(a.png) rgb(1 2 3)", std::nullopt},
        {"url('a.png') rgb(1 2 3)", std::nullopt},
        {"url( \"a.png\" )", image("a.png")},
        {"url(a\\).png)", image("a\\).png")},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_image_or_none(c.text), c.want) << c.text;
    EXPECT_EQ(parse_image_value("none, url(a.png)"),
              (std::vector<CssImage>{CssImage{CssImage::None{}}, image("a.png")}));
    EXPECT_EQ(parse_image_value("url(a.png), bogus, url(b.png)"), (std::vector<CssImage>{image("a.png"), image("b.png")}));
    EXPECT_TRUE(parse_image_value("").empty());
    EXPECT_FALSE(parse_css_url_or_none("none").has_value());
}

TEST(BackgroundLayers, BoxesAndSizes) {
    EXPECT_EQ(parse_background_clip("border-box, text, content-box"), (std::vector<std::uint8_t>{0, 2}));
    EXPECT_TRUE(parse_background_clip("text").empty());
    EXPECT_EQ(parse_background_origin(" PADDING-BOX "), (std::vector<std::uint8_t>{1}));
    EXPECT_EQ(parse_box_keyword("margin-box"), 255);

    using V = std::vector<BackgroundSize>;
    struct Case {
        const char* text;
        V want;
    } cases[] = {
        {"cover", {{kAuto, kAuto, Mode::Cover}}},
        {"Cover", {{kAuto, kAuto, Mode::Cover}}},
        {"cover auto", {}},
        {"50%", {{CssLength::percent(0.5f), kAuto, Mode::Explicit}}},
        {"auto 10px", {{kAuto, CssLength::absolute(canvas::pt_from_f32(7.5f)), Mode::Explicit}}},
        {"-10px", {}},
        {"10px -5%", {}},
        {"10px 20px 30px", {}},
        // A space inside a function does not cut the layer's words.
        {"calc(10px + 5%) auto", {{CssLength::calc(CalcLength{canvas::pt_from_f32(7.5f), 0.05f, 0, 0}), kAuto, Mode::Explicit}}},
        {"min(10%, 2em) max(1em, 5px)", {{*parse_css_length("min(10%, 2em)"), *parse_css_length("max(1em, 5px)"), Mode::Explicit}}},
        {"calc(-10px)", {}},
        // A sum is accepted whatever its sign.
        {"calc(10%-20px)", {{CssLength::calc(CalcLength{canvas::pt_from_f32(-15), 0.1f, 0, 0}), kAuto, Mode::Explicit}}},
        {"10px, bogus, contain",
         {{CssLength::absolute(canvas::pt_from_f32(7.5f)), kAuto, Mode::Explicit}, {kAuto, kAuto, Mode::Contain}}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_background_size(c.text), c.want) << c.text;
}

TEST(BackgroundLayers, Repeats) {
    using R = BackgroundRepeat;
    using V = std::vector<R>;
    struct Case {
        const char* text;
        V want;
    } cases[] = {
        {"repeat-x", {R{RepeatStyle::Repeat, RepeatStyle::NoRepeat}}},
        {"space round", {R{RepeatStyle::Space, RepeatStyle::Round}}},
        {"round", {R{RepeatStyle::Round, RepeatStyle::Round}}},
        {"repeat-x repeat", {}},
        {"repeat no-repeat space", {}},
        {"no-repeat, repeat-y", {R{RepeatStyle::NoRepeat, RepeatStyle::NoRepeat}, R{RepeatStyle::NoRepeat, RepeatStyle::Repeat}}},
        {"REPEAT-BLOCK", {R{RepeatStyle::NoRepeat, RepeatStyle::Repeat}}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_background_repeat(c.text), c.want) << c.text;
    EXPECT_EQ(parse_border_image_repeat_keyword("STRETCH"), 0);
    EXPECT_EQ(parse_border_image_repeat_keyword("space"), 3);
    EXPECT_EQ(parse_border_image_repeat_keyword("no-repeat"), 255);
    EXPECT_EQ(parse_position_list("left, bogus, 10px 20px").size(), 2u);
}

}  // namespace
}  // namespace qm::css
