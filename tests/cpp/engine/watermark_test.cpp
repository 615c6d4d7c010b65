#include "engine/watermark.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace qm::engine {
namespace {

WatermarkSpec spec() {
    WatermarkSpec s;
    s.kind = "text";
    s.value = "DRAFT";
    s.layer = "overlay";
    s.opacity = 0.5f;
    return s;
}

TEST(Watermark, DefaultsOfTheConstructors) {
    const ResolvedWatermark image = resolved_watermark_image("logo.png");
    EXPECT_EQ(image.kind, kWatermarkKindImage);
    EXPECT_EQ(image.value, "logo.png");
    EXPECT_EQ(image.font_name, "Helvetica");
    EXPECT_EQ(image.font_size, canvas::pt_from_milli(48000));
    EXPECT_EQ(image.opacity, 0.15f);
    EXPECT_EQ(image.rotation_deg, 0.0f);
    EXPECT_EQ(image.color, (Rgb{0.6f, 0.6f, 0.6f}));
    EXPECT_TRUE(image.overlay);
    EXPECT_EQ(image.semantics, kWatermarkSemanticsArtifact);
    EXPECT_EQ(resolved_watermark_text("").kind, kWatermarkKindText);
    EXPECT_EQ(resolved_watermark_html("<b>x</b>").kind, kWatermarkKindHtml);
}

TEST(Watermark, NameReaders) {
    const struct {
        const char* text;
        bool overlay;
    } layers[] = {{"background", false}, {" BACK ", false}, {"bg", false},
                  {"overlay", true},     {"Front", true},   {"\tfg\n", true}};
    for (const auto& c : layers) EXPECT_EQ(parse_watermark_layer(c.text).value(), c.overlay) << c.text;
    EXPECT_EQ(parse_watermark_layer("middle").error(),
              "Invalid watermark layer: \"middle\". Expected 'background' or 'overlay'.");
    EXPECT_EQ(parse_watermark_layer(" ").error(), "Invalid watermark layer: \" \". Expected 'background' or 'overlay'.");

    EXPECT_EQ(parse_watermark_semantics(" Visual").value(), kWatermarkSemanticsVisual);
    EXPECT_EQ(parse_watermark_semantics("ARTIFACT").value(), kWatermarkSemanticsArtifact);
    EXPECT_EQ(parse_watermark_semantics("ocg").value(), kWatermarkSemanticsOptionalContent);
    EXPECT_EQ(parse_watermark_semantics("").error(),
              "Invalid watermark semantics: \"\". Expected 'visual', 'artifact', or 'ocg'.");
}

TEST(Watermark, HexColors) {
    const Rgb orange = {1.0f, 128.0f / 255.0f, 0.0f};
    EXPECT_EQ(parse_hex_color(" #FF8000 "), orange);
    EXPECT_EQ(parse_hex_color("#ff8000"), orange);
    EXPECT_NEAR(orange[1], 0.50196f, 1e-5f);
    for (const char* bad : {"#FF80", "FF8000", "#GG0000", "#FF80000", "red", "", "#\xC3\xA9" "0000"}) {
        EXPECT_EQ(parse_hex_color(bad), std::nullopt) << bad;
    }
}

TEST(Watermark, ResolveSpec) {
    WatermarkSpec image = spec();
    image.kind = " IMG ";
    image.layer = "FG";
    image.opacity = 2.5f;
    const ResolvedWatermark resolved = resolve_watermark_spec(image).value();
    ResolvedWatermark expected = resolved_watermark_image("DRAFT");
    expected.opacity = 1.0f;
    EXPECT_EQ(resolved, expected);

    WatermarkSpec full = spec();
    full.kind = "html";
    full.value = "  {page}  ";
    full.layer = "bg";
    full.semantics = "ocg";
    full.opacity = -0.3f;
    full.rotation_deg = 725.0f;
    full.font_name = " Times ";
    full.font_size = 12.3456f;
    full.color = "#000080";
    const ResolvedWatermark html = resolve_watermark_spec(full).value();
    EXPECT_EQ(html.kind, kWatermarkKindHtml);
    EXPECT_EQ(html.value, "  {page}  ");
    EXPECT_FALSE(html.overlay);
    EXPECT_EQ(html.semantics, kWatermarkSemanticsOptionalContent);
    EXPECT_EQ(html.opacity, 0.0f);
    EXPECT_EQ(html.rotation_deg, 725.0f);
    EXPECT_EQ(html.font_name, " Times ");
    EXPECT_EQ(html.font_size, canvas::pt_from_milli(12346));
    EXPECT_EQ(html.color, (Rgb{0.0f, 0.0f, 128.0f / 255.0f}));

    WatermarkSpec infinite = spec();
    infinite.font_size = INFINITY;
    EXPECT_EQ(resolve_watermark_spec(infinite).value().font_size, canvas::Pt{});
}

TEST(Watermark, ResolveSpecErrorsInOrder) {
    const struct {
        const char* label;
        std::function<void(WatermarkSpec&)> change;
        std::string message;
    } cases[] = {
        {"layer before kind", [](auto& s) { s.layer = "middle"; s.kind = "svg"; },
         "Invalid watermark layer: \"middle\". Expected 'background' or 'overlay'."},
        {"kind before semantics", [](auto& s) { s.kind = "svg"; s.semantics = "x"; },
         "Invalid watermark kind: \"svg\". Expected 'text', 'html', or 'image'."},
        {"empty kind", [](auto& s) { s.kind = ""; }, "Invalid watermark kind: \"\". Expected 'text', 'html', or 'image'."},
        {"semantics", [](auto& s) { s.semantics = "x"; },
         "Invalid watermark semantics: \"x\". Expected 'visual', 'artifact', or 'ocg'."},
        {"color", [](auto& s) { s.color = "#FF80"; }, "Invalid watermark color: \"#FF80\". Expected '#RRGGBB'."},
        {"color with quote", [](auto& s) { s.color = "\"red\""; },
         "Invalid watermark color: \"\\\"red\\\"\". Expected '#RRGGBB'."},
    };
    for (const auto& c : cases) {
        WatermarkSpec s = spec();
        c.change(s);
        auto result = resolve_watermark_spec(s);
        ASSERT_TRUE(result.is_err()) << c.label;
        EXPECT_EQ(result.error().message, c.message) << c.label;
    }
}

}  // namespace
}  // namespace qm::engine
