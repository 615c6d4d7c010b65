#include "text/text_measure.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "../base/temp_directory.h"
#include "base/keyword_text.h"
#include "fonts/text_width.h"
#include "text/font_resolution.h"
#include "text/run_drawing.h"
#include "text/text_spacing.h"
#include "text/unicode_case.h"
#include "text_fixtures.h"
#include "trace/event_log.h"

namespace qm::text {
namespace {

using namespace test;
using canvas::Pt;

TEST(StripSoftHyphens, CopiesOnlyWhenOneIsPresent) {
    EXPECT_FALSE(strip_soft_hyphens("plain").has_value());
    EXPECT_EQ(strip_soft_hyphens("\xC2\xAD"), std::string());
    EXPECT_EQ(strip_soft_hyphens("hy\xC2\xADphen\xC2\xAD" "ation"), std::string("hyphenation"));
}

TEST(ApplyTextSpacing, LettersBetweenCharactersWordsPerSpaceNeverNegative) {
    struct Case {
        std::int64_t width, letter, word;
        const char* text;
        std::int64_t expected;
    };
    const Case cases[] = {
        {10000, 1000, 0, "a", 10000},            // one character: no letter spacing
        {10000, 1000, 0, "abcde", 14000},        // four gaps
        {10000, 0, 2000, "a b c", 14000},        // two U+0020
        {10000, 0, 2000, "a\xC2\xA0" "b", 10000},  // a no-break space is no word separator
        {5000, -3000, 0, "abc", 0},              // clamped at 0, not -1 pt
        {0, 1000, 2000, "a b", 4000},
        {10000, 1000, 0, "a\xCC\x81" "b", 11000},   // none before a combining mark
        {10000, 1000, 0, "\xD8\xA8\xD9\x8A\xD8\xAA", 10000},  // none inside a cursive (Arabic) word
        {10000, 1000, 0, "\xD8\xA8 \xD8\xA8", 12000},          // but next to its spaces
        {10000, 1000, 0, "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7", 10000},  // none around a virama
    };
    for (const Case& c : cases)
        EXPECT_EQ(milli(apply_text_spacing(pt(c.width), pt(c.letter), pt(c.word), c.text)), c.expected) << c.text;
}

TEST(SpacedPieces, CutWhereSpacingFalls) {
    struct Case {
        const char* text;
        std::int64_t letter, word;
        std::vector<SpacedPiece> pieces;
    };
    const Case cases[] = {
        {"ab c", 0, 0, {{0, 4, pt(0)}}},
        {"ab c", 1000, 2000, {{0, 1, pt(1000)}, {1, 2, pt(1000)}, {2, 3, pt(3000)}, {3, 4, pt(0)}}},
        {"ab c", 0, 2000, {{0, 2, pt(0)}, {2, 3, pt(2000)}, {3, 4, pt(0)}}},
        // An Arabic word stays whole; spacing falls only around its space.
        {"\xD8\xA8\xD9\x8A\xD8\xAA \xD8\xA8", 1000, 0, {{0, 6, pt(1000)}, {6, 7, pt(1000)}, {7, 9, pt(0)}}},
    };
    for (const Case& c : cases) EXPECT_EQ(spaced_pieces(c.text, pt(c.letter), pt(c.word)), c.pieces) << c.text;
}

TEST(ResolveTabWidth, EveryFormOfTabSize) {
    struct Case {
        style::TabSize tab;
        std::int64_t font, space, expected;
    };
    const Case cases[] = {
        {style::InitialKeyword{}, 10000, 3000, 24000},
        {style::TabSizeNumber{4.0f}, 10000, 3000, 12000},
        {style::TabSizeNumber{-2.0f}, 10000, 3000, 0},
        {style::TabSizeNumber{std::numeric_limits<float>::infinity()}, 10000, 3000, 24000},
        {style::TabSizeNumber{2.5f}, 10000, 3333, 8332},  // single-precision product
        {CssLength::em(2.0f), 10000, 3000, 20000},
        {CssLength::percent(0.5f), 10000, 3000, 0},
    };
    for (const Case& c : cases) {
        ParagraphStyle s = style_at(c.font);
        s.tab_size = c.tab;
        EXPECT_EQ(milli(resolve_tab_width(s, pt(c.space))), c.expected);
    }
}

TEST(NextTabStop, StopsCountFromTheOriginAndAPenOnAStopMovesAWholeTab) {
    EXPECT_EQ(milli(next_tab_stop(pt(0), pt(7000), pt(20000), pt(0))), 20000);
    EXPECT_EQ(milli(next_tab_stop(pt(0), pt(20000), pt(20000), pt(0))), 40000);
    EXPECT_EQ(milli(next_tab_stop(pt(100000), pt(107000), pt(20000), pt(0))), 120000);
    EXPECT_EQ(milli(next_tab_stop(pt(0), pt(7000), pt(0), pt(3000))), 7000);
}

// A stop nearer than the minimum distance is passed: a pen a rounding short of a stop (eight
// monospace digits against eight rounded spaces) moves to the next one, not by nothing.
TEST(NextTabStop, AStopNearerThanTheMinimumDistanceIsPassed) {
    struct Case {
        std::int64_t pen, min_distance, expected;
    };
    const Case cases[] = {
        {48164, 3010, 96336}, {47000, 3010, 96336}, {45000, 3010, 48168}, {45158, 3010, 48168},
        {48168, 3010, 96336}, {48164, 0, 48168},
    };
    for (const Case& c : cases)
        EXPECT_EQ(milli(next_tab_stop(pt(0), pt(c.pen), pt(48168), pt(c.min_distance))), c.expected) << c.pen;
}

TEST(TextWidthCache, KeepsSixtyFourNewestAndMovesAStoredTextToTheBack) {
    TextWidthEntries entries;
    for (int i = 0; i < 65; ++i) text_width_cache_insert(entries, "t" + std::to_string(i), pt(i));
    ASSERT_EQ(entries.size(), kTextWidthCacheCapacity);
    EXPECT_FALSE(text_width_cache_find(entries, "t0").has_value());
    EXPECT_EQ(entries.front().text, "t1");
    text_width_cache_insert(entries, "t1", pt(7));
    EXPECT_EQ(entries.size(), kTextWidthCacheCapacity);
    EXPECT_EQ(entries.back().text, "t1");
    EXPECT_EQ(text_width_cache_find(entries, "t1"), pt(7));
}

// Without a registry text is drawn in the standard-14 variant of its family, and measured with
// that face's advances in 1/1000 em (Helvetica a 556 b 556 c 500 é 556 t 278; Helvetica-Bold
// b 611 c 556; Times-Italic a 500 b 500 c 444; Courier 600).
TEST(MeasureTextSegment, WithoutRegistryTextMeasuresInTheStandardVariantOfItsFamily) {
    const css::FontStyle italic{css::FontStyle::Kind::Italic, 1400};
    struct Case {
        const char* family;
        std::uint16_t weight;
        css::FontStyle style;
        const char* text;
        std::int64_t font, expected;
    };
    const Case cases[] = {
        {"Helvetica", 400, {}, "", 10000, 0},
        {"Helvetica", 400, {}, "abc", 10000, 16120},
        {"Helvetica", 400, {}, "\xC3\xA9t\xC3\xA9", 10000, 13900},
        {"Helvetica", 700, {}, "abc", 10000, 17230},
        {"Times New Roman", 400, italic, "abc", 10000, 14440},
        {"Unknown Face", 400, {}, "abc", 10000, 16120},  // drawn in Helvetica
        {"Courier", 400, {}, "abc", 1000, 1800},        // the real width, however small
        // A character WinAnsiEncoding cannot write keeps 0.6 em, at least 1 pt.
        {"Helvetica", 400, {}, "a\xE2\x86\x92", 10000, 5560 + 6000},
        {"Helvetica", 400, {}, "\xE2\x86\x92", 1000, 1000},
        {"Helvetica", 400, {}, "a\xC2\xAD" "b", 10000, 11120},  // the soft hyphen does not count
        {"Helvetica", 400, {}, "\xC2\xAD", 10000, 0},
    };
    for (const Case& c : cases) {
        Paragraph paragraph = paragraph_at("", c.font);
        paragraph.style.mut().font_name = SharedString(std::string(c.family));
        paragraph.style.mut().font_weight = c.weight;
        paragraph.style.mut().font_style = c.style;
        EXPECT_EQ(milli(measure_text_segment(paragraph, c.text)), c.expected) << c.family << " " << c.text;
    }
}

TEST(MeasureTextSegment, SpacingTabsAndSmallCaps) {
    Paragraph spaced = paragraph_at("");
    spaced.style.mut().letter_spacing = pt(1000);
    spaced.style.mut().word_spacing = pt(2000);
    EXPECT_EQ(milli(measure_text_segment(spaced, "a b")), 18000 + 2000 + 2000);

    Paragraph tabbed = paragraph_at("");
    tabbed.style.mut().tab_size = CssLength::absolute(pt(20000));
    EXPECT_EQ(milli(measure_text_segment(tabbed, "a\tb")), 20000 + 6000);
    EXPECT_EQ(milli(measure_text_segment(tabbed, "\t")), 20000);
    EXPECT_EQ(milli(measure_text_segment(tabbed, "abcd\t")), 40000);  // 24 pt passes the first stop
    Paragraph untabbed = paragraph_at("");
    untabbed.style.mut().tab_size = CssLength::absolute(pt(0));
    EXPECT_EQ(milli(measure_text_segment(untabbed, "a\tb")), 12000);

    Paragraph caps = paragraph_at("", 12000);
    caps.style.mut().small_caps = 1;
    // A at 12 pt (7.2 pt), B at 8.25 pt (4.95 pt).
    EXPECT_EQ(milli(measure_text_segment(caps, "Ab")), 7200 + 4950);
    EXPECT_EQ(milli(measure_text_segment(caps, "AB12")), 4 * 7200);
    // A tab between two lower-case letters is a run of its own: one tab width.
    caps.style.mut().tab_size = CssLength::absolute(pt(30000));
    EXPECT_EQ(milli(measure_text_segment(caps, "a\tb")), 4950 + 30000 + 4950);
}

TEST(MeasureTextSegment, CachesPerParagraphAndDerivedCopiesStartEmpty) {
    Paragraph p = paragraph_at("");
    (void)measure_text_segment(p, "a\xC2\xAD" "b");
    auto stored = p.caches->widths.with_entries([](TextWidthEntries& e) { return e.size(); });
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored, 1u);
    EXPECT_TRUE(p.caches->widths.with_entries([](TextWidthEntries& e) { return text_width_cache_find(e, "ab").has_value(); })
                    .value());
    const Paragraph copy = p;  // a plain copy shares the cache
    EXPECT_EQ(copy.caches, p.caches);
    const Paragraph derived = p.derive_with_text(p.text, p.style, false);
    EXPECT_NE(derived.caches, p.caches);
    EXPECT_EQ(*derived.caches->widths.with_entries([](TextWidthEntries& e) { return e.size(); }), 0u);
}

TEST(MeasureTextSegment, CountsMissesAndHitsIntoThePerformanceLog) {
    const qm::test::Directory scratch;
    const std::string path = scratch.file("counts.jsonl");
    {
        auto log = trace::EventLog::open(path, trace::EventLogKind::Performance);
        ASSERT_TRUE(log.is_ok());
        const trace::PerfContext::Scope scope(7, log.value());
        const Paragraph p = paragraph_at("");
        (void)measure_text_segment(p, "word");
        (void)measure_text_segment(p, "word");
    }
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    const std::size_t miss = text.find("\"cache_miss\":1");
    const std::size_t hit = text.find("\"cache_hit\":1");
    ASSERT_NE(miss, std::string::npos) << text;
    ASSERT_NE(hit, std::string::npos) << text;
    EXPECT_LT(miss, hit);
    EXPECT_NE(text.find("layout.text.width"), std::string::npos);
}

TEST(MeasureTextSegment, WithRegistryMatchesTheFaceAndAddsSpacing) {
    QM_REQUIRE_FONT(kDejaVuSans);
    ParagraphStyle s = style_at(12000);
    s.font_name = SharedString(std::string("DejaVu Sans"));
    Paragraph p = Paragraph::from_text("", s).with_font_registry(real_fonts());
    const Pt plain = fonts::measure_text_width_with_features(*real_fonts(), "DejaVu Sans", pt(12000), "Hello world",
                                                             true, true);
    EXPECT_EQ(measure_text_segment(p, "Hello world"), plain);
    EXPECT_GT(milli(plain), 0);
    p.style.mut().letter_spacing = pt(500);
    p = p.derive_with_text("", p.style, false);
    EXPECT_EQ(milli(measure_text_segment(p, "Hello world")), milli(plain) + 10 * 500);
}

TEST(SmallCapsRuns, AlternateAndUpperCaseWithFullMappings) {
    const std::vector<SmallCapsRun> runs = small_caps_runs("Hello \xC3\x9F" "1\xC2\xAA");
    const std::vector<SmallCapsRun> expected = {
        {"H", false}, {"ELLO", true}, {" ", false}, {"SS", true}, {"1", false}, {"\xC2\xAA", true}};
    EXPECT_EQ(runs, expected);
    EXPECT_EQ(milli(reduced_small_caps_size(pt(12000))), 8250);
    EXPECT_EQ(milli(reduced_small_caps_size(pt(10000))), 6750);
}

TEST(UnicodeCase, LowercaseAndWhiteSpaceProperties) {
    EXPECT_TRUE(is_lowercase(U'a'));
    EXPECT_FALSE(is_lowercase(U'A'));
    EXPECT_TRUE(is_lowercase(0xAA));   // feminine ordinal: Lowercase, no upper-case form
    EXPECT_TRUE(is_lowercase(0x3C9));  // omega
    EXPECT_FALSE(is_lowercase(0x4E00));
    std::string upper;
    append_upper_case(upper, 0xFB01);  // the fi ligature upper-cases to two letters
    EXPECT_EQ(upper, "FI");
    for (char32_t c : {U' ', U'\t', char32_t{0xA0}, char32_t{0x202F}, char32_t{0x3000}, char32_t{0x2028}})
        EXPECT_TRUE(is_unicode_white_space(c));
    for (char32_t c : {U'a', char32_t{0x200B}, char32_t{0xFEFF}}) EXPECT_FALSE(is_unicode_white_space(c));
}

TEST(FontResolution, RegisteredNamesStayStandardNamesPassOthersMapToBase14Variants) {
    css::FontStyle normal;
    css::FontStyle italic{css::FontStyle::Kind::Italic, 1400};
    struct Case {
        const char* family;
        std::uint16_t weight;
        css::FontStyle style;
        const char* expected;
    };
    const Case cases[] = {
        {"Helvetica", 700, normal, "Helvetica-Bold"},     {"Times", 700, normal, "Times-Bold"},
        {"Courier", 400, italic, "Courier-Oblique"},      {"Helvetica-Bold", 400, normal, "Helvetica-Bold"},
        {"serif", 400, italic, "Times-Italic"},           {"Courier New", 700, italic, "Courier-BoldOblique"},
        {"monospace", 400, normal, "Courier"},            {"sans-serif", 400, italic, "Helvetica-Oblique"},
        {"Times-Roman", 700, normal, "Times-Bold"},       {"ZapfDingbats", 400, normal, "ZapfDingbats"},
        {"Unknown Face", 400, normal, "Helvetica"},       {"Times-Italic", 700, normal, "Times-Italic"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(*resolve_font_variant_name(nullptr, SharedString(std::string(c.family)), c.weight, c.style), c.expected)
            << c.family;
    QM_REQUIRE_FONT(kDejaVuSans);
    // A registered family answers with its own faces: the bold one for bold, slanted or not.
    EXPECT_EQ(*resolve_font_variant_name(real_fonts().get(), SharedString(std::string("DejaVu Sans")), 400, italic),
              "DejaVu Sans");
    EXPECT_EQ(*resolve_font_variant_name(real_fonts().get(), SharedString(std::string("DejaVu Sans")), 700, italic),
              "DejaVuSans-Bold");
}

// Answers are remembered per family, weight and slant; a face registered later is seen.
TEST(FontResolution, RepeatedQueriesFollowLaterRegistrations) {
    QM_REQUIRE_FONT(kDejaVuSans);
    fonts::FontRegistry registry;
    fonts::register_font_file(registry, kDejaVuSans, fonts::FontSourceKind::ConfiguredFontFile);
    const SharedString family(std::string("DejaVu Sans"));
    const css::FontStyle normal;
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(*resolve_font_variant_name(&registry, family, 700, normal), "DejaVu Sans");
        EXPECT_EQ(*resolve_font_variant_name(&registry, family, 400, normal), "DejaVu Sans");
        EXPECT_EQ(*resolve_font_variant_name(&registry, SharedString(std::string("serif")), 700, normal), "Times-Bold");
    }
    fonts::register_font_file(registry, kDejaVuSansBold, fonts::FontSourceKind::ConfiguredFontFile);
    EXPECT_EQ(*resolve_font_variant_name(&registry, family, 700, normal), "DejaVuSans-Bold");
    EXPECT_EQ(*resolve_font_variant_name(&registry, family, 400, normal), "DejaVu Sans");
}

// Registers DejaVu Sans, DejaVu Sans Bold and Liberation Sans in a registry of its own.
std::unique_ptr<fonts::FontRegistry> fresh_real_fonts() {
    auto r = std::make_unique<fonts::FontRegistry>();
    for (const char* path : {kDejaVuSans, kDejaVuSansBold, kLiberationSans})
        fonts::register_font_file(*r, path, fonts::FontSourceKind::ConfiguredFontFile);
    return r;
}

ParagraphStyle family_list_style(const std::vector<const char*>& families, std::uint16_t weight,
                                 css::FontStyle::Kind slant) {
    ParagraphStyle style;
    // A null entry is an absent family.
    const auto shared = [](const char* name) { return name ? SharedString(std::string(name)) : SharedString(); };
    style.font_name = shared(families.front());
    for (std::size_t i = 1; i < families.size(); ++i) style.font_fallbacks.push_back(shared(families[i]));
    style.font_weight = weight;
    style.font_style.kind = slant;
    return style;
}

// What a family list gives: each candidate, then the font runs of texts that the primary shows,
// that only a fallback shows, that no candidate but another registered face shows, and that
// nobody shows.
std::vector<std::string> family_list_answers(const fonts::FontRegistry& registry, const ParagraphStyle& style) {
    const ResolvedFonts resolved = resolve_text_style_fonts(registry, style);
    std::vector<std::string> out{"primary " + *resolved.primary};
    for (const fonts::FamilyCandidate& candidate : *resolved.families)
        out.push_back(*candidate.name + " face " + (candidate.face ? std::to_string(*candidate.face) : "-") +
                      (candidate.winansi ? " winansi" : ""));
    for (const std::string_view text : {"Plain text", "caf\xC3\xA9 \xE2\x86\x92 x", "\xD8\xA8\xD8\xAA",
                                        "a\xE4\xB8\xAD" "b", "\xF4\x8F\xBF\xBD"}) {
        for (const fonts::FontRun& run : fonts::split_text_into_font_runs(registry, *resolved.families, {}, text,
                                                                          resolved.fallback_request))
            out.push_back(run.text + " in " + *run.font);
        out.push_back(std::to_string(milli(measure_style_glyph_width(&registry, style, text))));
    }
    return out;
}

// Family lists are resolved once per registry: answers after many other lists, weights and
// slants were resolved are those of a registry that resolves the list for the first time.
TEST(FontResolution, RememberedFamilyListsAnswerAsAFirstResolution) {
    QM_REQUIRE_FONT(kDejaVuSans);
    QM_REQUIRE_FONT(kDejaVuSansBold);
    QM_REQUIRE_FONT(kLiberationSans);
    using Kind = css::FontStyle::Kind;
    const std::vector<std::vector<const char*>> lists = {
        {"DejaVu Sans"},
        {" \"DEJAVU SANS\" "},
        {"DejaVu Sans", "Missing"},
        {"DejaVu SansMissing"},
        {"Missing", "DejaVu Sans"},
        {"Missing", "Other Missing"},
        {"Liberation Sans", "DejaVu Sans", "sans-serif"},
        {"Helvetica", "DejaVu Sans"},
        {"Times-Roman", "Courier"},
        {"serif", "monospace"},
        {"DejaVuSans-Bold"},
        {"", "DejaVu Sans"},
        {nullptr, "Liberation Sans"},
        {"Liberation Sans", nullptr},
    };
    const std::vector<std::pair<std::uint16_t, Kind>> variants = {
        {400, Kind::Normal}, {700, Kind::Normal}, {400, Kind::Italic}, {900, Kind::Oblique}, {100, Kind::Normal}};
    const std::unique_ptr<fonts::FontRegistry> warm = fresh_real_fonts();
    for (int round = 0; round < 2; ++round)
        for (const auto& list : lists)
            for (const auto& [weight, slant] : variants) (void)family_list_answers(*warm, family_list_style(list, weight, slant));
    for (const auto& list : lists)
        for (const auto& [weight, slant] : variants) {
            const ParagraphStyle style = family_list_style(list, weight, slant);
            EXPECT_EQ(family_list_answers(*warm, style), family_list_answers(*fresh_real_fonts(), style))
                << (list.front() ? list.front() : "(absent)") << " " << list.size() << " " << weight;
        }
}

// A face registered after a family list was resolved takes part in the next resolution.
TEST(FontResolution, RegistrationAfterResolutionIsSeen) {
    QM_REQUIRE_FONT(kDejaVuSans);
    QM_REQUIRE_FONT(kDejaVuSansBold);
    QM_REQUIRE_FONT(kLiberationSans);
    fonts::FontRegistry registry;
    fonts::register_font_file(registry, kDejaVuSans, fonts::FontSourceKind::ConfiguredFontFile);
    const ParagraphStyle bold = family_list_style({"DejaVu Sans", "Liberation Sans"}, 700, css::FontStyle::Kind::Normal);
    const ParagraphStyle liberation = family_list_style({"Liberation Sans"}, 400, css::FontStyle::Kind::Normal);
    const auto names = [&](const ParagraphStyle& style) {
        std::vector<std::string> out;
        for (const fonts::FamilyCandidate& candidate : *resolve_text_style_fonts(registry, style).families)
            out.push_back(*candidate.name + (candidate.face ? " registered" : ""));
        return out;
    };
    using Names = std::vector<std::string>;
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(names(bold), (Names{"DejaVu Sans registered", "Helvetica-Bold"}));
        EXPECT_EQ(names(liberation), (Names{"Helvetica"}));
    }
    fonts::register_font_file(registry, kDejaVuSansBold, fonts::FontSourceKind::ConfiguredFontFile);
    fonts::register_font_file(registry, kLiberationSans, fonts::FontSourceKind::ConfiguredFontFile);
    EXPECT_EQ(names(bold), (Names{"DejaVuSans-Bold registered", "Liberation Sans registered"}));
    EXPECT_EQ(names(liberation), (Names{"Liberation Sans registered"}));
    // The runs follow: the bold face shows the text, not the regular one.
    const ResolvedFonts resolved = resolve_text_style_fonts(registry, bold);
    const auto runs = fonts::split_text_into_font_runs(registry, *resolved.families, {}, "ab", resolved.fallback_request);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(*runs[0].font, "DejaVuSans-Bold");
}

TEST(FontResolution, FallbackReasonsByAvailabilityAndPrimary) {
    QM_REQUIRE_FONT(kDejaVuSans);
    struct Case {
        const char* requested;
        const char* run;
        const char* primary;
        const char* reason;  // null: nothing recorded
    };
    const Case cases[] = {
        {"DejaVu Sans", "DejaVu Sans", "DejaVu Sans", nullptr},
        {"DejaVu Sans", "Liberation Sans", "DejaVu Sans", "glyph_fallback"},
        {"Helvetica", "Helvetica-Bold", "Helvetica-Bold", "variant_resolution"},
        {"Foo", "Helvetica", "Helvetica", "unregistered_primary_fallback"},
        {"Foo", "DejaVu Sans", "Helvetica", "unregistered_primary_glyph_fallback"},
    };
    for (const Case& c : cases) {
        canvas::Canvas canvas = canvas::canvas_new(pt(100000), pt(100000));
        record_font_fallback_reason(canvas, *real_fonts(), c.requested, c.run, c.primary);
        const auto metas = commands_of<canvas::Meta>(canvas);
        if (c.reason == nullptr) {
            EXPECT_TRUE(metas.empty());
            continue;
        }
        ASSERT_EQ(metas.size(), 2u);
        EXPECT_EQ(metas[0], (canvas::Meta{"font.requested_name", c.requested}));
        EXPECT_EQ(metas[1], (canvas::Meta{"font.fallback_reason", c.reason}));
    }
}

style::SharedUnicodeRanges ranges_of(std::vector<css::UnicodeRange> ranges) {
    return std::make_shared<const std::vector<css::UnicodeRange>>(std::move(ranges));
}

TEST(FontResolution, RangeListsComeFromTheResolvedFacesOnePerFamily) {
    QM_REQUIRE_FONT(kDejaVuSans);
    const style::SharedUnicodeRanges latin = ranges_of({{0x0000, 0x00FF}});
    struct Case {
        const char* what;
        std::vector<style::SharedUnicodeRanges> face_ranges;
        std::vector<style::SharedUnicodeRanges> expected;
    };
    const Case cases[] = {
        {"no rule ranges", {}, {}},
        {"only unrestricted slots", {nullptr, nullptr}, {}},
        {"primary restricted", {latin}, {latin}},
        {"fallback restricted", {nullptr, latin}, {nullptr, latin}},
        {"more slots than families", {latin, nullptr, latin}, {latin, nullptr}},
    };
    for (const Case& c : cases) {
        ParagraphStyle s = style_at(12000);
        s.font_name = SharedString(std::string("DejaVu Sans"));
        s.font_fallbacks = {SharedString(std::string("Liberation Sans"))};
        s.resolved_face_ranges = c.face_ranges;
        EXPECT_EQ(resolve_text_style_fonts(*real_fonts(), s).unicode_ranges, c.expected) << c.what;
    }
}

// A face used for a character only when its rule's unicode-range holds it: the primary, which
// has the Cyrillic letter, is skipped for it in favour of the fallback.
TEST(FontResolution, AFaceWhoseRangeExcludesACharacterIsSkippedForIt) {
    QM_REQUIRE_FONT(kDejaVuSans);
    QM_REQUIRE_FONT(kLiberationSans);
    const fonts::FontRegistry& registry = *real_fonts();
    ParagraphStyle s = style_at(12000);
    s.font_name = SharedString(std::string("DejaVu Sans"));
    s.font_fallbacks = {SharedString(std::string("Liberation Sans"))};
    const std::string text = "a\xD0\x96";  // a, U+0416
    const Pt dejavu_a = fonts::measure_text_width_with_features(registry, "DejaVu Sans", pt(12000), "a", true, true);
    const Pt dejavu_zhe =
        fonts::measure_text_width_with_features(registry, "DejaVu Sans", pt(12000), "\xD0\x96", true, true);
    const Pt liberation_zhe =
        fonts::measure_text_width_with_features(registry, "Liberation Sans", pt(12000), "\xD0\x96", true, true);
    ASSERT_NE(milli(dejavu_zhe), milli(liberation_zhe));

    struct Case {
        const char* what;
        std::vector<style::SharedUnicodeRanges> face_ranges;
        std::vector<std::string> run_fonts;
        Pt width;
    };
    const Case cases[] = {
        {"no ranges: the primary shows both", {}, {"DejaVu Sans"}, canvas::pt_add(dejavu_a, dejavu_zhe)},
        {"primary limited to Latin-1", {ranges_of({{0x0000, 0x00FF}})}, {"DejaVu Sans", "Liberation Sans"},
         canvas::pt_add(dejavu_a, liberation_zhe)},
        {"an empty range list excludes the primary", {ranges_of({})}, {"Liberation Sans"},
         fonts::measure_text_width_with_features(registry, "Liberation Sans", pt(12000), text, true, true)},
    };
    for (const Case& c : cases) {
        ParagraphStyle restricted = s;
        restricted.resolved_face_ranges = c.face_ranges;
        const Paragraph p = Paragraph::from_text("", restricted).with_font_registry(real_fonts());
        canvas::Canvas canvas = canvas::canvas_new(pt(100000), pt(100000));
        draw_runs_with_font_fallback(canvas, p, pt(0), pt(0), text, DrawDirection::None);
        std::vector<std::string> fonts;
        for (const canvas::SetFontName& name : commands_of<canvas::SetFontName>(canvas)) fonts.push_back(name.name);
        EXPECT_EQ(fonts, c.run_fonts) << c.what;
        EXPECT_EQ(milli(measure_text_segment(p, text)), milli(c.width)) << c.what;
    }
}

}  // namespace
}  // namespace qm::text
