#include "text/ellipse_path.h"
#include "text/line_metrics.h"
#include "text/upright_metrics.h"
#include "text/upright_runs.h"
#include "text_fixtures.h"

namespace qm::text {
namespace {

using namespace test;
using style::TextOrientation;
using style::WritingMode;

TEST(SplitUprightRuns, OrientationAndWritingMode) {
    struct Case {
        TextOrientation orientation;
        WritingMode mode;
        const char* text;
        std::vector<OrientationRun> runs;
    };
    const Case cases[] = {
        {TextOrientation::Mixed, WritingMode::VerticalRl, "", {}},
        {TextOrientation::Mixed, WritingMode::VerticalRl, "\xE6\xBC\xA2" "ab\xE3\x81\x8B",
         {{true, "\xE6\xBC\xA2"}, {false, "ab"}, {true, "\xE3\x81\x8B"}}},
        {TextOrientation::Mixed, WritingMode::VerticalLr, "\xE6\xBC\xA2 \xE5\xAD\x97",
         {{true, "\xE6\xBC\xA2"}, {false, " "}, {true, "\xE5\xAD\x97"}}},
        {TextOrientation::Upright, WritingMode::VerticalRl, "ab\xE6\xBC\xA2", {{true, "ab\xE6\xBC\xA2"}}},
        {TextOrientation::Sideways, WritingMode::VerticalRl, "ab\xE6\xBC\xA2", {{false, "ab\xE6\xBC\xA2"}}},
        {TextOrientation::Upright, WritingMode::SidewaysRl, "ab\xE6\xBC\xA2", {{false, "ab\xE6\xBC\xA2"}}},
        {TextOrientation::Mixed, WritingMode::SidewaysLr, "\xE6\xBC\xA2", {{false, "\xE6\xBC\xA2"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_upright_runs(c.orientation, c.mode, c.text), c.runs) << c.text;
    EXPECT_FALSE(upright_in_mixed_orientation(0x3190));  // kanbun
    EXPECT_FALSE(upright_in_mixed_orientation(0x31F0));  // katakana phonetic extensions
    EXPECT_TRUE(upright_in_mixed_orientation(0x31EF));
    EXPECT_TRUE(upright_in_mixed_orientation(0x3200));
}

TEST(UprightCharMetrics, WithoutRegistryTheFontSizeSnappedAndAtLeastOnePoint) {
    struct Case {
        std::int64_t font;
        bool snap;
        std::int64_t advance;
    };
    for (const Case& c : {Case{10000, true, 9750}, Case{10125, true, 10500}, Case{10000, false, 10000},
                          Case{500, true, 1000}, Case{500, false, 1000}}) {
        Paragraph p = paragraph_at("", c.font);
        p.style.mut().css_derived = c.snap;
        EXPECT_EQ(upright_char_metrics(p, 0x6F22), (UprightCharMetrics{pt(c.advance), pt(0), pt(0)})) << c.font;
    }
}

TEST(UprightCharMetrics, VerticalTablesOfARealFaceAndTheAscentDescentPath) {
    const char* wqy = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    QM_REQUIRE_FONT(kDejaVuSans);
    QM_REQUIRE_FONT(wqy);
    auto registry = std::make_shared<fonts::FontRegistry>();
    fonts::register_font_file(*registry, kDejaVuSans, fonts::FontSourceKind::ConfiguredFontFile);
    fonts::register_font_file(*registry, wqy, fonts::FontSourceKind::ConfiguredFontFile);
    // The collection's face is filed under the names the registry reads from it.
    std::string wqy_name;
    for (const auto& [key, index] : registry->family_map)
        if (registry->faces.at(index).source_label.find("wqy") != std::string::npos) wqy_name = key;
    ASSERT_FALSE(wqy_name.empty());
    ParagraphStyle s = style_at(12000);
    s.font_name = SharedString(std::string("DejaVu Sans"));
    s.font_fallbacks = {SharedString(wqy_name)};
    const Paragraph p = Paragraph::from_text("", s).with_font_registry(registry);

    // 漢 falls back to WenQuanYi, which has vhea/vmtx: advance 2048 of 2048 units, vertical
    // origin yMax 1664 + top side bearing 1664 (a glyph past the long metrics).
    const UprightCharMetrics han = upright_char_metrics(p, 0x6F22);
    EXPECT_EQ(milli(han.advance), 12000);
    EXPECT_EQ(milli(han.origin_shift), 19500 - 12000);
    const auto run_metrics = scaled_font_vertical_metrics(*registry, wqy_name, pt(12000));
    const auto primary_metrics = scaled_font_vertical_metrics(*registry, "DejaVu Sans", pt(12000));
    ASSERT_TRUE(run_metrics.has_value());
    ASSERT_TRUE(primary_metrics.has_value());
    const ScaledVerticalMetrics run = *run_metrics;
    const ScaledVerticalMetrics primary = *primary_metrics;
    auto half = [](std::int64_t x) { return x < 0 ? -((-x + 1) / 2) : (x + 1) / 2; };
    EXPECT_EQ(milli(han.center_shift), half(milli(run.ascent) - milli(run.descent)) -
                                           half(milli(primary.ascent) - milli(primary.descent)));

    // "A" stays in DejaVu Sans, which has no vertical tables: ascent plus descent.
    const UprightCharMetrics a = upright_char_metrics(p, U'A');
    const std::int64_t extent = milli(primary.ascent) + milli(primary.descent);
    EXPECT_EQ(milli(a.advance), extent);
    EXPECT_EQ(milli(a.origin_shift), std::min<std::int64_t>(0, half(12000 - extent)));
    EXPECT_EQ(milli(a.center_shift), 0);
}

TEST(AppendEllipsePath, WorkedOutlineAndMirroredRadii) {
    canvas::Canvas canvas = canvas::canvas_new(pt(500000), pt(500000));
    append_ellipse_path(canvas, pt(100000), pt(200000), pt(10000), pt(5000));
    const auto& c = canvas.commands();
    ASSERT_EQ(c.size(), 6u);
    EXPECT_EQ(*c[0].get_if<canvas::MoveTo>(), (canvas::MoveTo{pt(110000), pt(200000)}));
    EXPECT_EQ(*c[1].get_if<canvas::CurveTo>(),
              (canvas::CurveTo{pt(110000), pt(202761), pt(105523), pt(205000), pt(100000), pt(205000)}));
    EXPECT_EQ(*c[2].get_if<canvas::CurveTo>(),
              (canvas::CurveTo{pt(94477), pt(205000), pt(90000), pt(202761), pt(90000), pt(200000)}));
    EXPECT_EQ(*c[3].get_if<canvas::CurveTo>(),
              (canvas::CurveTo{pt(90000), pt(197239), pt(94477), pt(195000), pt(100000), pt(195000)}));
    EXPECT_EQ(*c[4].get_if<canvas::CurveTo>(),
              (canvas::CurveTo{pt(105523), pt(195000), pt(110000), pt(197239), pt(110000), pt(200000)}));
    EXPECT_NE(c[5].get_if<canvas::ClosePath>(), nullptr);

    canvas::Canvas mirrored = canvas::canvas_new(pt(100000), pt(100000));
    append_ellipse_path(mirrored, pt(0), pt(0), pt(-1000), pt(1000));
    EXPECT_EQ(*mirrored.commands()[0].get_if<canvas::MoveTo>(), (canvas::MoveTo{pt(-1000), pt(0)}));
    EXPECT_EQ(mirrored.commands()[1].get_if<canvas::CurveTo>()->x1, pt(-1000));
    EXPECT_EQ(mirrored.commands()[1].get_if<canvas::CurveTo>()->x2, pt(-552));
}

}  // namespace
}  // namespace qm::text
