#include "css/value_box.h"

#include <gtest/gtest.h>

#include "css/value_length.h"
#include "css_test_lengths.h"

namespace qm::css {
namespace {

using namespace value_test;

using CssLengthKind = CssLength::Kind;

TEST(BoxValues, SizeValue) {
    struct Case {
        const char* text;
        std::optional<LengthOrRaw> want;
    } cases[] = {
        {"MIN-CONTENT", CssLength::keyword(CssLengthKind::MinContent)},
        {"auto", CssLength::keyword(CssLengthKind::Auto)},
        {"fit-content", CssLength::keyword(CssLengthKind::FitContent)},
        {"calc(var(--W) + 1px)", std::string("calc(var(--w) + 1px)")},
        {"5", std::nullopt},
        {"0", CssLength::absolute(Pt{})},
        {"-10%", std::nullopt},
        {"-1px", std::nullopt},
        {"50%", CssLength::percent(0.5f)},
        {"calc(10% - 20px)", CssLength::calc(CalcLength{canvas::pt_from_f32(-15), 0.1f, 0, 0})},
        {"inf", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_size_value(c.text), c.want) << c.text;
}

TEST(BoxValues, ShorthandLists) {
    using A = std::array<CssLength, 4>;
    EXPECT_EQ(parse_box_shorthand_values("1px 2px"), (A{px(1), px(2), px(1), px(2)}));
    EXPECT_EQ(parse_box_shorthand_values("1px 2px 3px"), (A{px(1), px(2), px(3), px(2)}));
    EXPECT_EQ(parse_box_shorthand_values("0"), (A{px(0), px(0), px(0), px(0)}));
    for (const char* bad : {"1px 2px 3px 4px 5px", "auto", "-1px", "", "5", "1px inherit"})
        EXPECT_FALSE(parse_box_shorthand_values(bad).has_value()) << bad;
}

TEST(BoxValues, ImageSlice) {
    auto s = parse_image_slice("fill 10%");
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->fill);
    for (const auto& side : s->sides) EXPECT_EQ(side, (SliceValue{true, 0.1f}));
    auto mixed = parse_image_slice("30 20% fill");
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->sides, (std::array<SliceValue, 4>{SliceValue{false, 30}, SliceValue{true, 0.2f},
                                                       SliceValue{false, 30}, SliceValue{true, 0.2f}}));
    for (const char* bad : {"fill 1 fill", "-1", "fill", "", "1 2 3 4 5", "10px"})
        EXPECT_FALSE(parse_image_slice(bad).has_value()) << bad;
}

}  // namespace
}  // namespace qm::css
