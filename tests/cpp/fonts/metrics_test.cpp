#include "fonts/metrics.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "font_builder.h"
#include "fonts/cmap.h"

namespace qm::fonts {
namespace {

using namespace test;

struct Os2Fields {
    std::size_t size = 96;
    std::uint16_t version = 4;
    std::uint16_t fs_selection = 0;
    std::int16_t typo_asc = 0, typo_desc = 0, typo_gap = 0;
    std::uint16_t win_asc = 0, win_desc = 0;
    std::int16_t cap = 0;
    std::uint16_t weight = 400;
};

ByteVec os2_table(const Os2Fields& f) {
    ByteVec t(f.size, 0);
    auto put = [&](std::size_t at, std::uint32_t v) {
        if (at + 2 <= t.size()) set_u16(t, at, v);
    };
    put(0, f.version);
    put(4, f.weight);
    put(62, f.fs_selection);
    put(68, static_cast<std::uint16_t>(f.typo_asc));
    put(70, static_cast<std::uint16_t>(f.typo_desc));
    put(72, static_cast<std::uint16_t>(f.typo_gap));
    put(74, f.win_asc);
    put(76, f.win_desc);
    put(88, static_cast<std::uint16_t>(f.cap));
    return t;
}

FontMetrics metrics_of(const ByteVec& data) { return compute_face_metrics(*parse_sfnt_face_tables(data, 0)); }
FaceWidthTable widths_of(const ByteVec& data) { return compute_face_width_table(*parse_sfnt_face_tables(data, 0)); }

TEST(FaceMetrics, ScalingAndAdvanceTables) {
    // U+0020 -> glyph 1 with advance 1229 at 2048 units per em; U+0041 -> glyph 2.
    ByteVec data = minimal_face({{"hhea", hhea_table(1600, -400, 0, 3)},
                                 {"hmtx", hmtx_table({0, 1229, 1400})},
                                 {"cmap", cmap_table({{3, 1, cmap_format4({{0x20, 0x20, 1 - 0x20}, {0x41, 0x41, 2 - 0x41}})}})}},
                                2048, 3);
    const FontMetrics m = metrics_of(data);
    const FaceWidthTable t = widths_of(data);
    EXPECT_EQ(m.units_per_em, 2048);
    EXPECT_EQ(t.widths[0], 600);
    EXPECT_EQ(t.advances[0], 1229);
    EXPECT_EQ(t.default_width, 600);
    EXPECT_EQ(t.default_advance, 1229);
    EXPECT_EQ(t.glyph_ids[0x41 - 0x20], 2);
    EXPECT_EQ(t.advances[0x41 - 0x20], 1400);
    // No glyph for U+00AD: all three tables hold 0.
    EXPECT_EQ(t.glyph_ids[0xAD - 0x20], 0);
    EXPECT_EQ(t.advances[0xAD - 0x20], 0);
    EXPECT_EQ(t.widths[0xAD - 0x20], 0);
    EXPECT_TRUE(t.kerning.empty());
    EXPECT_FALSE(m.is_cff);
    EXPECT_FALSE(m.strikeout.has_value());
    EXPECT_FALSE(m.underline.has_value());
    EXPECT_EQ(m.weight_class, 400);
}

TEST(FaceMetrics, VerticalMetricRules) {
    struct Case {
        const char* name;
        std::int16_t hhea_asc, hhea_desc, hhea_gap;
        std::optional<Os2Fields> os2;
        std::int16_t asc, desc, gap_units;
    };
    const Case cases[] = {
        {"no OS/2", 900, -300, 50, std::nullopt, 900, -300, 50},
        {"typo metrics flag", 900, -300, 50, Os2Fields{96, 4, 0x80, 800, -200, 100}, 800, -200, 100},
        {"version 3 ignores the flag", 900, -300, 50, Os2Fields{96, 3, 0x80, 800, -200, 100}, 900, -300, 50},
        {"win metrics", 0, 0, 0, Os2Fields{78, 1, 0, 0, 0, 0, 900, 40000}, 900, -32767, 0},
        {"gap needs both hhea values", 900, 0, 100, Os2Fields{96, 1, 0, 0, 0, 0}, 900, 0, 0},
        {"typo gap when typo values", 0, 0, 100, Os2Fields{96, 1, 0, 700, 0, 60}, 700, 0, 60},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, ByteVec>> extra = {{"hhea", hhea_table(c.hhea_asc, c.hhea_desc, c.hhea_gap, 1)}};
        if (c.os2) extra.push_back({"OS/2", os2_table(*c.os2)});
        const FontMetrics m = metrics_of(minimal_face(extra, 1000, 2));
        EXPECT_EQ(m.ascender_units, c.asc) << c.name;
        EXPECT_EQ(m.descender_units, c.desc) << c.name;
        EXPECT_EQ(m.line_gap, c.gap_units) << c.name;  // 1000 units per em: scaled == units
        EXPECT_EQ(m.ascender, c.asc) << c.name;
    }
}

TEST(FaceMetrics, PostOs2AndSymbolFields) {
    auto post = [](std::uint32_t angle) { return BE().u32(0x00030000).u32(angle).i16(-100).i16(50).u32(1).b; };
    Os2Fields v1{96, 1};
    v1.weight = 0;
    Os2Fields v2{96, 2};
    v2.cap = 700;
    v2.weight = 1001;
    const FontMetrics a = metrics_of(minimal_face({{"post", post(0xFFF38000)}, {"OS/2", os2_table(v1)}}));
    EXPECT_EQ(a.italic_angle, -13);  // -12.5, halves away from zero
    EXPECT_EQ(a.weight_class, 400);
    EXPECT_EQ(a.cap_height, a.ascender);  // version 1 has no sCapHeight
    ASSERT_TRUE(a.underline.has_value());
    EXPECT_EQ(a.underline->position, -100);
    EXPECT_EQ(a.underline->thickness, 50);
    EXPECT_TRUE(a.is_fixed_pitch);
    EXPECT_TRUE(a.strikeout.has_value());
    const FontMetrics b = metrics_of(minimal_face({{"post", post(0xFFF4C000)}, {"OS/2", os2_table(v2)}}));
    EXPECT_EQ(b.italic_angle, -11);  // -11.25
    EXPECT_EQ(b.weight_class, 400);
    EXPECT_EQ(b.cap_height, 700);

    ByteVec symbol = minimal_face({{"cmap", cmap_table({{3, 0, cmap_format4({{0xF020, 0xF0FF, 1 - 0xF020}})}})},
                                   {"hhea", hhea_table(800, -200, 0, 1)},
                                   {"hmtx", hmtx_table({500})}},
                                  1000, 300);
    const FaceWidthTable s = widths_of(symbol);
    EXPECT_TRUE(s.has_symbol_cmap);
    EXPECT_EQ(s.glyph_ids[0], 1);
    EXPECT_EQ(s.glyph_ids[0x41 - 0x20], 0x22);
    EXPECT_EQ(s.widths[0x41 - 0x20], 500);
}

TEST(FaceMetrics, DejaVuSansMatchesFontTools) {
    QM_REQUIRE_FILE(kDejaVuSans);
    const ByteVec data = read_file(kDejaVuSans);
    const FontMetrics m = metrics_of(data);
    const FaceWidthTable t = widths_of(data);
    EXPECT_EQ(m.units_per_em, 2048);
    EXPECT_EQ(m.ascender_units, 1901);
    EXPECT_EQ(m.descender_units, -483);
    EXPECT_EQ(m.ascender, 928);
    EXPECT_EQ(m.descender, -236);
    EXPECT_EQ(m.line_gap, 0);
    EXPECT_EQ(m.cap_height, 928);
    EXPECT_EQ(m.bbox, (std::array<std::int16_t, 4>{-1021, -463, 1793, 1232}));
    EXPECT_EQ(t.advances[0], 651);
    EXPECT_EQ(t.widths[0], 318);
    EXPECT_EQ(t.glyph_ids['A' - 0x20], 36);
    EXPECT_EQ(t.glyph_ids[0xE9 - 0x20], 171);
    EXPECT_EQ(t.advances[0xE9 - 0x20], 1260);
    ASSERT_TRUE(m.underline.has_value());
    EXPECT_EQ(m.underline->position, -20);
    EXPECT_EQ(m.underline->thickness, 44);
    ASSERT_TRUE(m.strikeout.has_value());
    EXPECT_EQ(m.strikeout->position, 259);
    EXPECT_EQ(m.strikeout->size, 50);
    EXPECT_EQ(m.weight_class, 400);
    EXPECT_EQ(m.italic_angle, 0);
    EXPECT_FALSE(m.is_fixed_pitch);
    EXPECT_FALSE(m.is_cff);
    EXPECT_EQ(t.kerning.find({36, 57}), std::optional<std::int16_t>(-131));
}

TEST(FaceMetrics, FlatKerningAnswersEveryPairOfARealFace) {
    // Each pair of the table's glyphs, kerned or not, answers as the 'kern' table's own lookup.
    QM_REQUIRE_FILE(kDejaVuSans);
    const ByteVec data = read_file(kDejaVuSans);
    const FaceWidthTable t = widths_of(data);
    const auto dir = parse_sfnt_face_tables(data, 0);
    ASSERT_TRUE(dir);
    std::vector<std::uint16_t> glyphs(t.glyph_ids.begin(), t.glyph_ids.end());
    std::sort(glyphs.begin(), glyphs.end());
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
    std::size_t kerned = 0;
    for (const std::uint16_t left : glyphs)
        for (const std::uint16_t right : glyphs) {
            if (left == 0 || right == 0) continue;
            const std::int16_t expected = kern_table_pair_value(*dir, left, right);
            const std::optional<std::int16_t> found = t.kerning.find({left, right});
            ASSERT_EQ(found.value_or(0), expected) << left << "," << right;
            ASSERT_EQ(found.has_value(), expected != 0) << left << "," << right;
            kerned += found.has_value();
        }
    EXPECT_GT(kerned, 1000u);
    // Listed once each, in pair order, with the values found.
    const auto entries = t.kerning.sorted_entries();
    EXPECT_EQ(entries.size(), kerned);
    EXPECT_TRUE(std::adjacent_find(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
                    return std::pair(a.pair.left, a.pair.right) >= std::pair(b.pair.left, b.pair.right);
                }) == entries.end());
    for (const auto& e : entries) EXPECT_EQ(t.kerning.find(e.pair), std::optional<std::int16_t>(e.value));
}

TEST(FaceMetrics, FlatKerningEdges) {
    using Entry = GlyphPairKerning::Entry;
    // Pairs of one left glyph fill neighbouring slots; the lookups step past each other's keys.
    std::vector<Entry> crowded;
    for (std::uint16_t right = 0; right < 300; ++right) crowded.push_back({{7, right}, static_cast<std::int16_t>(right + 1)});
    const GlyphPairKerning none, one(std::vector<Entry>{{{65535, 65535}, -32768}}), many(crowded);
    const struct {
        const char* label;
        const GlyphPairKerning& table;
        GlyphPair pair;
        std::optional<std::int16_t> expected;
    } cases[] = {
        {"empty table", none, {1, 2}, std::nullopt},
        {"left glyph 0 is never kerned", one, {0, 0}, std::nullopt},
        {"highest glyphs", one, {65535, 65535}, -32768},
        {"swapped pair", many, {0, 7}, std::nullopt},
        {"right glyph 0", many, {7, 0}, 1},
        {"last of a run", many, {7, 299}, 300},
        {"past the run", many, {7, 300}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(c.table.find(c.pair), c.expected) << c.label;
    EXPECT_EQ(many.sorted_entries(), crowded);
    EXPECT_TRUE(none.empty());
}

TEST(FaceMetrics, KerningTableAgreesWithPairLookups) {
    // U+0041..U+0044 -> glyphs 1..4.
    auto face_with = [](std::vector<ByteVec> subtables) {
        return minimal_face({{"hmtx", hmtx_table({500, 500, 500, 500, 500})},
                             {"cmap", cmap_table({{3, 1, cmap_format4({{0x41, 0x44, 1 - 0x41}})}})},
                             {"kern", kern_ot(subtables)}});
    };
    auto sub = [](std::vector<std::tuple<int, int, int>> pairs) {
        return kern_ot_subtable(0x01, pairs, static_cast<std::uint16_t>(14 + 6 * pairs.size()));
    };
    // Enough subtables, each kerning every pair of the four glyphs, that the pairs found are
    // gathered in several rounds.
    std::vector<ByteVec> many;
    for (int n = 0; n < 6400; ++n) {
        std::vector<std::tuple<int, int, int>> pairs;
        for (int left = 1; left <= 4; ++left)
            for (int right = 1; right <= 4; ++right) pairs.emplace_back(left, right, (left * 4 + right + n) % 7 - 3);
        many.push_back(sub(pairs));
    }
    const std::vector<std::vector<ByteVec>> cases = {
        // Sorted, with a pair of a glyph outside the table and an explicit zero.
        {sub({{1, 2, -50}, {1, 7, 30}, {2, 2, 0}, {3, 1, 12}})},
        // Out of order: only what a search finds counts.
        {sub({{3, 1, 12}, {1, 2, -50}, {2, 4, 9}, {1, 3, 5}})},
        // Two subtables add up and saturate.
        {sub({{1, 2, 30000}, {2, 3, -4}}), sub({{1, 2, 30000}, {2, 3, 4}, {4, 4, -1}})},
        // A repeated pair leaves the list unsorted.
        {sub({{1, 2, -8}, {1, 2, -9}, {2, 1, 3}})},
        many,
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const ByteVec data = face_with(cases[i]);
        const FaceWidthTable t = widths_of(data);
        const auto dir = parse_sfnt_face_tables(data, 0);
        for (std::uint16_t left = 1; left <= 4; ++left)
            for (std::uint16_t right = 1; right <= 4; ++right) {
                const std::int16_t expected = kern_table_pair_value(*dir, left, right);
                const std::optional<std::int16_t> found = t.kerning.find({left, right});
                EXPECT_EQ(found.value_or(0), expected) << "case " << i << " pair " << left << "," << right;
                if (found) {
                    EXPECT_NE(*found, 0);
                }
            }
    }
    EXPECT_EQ(widths_of(face_with(cases[2])).kerning.find({1, 2}), std::optional<std::int16_t>(32767));
    EXPECT_FALSE(widths_of(face_with(cases[2])).kerning.find({2, 3}));
}

TEST(FaceMetrics, CffFaceIsFlagged) {
    QM_REQUIRE_FILE(kNimbusSans);
    EXPECT_TRUE(metrics_of(read_file(kNimbusSans)).is_cff);
}

}  // namespace
}  // namespace qm::fonts
