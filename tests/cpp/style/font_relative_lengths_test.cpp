#include "style/font_relative_lengths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "css/value_length.h"
#include "fonts/unit_metrics.h"
#include "style_test_util.h"

namespace qm::style {
namespace {

using testing::milli;

ComputedStyle style_of_size(std::int64_t size_milli) {
    ComputedStyle style = root_computed_style(milli(16000).value);
    style.font_size = milli(size_milli).value;
    return style;
}

TEST(StyleFontRelativeMetrics, DefaultRatiosInWholeMilliPoints) {
    const struct Case {
        std::int64_t size_milli;
        std::int64_t ex, ch, cap;
    } cases[] = {
        {10000, 5000, 6000, 7000},
        {1, 1, 1, 1},
        {2, 1, 1, 1},      // 0.002 pt: 1 (halves up), 8 / 5, 19 / 10
        {-10000, -5000, -6000, -7000},
        {12345, 6173, 7407, 8642},
    };
    for (const Case& c : cases) {
        const FontRelativeMetrics m = font_relative_metrics(style_of_size(c.size_milli), nullptr);
        EXPECT_EQ(m.ex, milli(c.ex)) << c.size_milli;
        EXPECT_EQ(m.ch, milli(c.ch)) << c.size_milli;
        EXPECT_EQ(m.cap, milli(c.cap)) << c.size_milli;
    }
    // 0.0015 pt holds 1.5 milli-points, rounded up to 2.
    ComputedStyle odd = style_of_size(0);
    odd.font_size = canvas::I32F32{static_cast<std::int64_t>(0.0015 * 4294967296.0)};
    EXPECT_EQ(font_relative_metrics(odd, nullptr).ex, milli(1));
}

TEST(StyleFontRelativeMetrics, LineHeightsAndRegistry) {
    ComputedStyle style = style_of_size(10000);
    EXPECT_EQ(font_relative_metrics(style, nullptr).lh, milli(12000));  // normal is 1.2 em
    style.line_height = *css::parse_line_height("2");
    style.root_line_height = milli(19200).value;
    const FontRelativeMetrics m = font_relative_metrics(style, nullptr);
    EXPECT_EQ(m.lh, milli(20000));
    EXPECT_EQ(m.rlh, milli(19200));

    std::ifstream file(std::string(QM_FIXTURES_DIR) + "/fonts/small_cff.otf", std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    fonts::FontRegistry registry;
    ASSERT_TRUE(fonts::register_font_data(registry, std::move(bytes), "Small", fonts::FontSourceKind::FontAsset).is_ok());
    style.font_name = css::SharedString(registry.faces.front().face_name);
    const auto measured = fonts::font_relative_unit_metrics(registry, *style.font_name, milli(10000));
    ASSERT_TRUE(measured);
    const FontRelativeMetrics from_font = font_relative_metrics(style, &registry);
    EXPECT_EQ(from_font.ex, measured->x_height);
    EXPECT_EQ(from_font.ch, measured->zero_advance);
    EXPECT_EQ(from_font.cap, measured->cap_height);
    EXPECT_EQ(from_font.lh, milli(20000));
    // A family the registry does not know keeps the default ratios.
    style.font_name = css::SharedString(std::string("Unknown Family"));
    EXPECT_EQ(font_relative_metrics(style, &registry).ex, milli(5000));
}

TEST(StyleFontRelativeLengths, Absolutize) {
    const struct Case {
        std::string text;
        CssLength expected;
    } cases[] = {
        {"2ex", CssLength::absolute(milli(10000))},
        {"calc(50% + 1ch)", CssLength::calc(css::CalcLength{milli(6000), 0.5f, 0.0f, 0.0f})},
        {"calc(1em + 1ex)", CssLength::calc(css::CalcLength{milli(5000), 0.0f, 1.0f, 0.0f})},
        {"calc(1em + 1ex - 1ex)", CssLength::em(1.0f)},
        {"1.5lh", CssLength::absolute(milli(18000))},
        {"calc(1rlh + 2pt)", CssLength::absolute(canvas::pt_add(milli(2000), canvas::pt_mul_div(milli(16000), 6, 5)))},
        {"12pt", CssLength::absolute(milli(12000))},
        {"50%", CssLength::percent(0.5f)},
    };
    const FontRelativeMetrics metrics = font_relative_metrics(style_of_size(10000), nullptr);
    for (const Case& c : cases) {
        const auto length = css::parse_css_length(c.text);
        ASSERT_TRUE(length) << c.text;
        EXPECT_EQ(absolutize_font_relative_length(metrics, *length), c.expected) << c.text;
    }
}

// Inside min(), max() and clamp(), however deep, the units take the style's metrics, as they do
// outside: lh is the line height of 2, ch 0.6 em without a face.
TEST(StyleFontRelativeLengths, AbsolutizeInsideComparisons) {
    ComputedStyle style = style_of_size(10000);
    style.line_height = *css::parse_line_height("2");
    const FontRelativeMetrics metrics = font_relative_metrics(style, nullptr);
    const struct Case {
        const char* text;
        Pt percentage_base;
        std::int64_t want_milli;
    } cases[] = {
        {"min(1lh, 100%)", milli(100000), 20000},
        {"min(1lh, 100%)", milli(15000), 15000},
        {"max(1em, 3ch)", milli(0), 18000},
        {"calc(1ex + max(1em, min(3ch, 50%)))", milli(100000), 23000},
        {"clamp(1ex, 10%, 1lh)", milli(1000000), 20000},
    };
    for (const Case& c : cases) {
        const auto length = css::parse_css_length(c.text);
        ASSERT_TRUE(length) << c.text;
        const CssLength absolute = absolutize_font_relative_length(metrics, *length);
        EXPECT_EQ(css::resolve_length_to_pt(absolute, c.percentage_base, milli(10000), milli(16000)), milli(c.want_milli))
            << c.text;
    }
    // A comparison is the only font-relative length of the style.
    style.width = *css::parse_css_length("min(1lh, 100%)");
    resolve_font_relative_lengths(style, nullptr);
    EXPECT_EQ(css::resolve_length_to_pt(style.width, milli(100000), milli(10000), milli(16000)), milli(20000));
}

TEST(StyleFontRelativeLengths, RewritesTheStyle) {
    ComputedStyle style = style_of_size(12000);
    style.width = *css::parse_css_length("2ex");
    style.margin[3] = *css::parse_css_length("1cap");
    style.tab_size = *css::parse_css_length("2ch");
    style.custom_lengths.mut()["--gap"] = *css::parse_css_length("1cap");
    style.custom_lengths.mut()["--plain"] = *css::parse_css_length("3pt");
    resolve_font_relative_lengths(style, nullptr);
    EXPECT_EQ(style.width, CssLength::absolute(milli(12000)));
    EXPECT_EQ(style.margin[3], CssLength::absolute(milli(8400)));
    EXPECT_EQ(style.tab_size, TabSize{CssLength::absolute(milli(14400))});
    EXPECT_EQ(style.custom_lengths->at("--gap"), CssLength::absolute(milli(8400)));
    EXPECT_EQ(style.custom_lengths->at("--plain"), CssLength::absolute(milli(3000)));
    style.tab_size = TabSizeNumber{4.0f};
    resolve_font_relative_lengths(style, nullptr);
    EXPECT_EQ(style.tab_size, TabSize{TabSizeNumber{4.0f}});
}

}  // namespace
}  // namespace qm::style
