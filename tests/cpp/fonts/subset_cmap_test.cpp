#include "fonts/subset_cmap.h"

#include <gtest/gtest.h>

#include <map>

#include "font_builder.h"
#include "fonts/cff_subsetter.h"
#include "fonts/cmap.h"
#include "fonts/sfnt_writer.h"

namespace qm::fonts {
namespace {

using namespace test;

struct ReadCmap {
    std::uint16_t platform = 0, encoding = 0;
    std::map<std::uint32_t, std::uint16_t> mappings;  // every BMP code that maps
};

// The one subtable of a 'cmap' table, read back through the face reader.
std::optional<ReadCmap> read_single_subtable(const ByteVec& cmap) {
    const ByteVec face = minimal_face({{"cmap", cmap}});
    auto dir = parse_sfnt_face_tables(face, 0);
    if (!dir) return std::nullopt;
    const auto subs = parse_cmap_subtables(*dir);
    if (subs.size() != 1) return std::nullopt;
    ReadCmap out{subs[0].platform_id, subs[0].encoding_id, {}};
    for (std::uint32_t code = 0; code <= 0xFFFF; ++code)
        if (auto g = cmap_lookup_glyph(subs[0].data, code)) out.mappings[code] = *g;
    return out;
}

TEST(SubsetCmap, Format4FromMappings) {
    std::vector<CmapMapping> alternating;  // no two codes adjacent: one segment each
    for (std::uint16_t k = 0; k < 10000; ++k)
        alternating.push_back({static_cast<std::uint16_t>(2 * k), static_cast<std::uint16_t>(k + 1)});
    std::map<std::uint32_t, std::uint16_t> alternating_kept;
    for (std::uint16_t k = 0; k < 8188; ++k) alternating_kept[2u * k] = static_cast<std::uint16_t>(k + 1);
    struct Case {
        const char* name;
        std::uint16_t encoding;
        std::vector<CmapMapping> mappings;
        std::map<std::uint32_t, std::uint16_t> expected;
        std::uint16_t segments;
    };
    const Case cases[] = {
        {"nothing to map", 1, {}, {}, 1},
        {"one run", 1, {{0x41, 5}, {0x42, 6}, {0x43, 7}}, {{0x41, 5}, {0x42, 6}, {0x43, 7}}, 2},
        {"glyphs out of order", 1, {{0x41, 9}, {0x42, 3}, {0x43, 4}}, {{0x41, 9}, {0x42, 3}, {0x43, 4}}, 3},
        {"symbol codes", 0, {{0xF020, 1}, {0xF041, 2}}, {{0xF020, 1}, {0xF041, 2}}, 3},
        {"0xFFFF left out", 1, {{0xFFFE, 2}, {0xFFFF, 3}}, {{0xFFFE, 2}}, 2},
        {"more runs than a subtable holds", 1, alternating, alternating_kept, 8189},
    };
    for (const Case& c : cases) {
        const ByteVec cmap = build_format4_cmap(c.encoding, c.mappings);
        auto read = read_single_subtable(cmap);
        ASSERT_TRUE(read.has_value()) << c.name;
        EXPECT_EQ(read->platform, 3) << c.name;
        EXPECT_EQ(read->encoding, c.encoding) << c.name;
        EXPECT_EQ(read->mappings, c.expected) << c.name;
        // Header: format 4, length, segCountX2, and the binary search fields of OpenType.
        const TableReader sub(Bytes(cmap).subspan(12));
        EXPECT_EQ(sub.u16(0), 4) << c.name;
        EXPECT_EQ(sub.u16(2), 16 + 8 * c.segments) << c.name;
        EXPECT_EQ(sub.u16(6), 2 * c.segments) << c.name;
        std::uint16_t power = 1, log2 = 0;
        while (power * 2 <= c.segments) power *= 2, ++log2;
        EXPECT_EQ(sub.u16(8), 2 * power) << c.name;
        EXPECT_EQ(sub.u16(10), log2) << c.name;
        EXPECT_EQ(sub.u16(12), 2 * c.segments - 2 * power) << c.name;
    }
}

TEST(SubsetCmap, FallbackKeepsTheFacesMappingsRenumbered) {
    // Old glyphs 1, 2, 3 at codes A, B, C; the subset keeps 3 then 1 (new ids 1 and 2).
    const std::vector<std::uint32_t> old_ids = {0, 3, 1};
    const std::vector<Seg> latin = {{0x41, 0x43, 1 - 0x41}};
    const std::vector<Seg> symbol = {{0xF041, 0xF043, 1 - 0xF041}};
    struct Case {
        const char* name;
        ByteVec face;
        std::uint16_t encoding;
        std::map<std::uint32_t, std::uint16_t> expected;
    };
    const Case cases[] = {
        {"Unicode face", minimal_face({{"cmap", cmap_table({{3, 1, cmap_format4(latin)}})}}), 1, {{0x41, 2}, {0x43, 1}}},
        {"symbol-only face", minimal_face({{"cmap", cmap_table({{3, 0, cmap_format4(symbol)}})}}), 0,
         {{0xF041, 2}, {0xF043, 1}}},
        // A Mac Roman table's codes are not Unicode: nothing is carried over.
        {"legacy face", minimal_face({{"cmap", cmap_table({{1, 0, cmap_format4(latin)}})}}), 1, {}},
        {"face without cmap", minimal_face(), 1, {}},
    };
    for (const Case& c : cases) {
        auto dir = parse_sfnt_face_tables(c.face, 0);
        ASSERT_TRUE(dir.is_ok()) << c.name;
        auto read = read_single_subtable(subset_fallback_cmap(*dir, old_ids));
        ASSERT_TRUE(read.has_value()) << c.name;
        EXPECT_EQ(read->encoding, c.encoding) << c.name;
        EXPECT_EQ(read->mappings, c.expected) << c.name;
    }
}

TEST(SfntWriter, ReplacesOrAddsOneTable) {
    const ByteVec with_cmap = minimal_face({{"cmap", cmap_table({})}, {"name", ByteVec{1, 2, 3}}});
    const ByteVec without_cmap = minimal_face({{"name", ByteVec{1, 2, 3}}});
    const ByteVec new_cmap = build_format4_cmap(1, std::vector<CmapMapping>{{0x41, 1}});
    for (const ByteVec& face : {with_cmap, without_cmap}) {
        auto out = replace_sfnt_table(face, make_tag("cmap"), new_cmap);
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(sfnt_checksum(*out), 0xB1B0AFBAu);
        auto dir = parse_sfnt_face_tables(*out, 0);
        ASSERT_TRUE(dir.is_ok());
        std::vector<std::string> tags;
        for (const auto& t : dir->tables) tags.emplace_back(t.tag.begin(), t.tag.end());
        EXPECT_EQ(tags, (std::vector<std::string>{"cmap", "head", "hhea", "maxp", "name"}));
        const Bytes cmap = *find_sfnt_table(*dir, make_tag("cmap"));
        EXPECT_EQ(ByteVec(cmap.begin(), cmap.end()), new_cmap);
        const Bytes name = *find_sfnt_table(*dir, make_tag("name"));
        EXPECT_EQ(ByteVec(name.begin(), name.end()), (ByteVec{1, 2, 3}));
        for (const auto& t : dir->tables) {
            if (t.tag == make_tag("head")) continue;  // its checkSumAdjustment changed
            std::size_t rec = 12;
            while (TableReader(*out).tag(rec) != t.tag) rec += 16;
            EXPECT_EQ(TableReader(*out).u32(rec + 4), sfnt_checksum(t.data));
        }
    }
    const ByteVec collection = BE().tag("ttcf").u32(0x00010000).u32(1).u32(16).bytes(with_cmap).b;
    EXPECT_FALSE(replace_sfnt_table(collection, make_tag("cmap"), new_cmap).has_value());
}

// What the subsetting component hands back when the face's mappings give the subset nothing:
// one glyph besides .notdef at least, and a 'cmap' with a subtable.
TEST(CffSubsetComponent, SubsetsAlwaysHaveAGlyphAndACmap) {
    const ByteVec cantarell = read_file(kCantarell);
    const ByteVec symbol = symbol_only_cff_face();
    ASSERT_FALSE(cantarell.empty());
    ASSERT_FALSE(symbol.empty());
    auto symbol_dir = parse_sfnt_face_tables(symbol, 0);
    const std::uint16_t alpha = *char_to_glyph(*symbol_dir, best_cmap_subtable(*symbol_dir), 0x41);
    struct Case {
        const char* name;
        const ByteVec& face;
        std::vector<std::uint16_t> glyphs;
        std::vector<std::uint32_t> old_ids;
        std::uint16_t encoding;
        std::map<std::uint32_t, std::uint16_t> mappings;  // of the subset's 'cmap', when it has one
    };
    const Case cases[] = {
        // Glyph 1 of Cantarell is "A".
        {"no glyph asked for", cantarell, {}, {0, 1}, 1, {{0x41, 1}}},
        {"only .notdef", cantarell, {0}, {0, 1}, 1, {{0x41, 1}}},
        {"only glyphs beyond the face", cantarell, {0, 60000}, {0, 1}, 1, {{0x41, 1}}},
        // Old-style figures and a Turkish form have no character of their own.
        {"unmapped glyphs only", cantarell, {975, 976, 333}, {0, 333, 975, 976}, 1, {}},
        {"symbol-only face", symbol, {alpha}, {0, alpha}, 0, {{0xF041, 1}}},
    };
    for (const Case& c : cases) {
        auto out = subset_cff_font_data(c.face, c.glyphs);
        ASSERT_TRUE(out.is_ok()) << c.name;
        EXPECT_EQ(out->old_ids_in_new_order, c.old_ids) << c.name;
        auto dir = parse_sfnt_face_tables(out->font_data, 0);
        ASSERT_TRUE(dir.is_ok()) << c.name;
        const auto subs = parse_cmap_subtables(*dir);
        ASSERT_FALSE(subs.empty()) << c.name;
        std::map<std::uint32_t, std::uint16_t> mappings;
        for (const auto& sub : subs) {
            if (sub.platform_id != 3) continue;
            EXPECT_EQ(sub.encoding_id, c.encoding) << c.name;
            for (std::uint32_t code = 0; code <= 0xFFFF; ++code)
                if (auto g = cmap_lookup_glyph(sub.data, code)) mappings[code] = *g;
        }
        EXPECT_EQ(mappings, c.mappings) << c.name;
    }
}

}  // namespace
}  // namespace qm::fonts
