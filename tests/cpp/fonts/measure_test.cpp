#include <gtest/gtest.h>

#include <atomic>

#include "font_builder.h"
#include "fonts/font_runs.h"
#include "fonts/glyph_query.h"
#include "fonts/glyph_report.h"
#include "fonts/text_width.h"
#include "fonts/unit_metrics.h"

namespace qm::fonts {
namespace {

using namespace test;
using canvas::Pt;

// One registry with DejaVu Sans and the collection's second face, built once.
const FontRegistry& shared_registry() {
    static const FontRegistry* registry = [] {
        auto* r = new FontRegistry();
        register_font_file(*r, kDejaVuSans, FontSourceKind::ConfiguredFontFile);
        register_font_file(*r, kWqyCollection, FontSourceKind::ConfiguredFontFile);
        return r;
    }();
    return *registry;
}

SharedName name(const char* n) { return std::make_shared<const std::string>(n); }

TEST(GlyphQuery, RegisteredAndStandardNames) {
    QM_REQUIRE_FILE(kDejaVuSans);
    const FontRegistry& r = shared_registry();
    EXPECT_TRUE(font_covers_char(r, "Helvetica-Bold", 0xE9));
    EXPECT_TRUE(font_covers_char(r, "Helvetica-Bold", 0x20AC));
    EXPECT_FALSE(font_covers_char(r, "Helvetica-Bold", 0x100));
    EXPECT_TRUE(font_covers_char(r, "Times-Roman", 0x2014));
    EXPECT_FALSE(font_covers_char(r, "Times", 0x41));
    EXPECT_FALSE(font_covers_char(r, "Times New Roman", 0x41));
    EXPECT_TRUE(font_covers_char(r, "Courier New", 0x41));
    EXPECT_TRUE(font_covers_char(r, "Symbol", 0x41));
    EXPECT_FALSE(font_covers_char(r, "Arial", 0x41));
    EXPECT_TRUE(font_covers_char(r, " 'dejavu sans' ", 0x20AC));
    EXPECT_FALSE(font_covers_char(r, "DejaVu Sans", 0x4E2D));

    EXPECT_EQ(font_glyph_id_for_char(r, "DejaVuSans", 'A'), 36);
    EXPECT_EQ(font_glyph_id_for_char(r, "DejaVuSans", 0xD800), 0);
    EXPECT_EQ(font_glyph_id_for_char(r, "Nope", 'A'), 0);
    EXPECT_EQ(font_glyph_advance(r, "DejaVu Sans", 36), (GlyphAdvance{1401, 2048}));
    EXPECT_EQ(font_glyph_advance(r, "DejaVu Sans", 60000), (GlyphAdvance{0, 2048}));
    EXPECT_FALSE(font_glyph_outline(r, "DejaVu Sans", 3).has_value());  // space: no outline
    auto a = font_glyph_outline(r, "DEJAVU SANS", 36);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->advance, 1401);
    EXPECT_EQ(a->units_per_em, 2048);
    EXPECT_FALSE(a->segments.empty());
    auto h = font_char_outline(r, "DejaVu Sans", 'H');
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->y_max, 1493);
    EXPECT_EQ(h->x_min, 201);
    EXPECT_EQ(h->units_per_em, 2048);
}

std::optional<ShapedRun> fake_shaper(const FaceTables&, std::string_view text) {
    // One glyph per byte after the markers, 1000 units each; a text of "-" has a negative advance.
    const FeatureMarkerScan scan = scan_feature_markers(text);
    ShapedRun run;
    run.units_per_em = 1000;
    for (char c : scan.text) run.glyphs.push_back({0, c == '-' ? -3000 : 1000, 0, 0, 0, 36});
    return run;
}

std::atomic<int> counted_shapes{0};

std::optional<ShapedRun> counting_shaper(const FaceTables& face, std::string_view text) {
    ++counted_shapes;
    return fake_shaper(face, text);
}

TEST(ShapedWords, EachFaceFeatureAndTextIsShapedOnce) {
    QM_REQUIRE_FILE(kDejaVuSans);
    FontRegistry r;
    register_font_file(r, kDejaVuSans, FontSourceKind::ConfiguredFontFile);
    r.shape_text_run = counting_shaper;
    counted_shapes = 0;
    const std::string word = prefix_shaping_feature_markers("word", false, true);
    // Two sizes of one word: two widths, one shaping.
    EXPECT_EQ(milli(measure_text_width(r, "DejaVu Sans", pt(10000), word)), 40000);
    EXPECT_EQ(milli(measure_text_width(r, "DejaVu Sans", pt(5000), word)), 20000);
    EXPECT_EQ(counted_shapes.load(), 1);
    // Outlines of the same run reuse it too; other feature switches are another entry.
    ASSERT_TRUE(shape_run_with_font(r, "DejaVu Sans", "word", false, true).has_value());
    EXPECT_EQ(counted_shapes.load(), 1);
    ASSERT_TRUE(shape_run_with_font(r, "DejaVu Sans", "word", false, false).has_value());
    EXPECT_EQ(counted_shapes.load(), 2);
    // A long text is shaped every time rather than kept.
    const std::string paragraph = prefix_shaping_feature_markers(std::string(kShapedWordMaxBytes + 1, 'x'), false, true);
    (void)shape_registered_text(r, 0, paragraph);
    (void)shape_registered_text(r, 0, paragraph);
    EXPECT_EQ(counted_shapes.load(), 4);
    EXPECT_EQ(r.shaped_words.size(), 2u);
    // No hook, or a face index past the list: an empty answer, nothing cached.
    EXPECT_FALSE(shape_registered_text(r, 7, word)->has_value());
}

TEST(TextWidth, TableUnregisteredAndMarkers) {
    QM_REQUIRE_FILE(kDejaVuSans);
    const FontRegistry& r = shared_registry();
    // A + V + kern(A, V) = 1401 + 1401 - 131 units at 10 pt over 2048.
    EXPECT_EQ(milli(measure_text_width(r, "DejaVu Sans", pt(10000), "AV")), 13042);
    EXPECT_EQ(milli(measure_text_width(r, "DejaVu Sans", pt(10000), "")), 0);
    EXPECT_EQ(milli(measure_text_width(r, "Unregistered", pt(10000), "abc")), 18000);
    EXPECT_EQ(milli(measure_text_width(r, "Unregistered", pt(1000), "abc")), 3000);
    EXPECT_EQ(milli(measure_text_width(r, "Unregistered", pt(-5000), "ab")), 2000);
    EXPECT_EQ(milli(measure_text_width(r, "Unregistered", pt(10000), "")), 0);
    // An unregistered standard-14 name measures with the face's own widths: é 556, t 278.
    EXPECT_EQ(milli(measure_text_width(r, "Helvetica", pt(12000), "\xC3\xA9t\xC3\xA9")), (556 + 278 + 556) * 12);
    // Markers without a shaper: the empty run falls back to the table.
    const std::string kern_off = prefix_shaping_feature_markers("AV", false, true);
    EXPECT_EQ(milli(measure_text_width(r, "DejaVu Sans", pt(10000), kern_off)), 13042);
    EXPECT_EQ(milli(measure_text_width(r, "DejaVu Sans", pt(10000), prefix_shaping_feature_markers("", false, false))), 0);
    // Characters beyond the table use the default advance when shaping is not asked for.
    EXPECT_EQ(milli(measure_text_width(r, "DejaVu Sans", pt(10000), "\xE6\x97\xA5\xE6\x9C\xAC")),
              (651 * 2 * 10000 + 1024) / 2048);
    EXPECT_EQ(milli(measure_text_width_fast(r, "dejavu sans", pt(10000), "AV")), 13042);
    EXPECT_EQ(measure_text_width_by_face_index(r, 0, pt(10000), "\xC3\xA9"), pt((1260 * 10000 + 1024) / 2048));
    EXPECT_EQ(measure_text_width_by_face_index(r, 0, pt(10000), "\xE2\x82\xAC"), std::nullopt);
    EXPECT_EQ(measure_text_width_by_face_index(r, 0, pt(10000), prefix_shaping_feature_markers("A", true, false)),
              std::nullopt);
    EXPECT_EQ(measure_text_width_by_face_index(r, 0, pt(10000), ""), pt(0));
    EXPECT_EQ(measure_text_width_by_face_index(r, 9, pt(10000), "A"), std::nullopt);
}

TEST(TextWidth, ShapingPathAndCacheKeys) {
    QM_REQUIRE_FILE(kDejaVuSans);
    FontRegistry r;
    register_font_file(r, kDejaVuSans, FontSourceKind::ConfiguredFontFile);
    r.shape_text_run = fake_shaper;
    // Flag off: plain text is measured from the table even beyond it.
    EXPECT_EQ(milli(measure_text_width(r, "DejaVu Sans", pt(10000), "AV")), 13042);
    // Markers always shape: two glyphs of 1000 units at 10 pt over 1000 units per em.
    EXPECT_EQ(milli(measure_text_width(r, "DejaVu Sans", pt(10000), prefix_shaping_feature_markers("AV", false, true))), 20000);
    EXPECT_EQ(milli(measure_text_width_with_features(r, "DejaVu Sans", pt(10000), "AV", true, false)), 20000);
    EXPECT_EQ(milli(measure_text_width(r, "DejaVu Sans", pt(10000), prefix_shaping_feature_markers("-", false, true))), 0);
    // AV with each marker, and "-": widths summed from the table are not kept.
    EXPECT_EQ(r.width_cache.widths.size(), 3u);
    EXPECT_FALSE(r.width_cache.widths.contains(RegistryWidthKey{"AV", 0, 10000}));
    // Spelling of the family does not matter: the same cache entry is used.
    EXPECT_EQ(milli(measure_text_width(r, " \"DEJAVU SANS\" ", pt(10000), prefix_shaping_feature_markers("AV", false, true))),
              20000);
    EXPECT_EQ(r.width_cache.widths.size(), 3u);
    r.shape_beyond_width_table = true;
    EXPECT_EQ(milli(measure_text_width(r, "DejaVu Sans", pt(10000), "\xE6\x97\xA5")), 30000);  // three bytes
    EXPECT_EQ(measure_text_width(r, "DejaVu Sans", pt(10000), "AB"),
              measure_text_width_by_face_index(r, 0, pt(10000), "AB"));  // inside the table: no shaping

    auto shaped = shape_run_with_font(r, "DejaVu Sans", "Hi", true, true);
    ASSERT_TRUE(shaped.has_value());
    ASSERT_EQ(shaped->size(), 2u);
    EXPECT_EQ((*shaped)[0].x_advance, 1000);
    EXPECT_EQ((*shaped)[0].units_per_em, 1000);
    EXPECT_FALSE((*shaped)[0].segments.empty());
    EXPECT_FALSE(shape_run_with_font(r, "Nope", "Hi", true, true).has_value());
}

TEST(TextWidth, MarkerHelpers) {
    const std::string both = prefix_shaping_feature_markers("x", false, false);
    EXPECT_EQ(both, "\xF3\xB0\x80\x80\xF3\xB0\x80\x81x");
    EXPECT_EQ(prefix_shaping_feature_markers("x", true, true), "x");
    const FeatureMarkerScan scan = scan_feature_markers("\xF3\xB0\x80\x81\xF3\xB0\x80\x81" "a\xF3\xB0\x80\x80");
    EXPECT_EQ(scan.text, "a\xF3\xB0\x80\x80");
    EXPECT_TRUE(scan.kerning);
    EXPECT_FALSE(scan.ligatures);
    EXPECT_TRUE(scan.has_markers);
}

TEST(FontRuns, SplittingTable) {
    QM_REQUIRE_FILE(kWqyCollection);
    const FontRegistry& r = shared_registry();
    auto runs_of = [&](SharedName primary, std::vector<SharedName> fallbacks, std::vector<SharedRanges> ranges,
                       std::string_view text) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& run : split_text_into_font_runs(r, primary, fallbacks, ranges, text)) {
            out.emplace_back(run.text, *run.font);
            // The run's face is the one its name leads to, which measuring and drawing use.
            const std::optional<std::uint32_t> named = font_registry_face_index(r, *run.font);
            EXPECT_EQ(run.face, named && *named < r.faces.size() ? named : std::nullopt) << *run.font;
        }
        return out;
    };
    using Runs = std::vector<std::pair<std::string, std::string>>;
    const SharedName deja = name("DejaVu Sans");
    EXPECT_EQ(runs_of(deja, {}, {}, "Hello"), (Runs{{"Hello", "DejaVu Sans"}}));
    EXPECT_EQ(runs_of(deja, {name("Missing"), name("WenQuanYiMicroHei")}, {}, "A\xE4\xB8\xAD" "B"),
              (Runs{{"A", "DejaVu Sans"}, {"\xE4\xB8\xAD", "WenQuanYiMicroHei"}, {"B", "DejaVu Sans"}}));
    // Only a registered face outside the candidates covers U+4E2D: its primary name names the run.
    EXPECT_EQ(runs_of(deja, {name("Missing")}, {}, "A\xE4\xB8\xAD"),
              (Runs{{"A", "DejaVu Sans"}, {"\xE4\xB8\xAD", "WenQuanYiMicroHei"}}));
    // Nobody covers U+10FFFD: it stays with the primary.
    EXPECT_EQ(runs_of(deja, {}, {}, "A\xF4\x8F\xBF\xBD" "B"), (Runs{{"A\xF4\x8F\xBF\xBD" "B", "DejaVu Sans"}}));
    // A range restriction skips the candidate even for letters it has.
    auto cyrillic = std::make_shared<const std::vector<UnicodeRange>>(std::vector<UnicodeRange>{{0x400, 0x4FF}});
    EXPECT_EQ(runs_of(deja, {name("Helvetica")}, {cyrillic}, "Ab"), (Runs{{"Ab", "Helvetica"}}));
    // An unregistered standard-14 primary keeps Latin-1 and lets the rest fall back.
    EXPECT_EQ(runs_of(name("Helvetica"), {deja}, {}, "\xC3\xA9\xE2\x86\x92"),
              (Runs{{"\xC3\xA9", "Helvetica"}, {"\xE2\x86\x92", "DejaVu Sans"}}));
    // Different candidates with equal names stay in one run.
    EXPECT_EQ(runs_of(name("X"), {name("Helvetica"), name("Helvetica")}, {}, "ab"), (Runs{{"ab", "Helvetica"}}));
    EXPECT_TRUE(runs_of(deja, {}, {}, "").empty());
    EXPECT_EQ(milli(measure_text_width_with_fallback(r, deja, {name("WenQuanYi Micro Hei")}, pt(10000), "AV", true, true)),
              13042);
}

// A character no candidate covers comes from the first registered face that has it, or from the
// face of that face's family that best fits the weight and slant asked for.
TEST(FontRuns, GlyphFallbackFitsTheRequestedWeight) {
    QM_REQUIRE_FILE(kDejaVuSansBold);
    FontRegistry r;
    register_font_file(r, kDejaVuSansBold, FontSourceKind::FontDirectoryFile);
    register_font_file(r, kDejaVuSans, FontSourceKind::FontDirectoryFile);
    const std::string beh = "\xD8\xA8";
    struct Case {
        std::uint16_t weight;
        const char* face;
    };
    for (const Case& c : {Case{400, "DejaVuSans"}, Case{700, "DejaVuSans-Bold"}, Case{900, "DejaVuSans-Bold"}}) {
        FaceTraits request;
        request.weight = c.weight;
        const auto runs = split_text_into_font_runs(r, name("Missing"), {}, {}, beh, request);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(*runs[0].font, c.face) << c.weight;
        ASSERT_TRUE(runs[0].face.has_value());
        EXPECT_EQ(r.faces[*runs[0].face].face_name, c.face) << c.weight;
    }
}

TEST(FontRuns, FamilyListAndStandardNames) {
    using L = std::vector<std::string>;
    EXPECT_EQ(parse_font_family_list("\"Open Sans\", 'Fira' , serif"), (L{"Open Sans", "Fira", "serif", "sans-serif"}));
    EXPECT_EQ(parse_font_family_list("Inter, SANS-SERIF"), (L{"Inter", "SANS-SERIF"}));
    EXPECT_EQ(parse_font_family_list(""), (L{"", "sans-serif"}));
    EXPECT_EQ(parse_font_family_list(" , '' "), (L{", ''", "sans-serif"}));
    EXPECT_TRUE(standard14_font_name_match("Helvetica-Bold"));
    EXPECT_TRUE(standard14_font_name_match("'Times-Roman'"));
    EXPECT_FALSE(standard14_font_name_match("Helvetica Bold"));
    EXPECT_FALSE(standard14_font_name_match("Arial"));
    EXPECT_FALSE(standard14_font_name_match("\" Courier\""));
}

TEST(UnitMetrics, OutlineRulesAndOs2Rules) {
    QM_REQUIRE_FILE(kDejaVuSans);
    const FontRegistry& r = shared_registry();
    auto m = font_relative_unit_metrics(r, "DejaVu Sans", pt(12000));
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(milli(m->x_height), 6750);     // x top 1120 -> 6563, snapped up to the pixel grid
    EXPECT_EQ(milli(m->cap_height), 9000);   // H top 1493 -> 8748, nearest pixel step
    EXPECT_EQ(milli(m->zero_advance), 7635); // 1303 units
    EXPECT_FALSE(font_relative_unit_metrics(r, "Helvetica", pt(12000)).has_value());

    ByteVec os2(96, 0);
    set_u16(os2, 0, 4);
    set_u16(os2, 86, 1062);
    FontRegistry synthetic;
    ASSERT_TRUE(register_font_data(synthetic, minimal_face({{"OS/2", os2}}, 2048), "Synthetic", FontSourceKind::FontAsset).is_ok());
    auto s = font_relative_unit_metrics(synthetic, "Synthetic", pt(12000));
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(milli(s->x_height), 6223);
    // No sCapHeight, no H and a metrics cap height of 0: 0.7 em.
    EXPECT_EQ(milli(s->cap_height), 8400);
    FontRegistry bare;
    ASSERT_TRUE(register_font_data(bare, minimal_face({{"hhea", hhea_table(0, 0, 0, 1)}}), "Bare", FontSourceKind::FontAsset).is_ok());
    auto b = font_relative_unit_metrics(bare, "Bare", pt(10000));
    EXPECT_EQ(milli(b->x_height), 5000);
    EXPECT_EQ(milli(b->cap_height), 7000);
}

TEST(GlyphReport, CollectsMissingCharacters) {
    QM_REQUIRE_FILE(kDejaVuSans);
    FontRegistry r;
    register_font_file(r, kDejaVuSans, FontSourceKind::ConfiguredFontFile);
    GlyphReport report;
    collect_missing_glyphs(name("Helvetica"), {name("Times-Roman")}, r, "\xF4\x8F\xBF\xBD", report);
    EXPECT_TRUE(report.empty());  // no requested family is registered
    collect_missing_glyphs(name("DejaVu Sans"), {}, r, "plain ascii \xC3\xA9", report);
    EXPECT_TRUE(report.empty());
    const std::string missing = "\xE4\xB8\xAD";  // U+4E2D
    collect_missing_glyphs(name("DejaVu Sans"), {name("Unregistered"), name("dejavusans")}, r,
                           missing + missing + "\xF4\x8F\xBF\xBD" + missing, report);
    collect_missing_glyphs(name("DejaVuSans"), {}, r, missing + missing, report);
    ASSERT_EQ(report.size(), 2u);
    const MissingGlyphEntry& e = report.at(0x4E2D);
    EXPECT_EQ(e.count, 5u);
    EXPECT_EQ(e.codepoint, 0x4E2Du);
    EXPECT_EQ(e.fonts_tried, (std::vector<std::string>{"DejaVu Sans", "dejavusans"}));
    EXPECT_EQ(report.begin()->first, 0x4E2Du);
    EXPECT_EQ(report.rbegin()->first, 0x10FFFDu);
}

}  // namespace
}  // namespace qm::fonts

#include <thread>

namespace qm::fonts {
namespace {

TEST(SharedRegistry, ConcurrentMeasuringAgreesWithOneThread) {
    QM_REQUIRE_FILE(kDejaVuSans);
    FontRegistry r;
    register_font_file(r, kDejaVuSans, FontSourceKind::ConfiguredFontFile);
    r.shape_text_run = fake_shaper;
    // Shaped words, the only widths the registry keeps.
    std::vector<std::string> words;
    for (const char* word : {"AV", "Hello", "caf\xC3\xA9", "WAVE", "fjord", "To"})
        words.push_back(prefix_shaping_feature_markers(word, false, true));
    std::vector<std::int64_t> expected;
    {
        FontRegistry single;
        register_font_file(single, kDejaVuSans, FontSourceKind::ConfiguredFontFile);
        single.shape_text_run = fake_shaper;
        for (const auto& w : words) expected.push_back(milli(measure_text_width(single, "DejaVu Sans", pt(11000), w)));
    }
    std::vector<std::thread> threads;
    std::vector<int> mismatches(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round)
                for (std::size_t i = 0; i < words.size(); ++i)
                    if (milli(measure_text_width(r, "DejaVu Sans", pt(11000), words[i])) != expected[i]) ++mismatches[t];
        });
    }
    for (auto& th : threads) th.join();
    for (int m : mismatches) EXPECT_EQ(m, 0);
    EXPECT_EQ(r.width_cache.widths.size(), words.size());
}

TEST(ShapedWords, ThreadsKeepingWordsAtOnceStayWithinTheLimit) {
    QM_REQUIRE_FILE(kDejaVuSans);
    FontRegistry r;
    register_font_file(r, kDejaVuSans, FontSourceKind::ConfiguredFontFile);
    r.shape_text_run = fake_shaper;
    // Each thread shapes twice its share of the limit in words of its own, and every word twice:
    // the second time comes from the cache unless the word was pushed out in between.
    constexpr int kThreads = 8;
    constexpr std::size_t kWordsPerThread = 2 * kShapedWordCacheLimit / kThreads;
    std::vector<int> wrong_runs(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t i = 0; i < kWordsPerThread; ++i) {
                const std::string word = prefix_shaping_feature_markers(
                    std::to_string(t) + "w" + std::to_string(i), false, true);
                const SharedShapedRun first = shape_registered_text(r, 0, word);
                const SharedShapedRun again = shape_registered_text(r, 0, word);
                const std::size_t glyphs = scan_feature_markers(word).text.size();
                if (!*first || (*first)->glyphs.size() != glyphs || first != again) ++wrong_runs[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int wrong : wrong_runs) EXPECT_EQ(wrong, 0);
    EXPECT_EQ(r.shaped_words.size(), kShapedWordCacheLimit);
    // The newest word is kept; a word of the first thread's start was pushed out.
    const std::string newest = prefix_shaping_feature_markers("newest", false, true);
    const SharedShapedRun kept = shape_registered_text(r, 0, newest);
    EXPECT_TRUE(r.shaped_words.contains(ShapedWordKey{newest, 0}));
    EXPECT_EQ(find_shaped_text(r, r.faces[0], newest), kept);
    EXPECT_FALSE(r.shaped_words.contains(ShapedWordKey{prefix_shaping_feature_markers("0w0", false, true), 0}));
    EXPECT_EQ(r.shaped_words.size(), kShapedWordCacheLimit);
}

}  // namespace
}  // namespace qm::fonts
