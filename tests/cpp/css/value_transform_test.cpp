#include "css/value_transform.h"

#include <gtest/gtest.h>

#include <string>

#include "css/value_length.h"
#include "css_test_lengths.h"

namespace qm::css {
namespace {

using namespace value_test;

using TF = TransformFunction;

CssLength strict_len(const char* text) { return parse_css_length_strict(text).value(); }
CssLength zero() { return CssLength::absolute(Pt{}); }
TF matrix(float a, float b, float c, float d, float e_pt, float f_pt) { return TF{TF::Matrix{a, b, c, d, pt(e_pt), pt(f_pt)}}; }

struct ListCase {
    const char* text;
    std::optional<TransformList> want;
};

void expect_lists(std::optional<TransformList> (*parse)(std::string_view), std::initializer_list<ListCase> cases) {
    for (const auto& c : cases) EXPECT_EQ(parse(c.text), c.want) << c.text;
}

TEST(TransformList, TokenisingAndNames) {
    const TF t10{TF::Translate{strict_len("10px"), zero()}};
    const TF r45{TF::Rotate{45 * 0.017453292f}};
    expect_lists(parse_transform_list, {
        {"NONE", TransformList{}},
        {"  none  ", TransformList{}},
        {"", std::nullopt},
        {" \t ", std::nullopt},
        {"translate(10px) rotate(45deg)", TransformList{t10, r45}},
        {"translate(10px)rotate(45deg)", TransformList{t10, r45}},
        {"translate(10px), rotate(45deg)", std::nullopt},
        {"translate (10px)", std::nullopt},
        {"translateX(5px)", TransformList{TF{TF::Translate{strict_len("5px"), zero()}}}},
        {"TRANSLATE3D(1px,2px,3px)", TransformList{TF{TF::Translate3d{strict_len("1px"), strict_len("2px"), strict_len("3px")}}}},
        {"rotate(45deg", std::nullopt},
        {"foo(1)", std::nullopt},
        {"(1)", std::nullopt},
        {"scale(2) x", std::nullopt},
        // Nested parentheses reach the length parser whole.
        {"translate(calc(10px + 5%))", TransformList{TF{TF::Translate{strict_len("calc(10px + 5%)"), zero()}}}},
    });
}

TEST(TransformList, ArgumentForms) {
    expect_lists(parse_transform_list, {
        {"translate(10px)", TransformList{TF{TF::Translate{strict_len("10px"), zero()}}}},
        {"translate(10px, 20px)", TransformList{TF{TF::Translate{strict_len("10px"), strict_len("20px")}}}},
        {"translate(10px 20px)", TransformList{TF{TF::Translate{strict_len("10px"), strict_len("20px")}}}},
        {"translate(1px, 2px, 3px)", std::nullopt},
        {"translate(0)", TransformList{TF{TF::Translate{zero(), zero()}}}},
        {"translate(10)", std::nullopt},
        {"translateY(1em)", TransformList{TF{TF::Translate{zero(), strict_len("1em")}}}},
        {"translateZ(2rem)", TransformList{TF{TF::Translate3d{zero(), zero(), strict_len("2rem")}}}},
        // The depth rule: z and perspective never depend on a percentage.
        {"translateZ(10%)", std::nullopt},
        {"perspective(50%)", std::nullopt},
        {"translate3d(0, 0, calc(10px + 5%))", std::nullopt},
        {"translate3d(10%, 20%, 1em)", TransformList{TF{TF::Translate3d{strict_len("10%"), strict_len("20%"), strict_len("1em")}}}},
        {"translate3d(1px 2px 3px)", TransformList{TF{TF::Translate3d{strict_len("1px"), strict_len("2px"), strict_len("3px")}}}},
        {"perspective(100px)", TransformList{TF{TF::Perspective{strict_len("100px")}}}},
        {"scale(2)", TransformList{TF{TF::Scale{2, 2}}}},
        {"scale(50%)", TransformList{TF{TF::Scale{0.5f, 0.5f}}}},
        {"scale(1 2)", TransformList{TF{TF::Scale{1, 2}}}},
        {"scale(1,2)", TransformList{TF{TF::Scale{1, 2}}}},
        {"scale(1,2,3)", std::nullopt},
        {"scale(1e39)", std::nullopt},
        {"scale(nan)", std::nullopt},
        {"scaleX(3)", TransformList{TF{TF::Scale{3, 1}}}},
        {"scaleY(25 %)", TransformList{TF{TF::Scale{1, 0.25f}}}},
        {"scaleZ(2)", TransformList{TF{TF::Scale3d{1, 1, 2}}}},
        {"scale3d(1, 2, 3)", TransformList{TF{TF::Scale3d{1, 2, 3}}}},
        {"scale3d(1 2 300%)", TransformList{TF{TF::Scale3d{1, 2, 3}}}},
        {"scale3d(1, 2)", std::nullopt},
        {"rotate(0)", TransformList{TF{TF::Rotate{0}}}},
        {"rotate(45)", std::nullopt},
        {"rotate(0.25turn)", TransformList{TF{TF::Rotate{0.25f * 6.2831855f}}}},
        // An angle too large for a float once converted is refused, not stored as infinity.
        {"rotate(3e38turn)", std::nullopt},
        {"rotateZ(1rad)", TransformList{TF{TF::Rotate{1}}}},
        {"rotateX(90deg)", TransformList{TF{TF::Rotate3d{1, 0, 0, 90 * 0.017453292f}}}},
        {"rotateY(100grad)", TransformList{TF{TF::Rotate3d{0, 1, 0, 100 * 0.015707964f}}}},
        {"rotate3d(1, 1, 0, 45deg)", TransformList{TF{TF::Rotate3d{1, 1, 0, 45 * 0.017453292f}}}},
        {"rotate3d(1 50% 0 1rad)", TransformList{TF{TF::Rotate3d{1, 0.5f, 0, 1}}}},
        {"rotate3d(1, 1, 45deg)", std::nullopt},
        {"skew(10deg)", TransformList{TF{TF::Skew{10 * 0.017453292f, 0}}}},
        {"skew(10deg, 20deg)", TransformList{TF{TF::Skew{10 * 0.017453292f, 20 * 0.017453292f}}}},
        {"skew(1rad 2rad)", TransformList{TF{TF::Skew{1, 2}}}},
        {"skew(1rad, 2rad, 3rad)", std::nullopt},
        {"skewX(1rad)", TransformList{TF{TF::Skew{1, 0}}}},
        {"skewY(10deg)", TransformList{TF{TF::Skew{0, 10 * 0.017453292f}}}},
    });
}

TEST(TransformList, Matrices) {
    std::array<float, 16> m3d{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 5, 1};
    expect_lists(parse_transform_list, {
        {"matrix(1, 0, 0, 1, 10, 20)", TransformList{matrix(1, 0, 0, 1, 7.5f, 15)}},
        {"matrix(1 0 0 1 10 20)", TransformList{matrix(1, 0, 0, 1, 7.5f, 15)}},
        {"matrix(1,0,0,1,10)", std::nullopt},
        // The comma split drops an empty last part.
        {"matrix(1,0,0,1,10,20,)", TransformList{matrix(1, 0, 0, 1, 7.5f, 15)}},
        {"matrix(1,,0,1,10,20)", std::nullopt},
        {"matrix(1,0,0,1,10px,20)", std::nullopt},
        {"matrix(1,0,0,1,inf,20)", std::nullopt},
        {"matrix3d(1,0,0,0, 0,1,0,0, 0,0,1,0, 10,20,0,1)", TransformList{matrix(1, 0, 0, 1, 7.5f, 15)}},
        {"matrix3d(1,0,0,0, 0,1,0,0, 0,0,1,0, 10,20,5,1)", TransformList{TF{TF::Matrix3d{m3d}}}},
        {"matrix3d(1,0,0,0, 0,1,0,0, 0,0,1,0, 10,20,0)", std::nullopt},
    });
}

TEST(TransformProperties, TranslateRotateScale) {
    expect_lists(parse_translate_property, {
        {"10px 20px 30px", TransformList{TF{TF::Translate3d{strict_len("10px"), strict_len("20px"), strict_len("30px")}}}},
        {"10px 20px 5%", std::nullopt},
        {"10px", TransformList{TF{TF::Translate{strict_len("10px"), zero()}}}},
        {"10px, 20px", TransformList{TF{TF::Translate{strict_len("10px"), strict_len("20px")}}}},
        {"50% 1em", TransformList{TF{TF::Translate{strict_len("50%"), strict_len("1em")}}}},
        {"None", TransformList{}},
        {"", std::nullopt},
        {"10", std::nullopt},
    });
    expect_lists(parse_rotate_property, {
        {"45deg", TransformList{TF{TF::Rotate{0.7853982f}}}},
        {"x 45deg", std::nullopt},
        {"45", std::nullopt},
        {"none", TransformList{}},
        {"", std::nullopt},
    });
    expect_lists(parse_scale_property, {
        {"2", TransformList{TF{TF::Scale{2, 2}}}},
        {"50% 2", TransformList{TF{TF::Scale{0.5f, 2}}}},
        {"1 2 3", TransformList{TF{TF::Scale3d{1, 2, 3}}}},
        // Three white-space parts are each a number: "1," is not.
        {"1, 2, 3", std::nullopt},
        {"1 2 3 4", std::nullopt},
        {"NONE", TransformList{}},
        {"", std::nullopt},
    });
}

TEST(TransformList, ArgumentReaders) {
    EXPECT_EQ(parse_number_or_percentage(" 150 % "), 1.5f);
    EXPECT_EQ(parse_number_or_percentage("-.5"), -0.5f);
    EXPECT_EQ(parse_number_or_percentage("%"), std::nullopt);
    EXPECT_EQ(parse_number_or_percentage("1e"), std::nullopt);
    EXPECT_EQ(parse_number_or_percentage("0x10"), std::nullopt);
    EXPECT_EQ(parse_number_or_percentage("infinity"), std::nullopt);
    EXPECT_EQ(parse_transform_numbers("1 2 3", 3), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(parse_transform_numbers("1 2 3", 2), std::nullopt);
    EXPECT_EQ(matrix_from_numbers(1, 0, 0, 1, NAN, 0), std::nullopt);
}

TEST(TransformList, DeepNestingAndLongListsAreBounded) {
    // calc() nesting is bounded by the length grammar; the list tokenizer itself is linear.
    std::string deep = "translate(";
    for (int i = 0; i < 100000; ++i) deep += "calc(";
    deep += "1px";
    for (int i = 0; i < 100000; ++i) deep += ")";
    deep += ")";
    EXPECT_EQ(parse_transform_list(deep), std::nullopt);

    std::string many;
    for (int i = 0; i < 20000; ++i) many += "rotate(1deg) ";
    auto list = parse_transform_list(many);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 20000u);
}

}  // namespace
}  // namespace qm::css
