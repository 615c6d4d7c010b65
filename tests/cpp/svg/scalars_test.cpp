#include "svg/scalars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace qm::svg {
namespace {

TEST(SvgScalars, LengthsAreUserUnitsOfOneCssPixel) {
    struct Case {
        const char* text;
        std::optional<float> want;
    };
    const Case cases[] = {
        {" 12.5 px ", 12.5f}, {"1e2", 100.0f},    {"3in", 288.0f},      {"10PX", 10.0f},        {"10pt", 10.0f * static_cast<float>(4.0 / 3.0)},
        {"2pc", 32.0f},       {"+4", 4.0f},       {"-1.5e1mm", -1.5e1f * static_cast<float>(96.0 / 25.4)},
        {"50%", std::nullopt}, {"", std::nullopt}, {"1em", std::nullopt}, {"10cmpx", std::nullopt},
        {"10pxcm", std::nullopt}, {"+-1", std::nullopt}, {"1e", std::nullopt}, {"nan(1)", std::nullopt},
        {"1e60", INFINITY},   {"-1e-60", -0.0f},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_svg_unit_number(c.text), c.want) << c.text;
    const auto mm = parse_svg_unit_number("10mm");
    ASSERT_TRUE(mm);
    EXPECT_NEAR(*mm, 37.795277f, 1e-4f);
    EXPECT_TRUE(std::isnan(*parse_svg_unit_number("NaN")));
}

TEST(SvgScalars, ListsSkipWhatDoesNotRead) {
    EXPECT_EQ(parse_svg_number_list("10 20,30, ,40"), (std::vector<float>{10, 20, 30, 40}));
    EXPECT_EQ(parse_svg_number_list("1 2px 3"), (std::vector<float>{1, 3}));
    EXPECT_EQ(parse_svg_number_list("1,,2 x 3"), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(parse_svg_number_list("1\xE2\x80\x83" "2"), (std::vector<float>{1, 2}));  // em space separates
    const auto lengths = parse_svg_length_list("5px, 3mm 2");
    ASSERT_EQ(lengths.size(), 3u);
    EXPECT_FLOAT_EQ(lengths[1], 3.0f * static_cast<float>(96.0 / 25.4));
    EXPECT_EQ(first_svg_token(" ,7em 8"), std::optional<std::string_view>("7em"));
    EXPECT_EQ(first_svg_token(" , "), std::nullopt);
}

TEST(SvgScalars, ViewBoxesAndBounds) {
    EXPECT_EQ(parse_svg_viewbox("0 0 100"), std::nullopt);
    EXPECT_EQ(parse_svg_viewbox("0 0 0 10"), std::nullopt);
    EXPECT_EQ(parse_svg_viewbox("0,0,100,50,99"), (std::optional<ViewBox>(ViewBox{0, 0, 100, 50})));
    EXPECT_EQ(parse_svg_viewbox("0 0 1px 10"), std::nullopt);
    EXPECT_EQ(bounds_from_origin_size(10, 10, -4, 6), (std::optional<Bounds>(Bounds{6, 10, 10, 16})));
    EXPECT_EQ(bounds_from_origin_size(0, 0, INFINITY, 1), std::nullopt);
}

TEST(SvgScalars, TransformLists) {
    struct Case {
        const char* text;
        Matrix want;
    };
    const Case cases[] = {
        {"translate(10,20) scale(2)", {2, 0, 0, 2, 10, 20}},
        {"scale(2", Matrix::identity()},
        {"translate(5) scale(2", Matrix::translate(5, 0)},
        {"matrix(1 0 0 1 5)", Matrix::identity()},
        {"matrix(1 2 3 4 5 6 7)", {1, 2, 3, 4, 5, 6}},
        {"skewx(30)", Matrix::identity()},
        {"translate(10), scale(2)", Matrix::translate(10, 0)},
        {"translate(10px, 20)", Matrix::translate(20, 0)},
        {"Scale(3)", Matrix::identity()},
        {"  ", Matrix::identity()},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_svg_transform(c.text), c.want) << c.text;
    const auto p = apply(parse_svg_transform("translate(10,20) scale(2)"), 1, 1);
    EXPECT_EQ(p.x, 12.0f);
    EXPECT_EQ(p.y, 22.0f);
    const auto skewed_x = apply(parse_svg_transform("skewX(45)"), 0, 10);
    EXPECT_NEAR(skewed_x.x, 10.0f, 1e-4f);
    EXPECT_NEAR(skewed_x.y, 10.0f, 1e-4f);
    const auto skewed_y = apply(parse_svg_transform("translate(0 5) skewY(-45)"), 10, 0);
    EXPECT_NEAR(skewed_y.x, 10.0f, 1e-4f);
    EXPECT_NEAR(skewed_y.y, -5.0f, 1e-4f);
    const auto r = apply(parse_svg_transform("rotate(90 50 50)"), 50, 0);
    EXPECT_NEAR(r.x, 100.0f, 1e-4f);
    EXPECT_NEAR(r.y, 50.0f, 1e-4f);
}

}  // namespace
}  // namespace qm::svg
