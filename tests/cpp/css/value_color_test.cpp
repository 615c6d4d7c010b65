#include "css/value_color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace qm::css {
namespace {

struct ColorCase {
    const char* text;
    std::optional<CssColor> want;
};

constexpr float kTol = 2e-4f;

void expect_color(const std::optional<CssColor>& got, const std::optional<CssColor>& want, const std::string& what,
                  float tol = kTol) {
    ASSERT_EQ(got.has_value(), want.has_value()) << what;
    if (!want) return;
    EXPECT_NEAR(got->r, want->r, tol) << what;
    EXPECT_NEAR(got->g, want->g, tol) << what;
    EXPECT_NEAR(got->b, want->b, tol) << what;
    EXPECT_NEAR(got->a, want->a, tol) << what;
}

void run(const ColorCase* cases, std::size_t n, float tol = kTol) {
    for (std::size_t i = 0; i < n; ++i) expect_color(parse_css_color(cases[i].text), cases[i].want, cases[i].text, tol);
}

constexpr CssColor kRed{1, 0, 0, 1};
constexpr CssColor kBlue{0, 0, 1, 1};
constexpr CssColor kWhite{1, 1, 1, 1};

TEST(ParseCssColor, HexNamedAndKeywords) {
    const ColorCase cases[] = {
        {"#FFF", kWhite},
        {"#fff", kWhite},
        {"fff", kWhite},
        {"FFFFFF", kWhite},
        {"123", CssColor{0x11 / 255.0f, 0x22 / 255.0f, 0x33 / 255.0f, 1}},
        {"#abcd", CssColor{0xaa / 255.0f, 0xbb / 255.0f, 0xcc / 255.0f, 0xdd / 255.0f}},
        {"#ff000080", CssColor{1, 0, 0, 0x80 / 255.0f}},
        {"#12345", std::nullopt},
        {"#1234567", std::nullopt},
        {"#ggg", std::nullopt},
        {"  red  ", kRed},
        {"RED", kRed},
        {"Transparent", CssColor{0, 0, 0, 0}},
        {"grey", CssColor{128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1}},
        {"rebeccapurple", CssColor{0x66 / 255.0f, 0x33 / 255.0f, 0x99 / 255.0f, 1}},
        {"lightgoldenrodyellow", CssColor{0xfa / 255.0f, 0xfa / 255.0f, 0xd2 / 255.0f, 1}},
        {"aliceblue", CssColor{0xf0 / 255.0f, 0xf8 / 255.0f, 1, 1}},
        {"yellowgreen", CssColor{0x9a / 255.0f, 0xcd / 255.0f, 0x32 / 255.0f, 1}},
        {"currentcolor", std::nullopt},
        {"inherit", std::nullopt},
        {"reed", std::nullopt},
        {"red,,,", kRed},
        {"red ,", std::nullopt},
        {"#fff ,", kWhite},
        {"rgb(1 2 3) ,", CssColor{1 / 255.0f, 2 / 255.0f, 3 / 255.0f, 1}},
        {"", std::nullopt},
        {",", std::nullopt},
    };
    run(cases, std::size(cases));
    // Both spellings of every grey.
    for (const char* pair : {"darkslategray|darkslategrey", "lightgray|lightgrey", "dimgray|dimgrey",
                             "slategray|slategrey", "lightslategray|lightslategrey", "darkgray|darkgrey"}) {
        std::string s(pair);
        auto bar = s.find('|');
        auto a = parse_css_color(s.substr(0, bar));
        ASSERT_TRUE(a) << s;
        expect_color(parse_css_color(s.substr(bar + 1)), a, s, 0);
    }
}

TEST(ParseCssColor, EscapesInKeywordsAndFunctionNames) {
    const ColorCase cases[] = {
        {"b\\lack", CssColor{0, 0, 0, 1}},
        {"\\62 lack", CssColor{0, 0, 0, 1}},
        {"\\52 ED", kRed},
        {"tr\\61nsparent", CssColor{0, 0, 0, 0}},
        {"r\\gb(0,51,102)", CssColor{0, 51 / 255.0f, 102 / 255.0f, 1}},
        {"\\72gba(255 0 0 / 50%)", CssColor{1, 0, 0, 0.5f}},
        {"hs\\l(240 100% 50%)", kBlue},
        {"p\\ink,", CssColor{1, 0xc0 / 255.0f, 0xcb / 255.0f, 1}},
        {"re\\d", std::nullopt},  // "\\d" is the hexadecimal escape of U+000D
        {"b\\\nlack", std::nullopt},  // an escaped newline ends the identifier
        {"bl\\ ack", std::nullopt},
        {"r\\gb (0 0 0)", std::nullopt},
        {"\\", std::nullopt},
    };
    run(cases, std::size(cases));
}

TEST(ParseCssColor, RgbHslHwb) {
    const ColorCase cases[] = {
        {"rgb(255 0 0 / 50%)", CssColor{1, 0, 0, 0.5f}},
        {"rgb(255, 0, 0, 0.5)", CssColor{1, 0, 0, 0.5f}},
        {"rgba(255 0 0 / 0.5)", CssColor{1, 0, 0, 0.5f}},
        {"rgba(255 0 0)", kRed},
        {"rgb(300 -5 127.5)", CssColor{1, 0, 0.5f, 1}},
        {"rgb(100% 50% none)", CssColor{1, 0.5f, 0, 1}},
        {"rgb(255, 0 0)", std::nullopt},
        {"rgb(1,,2,3)", CssColor{1 / 255.0f, 2 / 255.0f, 3 / 255.0f, 1}},
        {"rgb(1 2 3,)", std::nullopt},
        {"rgb(1 2 3 /)", std::nullopt},
        {"rgb(1 2)", std::nullopt},
        {"rgb(calc(255) 0 0)", std::nullopt},
        {"rgb(1, 2, 3, 4, 5)", std::nullopt},
        {"rgb(255 0 0 / none)", kRed},
        {"rgb(255 0 0 / 150%)", kRed},
        {"rgb(255 0 0 / -1)", CssColor{1, 0, 0, 0}},
        {"rgb(255 0 0 / inf)", kRed},
        {"rgb (1 2 3)", std::nullopt},
        {"rgb(1 2 3", std::nullopt},
        {"rgb(1\xC2\xA0" "2 3)", std::nullopt},
        {"hsl(120 50 50)", CssColor{0.25f, 0.75f, 0.25f, 1}},
        {"hsl(120 50% 50%)", CssColor{0.25f, 0.75f, 0.25f, 1}},
        {"hsl(50% 50% 50%)", std::nullopt},
        {"hsl(0.5turn 100% 50%)", CssColor{0, 1, 1, 1}},
        {"hsl(-120deg 100% 50%)", kBlue},
        {"hsla(240, 100%, 50%, 0.25)", CssColor{0, 0, 1, 0.25f}},
        {"hwb(0 60% 60%)", CssColor{0.5f, 0.5f, 0.5f, 1}},
        {"hwb(0 0% 0%)", kRed},
        {"hwb(0, 0%, 0%)", std::nullopt},
        {"hwba(0 0% 0%)", std::nullopt},
    };
    run(cases, std::size(cases));
}

// The legacy comma syntax takes numbers or percentages for all three rgb() channels, never
// mixed, percentages for the saturation and lightness of hsl(), and never none.
TEST(ParseCssColor, LegacyCommaSyntaxChannelKinds) {
    const ColorCase cases[] = {
        {"rgb(100%, 0%, 0%)", kRed},
        {"rgb(255, 0, 0, 50%)", CssColor{1, 0, 0, 0.5f}},  // the alpha may be either
        {"rgb(100%, 0, 0)", std::nullopt},
        {"rgb(255, 0%, 0)", std::nullopt},
        {"rgba(255, 0, none)", std::nullopt},
        {"rgb(255, 0, 0, none)", std::nullopt},
        {"hsl(0, 100%, 50%)", kRed},
        {"hsl(0deg, 100%, 50%)", kRed},
        {"hsl(0, 100%, 50)", std::nullopt},
        {"hsl(0, 100, 50%)", std::nullopt},
        {"hsl(none, 100%, 50%)", std::nullopt},
        {"hsl(0% , 100%, 50%)", std::nullopt},
        {"rgb(100% 0 0)", kRed},  // the space syntax mixes freely
        {"hsl(0 100% 50)", kRed},
    };
    run(cases, std::size(cases));
}

void expect_rgb(const Rgb3& got, const Rgb3& want, const char* what) {
    // The single-precision thirds leave differences of an ulp or two between equivalent hues.
    EXPECT_NEAR(got.r, want.r, 1e-6f) << what;
    EXPECT_NEAR(got.g, want.g, 1e-6f) << what;
    EXPECT_NEAR(got.b, want.b, 1e-6f) << what;
}

TEST(ColorModels, HslAndHwbConversions) {
    expect_rgb(hsl_to_rgb(-120, 1, 0.5f), hsl_to_rgb(240, 1, 0.5f), "-120 = 240");
    expect_rgb(hsl_to_rgb(720, 1, 0.5f), hsl_to_rgb(0, 1, 0.5f), "720 = 0");
    EXPECT_EQ(hsl_to_rgb(200, 0, 0.3f), (Rgb3{0.3f, 0.3f, 0.3f}));
    EXPECT_EQ(hsl_to_rgb(200, 0.5f, 1.5f), (Rgb3{1, 1, 1}));
    EXPECT_EQ(hwb_to_rgb(0, 0.6f, 0.6f), (Rgb3{0.5f, 0.5f, 0.5f}));
    expect_rgb(hwb_to_rgb(0, 0, 0), Rgb3{1, 0, 0}, "pure red");
}

TEST(ColorComponents, Readers) {
    EXPECT_EQ(parse_rgb_component(" 127.5 "), 0.5f);
    EXPECT_EQ(parse_rgb_component("NONE"), 0.0f);
    EXPECT_EQ(parse_percentage_component("50"), 0.5f);
    EXPECT_EQ(parse_hue_component("0.5turn"), 180.0f);
    EXPECT_EQ(parse_hue_component("400"), 400.0f);
    EXPECT_FALSE(parse_hue_component("10%").has_value());
    EXPECT_EQ(parse_alpha_component("none"), 1.0f);
    EXPECT_EQ(parse_css_percentage("50%%"), 0.5f);
    EXPECT_EQ(parse_css_percentage("150 %"), 1.5f);
    EXPECT_FALSE(parse_css_percentage("50").has_value());
    EXPECT_TRUE(std::isnan(*parse_rgb_component("nan")));
}

TEST(RelativeColor, RgbHslHwb) {
    const ColorCase cases[] = {
        {"rgb(from red r g b)", kRed},
        {"rgb(from red b g r)", kBlue},
        {"rgb(from red R G B)", kRed},
        {"rgb(FROM red r g b)", kRed},
        {"rgb(from #ff000080 r g b)", CssColor{1, 0, 0, 0x80 / 255.0f}},
        {"rgb(from red r g b / 50%)", CssColor{1, 0, 0, 0.5f}},
        {"rgb(from red calc(r / 2) g b)", CssColor{0.5f, 0, 0, 1}},
        {"rgb(from red 0 0 alpha)", CssColor{0, 0, 1 / 255.0f, 1}},
        {"rgb(from red r g)", std::nullopt},
        {"rgb(from red r g b /)", std::nullopt},
        {"rgb(from red)", std::nullopt},
        {"rgb(from #f00)", std::nullopt},
        {"rgb(from nosuchname r g b)", std::nullopt},
        {"rgb(from rgb(0 0 255) r g b)", kBlue},
        {"rgb(from var(--x) r g b)", std::nullopt},
        {"rgb(from\tred r g b)", std::nullopt},
        {"hsl(from red h s l)", kRed},
        {"hsl(from red calc(h + 120) s l)", CssColor{0, 1, 0, 1}},
        {"hsl(from red h 50 l)", CssColor{0.75f, 0.25f, 0.25f, 1}},
        {"hsl(from red h s l / none)", CssColor{1, 0, 0, 0}},
        {"hsl(from red h s l / alpha)", kRed},
        {"hwb(from white h w b)", kWhite},
        {"hwb(from red h w b)", kRed},
        {"rgb(from rgb(from red b g r) r g b)", kBlue},
    };
    run(cases, std::size(cases));
    // The hue slot of hwb() reads w as the origin whiteness x 100: white has whiteness 100.
    expect_color(parse_css_color("hwb(from white calc(h + w) 0% 0%)"), parse_css_color("hwb(100 0% 0%)"), "hwb w");
    // A grey origin has hue 0.
    EXPECT_EQ(srgb_to_hsl(Rgb3{0.5f, 0.5f, 0.5f}).hue, 0.0f);
    EXPECT_EQ(srgb_to_hwb(Rgb3{0.5f, 0.5f, 0.5f}).hue, 0.0f);
}

TEST(ColorSpaces, LabFamilyAndColorFunction) {
    const ColorCase cases[] = {
        {"color(display-p3 1 0 0)", kRed},
        {"color(srgb 120% 0 0)", kRed},
        {"color(srgb-linear 0.5 0.5 0.5)", CssColor{0.7354f, 0.7354f, 0.7354f, 1}},
        {"color(xyz-d65 0.9505 1 1.089)", kWhite},
        {"color(srgb none 0.5 1)", CssColor{0, 0.5f, 1, 1}},
        {"color(srgb 1 0 0 / 25%)", CssColor{1, 0, 0, 0.25f}},
        {"color(nosuch 1 0 0)", std::nullopt},
        {"color(srgb 1 0)", std::nullopt},
        {"color(from red srgb r g b)", kRed},
        {"color(from red xyz x y z)", kRed},
        {"color(from red srgb b g r)", kBlue},
        {"lab(100 0 0)", kWhite},
        {"lab(150 0 0)", kWhite},
        {"lab(0% 0 0)", CssColor{0, 0, 0, 1}},
        {"oklab(100% 0 0)", kWhite},
        {"oklab(1 0 0 / 0.5)", CssColor{1, 1, 1, 0.5f}},
        {"lch(from red l c h)", kRed},
        {"oklch(from red l c h)", kRed},
        {"oklab(from blue l a b)", kBlue},
        {"lab(50 0)", std::nullopt},
        {"lab(50 x 0)", std::nullopt},
    };
    run(cases, std::size(cases), 2e-3f);
    expect_color(parse_css_color("color(srgb-linear 0.5 0.5 0.5)"), CssColor{0.7354f, 0.7354f, 0.7354f, 1}, "linear",
                 1e-4f);
    expect_color(parse_css_color("color(xyz-d65 0.9505 1 1.089)"), kWhite, "xyz white", 1e-4f);
    // Lightness percentages: lab 50% is L 50, oklab 50% is L 0.5.
    expect_color(parse_css_color("lab(50% 0 0)"), parse_css_color("lab(50 0 0)"), "lab 50%", 0);
    expect_color(parse_css_color("oklab(50% 0 0)"), parse_css_color("oklab(0.5 0 0)"), "oklab 50%", 0);
    // A negative chroma is 0: an achromatic grey.
    expect_color(parse_css_color("lch(50 -20 30)"), parse_css_color("lab(50 0 0)"), "lch negative chroma", 1e-6f);
    // 40% of the OK chroma reference 0.4.
    expect_color(parse_css_color("oklch(0.7 40% 120)"), parse_css_color("oklch(0.7 0.16 120)"), "oklch 40%", 0);
}

TEST(ColorSpaces, RoundTrips) {
    Rgb3 c{0.2f, 0.4f, 0.6f};
    for (const char* space : {"srgb", "srgb-linear", "display-p3", "a98-rgb", "prophoto-rgb", "rec2020", "xyz",
                              "xyz-d50", "xyz-d65"}) {
        auto coords = srgb_to_predefined_space(space, c);
        ASSERT_TRUE(coords) << space;
        auto back = predefined_space_to_srgb(space, *coords);
        ASSERT_TRUE(back) << space;
        EXPECT_NEAR(back->r, c.r, 1e-3f) << space;
        EXPECT_NEAR(back->g, c.g, 1e-3f) << space;
        EXPECT_NEAR(back->b, c.b, 1e-3f) << space;
    }
    EXPECT_FALSE(srgb_to_predefined_space("xyz-d51", c).has_value());
    Triple lab = srgb_to_lab(c);
    Rgb3 back = lab_to_srgb(lab[0], lab[1], lab[2]);
    EXPECT_NEAR(back.g, c.g, 1e-3f);
    Triple ok = srgb_to_oklab(c);
    back = oklab_to_srgb(ok[0], ok[1], ok[2]);
    EXPECT_NEAR(back.b, c.b, 1e-3f);
}

TEST(ColorMix, Table) {
    const ColorCase cases[] = {
        {"color-mix(in srgb, red, blue)", CssColor{0.5f, 0, 0.5f, 1}},
        {"color-mix(in srgb, red 30%, blue 30%)", CssColor{0.5f, 0, 0.5f, 0.6f}},
        {"color-mix(in srgb, red 0%, blue 0%)", std::nullopt},
        {"color-mix(in srgb, red 150%, blue)", kRed},
        {"color-mix(in srgb, transparent, blue)", CssColor{0, 0, 1, 0.5f}},
        {"color-mix(in hsl, red, lime)", CssColor{1, 1, 0, 1}},
        {"color-mix(in hsl longer hue, red, lime)", CssColor{0, 0, 1, 1}},
        {"color-mix(in srgb, 50% red, blue)", std::nullopt},
        {"color-mix(in foo, red, blue)", std::nullopt},
        {"color-mix(in srgb, red nan%, blue)", std::nullopt},
        {"color-mix(in srgb longer hue, red, blue)", CssColor{0.5f, 0, 0.5f, 1}},
        {"color-mix(in srgb sideways hue, red, blue)", std::nullopt},
        {"color-mix(in srgb hue, red, blue)", std::nullopt},
        {"color-mix(srgb, red, blue)", std::nullopt},
        {"color-mix(in srgb, red, blue, lime)", std::nullopt},
        {"color-mix(in oklab, red, red)", kRed},
        {"color-mix(in hwb, white, black)", CssColor{0.5f, 0.5f, 0.5f, 1}},
        {"color-mix(in srgb, color-mix(in srgb, red, blue), blue)", CssColor{0.25f, 0, 0.75f, 1}},
    };
    run(cases, std::size(cases), 2e-3f);
}

TEST(ColorMix, HueInterpolation) {
    using M = HueInterpolationMethod;
    struct Case {
        M method;
        float h1, h2, t, want;
    } cases[] = {
        {M::Shorter, 10, 350, 0.5f, 0},   {M::Longer, 10, 350, 0.5f, 180},  {M::Increasing, 350, 10, 0.5f, 0},
        {M::Decreasing, 10, 20, 0.5f, 195}, {M::Shorter, 0, 180, 0.5f, 90}, {M::Longer, 40, 40, 0.5f, 40},
    };
    for (const auto& c : cases) EXPECT_NEAR(interpolate_hue(c.method, c.h1, c.h2, c.t), c.want, 1e-3f) << c.h1;
}

TEST(ColorNesting, DeepNestingIsNoColor) {
    std::string text = "red";
    for (int i = 0; i < 40; ++i) text = "rgb(from " + text + " r g b)";
    EXPECT_FALSE(parse_css_color(text).has_value());
    std::string mix = "red";
    for (int i = 0; i < 5; ++i) mix = "color-mix(in srgb, " + mix + ", red)";
    expect_color(parse_css_color(mix), kRed, "shallow mix");
}

TEST(ColorValues, BorderAndOutline) {
    using V = CssColorValue;
    struct Case {
        const char* text;
        std::optional<V> want;
    } cases[] = {
        {" INHERIT ", V{V::Inherit{}}},
        {"unset", V{V::Initial{}}},
        {"revert", V{V::Initial{}}},
        {"initial", V{V::Initial{}}},
        {"revert-layer", std::nullopt},
        {"", std::nullopt},
        {"CurrentColor", V{V::CurrentColor{}}},
        {"red", V{V::Opaque{{1, 0, 0}}}},
        {"rgb(0 0 0 / 0.5)", V{V::Translucent{{0, 0, 0}, 0.5f}}},
        {"#ff0000ff", V{V::Opaque{{1, 0, 0}}}},
        {"var(--Edge-Colour)", V{V::Raw{"var(--edge-colour)"}}},
        {"color-mix(in srgb, currentcolor, red)", V{V::Raw{"color-mix(in srgb, currentcolor, red)"}}},
        {"rgb(var(--r) 0 0)", V{V::Raw{"rgb(var(--r) 0 0)"}}},
        {"reed", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_border_color_value(c.text), c.want) << c.text;

    EXPECT_EQ(parse_outline_color("rgba(0, 0, 0, 0.5)"), (V{V::Opaque{{0.5f, 0.5f, 0.5f}}}));
    EXPECT_EQ(parse_outline_color("transparent"), (V{V::Translucent{{0, 0, 0}, 0}}));
    EXPECT_EQ(parse_outline_color("#ff000000"), (V{V::Translucent{{1, 0, 0}, 0}}));
    EXPECT_EQ(parse_outline_color("CurrentColor"), V{V::CurrentColor{}});
    EXPECT_FALSE(parse_outline_color("").has_value());

    EXPECT_TRUE(color_needs_cascade("currentColor"));
    EXPECT_TRUE(color_needs_cascade("VAR(--a)"));
    EXPECT_TRUE(color_needs_cascade("rgb(0 0 0 / var(--a))"));
    EXPECT_FALSE(color_needs_cascade("red"));
    EXPECT_FALSE(color_needs_cascade(""));
    EXPECT_FALSE(color_has_var_or_mix("currentcolor"));
    EXPECT_TRUE(color_has_var_or_mix("color-mix(in srgb, red, blue)"));
}

}  // namespace
}  // namespace qm::css
