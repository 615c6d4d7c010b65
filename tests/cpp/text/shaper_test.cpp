#include "text/shaper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shaping_fonts.h"

namespace qm::text {
namespace {

using namespace test;

struct Expected {
    std::uint16_t glyph;
    std::uint32_t cluster;
    std::int32_t x_advance;
    std::int32_t x_offset = 0;
    std::int32_t y_offset = 0;
};

struct ShapeCase {
    const char* name;
    std::string text;
    std::vector<Expected> glyphs;
};

std::string markers(bool kerning_off, bool ligatures_off) {
    std::string out;
    if (kerning_off) out += "\xF3\xB0\x80\x80";
    if (ligatures_off) out += "\xF3\xB0\x80\x81";
    return out;
}

class ShapeTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeTest, GlyphsClustersAndPositions) {
    const ShapeCase& c = GetParam();
    auto run = shape_font_bytes(shaping_test_font(), c.text);
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->units_per_em, 1000);
    ASSERT_EQ(run->glyphs.size(), c.glyphs.size());
    for (std::size_t i = 0; i < c.glyphs.size(); ++i) {
        const auto& g = run->glyphs[i];
        const Expected& e = c.glyphs[i];
        EXPECT_EQ(g.glyph_id, e.glyph) << "glyph " << i;
        EXPECT_EQ(g.cluster, e.cluster) << "glyph " << i;
        EXPECT_EQ(g.x_advance, e.x_advance) << "glyph " << i;
        EXPECT_EQ(g.x_offset, e.x_offset) << "glyph " << i;
        EXPECT_EQ(g.y_offset, e.y_offset) << "glyph " << i;
        EXPECT_EQ(g.y_advance, 0) << "glyph " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lookups, ShapeTest,
    testing::Values(
        ShapeCase{"LigatureSubstitution", "fi", {{kFI, 0, 520}}},
        ShapeCase{"LigaturesOffMarker", markers(false, true) + "fi", {{kF, 0, 300}, {kI, 1, 250}}},
        ShapeCase{"MultipleSubstitutionKeepsCluster", "x", {{kLowerA, 0, 500}, {kB, 0, 510}}},
        ShapeCase{"MultipleSubstitutionToNothing", "ha", {{kLowerA, 1, 500}}},
        ShapeCase{"AlternateTakesFirst", "y", {{kB, 0, 510}}},
        ShapeCase{"ChainingContext", "az", {{kLowerA, 0, 500}, {kD, 1, 530}}},
        ShapeCase{"ChainingContextNeedsBacktrack", "bz", {{kB, 0, 510}, {kZ, 1, 500}}},
        ShapeCase{"ExtensionSingle", "g", {{kD, 0, 530}}},
        // Run from the last glyph back, the first "e" sees the "c" the second became.
        ShapeCase{"ReverseChaining", "eea", {{kC, 0, 520}, {kC, 1, 520}, {kLowerA, 2, 500}}},
        ShapeCase{"ExtensionWrappedReverseChaining", "eeb", {{kC, 0, 520}, {kC, 1, 520}, {kB, 2, 510}}},
        ShapeCase{"Fraction", "1\xE2\x81\x84" "2", {{kOneNumr, 0, 300}, {kFractionAlt, 1, 150}, {kTwoDnom, 4, 300}}},
        ShapeCase{"PairKerning", "AV", {{kA, 0, 520}, {kV, 1, 600}}},
        ShapeCase{"PairKerningChains", "AVA", {{kA, 0, 520}, {kV, 1, 540}, {kA, 2, 600}}},
        ShapeCase{"KerningOffMarker", markers(true, false) + "AV", {{kA, 0, 600}, {kV, 1, 600}}},
        ShapeCase{"MarkToBase", "V\xCC\x81", {{kV, 0, 600}, {kAcute, 0, 0, -200, 700}}},
        ShapeCase{"MarkToMark", "V\xCC\x81\xCC\x81", {{kV, 0, 600}, {kAcute, 0, 0, -200, 700}, {kAcute, 0, 0, -200, 1000}}},
        ShapeCase{"MarksReorderedCanonically", "a\xCC\x81\xCC\xA3",
                  {{kLowerA, 0, 500}, {kDotBelow, 0, 0, -300, -10}, {kAcute, 0, 0, -100, 700}}},
        ShapeCase{"CompositionWhenFaceHasComposite", "A\xCC\x81", {{kAacute, 0, 600}}},
        // The acute shared the i's cluster, so it joins the ligature's.
        ShapeCase{"MarkToLigatureComponent", "fi\xCC\x81", {{kFI, 0, 520}, {kAcute, 0, 0, -220, 700}}},
        ShapeCase{"ArabicJoiningForms", "\xD8\xA8\xD9\x8A\xD8\xAA", {{kTehFina, 4, 740}, {kYehMedi, 2, 430}, {kBehInit, 0, 400}}},
        ShapeCase{"ArabicTransparentMark", "\xD8\xA8\xD9\x8E\xD8\xA8",
                  {{kBehFina, 4, 690}, {kFatha, 0, 0, 200, 800}, {kBehInit, 0, 400}}},
        ShapeCase{"RightToLeftMirroring", "(\xD7\x90", {{kAlefHebrew, 1, 600}, {kParenRight, 0, 310}}},
        ShapeCase{"SoftHyphenIsInvisible", "a\xC2\xAD" "b", {{kLowerA, 0, 500}, {kSpace, 1, 0}, {kB, 3, 510}}},
        ShapeCase{"EmSpaceFallbackWidth", "a\xE2\x80\x83", {{kLowerA, 0, 500}, {kSpace, 1, 1000}}},
        ShapeCase{"ThinSpaceFallbackWidth", "\xE2\x80\x89", {{kSpace, 0, 200}}},
        ShapeCase{"MathSpaceFallbackWidth", "\xE2\x81\x9F", {{kSpace, 0, 222}}},
        ShapeCase{"FigureSpaceTakesDigitAdvance", "\xE2\x80\x87", {{kSpace, 0, 500}}},
        ShapeCase{"PunctuationSpaceTakesPeriodAdvance", "\xE2\x80\x88", {{kSpace, 0, 240}}},
        ShapeCase{"UnmappedCharacterKeepsNotdef", "\xE2\x98\x83", {{kNotdef, 0, 500}}}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

TEST(ShapeTextRun, EmptyTextAndMarkersOnlyGiveNoGlyphs) {
    for (const std::string& text : {std::string(), markers(true, true)}) {
        auto run = shape_font_bytes(shaping_test_font(), text);
        ASSERT_TRUE(run.has_value());
        EXPECT_TRUE(run->glyphs.empty());
        EXPECT_EQ(run->units_per_em, 1000);
    }
}

TEST(ShapeTextRun, UnparseableFaceGivesNoTables) {
    const std::vector<std::uint8_t> junk{'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't', 0, 0};
    EXPECT_FALSE(fonts::read_face_tables(junk).has_value());
}

TEST(ShapeTextRun, ScriptMissingFromLayoutTablesShapesWithoutLookups) {
    const auto font = read_fixture("fonts/shaping/latin_only_gsub.ttf");
    // Cyrillic decides the script; the tables only know "latn": no ligature, no kerning, not a failure.
    auto run = shape_font_bytes(font, "\xD0\xB1" "fiAV");
    ASSERT_TRUE(run.has_value());
    std::vector<std::uint16_t> glyphs;
    for (const auto& g : run->glyphs) glyphs.push_back(g.glyph_id);
    EXPECT_EQ(glyphs, (std::vector<std::uint16_t>{7, 4, 5, 2, 3}));
    EXPECT_EQ(run->glyphs[3].x_advance, 600);
    // Latin text in the same face gets both.
    auto latin = shape_font_bytes(font, "fiAV");
    ASSERT_TRUE(latin.has_value());
    ASSERT_EQ(latin->glyphs.size(), 3u);
    EXPECT_EQ(latin->glyphs[0].glyph_id, 6);
    EXPECT_EQ(latin->glyphs[1].x_advance, 520);
}

TEST(ShapeTextRun, SelfExpandingSubstitutionIsBounded) {
    const auto font = read_fixture("fonts/shaping/self_expanding_gsub.ttf");
    for (std::size_t n : {1u, 10u, 100u}) {
        auto run = shape_font_bytes(font, std::string(n, 'x'));
        ASSERT_TRUE(run.has_value()) << n;
        EXPECT_GT(run->glyphs.size(), n);
        EXPECT_LE(run->glyphs.size(), 4 * n + 256) << n;
    }
}

TEST(RunDirection, FirstDecidingCharacterWins) {
    struct Case {
        const char* text;
        RunDirection expected;
    } cases[] = {
        {"abc", RunDirection::LeftToRight},
        {"abc \xD7\x90", RunDirection::RightToLeft},            // a Hebrew letter after Latin
        {"12 \xE2\x80\xAD\xD7\x90", RunDirection::LeftToRight},  // LRO after ASCII, before Hebrew
        {"\xE2\x80\xAD\xD7\x90", RunDirection::LeftToRight},   // LRO first
        {"\xE2\x80\xAE" "abc", RunDirection::RightToLeft},     // RLO
        {"\xE2\x80\xAC\xE2\x81\xA8" "abc", RunDirection::LeftToRight},  // PDF and FSI pass over
        {"\xF0\x9E\xB8\x80", RunDirection::RightToLeft},       // U+1EE00
        {"xy\xEF\xBB\xBF" "ab", RunDirection::LeftToRight},    // a byte order mark is no Arabic form
        {"\xEF\xBB\xBC", RunDirection::RightToLeft},          // U+FEFC, the last one
    };
    for (const auto& c : cases) EXPECT_EQ(detect_run_direction(c.text), c.expected) << c.text;
}

TEST(RunScript, FirstCharacterInATableRangeDecides) {
    struct Case {
        const char* text;
        const char* tag;
        bool arabic;
        bool devanagari;
    } cases[] = {
        {"12, ab", "latn", false, false},
        {"abc \xD8\xA8", "latn", false, false},
        {"1 \xD8\xA8", "arab", true, false},
        {"\xE0\xA4\x95", "dev2", false, true},
        {"\xE4\xB8\xAD", "hani", false, false},
        {"\xD0\xB1", "cyrl", false, false},
        {"123 !?", "DFLT", false, false},
        // The edges of the Latin range, and the first character past it.
        {"1 A", "latn", false, false},
        {"@[", "latn", false, false},
        {"\xC9\x8F", "latn", false, false},          // U+024F
        {"\xC9\x90 a", "latn", false, false},        // U+0250 is in no range: the letter after it decides
        {"\xC9\x90", "DFLT", false, false},
        {"\xCD\xB0", "grek", false, false},          // U+0370
        {"\xEF\xBB\xBF" "ab", "latn", false, false},   // U+FEFF belongs to no script
    };
    for (const auto& c : cases) {
        const RunProperties run = detect_run_script(c.text);
        EXPECT_EQ(run.script, fonts::make_tag(c.tag)) << c.text;
        EXPECT_EQ(run.arabic, c.arabic) << c.text;
        EXPECT_EQ(run.devanagari, c.devanagari) << c.text;
    }
}

}  // namespace
}  // namespace qm::text
