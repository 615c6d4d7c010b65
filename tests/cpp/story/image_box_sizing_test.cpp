#include "story/image_box_sizing.h"

#include <gtest/gtest.h>

#include "story_test_util.h"

namespace qm::story {
namespace {

using css::CssLength;

Pt pt(double points) { return canvas::pt_from_milli(static_cast<std::int64_t>(points * 1000 + (points < 0 ? -0.5 : 0.5))); }
Pt px(double pixels) { return pt(pixels * 0.75); }

TEST(StoryImageBoxSizing, LengthAttribute) {
    EXPECT_EQ(parse_html_length_attr("100"), pt(75));
    EXPECT_EQ(parse_html_length_attr("100px"), pt(75));
    EXPECT_EQ(parse_html_length_attr(" 20 "), pt(15));
    EXPECT_EQ(parse_html_length_attr("-4"), pt(-3));
    EXPECT_EQ(parse_html_length_attr("50%"), std::nullopt);
    EXPECT_EQ(parse_html_length_attr(std::nullopt), std::nullopt);
    EXPECT_EQ(parse_html_length_attr("inf"), Pt{});
}

TEST(StoryImageBoxSizing, ProportionalLength) {
    EXPECT_EQ(proportional_length(pt(150), pt(225), pt(300)), pt(112.5));
    EXPECT_EQ(proportional_length(Pt{}, pt(1), pt(1)), Pt{});
    EXPECT_EQ(proportional_length(pt(1), pt(1), pt(-1)), Pt{});
}

struct SizingCase {
    const char* name;
    std::optional<CssLength> width, height, min_width, max_width;
    std::optional<float> aspect_ratio;
    std::optional<std::string> width_attr, height_attr;
    std::optional<std::pair<Pt, Pt>> intrinsic;
    CssLength effective_width, effective_height;
    float ratio;
    Pt final_width, final_height;
};

TEST(StoryImageBoxSizing, Table) {
    const float four_thirds = 4.0f / 3.0f;
    const SizingCase cases[] = {
        {"400x300 raster, no size", {}, {}, {}, {}, {}, {}, {}, std::pair{px(400), px(300)},
         CssLength::absolute(pt(300)), CssLength(), four_thirds, pt(300), pt(225)},
        {"svg without size", {}, {}, {}, {}, {}, {}, {}, std::nullopt,
         CssLength::absolute(pt(48)), CssLength(), four_thirds, pt(48), pt(36)},
        {"width 50%", CssLength::percent(0.5f), {}, {}, {}, {}, {}, {}, std::pair{px(400), px(300)},
         CssLength::percent(0.5f), CssLength(), four_thirds, pt(112.5), pt(84.375)},
        {"width 0 takes the fallbacks", CssLength::absolute(Pt{}), {}, {}, {}, {}, {}, {}, std::nullopt,
         CssLength::absolute(Pt{}), CssLength(), four_thirds, pt(48), pt(36)},
        {"attributes", {}, {}, {}, {}, {}, "100", "50", std::nullopt,
         CssLength::absolute(pt(75)), CssLength::absolute(pt(37.5)), four_thirds, pt(75), pt(37.5)},
        {"max-width 200px on a 300px image", {}, {}, {}, CssLength::absolute(px(200)), {}, {}, {},
         std::pair{px(300), px(150)}, CssLength::absolute(pt(150)), CssLength::absolute(pt(75)), 2.0f, pt(150), pt(75)},
        {"max-width 100% is not applied", {}, {}, {}, CssLength::percent(1.0f), {}, {}, {},
         std::pair{px(300), px(150)}, CssLength::absolute(px(300)), CssLength(), 2.0f, px(300), px(150)},
        {"max-width below min-width acts as min-width", {}, {}, CssLength::absolute(pt(30)), CssLength::absolute(pt(20)),
         {}, {}, {}, std::pair{pt(60), pt(30)}, CssLength::absolute(pt(30)), CssLength::absolute(pt(15)), 2.0f, pt(30),
         pt(15)},
        {"min-max ignored when both lengths given", {}, {}, {}, CssLength::absolute(pt(10)), {}, "100", "50",
         std::nullopt, CssLength::absolute(pt(75)), CssLength::absolute(pt(37.5)), four_thirds, pt(75), pt(37.5)},
        {"tiny size becomes 1pt", CssLength::absolute(pt(0.4)), CssLength::absolute(pt(0.4)), {}, {}, {}, {}, {},
         std::nullopt, CssLength::absolute(pt(0.4)), CssLength::absolute(pt(0.4)), four_thirds, pt(1), pt(1)},
        {"aspect-ratio overrides the intrinsic one", CssLength::absolute(pt(100)), {}, {}, {}, 2.0f, {}, {},
         std::pair{pt(30), pt(30)}, CssLength::absolute(pt(100)), CssLength(), 2.0f, pt(100), pt(50)},
        {"aspect-ratio replaces 4/3", CssLength::absolute(pt(100)), {}, {}, {}, 4.0f, {}, {}, std::nullopt,
         CssLength::absolute(pt(100)), CssLength(), 4.0f, pt(100), pt(25)},
    };
    for (const SizingCase& c : cases) {
        style::ComputedStyle s = testing::default_style();
        if (c.width) s.width = *c.width;
        if (c.height) s.height = *c.height;
        if (c.min_width) s.min_width = *c.min_width;
        if (c.max_width) s.max_width = *c.max_width;
        s.aspect_ratio = c.aspect_ratio;
        const ImageBoxSize got =
            size_image_box(s, c.width_attr ? std::optional<std::string_view>(*c.width_attr) : std::nullopt,
                           c.height_attr ? std::optional<std::string_view>(*c.height_attr) : std::nullopt, c.intrinsic);
        EXPECT_EQ(got.effective_width, c.effective_width) << c.name;
        EXPECT_EQ(got.effective_height, c.effective_height) << c.name;
        EXPECT_EQ(got.ratio, c.ratio) << c.name;
        EXPECT_EQ(got.final_width, c.final_width) << c.name;
        EXPECT_EQ(got.final_height, c.final_height) << c.name;
    }
}

}  // namespace
}  // namespace qm::story
