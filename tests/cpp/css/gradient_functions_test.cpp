#include "css/gradient_functions.h"

#include <gtest/gtest.h>

#include "css/value_image.h"

namespace qm::css {
namespace {

using K = GradientCenter::Kind;
using SK = RadialSize::Kind;

Pt pt(float v) { return canvas::pt_from_f32(v); }
const Color kGradientRed{1, 0, 0}, kGradientBlue{0, 0, 1};
ShadingStop gradient_stop(float offset, Color c) { return ShadingStop{offset, c, 1.0f}; }
GradientCenter center_pct(float f) { return GradientCenter{K::Percent, f, Pt{}}; }
GradientCenter center_len(K kind, float points) { return GradientCenter{kind, 0.0f, pt(points)}; }
GradientStopPosition at(float length_pt, float fraction) { return GradientStopPosition{pt(length_pt), fraction}; }

CssImage linear(float angle, std::vector<ShadingStop> stops, GradientRepeat repeat = {},
                std::optional<StopPositions> positions = std::nullopt) {
    return CssImage{CssImage::LinearGradient{angle, repeat, std::move(stops), std::move(positions)}};
}
const std::vector<ShadingStop> kRedBlue{gradient_stop(0, kGradientRed), gradient_stop(1, kGradientBlue)};

TEST(GradientFunctions, LinearDirection) {
    struct Case {
        const char* text;
        std::optional<float> want;
    } cases[] = {
        {"to top right", 45.0f},   {"to right top", 45.0f},   {"to left", 270.0f},  {"to bottom", 180.0f},
        {"to top", 0.0f},          {"to bottom left", 225.0f}, {"to right bottom", 135.0f},
        {"TO LEFT TOP", 315.0f},   {"to top top", 180.0f},    {"to left left top", 180.0f},
        {"to center", std::nullopt},
        {"45 deg", 45.0f},         {"0.25turn", 90.0f},       {"100grad", 90.0f},   {"0", 0.0f},
        {"-90deg", -90.0f},        {"90deg whatever", 90.0f}, {"  45DEG  ", 45.0f},
        {"to", std::nullopt},      {"red", std::nullopt},     {"xdeg", std::nullopt},
        {"to left deg", std::nullopt}, {"nan deg", std::nullopt}, {"infdeg", std::nullopt},
        {"45", std::nullopt},      {"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = parse_linear_gradient_direction(c.text);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.text;
        if (got) {
            EXPECT_FLOAT_EQ(*got, *c.want) << c.text;
        }
    }
}

TEST(GradientFunctions, LinearValues) {
    const StopPositions red_10px{at(7.5f, 0), std::nullopt};
    struct Case {
        const char* text;
        std::optional<CssImage> want;
    } cases[] = {
        {"linear-gradient(red, blue)", linear(180, kRedBlue)},
        {"  Linear-Gradient( to top right , red, blue )  ", linear(45, kRedBlue)},
        {"LINEAR-GRADIENT(TO LEFT, RED, BLUE)", linear(270, kRedBlue)},
        // "to center" is no direction; as a stop it is dropped.
        {"linear-gradient(to center, red, blue)", linear(180, kRedBlue)},
        {"linear-gradient(red, nonsense, blue)", linear(180, kRedBlue)},
        {"linear-gradient(red 0%, blue 50%)", linear(180, {gradient_stop(0, kGradientRed), gradient_stop(0.5f, kGradientBlue), gradient_stop(1, kGradientBlue)})},
        // A position with a length part keeps its stops for the painter, offsets as placeholders.
        {"linear-gradient(red 10px, blue)", linear(180, kRedBlue, {}, red_10px)},
        {"linear-gradient(red 2em, blue)", linear(180, kRedBlue, {}, StopPositions{at(24, 0), std::nullopt})},
        {"linear-gradient(red calc(50% + 12pt), blue)",
         linear(180, kRedBlue, {}, StopPositions{at(12, 0.5f), std::nullopt})},
        {"linear-gradient(red 10px 20px, blue)",
         linear(180, {gradient_stop(0, kGradientRed), gradient_stop(0.5f, kGradientRed), gradient_stop(1, kGradientBlue)}, {},
                StopPositions{at(7.5f, 0), at(15, 0), std::nullopt})},
        {"repeating-linear-gradient(red 0px, blue 10px)",
         linear(180, kRedBlue, GradientRepeat{GradientRepeat::Length{pt(7.5f)}})},
        {"repeating-linear-gradient(red, blue)", linear(180, kRedBlue, GradientRepeat{GradientRepeat::Fraction{1}})},
        // Repeating: never the length form; a length-only position counts as 0.
        {"repeating-linear-gradient(red 10px, blue)",
         linear(180, kRedBlue, GradientRepeat{GradientRepeat::Fraction{1}})},
        {"linear-gradient(red)", std::nullopt},
        {"linear-gradient(45deg, red)", std::nullopt},
        {"linear-gradient(red, bogus)", std::nullopt},
        {"linear-gradient(red 10% 20% 30%, blue)", std::nullopt},
        {"linear-gradient(red, blue", std::nullopt},
        {"radial-gradient(red, blue)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_linear_gradient(c.text), c.want) << c.text;
}

TEST(GradientFunctions, HintsAndFractionPeriods) {
    // A hint expands into nine stops and rules out the length form.
    auto hinted = parse_linear_gradient("linear-gradient(red 10px, 30%, blue)");
    ASSERT_TRUE(hinted.has_value());
    const auto& g = std::get<CssImage::LinearGradient>(hinted->value);
    EXPECT_FALSE(g.stop_positions.has_value());
    ASSERT_EQ(g.stops.size(), 11u);
    EXPECT_NEAR(g.stops[3].offset, 0.3f, 1e-6f);
    EXPECT_NEAR(g.stops[3].color.r, 0.5f, 1e-5f);

    auto rep = parse_linear_gradient("repeating-linear-gradient(red 0%, blue 10%)");
    ASSERT_TRUE(rep.has_value());
    const auto& r = std::get<CssImage::LinearGradient>(rep->value);
    ASSERT_TRUE(std::holds_alternative<GradientRepeat::Fraction>(r.repeat.value));
    EXPECT_FLOAT_EQ(std::get<GradientRepeat::Fraction>(r.repeat.value).period, 0.1f);
}

TEST(GradientFunctions, RepeatingLengthPeriodsInAnyUnit) {
    // Every stop position a length, whatever its unit: the period is the span of the lengths and
    // the offsets are fractions of it, as for px stops.
    struct Case {
        const char* text;
        float period_pt;
    } cases[] = {
        {"repeating-linear-gradient(45deg, red 0 2mm, blue 2mm 4mm)", 11.339f},
        {"repeating-linear-gradient(red 0 1em, blue 1em 2em)", 24.0f},
        {"repeating-linear-gradient(red 0 calc(5px + 5px), blue 10px 20px)", 15.0f},
        {"repeating-linear-gradient(red 0 0.5cm, blue 0.5cm 1cm)", 28.346f},
        {"repeating-radial-gradient(circle, red 0 2mm, blue 2mm 4mm)", 11.339f},
    };
    for (const auto& c : cases) {
        const auto images = parse_image_value(c.text);
        ASSERT_EQ(images.size(), 1u) << c.text;
        const auto* linear = std::get_if<CssImage::LinearGradient>(&images[0].value);
        const auto* radial = std::get_if<CssImage::RadialGradient>(&images[0].value);
        ASSERT_TRUE(linear || radial) << c.text;
        const GradientRepeat& repeat = linear ? linear->repeat : radial->repeat;
        const std::vector<ShadingStop>& stops = linear ? linear->stops : radial->stops;
        const auto* period = std::get_if<GradientRepeat::Length>(&repeat.value);
        ASSERT_NE(period, nullptr) << c.text;
        EXPECT_NEAR(canvas::pt_to_f32(period->period), c.period_pt, 0.002f) << c.text;
        ASSERT_EQ(stops.size(), 4u) << c.text;
        const float want[] = {0.0f, 0.5f, 0.5f, 1.0f};
        for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(stops[i].offset, want[i], 1e-3f) << c.text << " stop " << i;
    }
    // A percentage still keeps its stop out of the length period.
    auto mixed = parse_linear_gradient("repeating-linear-gradient(red 0, blue 10%)");
    ASSERT_TRUE(mixed.has_value());
    EXPECT_TRUE(std::holds_alternative<GradientRepeat::Fraction>(std::get<CssImage::LinearGradient>(mixed->value).repeat.value));
}

TEST(GradientFunctions, GradientCenter) {
    using P = std::pair<GradientCenter, GradientCenter>;
    struct Case {
        const char* text;
        std::optional<P> want;
    } cases[] = {
        {"10px 20px", P{center_len(K::Length, 7.5f), center_len(K::Length, 15)}},
        {"left 25%", P{center_pct(0.25f), center_pct(0.5f)}},
        {"left 10px top", P{center_len(K::Length, 7.5f), center_pct(0)}},
        {"right 5px bottom", P{center_len(K::EndLength, 3.75f), center_pct(1)}},
        {"bottom 10pt right", P{center_pct(1), center_len(K::EndLength, 10)}},
        {"CENTER TOP", P{center_pct(0.5f), center_pct(0)}},
        {"center 10px", P{center_len(K::Length, 7.5f), center_pct(0.5f)}},
        {"", P{center_pct(0.5f), center_pct(0.5f)}},
        {"left 1em", std::nullopt},
        {"middle", std::nullopt},
        {"nan%", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_gradient_center(c.text), c.want) << c.text;
}

TEST(GradientFunctions, RadialPrelude) {
    const RadialSize farthest{};
    const RadialPrelude centred{};
    struct Case {
        const char* text;
        std::optional<RadialPrelude> want;
    } cases[] = {
        {"circle at left 10px top", RadialPrelude{RadialShape::Circle, farthest, center_len(K::Length, 7.5f), center_pct(0)}},
        {"20px", RadialPrelude{RadialShape::Circle, RadialSize{SK::Explicit, pt(15), std::nullopt}, center_pct(0.5f), center_pct(0.5f)}},
        {"ellipse 20px 10px", RadialPrelude{RadialShape::Ellipse, RadialSize{SK::Explicit, pt(15), pt(7.5f)}, center_pct(0.5f), center_pct(0.5f)}},
        {"circle 20px 10px 5px", RadialPrelude{RadialShape::Ellipse, RadialSize{SK::Explicit, pt(15), pt(7.5f)}, center_pct(0.5f), center_pct(0.5f)}},
        {"at right 5px bottom", RadialPrelude{RadialShape::Ellipse, farthest, center_len(K::EndLength, 3.75f), center_pct(1)}},
        {"closest-side", RadialPrelude{RadialShape::Ellipse, RadialSize{SK::ClosestSide, {}, {}}, center_pct(0.5f), center_pct(0.5f)}},
        {"Circle Closest-Corner", RadialPrelude{RadialShape::Circle, RadialSize{SK::ClosestCorner, {}, {}}, center_pct(0.5f), center_pct(0.5f)}},
        {"farthest-side at 10px 20px", RadialPrelude{RadialShape::Ellipse, RadialSize{SK::FarthestSide, {}, {}}, center_len(K::Length, 7.5f), center_len(K::Length, 15)}},
        {"ellipse", centred},
        {"at center", centred},
        {"50% 25%", std::nullopt},
        {"circle at nowhere", std::nullopt},
        {"blob at left", std::nullopt},
        {"red", std::nullopt},
        // A first stop's lengths are no radii.
        {"red 0 10px", std::nullopt},
        {"#f00 10px", std::nullopt},
        {"rgb(255 0 0) 0 10px", std::nullopt},
        {"hsl(0 100% 50%) 10px", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_radial_shape_position(c.text), c.want) << c.text;
}

TEST(GradientFunctions, RadialValues) {
    auto radial = [](RadialPrelude p, std::vector<ShadingStop> stops, GradientRepeat repeat = {}) {
        return CssImage{CssImage::RadialGradient{p.shape, p.size, p.center_x, p.center_y, repeat, std::move(stops), std::nullopt}};
    };
    const RadialPrelude circle{RadialShape::Circle, RadialSize{}, center_pct(0.5f), center_pct(0.5f)};
    struct Case {
        const char* text;
        std::optional<CssImage> want;
    } cases[] = {
        {"radial-gradient(red, blue)", radial(RadialPrelude{}, kRedBlue)},
        {"RADIAL-GRADIENT(CIRCLE, red, blue)", radial(circle, kRedBlue)},
        // The prelude fails, so "50% 25%" is a stop candidate, and no stop.
        {"radial-gradient(50% 25%, red, blue)", radial(RadialPrelude{}, kRedBlue)},
        {"repeating-radial-gradient(circle, red 0px, blue 10px)",
         radial(circle, kRedBlue, GradientRepeat{GradientRepeat::Length{pt(7.5f)}})},
        {"repeating-radial-gradient(red 0px, blue 10px)",
         radial(RadialPrelude{}, kRedBlue, GradientRepeat{GradientRepeat::Length{pt(7.5f)}})},
        {"radial-gradient(circle, red)", std::nullopt},
        {"conic-gradient(red, blue)", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_radial_gradient(c.text), c.want) << c.text;

    auto positioned = parse_radial_gradient("radial-gradient(circle at left, red 5pt, blue)");
    ASSERT_TRUE(positioned.has_value());
    const auto& g = std::get<CssImage::RadialGradient>(positioned->value);
    EXPECT_EQ(g.center_x, center_pct(0));
    EXPECT_EQ(g.stop_positions, (StopPositions{at(5, 0), std::nullopt}));
}

TEST(GradientFunctions, ConicPrelude) {
    struct Case {
        const char* text;
        std::optional<ConicPrelude> want;
    } cases[] = {
        {"from 90deg at 25% 75%", ConicPrelude{90, center_pct(0.25f), center_pct(0.75f)}},
        {"FROM 0.5TURN", ConicPrelude{180, center_pct(0.5f), center_pct(0.5f)}},
        {"from 0", ConicPrelude{0, center_pct(0.5f), center_pct(0.5f)}},
        {"at left 10px top", ConicPrelude{0, center_len(K::Length, 7.5f), center_pct(0)}},
        {"from red", std::nullopt},
        {"from 90deg at nowhere", std::nullopt},
        {"from", std::nullopt},
        {"red", std::nullopt},
        {"at", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_conic_gradient_prelude(c.text), c.want) << c.text;
}

TEST(GradientFunctions, ConicValues) {
    auto conic = [](ConicPrelude p, std::vector<ShadingStop> stops, GradientRepeat repeat = {}) {
        return CssImage{CssImage::ConicGradient{p.start_angle_deg, p.center_x, p.center_y, repeat, std::move(stops)}};
    };
    const ConicPrelude plain{};
    struct Case {
        const char* text;
        std::optional<CssImage> want;
    } cases[] = {
        {"conic-gradient(from 90deg at 25% 75%, red, blue)", conic(ConicPrelude{90, center_pct(0.25f), center_pct(0.75f)}, kRedBlue)},
        // Two positions give two stops of one colour.
        {"conic-gradient(red 0deg 90deg, blue 90deg)",
         conic(plain, {gradient_stop(0, kGradientRed), gradient_stop(0.25f, kGradientRed), gradient_stop(0.25f, kGradientBlue), gradient_stop(1, kGradientBlue)})},
        {"conic-gradient(red, blue 360deg)", conic(plain, kRedBlue)},
        {"conic-gradient(red, blue 720deg)", conic(plain, kRedBlue)},
        {"conic-gradient(red, blue -90deg)", conic(plain, {gradient_stop(0, kGradientRed), gradient_stop(0.75f, kGradientBlue), gradient_stop(1, kGradientBlue)})},
        // The colour ends at the first space outside its parentheses.
        {"conic-gradient(rgb(255 0 0) 50%, blue)", conic(plain, {gradient_stop(0, kGradientRed), gradient_stop(0.5f, kGradientRed), gradient_stop(1, kGradientBlue)})},
        {"conic-gradient(red, bogus, blue)", conic(plain, kRedBlue)},
        {"repeating-conic-gradient(red 0%, blue 25%)",
         conic(plain, {gradient_stop(0, kGradientRed), gradient_stop(0.25f, kGradientBlue)}, GradientRepeat{GradientRepeat::Fraction{0.25f}})},
        {"conic-gradient(red)", std::nullopt},
        {"conic-gradient(from 90deg, red)", std::nullopt},
        {"linear-gradient(red, blue)", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_conic_gradient(c.text), c.want) << c.text;

    auto hinted = parse_conic_gradient("conic-gradient(red, 25%, blue)");
    ASSERT_TRUE(hinted.has_value());
    EXPECT_EQ(std::get<CssImage::ConicGradient>(hinted->value).stops.size(), 11u);
}

TEST(GradientFunctions, ImageValueDispatch) {
    const CssImage url_a{CssImage::Image{SharedString("a.png")}};
    struct Case {
        const char* text;
        std::vector<CssImage> want;
    } cases[] = {
        {"url(a.png), bogus, linear-gradient(red, blue)", {url_a, linear(180, kRedBlue)}},
        {"repeating-linear-gradient(red, blue)", {linear(180, kRedBlue, GradientRepeat{GradientRepeat::Fraction{1}})}},
        {"conic-gradient(red, blue)",
         {CssImage{CssImage::ConicGradient{0, center_pct(0.5f), center_pct(0.5f), {}, kRedBlue}}}},
        {"radial-gradient(red, blue), none",
         {CssImage{CssImage::RadialGradient{RadialShape::Ellipse, {}, center_pct(0.5f), center_pct(0.5f), {}, kRedBlue, std::nullopt}},
          CssImage{CssImage::None{}}}},
        {"image-set(url(a.png) 2x, 'b.png' 1x)", {CssImage{CssImage::Image{SharedString("b.png")}}}},
        {"linear-gradient(red), conic-gradient(blue)", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_image_value(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace qm::css
