// The shaper's stages one at a time: Unicode tables, character records, joining, Devanagari
// reordering and attachment offsets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shaping_fonts.h"
#include "text/arabic_joining.h"
#include "text/attachment_offsets.h"
#include "text/char_records.h"
#include "text/devanagari_reorder.h"
#include "text/opentype_common_tables.h"
#include "text/unicode_tables.h"

namespace qm::text {
namespace {

GlyphRecords records_of(std::initializer_list<std::uint32_t> codepoints) {
    GlyphRecords out;
    std::uint32_t cluster = 0;
    for (std::uint32_t c : codepoints) {
        GlyphRecord r;
        r.codepoint = c;
        r.cluster = cluster++;
        out.push_back(r);
    }
    return out;
}

std::vector<std::uint32_t> codepoints_of(const GlyphRecords& records) {
    std::vector<std::uint32_t> out;
    for (const auto& r : records) out.push_back(r.codepoint);
    return out;
}

std::vector<std::uint32_t> clusters_of(const GlyphRecords& records) {
    std::vector<std::uint32_t> out;
    for (const auto& r : records) out.push_back(r.cluster);
    return out;
}

TEST(UnicodeTables, SizesAndSampleValues) {
    const UnicodeTableSizes sizes = unicode_table_sizes();
    EXPECT_EQ(sizes.combining_class_ranges, 382u);
    EXPECT_EQ(sizes.decompositions, 2061u);
    EXPECT_EQ(sizes.decomposition_chars, 3087u);
    EXPECT_EQ(sizes.compositions, 1026u);
    EXPECT_EQ(sizes.joining_type_ranges, 182u);
    EXPECT_EQ(sizes.mark_or_format_ranges, 348u);
    EXPECT_EQ(sizes.mirror_pairs, 428u);
    EXPECT_EQ(sizes.decimal_digit_ranges, 62u);
    EXPECT_EQ(sizes.bidi_class_ranges, 712u);
    EXPECT_EQ(sizes.upper_case_mappings, 1525u);
    EXPECT_EQ(sizes.lower_case_mappings, 1433u);
    EXPECT_EQ(sizes.lowercase_ranges, 669u);
    EXPECT_EQ(sizes.cased_ranges, 155u);
    EXPECT_EQ(sizes.case_ignorable_ranges, 427u);
    EXPECT_EQ(sizes.spacing_mark_ranges, 177u);

    EXPECT_EQ(canonical_combining_class(0x0301), 230);
    EXPECT_EQ(canonical_combining_class(0x0323), 220);
    EXPECT_EQ(canonical_combining_class(U'a'), 0);
    const auto a_ring = canonical_decomposition(0x00C5);
    EXPECT_EQ(std::vector<char32_t>(a_ring.begin(), a_ring.end()), (std::vector<char32_t>{U'A', 0x030A}));
    const auto angstrom = canonical_decomposition(0x212B);
    EXPECT_EQ(std::vector<char32_t>(angstrom.begin(), angstrom.end()), (std::vector<char32_t>{0x00C5}));
    EXPECT_TRUE(canonical_decomposition(0xAC00).empty());  // Hangul is arithmetic
    EXPECT_EQ(canonical_composition(0x0915, 0x093C), 0x0958u);  // an exclusion still composes
    EXPECT_EQ(canonical_composition(U'A', 0x030A), 0x00C5u);
    EXPECT_EQ(canonical_composition(U'A', U'B'), std::nullopt);
    // The edges of the answers known without a search: the first combining class range and the
    // smallest second character of any composition.
    EXPECT_EQ(canonical_combining_class(0x02FF), 0);
    EXPECT_EQ(canonical_combining_class(0x0300), 230);
    EXPECT_EQ(canonical_composition(U'A', 0x0300), 0x00C0u);
    EXPECT_EQ(canonical_composition(U'A', 0x02FF), std::nullopt);
    EXPECT_EQ(joining_type(0x0628), JoiningType::DualJoining);
    EXPECT_EQ(joining_type(0x0627), JoiningType::RightJoining);
    EXPECT_EQ(joining_type(0x064E), JoiningType::Transparent);  // Mn, not listed
    EXPECT_EQ(joining_type(0x200D), JoiningType::DualJoining);
    EXPECT_EQ(joining_type(0x200C), JoiningType::NonJoining);
    EXPECT_EQ(joining_type(0x0710), JoiningType::Alaph);
    EXPECT_EQ(joining_type(0x0715), JoiningType::DalathRish);
    EXPECT_EQ(joining_type(U'a'), JoiningType::NonJoining);
    EXPECT_EQ(bidi_mirroring_glyph(U'('), U')');
    EXPECT_EQ(bidi_mirroring_glyph(U'a'), std::nullopt);
    EXPECT_TRUE(is_decimal_digit(0x0660));
    EXPECT_FALSE(is_decimal_digit(0x00B2));
}

TEST(CharRecords, DecomposeOnlyWhatTheFaceLacks) {
    const auto font = test::shaping_test_font();
    const ShapingFace face = *fonts::read_face_tables(font);
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::uint32_t> codepoints;
        std::vector<std::uint32_t> clusters;
    } cases[] = {
        // The face has U+00C1: kept whole.
        {"Precomposed", "\xC3\x81", {0x00C1}, {0}},
        // The face lacks U+00E1 but has a and U+0301.
        {"Decomposed", "\xC3\xA1", {U'a', 0x0301}, {0, 0}},
        // The face lacks U+030A: U+00C5 stays one record with glyph 0.
        {"PartMissing", "\xC3\x85", {0x00C5}, {0}},
        // The face lacks U+0E33 and its parts: decomposed without a check.
        {"SaraAm", "\xE0\xB8\xB3", {0x0E4D, 0x0E32}, {0, 0}},
    };
    for (const Case& c : cases) {
        GlyphRecords records;
        push_text_records(face, c.text, records);
        EXPECT_EQ(codepoints_of(records), c.codepoints) << c.name;
        EXPECT_EQ(clusters_of(records), c.clusters) << c.name;
    }
}

TEST(CharRecords, MarksReorderedAndMergedIntoTheirBase) {
    GlyphRecords records = records_of({U'A', 0x0301, 0x0323, U'b', 0x0301});
    reorder_marks(records);
    EXPECT_EQ(codepoints_of(records), (std::vector<std::uint32_t>{U'A', 0x0323, 0x0301, U'b', 0x0301}));
    EXPECT_EQ(clusters_of(records), (std::vector<std::uint32_t>{0, 0, 0, 3, 3}));
    // A leading mark sequence keeps the smallest of its own clusters.
    GlyphRecords leading = records_of({0x0301, 0x0323, U'a'});
    leading[0].cluster = 5;
    leading[1].cluster = 4;
    reorder_marks(leading);
    EXPECT_EQ(codepoints_of(leading), (std::vector<std::uint32_t>{0x0323, 0x0301, U'a'}));
    EXPECT_EQ(clusters_of(leading), (std::vector<std::uint32_t>{4, 4, 2}));
}

TEST(ArabicJoining, FormsFromTheStateTable) {
    const auto none = ArabicForm::None;
    struct Case {
        const char* name;
        std::vector<std::uint32_t> text;
        std::vector<ArabicForm> forms;
    } cases[] = {
        {"BehYehTeh", {0x0628, 0x064A, 0x062A}, {ArabicForm::Init, ArabicForm::Medi, ArabicForm::Fina}},
        {"AlefBeh", {0x0627, 0x0628}, {ArabicForm::Isol, ArabicForm::Isol}},
        {"TransparentFatha", {0x0628, 0x064E, 0x0628}, {ArabicForm::Init, none, ArabicForm::Fina}},
        {"Alaph", {0x0628, 0x0710}, {ArabicForm::Init, ArabicForm::Fina}},
        {"NonJoiningBreaks", {0x0628, U' ', 0x0628}, {ArabicForm::Isol, none, ArabicForm::Isol}},
    };
    for (const Case& c : cases) {
        GlyphRecords records;
        for (std::uint32_t cp : c.text) records.push_back(GlyphRecord{.codepoint = cp});
        arabic_joining_forms(records);
        std::vector<ArabicForm> forms;
        for (const auto& r : records) forms.push_back(r.arabic_form);
        EXPECT_EQ(forms, c.forms) << c.name;
    }
}

TEST(ArabicJoining, LettersJoinAcrossTheEdgeOfTwoTexts) {
    struct Case {
        const char* name;
        const char* before;
        const char* after;
        bool joins;
    } cases[] = {
        {"dual-joining teh, then right-joining alef", "\u0643\u062A", "\u0627", true},
        {"dual-joining on both sides", "\u0628", "\u064A\u062A", true},
        {"a mark at the end is passed over", "\u0628\u064E", "\u064A", true},
        {"a mark at the start too", "\u0628", "\u0651\u064A", true},
        {"right-joining alef joins nothing after it", "\u0627", "\u0628", false},
        {"non-joining hamza", "\u0621", "\u0628", false},
        {"Latin", "abc", "\u0628", false},
        {"a space between", "\u0628 ", "\u0628", false},
        {"nothing but marks", "\u064E", "\u0628", false},
        {"empty text", "", "\u0628", false},
        // A sequence cut short at the end is U+FFFD, which joins nothing.
        {"broken sequence at the end", "\u0628\xD8", "\u0628", false},
        {"Syriac beth then alaph", "\u0712", "\u0710", true},
    };
    for (const Case& c : cases) EXPECT_EQ(letters_join_across(c.before, c.after), c.joins) << c.name;
}

TEST(DevanagariReorder, InitialAndFinal) {
    constexpr std::uint16_t kRaGlyph = 7;
    constexpr std::uint16_t kRephGlyph = 8;
    struct Case {
        const char* name;
        std::vector<std::uint32_t> text;
        bool form_reph;  // stand in for "rphf": RA and virama become one reph record
        std::vector<std::uint32_t> after;
        std::vector<std::uint32_t> clusters;
    } cases[] = {
        // KA, I: the matra moves before KA and takes its cluster.
        {"PreBaseMatra", {0x0915, 0x093F}, false, {0x093F, 0x0915}, {0, 0}},
        // DA, U, NA, I, YA, AA: each syllable keeps its own matra (the I goes before NA only).
        {"MatraStaysInItsSyllable", {0x0926, 0x0941, 0x0928, 0x093F, 0x092F, 0x093E}, false,
         {0x0926, 0x0941, 0x093F, 0x0928, 0x092F, 0x093E}, {0, 0, 2, 2, 4, 4}},
        // SA, virama, THA, I with no half form for SA: the matra follows the visible virama.
        {"MatraAfterExplicitVirama", {0x0938, 0x094D, 0x0925, 0x093F}, false, {0x0938, 0x094D, 0x093F, 0x0925},
         {0, 0, 0, 0}},
        // RA, virama, KA: the reph goes after KA, all in one cluster.
        {"Reph", {0x0930, 0x094D, 0x0915}, true, {0x0915, 0x0930}, {0, 0}},
        // Without a reph form the RA and virama keep their place and their cluster.
        {"RephNotFormed", {0x0930, 0x094D, 0x0915}, false, {0x0930, 0x094D, 0x0915}, {0, 0, 2}},
        // RA, virama, MA, AA, anusvara: the reph follows the matra and precedes the anusvara;
        // the records it passed share its cluster.
        {"RephBeforeModifier", {0x0930, 0x094D, 0x092E, 0x093E, 0x0902}, true, {0x092E, 0x093E, 0x0930, 0x0902},
         {0, 0, 0, 2}},
        // KA, virama, RA, I: RA takes its below-base form, so KA is the base and the matra goes
        // before it.
        {"BelowBaseRa", {0x0915, 0x094D, 0x0930, 0x093F}, false, {0x093F, 0x0915, 0x094D, 0x0930}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        GlyphRecords records;
        std::uint32_t cluster = 0;
        for (std::uint32_t cp : c.text)
            records.push_back(GlyphRecord{.cluster = cluster++, .codepoint = cp, .glyph_id = cp == 0x0930 ? kRaGlyph : std::uint16_t{1}});
        indic_initial_reorder(records);
        if (c.form_reph) {
            records[0].glyph_id = kRephGlyph;
            records.erase(records.begin() + 1);
        }
        indic_final_reorder(records, kRaGlyph);
        EXPECT_EQ(codepoints_of(records), c.after) << c.name;
        EXPECT_EQ(clusters_of(records), c.clusters) << c.name;
    }
}

TEST(DevanagariReorder, BasicFeaturesFollowThePosition) {
    // RA, virama, KA, virama, SSA, virama, RA, U: reph, a half form before the base SSA, and a
    // below-base RA with the matra after it.
    GlyphRecords records = records_of({0x0930, 0x094D, 0x0915, 0x094D, 0x0937, 0x094D, 0x0930, 0x0941});
    indic_initial_reorder(records);
    std::string rphf, half, blwf, pstf;
    for (const GlyphRecord& r : records) {
        rphf += indic_feature_applies(fonts::make_tag("rphf"), r) ? '1' : '0';
        half += indic_feature_applies(fonts::make_tag("half"), r) ? '1' : '0';
        blwf += indic_feature_applies(fonts::make_tag("blwf"), r) ? '1' : '0';
        pstf += indic_feature_applies(fonts::make_tag("pstf"), r) ? '1' : '0';
    }
    EXPECT_EQ(rphf, "11000000");
    EXPECT_EQ(half, "11110000");
    EXPECT_EQ(blwf, "11110111");
    EXPECT_EQ(pstf, "00000111");
    EXPECT_TRUE(indic_feature_applies(fonts::make_tag("nukt"), records[4]));
}

TEST(AttachmentOffsets, ChainsMarksAndCycles) {
    // Mark after a base, left to right and right to left.
    for (bool rtl : {false, true}) {
        GlyphRecords r(2);
        r[0].x_advance = 600;
        r[1].mark_attached = true;
        r[1].mark_base = 0;
        r[1].mark_dx = -300;
        r[1].mark_dy = 50;
        resolve_attachment_offsets(r, rtl);
        EXPECT_EQ(r[1].x_offset, rtl ? -300 : -900);
        EXPECT_EQ(r[1].y_offset, 50);
    }
    // A cursive chain accumulates y offsets.
    GlyphRecords chain(3);
    for (std::size_t i = 0; i < 3; ++i) chain[i].y_offset = static_cast<std::int32_t>(10 * (i + 1));
    chain[1].cursive_attached = true;
    chain[1].cursive_parent = 0;
    chain[2].cursive_attached = true;
    chain[2].cursive_parent = 1;
    resolve_attachment_offsets(chain, false);
    EXPECT_EQ(chain[2].y_offset, 60);
    EXPECT_EQ(chain[1].y_offset, 30);
    // A parent index past the run is ignored; a cycle stops at the glyph in progress.
    GlyphRecords cycle(2);
    cycle[0].mark_attached = true;
    cycle[0].mark_base = 1;
    cycle[0].mark_dy = 5;
    cycle[1].mark_attached = true;
    cycle[1].mark_base = 0;
    cycle[1].mark_dy = 7;
    cycle[1].y_offset = 100;
    resolve_attachment_offsets(cycle, false);
    EXPECT_EQ(cycle[1].y_offset, 100);
    EXPECT_EQ(cycle[0].y_offset, 105);
    GlyphRecords stray(1);
    stray[0].mark_attached = true;
    stray[0].mark_base = 1;
    stray[0].x_offset = 42;
    resolve_attachment_offsets(stray, false);
    EXPECT_EQ(stray[0].x_offset, 42);
    // A long chain resolves without recursion.
    GlyphRecords long_chain(200000);
    for (std::size_t i = 1; i < long_chain.size(); ++i) {
        long_chain[i].cursive_attached = true;
        long_chain[i].cursive_parent = static_cast<std::uint32_t>(i - 1);
        long_chain[i].y_offset = 1;
    }
    resolve_attachment_offsets(long_chain, false);
    EXPECT_EQ(long_chain.back().y_offset, 199999);
}

TEST(LayoutTables, FeatureFilterAndSkipsWithoutGdef) {
    const auto tags = feature_tags({"ccmp", "kern", "liga", "clig", "calt"});
    EXPECT_EQ(filter_feature_tags(tags, false, false), feature_tags({"ccmp", "calt"}));
    EXPECT_EQ(filter_feature_tags(tags, true, false), feature_tags({"ccmp", "kern", "calt"}));
    const LookupFlagsContext ignore_marks{false, 0, kLookupIgnoreMarks};
    EXPECT_TRUE(skips_glyph(GdefTable{}, 5, 0x0301, ignore_marks));
    EXPECT_FALSE(skips_glyph(GdefTable{}, 5, U'a', ignore_marks));
    // Mark filtering without a version 1.2 GDEF skips every mark.
    const LookupFlagsContext filtering{true, 0, kLookupUseMarkFilteringSet};
    EXPECT_TRUE(skips_glyph(GdefTable{}, 5, 0x0301, filtering));
    EXPECT_FALSE(skips_glyph(GdefTable{}, 5, U'a', filtering));
}

}  // namespace
}  // namespace qm::text
