#include "text/line_metrics.h"

#include "text/line_alignment.h"
#include "text_fixtures.h"

namespace qm::text {
namespace {

using namespace test;
using canvas::Pt;

TEST(ParagraphLineHeight, StoredNormalAndFontSpacing) {
    ParagraphStyle s = style_at(12345);
    EXPECT_EQ(milli(paragraph_line_height(nullptr, s)), 14814);  // 1.2 em, stored value ignored
    s.font_size = pt(-10000);
    EXPECT_EQ(milli(paragraph_line_height(nullptr, s)), -12000);
    s.line_height_normal = false;
    s.line_height = pt(-3000);
    EXPECT_EQ(milli(paragraph_line_height(nullptr, s)), -3000);

    QM_REQUIRE_FONT(kLiberationSans);
    ParagraphStyle liberation = style_at(12000);
    liberation.font_name = SharedString(std::string("Liberation Sans"));
    const fonts::FontFaceEntry* face = fonts::font_registry_lookup(*real_fonts(), "Liberation Sans");
    ASSERT_NE(face, nullptr);
    const std::int64_t sum = face->metrics.ascender - face->metrics.descender + face->metrics.line_gap;
    const std::int64_t spacing = (12000 * sum + 500) / 1000;
    EXPECT_EQ(milli(paragraph_line_height(real_fonts().get(), liberation)), std::max<std::int64_t>(14400, spacing));
    liberation.font_name = SharedString(std::string("Not Registered"));
    EXPECT_EQ(milli(paragraph_line_height(real_fonts().get(), liberation)), 14400);
}

TEST(EmphasisMarkExtents, OverAndUnderWithAndWithoutPixelSnap) {
    struct Case {
        std::int64_t font, line;
        bool under, snap;
        std::int64_t above, below;
    };
    const Case cases[] = {
        {12000, 14400, false, false, 8743, 0}, {12000, 14400, false, true, 8850, 0},
        {12000, 14400, true, false, 0, 8314},  {12000, 14400, true, true, 0, 8100},
        {10000, 12000, true, false, 0, 6929},  {10000, 12000, true, true, 0, 6750},
        {12000, 30000, false, false, 0, 0},    {10000, -5000, false, false, 24286, 0},
    };
    for (const Case& c : cases) {
        ParagraphStyle s = style_at(c.font);
        s.line_height_normal = false;
        s.line_height = pt(c.line);
        s.text_emphasis_style = 1;
        s.text_emphasis_position = c.under ? 1 : 0;
        s.css_derived = c.snap;
        const EmphasisMarkExtents e = emphasis_mark_extents(nullptr, s);
        EXPECT_EQ(milli(e.above), c.above) << c.font << c.under << c.snap;
        EXPECT_EQ(milli(e.below), c.below) << c.font << c.under << c.snap;
    }
    EXPECT_EQ(emphasis_mark_extents(nullptr, style_at(12000)), (EmphasisMarkExtents{}));
}

TEST(ParagraphLineBoxHeight, FirstLineStyleOnlyForLineZeroAndOnlyWhenInForce) {
    Paragraph p = paragraph_at("x", 12000);
    auto first = std::make_shared<FirstLineStyle>();
    first->style = style_at(20000);
    p.first_line_style = first;
    EXPECT_EQ(milli(paragraph_line_box_height(p, 0)), 24000);
    EXPECT_EQ(milli(paragraph_line_box_height(p, 1)), 14400);
    p.initial_letter = InitialLetter{};
    EXPECT_EQ(milli(paragraph_line_box_height(p, 0)), 14400);
    p.style.mut().text_emphasis_style = 1;
    EXPECT_EQ(milli(paragraph_line_box_height(p, 1)), 23143);
}

TEST(TextStyleLineMetrics, BaselineInTheLineBoxWithoutRegistry) {
    struct Case {
        std::int64_t font, line;
        bool css;
        std::int64_t baseline;
        bool odd_leading;
    };
    const Case cases[] = {
        {12000, 14400, false, 10800, false}, {12000, 14400, true, 10575, false},
        {12000, 9000, false, 8100, false},   {12000, 13500, true, 10500, true},
        {12000, 15000, true, 11250, true},   {12000, 14250, true, 10500, false},
        {10000, 12750, true, 9750, true},
    };
    for (const Case& c : cases) {
        ParagraphStyle s = style_at(c.font);
        s.css_derived = c.css;
        EXPECT_EQ(milli(text_style_line_metrics(s, nullptr, pt(c.line))), c.baseline) << c.font << " " << c.line;
        EXPECT_EQ(text_style_vertical_metrics(s, nullptr, pt(c.line)), c.odd_leading) << c.font << " " << c.line;
    }
}

TEST(ScaledFontVerticalMetrics, RealFacesAndMissingNames) {
    QM_REQUIRE_FONT(kLiberationSans);
    const auto liberation = scaled_font_vertical_metrics(*real_fonts(), "Liberation Sans", pt(12000));
    ASSERT_TRUE(liberation.has_value());
    EXPECT_EQ(milli(liberation->ascent), 10863);  // 1854 of 2048 units
    EXPECT_EQ(milli(liberation->descent), 2543);  // 434 of 2048 units
    EXPECT_FALSE(scaled_font_vertical_metrics(*real_fonts(), "Helvetica", pt(12000)).has_value());
    const auto negative = scaled_font_vertical_metrics(*real_fonts(), "Liberation Sans", pt(-12000));
    EXPECT_EQ(milli(negative->ascent), -10863);
}

TEST(FontCapHeight, FallbackSnapsSeventyPercentAndRealFacesMeasureH) {
    struct Case {
        std::int64_t font, cap;
    };
    const Case cases[] = {{12000, 8250}, {11000, 7500}, {13000, 9000}, {600, 750},
                          {300, 0},      {535, 750},    {-12000, -8250}};
    for (const Case& c : cases) EXPECT_EQ(milli(font_cap_height(nullptr, style_at(c.font))), c.cap) << c.font;

    QM_REQUIRE_FONT(kDejaVuSans);
    ParagraphStyle s = style_at(100000);
    s.font_name = SharedString(std::string("DejaVu Sans"));
    // DejaVu Sans: H is 1493 of 2048 units high; 72.9 pt snaps to 72.75 pt.
    EXPECT_EQ(milli(font_cap_height(real_fonts().get(), s)), 72750);
    s.font_weight = 700;  // the bold face's H is as high
    EXPECT_EQ(milli(font_cap_height(real_fonts().get(), s)), 72750);
    // Without its bold face the regular one is emboldened: 32 more units for synthetic bold.
    const auto regular = dejavu_faces({"DejaVuSans.ttf"});
    EXPECT_EQ(milli(font_cap_height(regular.get(), s)), 74250);
    s.no_synthetic_bold = true;
    EXPECT_EQ(milli(font_cap_height(regular.get(), s)), 72750);
}

TEST(AlignedLineOffset, SlackByAlignment) {
    struct Case {
        std::int64_t avail, line;
        TextAlignment align;
        std::int64_t offset;
    };
    const Case cases[] = {
        {100000, 60000, TextAlignment::Center, 20000}, {100000, 60000, TextAlignment::Right, 40000},
        {100000, 60000, TextAlignment::Left, 0},       {100000, 60000, TextAlignment::Justify, 0},
        {60000, 60000, TextAlignment::Right, 0},       {50000, 60000, TextAlignment::Center, 0},
        {3, 0, TextAlignment::Center, 2},              {3, 0, TextAlignment::Right, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(milli(aligned_line_offset(pt(c.avail), c.align, pt(c.line))), c.offset) << c.avail << " " << c.line;
    const Pt huge = Pt::from_raw(std::int64_t{2147483647} << 32);
    EXPECT_EQ(aligned_line_offset(huge, TextAlignment::Right, pt(-1000)), Pt::from_raw(canvas::kPtRawMax));
}

}  // namespace
}  // namespace qm::text
