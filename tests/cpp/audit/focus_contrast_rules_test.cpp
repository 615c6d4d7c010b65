#include "audit/focus_contrast_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "audit/render_contrast.h"
#include "codec/png_encode.h"

namespace qm::audit {
namespace {

AuditFinding focus_finding(std::string_view css, std::size_t links, std::size_t controls) {
    std::vector<AuditFinding> findings;
    evaluate_focus_visible_seed(css, links, controls, findings);
    EXPECT_EQ(findings.size(), 1u);
    return findings.front();
}

TEST(FocusVisibleSeedTest, SignalsAndVerdicts) {
    struct Case {
        const char* css;
        std::size_t links, controls;
        const char* verdict;
        const char* focus;
        const char* suppressions;
    };
    const Case cases[] = {
        {"A:FOCUS{OUTLINE: NONE}", 1, 0, "pass", "1", "1"},
        {"button{outline:0}", 0, 1, "warn", "0", "1"},
        {"a{outline:0px}", 1, 0, "warn", "0", "1"},
        {"a{outline : none} b{outline:  none}", 1, 0, "manual_needed", "0", "0"},
        {"", 1, 0, "manual_needed", "0", "0"},
        {"*:focus-visible{} a:focus:focus{}", 1, 0, "pass", "3", "0"},
        {"a:focus{outline:none}", 0, 0, "not_applicable", "1", "1"},
        {"a{outline-width: 0;outline-width:0}", 1, 0, "warn", "0", "2"},
    };
    for (const Case& c : cases) {
        const AuditFinding f = focus_finding(c.css, c.links, c.controls);
        EXPECT_EQ(f.rule_id, "qm.a11y.focus.visible_seed");
        EXPECT_EQ(f.verdict, c.verdict) << c.css;
        EXPECT_EQ(first_evidence_value(f, "focus_selector_signal_count"), c.focus) << c.css;
        EXPECT_EQ(first_evidence_value(f, "outline_suppression_signal_count"), c.suppressions) << c.css;
        EXPECT_EQ(f.applicability, c.links + c.controls > 0 ? "applicable" : "not_applicable");
        EXPECT_EQ(f.evidence[0].values.size(), 5u);
    }
}

// An image of `count` pixels of one colour on white.
codec::RgbaImage ink_on_white(std::size_t total, std::size_t ink, std::array<std::uint8_t, 3> colour) {
    codec::RgbaImage image;
    image.width = static_cast<std::uint32_t>(total);
    image.height = 1;
    image.pixels.assign(total * 4, 255);
    for (std::size_t i = 0; i < ink; ++i) std::copy(colour.begin(), colour.end(), image.pixels.begin() + i * 4);
    return image;
}

TEST(RenderContrastTest, LuminanceAndRatioFollowTheWcagFormula) {
    EXPECT_DOUBLE_EQ(relative_luminance(255, 255, 255), 1.0);
    EXPECT_DOUBLE_EQ(relative_luminance(0, 0, 0), 0.0);
    EXPECT_DOUBLE_EQ(linear_channel(10), 10.0 / 255.0 / 12.92);  // below the 0.04045 knee
    EXPECT_DOUBLE_EQ(linear_channel(11), std::pow((11.0 / 255.0 + 0.055) / 1.055, 2.4));
    EXPECT_DOUBLE_EQ(contrast_ratio(1.0, 0.0), 21.0);
    EXPECT_DOUBLE_EQ(contrast_ratio(0.0, 1.0), 21.0);
}

TEST(RenderContrastTest, EstimateCases) {
    struct Case {
        std::size_t total, ink;
        std::array<std::uint8_t, 3> colour;
        const char* verdict;
        const char* message;
    };
    const Case cases[] = {
        {10000, 0, {0, 0, 0}, "manual_needed",
         "Insufficient foreground signal in render preview PNG for contrast estimation."},
        {10000, 31, {0, 0, 0}, "manual_needed",
         "Insufficient foreground signal in render preview PNG for contrast estimation."},
        {10000, 32, {0, 0, 0}, "pass", "Render-based contrast seed estimate is 21.00:1 (>= 4.5:1)."},
        {1000000, 99, {0, 0, 0}, "manual_needed",
         "Insufficient foreground signal in render preview PNG for contrast estimation."},
        {1000000, 100, {0, 0, 0}, "pass", "Render-based contrast seed estimate is 21.00:1 (>= 4.5:1)."},
        {10000, 100, {119, 119, 119}, "warn",
         "Render-based contrast seed estimate is 4.48:1 (< 4.5:1); manual confirmation required."},
        {10000, 100, {118, 118, 118}, "pass", "Render-based contrast seed estimate is 4.54:1 (>= 4.5:1)."},
        // 4.4999996 would round to 4.50: below the line the sentence cuts it, so it cannot print
        // 4.50 beside a warning.
        {10000, 100, {108, 123, 103}, "warn",
         "Render-based contrast seed estimate is 4.49:1 (< 4.5:1); manual confirmation required."},
    };
    for (const Case& c : cases) {
        auto estimate = estimate_image_contrast(ink_on_white(c.total, c.ink, c.colour));
        ASSERT_TRUE(estimate.is_ok());
        EXPECT_EQ(estimate->verdict, c.verdict) << c.ink;
        EXPECT_EQ(estimate->message, c.message) << c.ink;
        EXPECT_EQ(estimate->ink_pixel_count, c.ink);
        EXPECT_EQ(estimate->background_luminance, 1.0);
        EXPECT_EQ(estimate->estimated_contrast_ratio.has_value(), std::string_view(c.verdict) != "manual_needed");
    }
    codec::RgbaImage transparent = ink_on_white(4, 0, {0, 0, 0});
    std::fill(transparent.pixels.begin(), transparent.pixels.end(), 0);
    auto empty = estimate_image_contrast(transparent);
    ASSERT_TRUE(empty.is_ok());
    EXPECT_EQ(empty->verdict, "manual_needed");
    EXPECT_EQ(empty->opaque_pixel_count, 0u);
    EXPECT_EQ(empty->message, "Render preview PNG has no opaque pixels; contrast could not be estimated.");
}

class ContrastRenderSeedTest : public ::testing::Test {
protected:
    std::filesystem::path dir_ = std::filesystem::temp_directory_path() /
                                 ("qm_contrast_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                  "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { std::filesystem::create_directories(dir_); }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string write_png(const codec::RgbaImage& image) {
        auto png = codec::encode_png_rgba8(image.pixels, image.width, image.height);
        EXPECT_TRUE(png.is_ok());
        const std::string path = (dir_ / "preview.png").string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()),
                                                    static_cast<std::streamsize>(png->size()));
        return path;
    }
};

TEST_F(ContrastRenderSeedTest, FindingFromPreview) {
    std::vector<AuditFinding> none;
    evaluate_contrast_render_seed(std::nullopt, none);
    EXPECT_TRUE(none.empty());

    const std::string path = write_png(ink_on_white(10000, 32, {0, 0, 0}));
    std::vector<AuditFinding> findings;
    evaluate_contrast_render_seed(path, findings);
    ASSERT_EQ(findings.size(), 1u);
    const AuditFinding& f = findings[0];
    EXPECT_EQ(f.rule_id, "qm.a11y.contrast.minimum_render_seed");
    EXPECT_EQ(f.stage, "post-render");
    EXPECT_EQ(f.verdict, "pass");
    EXPECT_EQ(f.evidence[0].values, (EvidenceValues{{"render_preview_png_path", path},
                                                    {"width", "10000"},
                                                    {"height", "1"},
                                                    {"opaque_pixel_count", "10000"},
                                                    {"ink_pixel_count", "32"},
                                                    {"background_luminance", "1.000000"},
                                                    {"foreground_luminance", "0.000000"},
                                                    {"estimated_contrast_ratio", "21.0000"}}));
}

TEST_F(ContrastRenderSeedTest, FailuresBecomeManualFindings) {
    const std::string missing = (dir_ / "missing.png").string();
    const std::string garbage = (dir_ / "garbage.png").string();
    std::ofstream(garbage) << "not an image";
    struct Case {
        std::string path;
        const char* prefix;
    };
    const Case cases[] = {
        {missing, "Render-based contrast seed could not run: failed to open render preview PNG: "},
        {dir_.string(), "Render-based contrast seed could not run: failed to open render preview PNG: "},
        {garbage, "Render-based contrast seed could not run: failed to decode render preview image: "},
    };
    for (const Case& c : cases) {
        std::vector<AuditFinding> findings;
        evaluate_contrast_render_seed(c.path, findings);
        ASSERT_EQ(findings.size(), 1u);
        EXPECT_EQ(findings[0].applicability, "unknown");
        EXPECT_EQ(findings[0].verdict, "manual_needed");
        EXPECT_TRUE(findings[0].message.starts_with(c.prefix)) << findings[0].message;
        EXPECT_EQ(findings[0].evidence[0].values, (EvidenceValues{{"render_preview_png_path", c.path}}));
    }
}

}  // namespace
}  // namespace qm::audit
