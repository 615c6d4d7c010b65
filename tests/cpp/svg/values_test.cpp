#include "svg/values.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fonts/registry.h"
#include "svg/svg_fonts.h"

namespace qm::svg {
namespace {

TEST(SvgValues, PaintsSetColoursReferencesAndAlpha) {
    Paint paint{Color{0, 0, 1}, std::nullopt};
    EXPECT_EQ(read_svg_paint("rgba(255,0,0,0.5)", paint), std::optional<float>(0.5f));
    EXPECT_EQ(paint, (Paint{Color{1, 0, 0}, std::nullopt}));
    EXPECT_EQ(read_svg_paint("URL(#g)", paint), std::optional<float>(1.0f));
    EXPECT_EQ(paint, (Paint{std::nullopt, "g"}));
    // currentColor takes the element's color once its cascade ends.
    EXPECT_EQ(read_svg_paint("currentColor", paint), std::nullopt);
    EXPECT_EQ(paint, (Paint{std::nullopt, std::nullopt, true}));
    EXPECT_EQ(read_svg_paint("context-fill", paint), std::nullopt);
    EXPECT_EQ(paint, (Paint{std::nullopt, std::nullopt, true}));
    EXPECT_EQ(read_svg_paint("url( \"#h\" )", paint), std::optional<float>(1.0f));
    EXPECT_EQ(paint, (Paint{std::nullopt, "h"}));
    EXPECT_EQ(read_svg_paint("nonsense", paint), std::nullopt);
    EXPECT_EQ(read_svg_paint("None", paint), std::optional<float>(1.0f));
    EXPECT_EQ(paint, Paint{});
    EXPECT_EQ(parse_svg_url_reference("url(other.svg#a)"), std::nullopt);
    EXPECT_EQ(parse_svg_marker_reference("NONE"), std::nullopt);
}

TEST(SvgValues, SimpleColoursAndOpacities) {
    EXPECT_EQ(parse_svg_simple_color("#FF8000"), (std::optional<Color>(Color{1, 128.0f / 255.0f, 0})));
    EXPECT_EQ(parse_svg_simple_color("#+f0000"), (std::optional<Color>(Color{15.0f / 255.0f, 0, 0})));
    EXPECT_EQ(parse_svg_simple_color("#f80"), std::nullopt);
    EXPECT_EQ(parse_svg_simple_color("orange"), std::nullopt);
    EXPECT_EQ(parse_svg_simple_color(" Green "), (std::optional<Color>(Color{0, 0.5f, 0})));
    EXPECT_EQ(parse_svg_opacity("50%"), std::optional<float>(0.5f));
    EXPECT_EQ(parse_svg_opacity("2"), std::optional<float>(1.0f));
    EXPECT_EQ(parse_svg_opacity("inf"), std::nullopt);
}

TEST(SvgValues, DeclarationsApplyWithLoweredKeywords) {
    struct Case {
        const char* property;
        const char* value;
        void (*check)(const SvgStyle&);
    };
    const Case cases[] = {
        {"fill-opacity", "50%", [](const SvgStyle& s) { EXPECT_EQ(s.fill_opacity, 0.5f); }},
        // The cascade keeps the element's opacity apart from its inherited paint opacities.
        {"OPACITY", "50%", [](const SvgStyle& s) { EXPECT_EQ(s.stroke_opacity, 1.0f); }},
        {"stroke-dasharray", "5 3 2", [](const SvgStyle& s) { EXPECT_EQ(s.dash_pattern, (std::vector<float>{5, 3, 2, 5, 3, 2})); }},
        {"stroke-dasharray", "x", [](const SvgStyle& s) { EXPECT_EQ(s.dash_pattern, (std::vector<float>{1})); }},
        {"stroke-dasharray", "NONE", [](const SvgStyle& s) { EXPECT_TRUE(s.dash_pattern.empty()); }},
        {"stroke-linecap", "Round", [](const SvgStyle& s) { EXPECT_EQ(s.line_cap, 1); }},
        {"stroke-linejoin", "miter-clip", [](const SvgStyle& s) { EXPECT_EQ(s.line_join, 0); }},
        {"stroke-linejoin", "bogus", [](const SvgStyle& s) { EXPECT_EQ(s.line_join, 2); }},
        {"stroke-width", "-3", [](const SvgStyle& s) { EXPECT_EQ(s.stroke_width, 0.0f); }},
        {"stroke-width", "1in", [](const SvgStyle& s) { EXPECT_EQ(s.stroke_width, 96.0f); }},
        {"fill-rule", "EvenOdd", [](const SvgStyle& s) { EXPECT_TRUE(s.fill_rule_evenodd); }},
        {"text-anchor", "MIDDLE", [](const SvgStyle& s) { EXPECT_EQ(s.text_anchor, TextAnchor::Middle); }},
        {"marker", "url(#m)", [](const SvgStyle& s) { EXPECT_EQ(s.marker_mid, std::optional<std::string>("m")); }},
        {"marker-end", "none", [](const SvgStyle& s) { EXPECT_EQ(s.marker_end, std::nullopt); }},
        {"font-size", "2em", [](const SvgStyle& s) { EXPECT_EQ(s.font_size, 32.0f); }},
        {"unknown", "1", [](const SvgStyle& s) { EXPECT_EQ(s, [] { SvgStyle d; d.dash_pattern = {1}; d.line_join = 2; d.marker_end = "e"; return d; }()); }},
    };
    for (const auto& c : cases) {
        SvgStyle style;
        style.dash_pattern = {1};
        style.line_join = 2;
        style.marker_end = "e";
        apply_svg_declaration(style, c.property, c.value);
        SCOPED_TRACE(std::string(c.property) + ": " + c.value);
        c.check(style);
    }
}

TEST(SvgValues, FontValues) {
    struct SizeCase {
        const char* text;
        std::optional<float> want;
    };
    for (const auto& c : {SizeCase{"150%", 15.0f}, SizeCase{"2em", 20.0f}, SizeCase{"1ex", 5.0f}, SizeCase{"larger", 12.0f},
                          SizeCase{"-3", 0.0f}, SizeCase{"x-large", 24.0f}, SizeCase{"12pt", 16.0f}, SizeCase{"big", std::nullopt}})
        EXPECT_EQ(parse_svg_font_size(c.text, 10.0f), c.want) << c.text;

    for (const auto& [text, want] : {std::pair{"0", 1}, {"1200", 1000}, {"bolder", 700}, {"+500", 500}, {"lighter", 300}}) {
        SvgStyle style;
        style.resolved_font_name = "X";
        apply_svg_font_weight(text, style);
        EXPECT_EQ(style.font_weight, want) << text;
        EXPECT_EQ(style.resolved_font_name.has_value(), want == 400) << text;
    }
    SvgStyle style;
    apply_svg_font_weight("70000", style);
    EXPECT_EQ(style.font_weight, 400);

    style.resolved_font_name = "X";
    apply_svg_font_family("inherit", style);
    EXPECT_EQ(style.resolved_font_name, std::optional<std::string>("X"));
    apply_svg_font_family("'Times New Roman', serif", style);
    EXPECT_EQ(style.font_family, "'Times New Roman', serif");
    EXPECT_EQ(style.resolved_font_name, std::nullopt);
    apply_svg_font_style("oblique 10deg", style);
    EXPECT_EQ(style.font_style, (FontStyle{FontStyle::Kind::Oblique, 1000}));
}

TEST(SvgValues, FontFamiliesMapToStandardFaces) {
    EXPECT_EQ(map_svg_font_family("'Times New Roman'", nullptr), "Times-Roman");
    EXPECT_EQ(map_svg_font_family(" Arial ", nullptr), "Helvetica");
    EXPECT_EQ(map_svg_font_family("monospace", nullptr), "Courier");
    EXPECT_EQ(map_svg_font_family("\"Fancy Sans\"", nullptr), "Fancy Sans");
    EXPECT_EQ(map_svg_font_family("", nullptr), "Helvetica");
    SvgStyle style;
    style.font_family = "'Courier New', serif";
    EXPECT_EQ(resolve_svg_font_name(style, SvgFonts{}), "Courier");
    style.font_size = 10;
    EXPECT_EQ(measure_svg_text_width("abcd", style, SvgFonts{}), 24.0f);
    EXPECT_EQ(collapse_svg_whitespace("  a \n  b  "), "a b ");
    EXPECT_EQ(collapse_svg_whitespace(" \t "), "");
}

TEST(SvgValues, FacesResolveLikeParagraphText) {
    struct Case {
        const char* family;
        std::uint16_t weight;
        FontStyle style;
        const char* face;
    };
    const FontStyle italic{FontStyle::Kind::Italic, 0};
    const Case cases[] = {
        {"'Courier New', serif", 400, FontStyle{}, "Courier"},
        {"'Courier New', serif", 700, italic, "Courier-BoldOblique"},
        // Mapped to "Times-Roman", the family's regular face, which takes the bold one.
        {"Times New Roman", 700, FontStyle{}, "Times-Bold"},
        {" , serif", 400, italic, "Helvetica-Oblique"},
        {"Unregistered Face", 700, FontStyle{}, "Helvetica-Bold"},
    };
    for (const auto& c : cases) {
        SvgStyle style;
        style.font_family = c.family;
        style.font_weight = c.weight;
        style.font_style = c.style;
        EXPECT_EQ(resolve_svg_font_name(style, SvgFonts{}), c.face) << c.family;
    }
}

TEST(SvgValues, RegisteredFamiliesKeepTheirNameAndAreMeasured) {
    constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(kDejaVuSans)) GTEST_SKIP() << "missing font " << kDejaVuSans;
    fonts::FontRegistry registry;
    fonts::register_font_file(registry, kDejaVuSans, fonts::FontSourceKind::ConfiguredFontFile);
    const SvgFonts fonts{&registry};
    SvgStyle style;
    style.font_family = "'DejaVu Sans', serif";
    style.font_weight = 700;
    style.font_size = 10;
    EXPECT_EQ(resolve_svg_font_name(style, fonts), "DejaVu Sans");
    const float width = measure_svg_text_width("iiii", style, fonts);
    EXPECT_GT(width, 0.0f);
    EXPECT_LT(width, measure_svg_text_width("iiii", style, SvgFonts{}));
}

}  // namespace
}  // namespace qm::svg
