#include "fonts/subset.h"

#include <gtest/gtest.h>

#include "codec/inflate.h"
#include "font_builder.h"
#include "fonts/charstring.h"
#include "fonts/cmap.h"
#include "fonts/glyf.h"
#include "fonts/outline_path.h"

namespace qm::fonts {
namespace {

using namespace test;
using S = GlyphOutlineSegment;

std::vector<S> outline(Bytes data, std::uint16_t glyph) {
    auto dir = parse_sfnt_face_tables(data, 0);
    EXPECT_TRUE(dir.is_ok());
    std::vector<S> segs;
    if (!glyph_outline_path(*dir, glyph, segs).present) segs.clear();
    return segs;
}

std::vector<std::string> table_tags(Bytes data) {
    std::vector<std::string> tags;
    auto dir = parse_sfnt_face_tables(data, 0);
    for (const auto& t : dir->tables) tags.emplace_back(t.tag.begin(), t.tag.end());
    return tags;
}

TEST(TrueTypeSubset, KeepsUsedGlyphsAndComponents) {
    QM_REQUIRE_FILE(kDejaVuSans);
    FontRegistry r;
    register_font_file(r, kDejaVuSans, FontSourceKind::ConfiguredFontFile);
    const ByteVec original(r.faces[0].font_data().begin(), r.faces[0].font_data().end());
    const std::set<std::uint16_t> used = {36, 131, 60000};  // A, Aacute (composite of A and Acute), beyond numGlyphs
    auto subset = subset_registered_font(r, "DejaVu Sans", used);
    ASSERT_NE(subset, nullptr);
    EXPECT_EQ(subset->glyph_count, 4u);  // 0, 36, 131 and the component 5923
    EXPECT_LT(subset->font_data.size(), original.size());
    EXPECT_EQ(sfnt_checksum(subset->font_data), 0xB1B0AFBAu);
    EXPECT_EQ(table_tags(subset->font_data), (std::vector<std::string>{"OS/2", "cmap", "cvt ", "fpgm", "gasp", "glyf", "head",
                                                                        "hhea", "hmtx", "loca", "maxp", "name", "post",
                                                                        "prep"}));
    auto subset_dir = parse_sfnt_face_tables(subset->font_data, 0);
    ASSERT_TRUE(subset_dir.is_ok());
    for (const auto& t : subset_dir->tables) {
        EXPECT_EQ((t.data.data() - subset->font_data.data()) % 4, 0) << std::string(t.tag.begin(), t.tag.end());
    }
    for (std::uint16_t g : {0, 36, 131, 5923}) EXPECT_EQ(outline(subset->font_data, g), outline(original, g)) << g;
    EXPECT_TRUE(outline(subset->font_data, 57).empty());   // V was not used
    EXPECT_FALSE(outline(original, 57).empty());
    for (char c : subset->tag) EXPECT_TRUE(c >= 'A' && c <= 'Z');
    EXPECT_EQ(subset->tag, compute_subset_tag(original, {0, 36, 131, 5923}));
    ASSERT_TRUE(subset->compressed_data.has_value());
    auto inflated = codec::inflate_zlib(*subset->compressed_data, 1u << 26);
    ASSERT_TRUE(inflated.is_ok());
    EXPECT_EQ(*inflated, subset->font_data);

    // The same request answers the same shared result; so does another registry with the same font.
    EXPECT_EQ(subset_registered_font(r, "dejavu sans", used), subset);
    FontRegistry other;
    register_font_file(other, kDejaVuSans, FontSourceKind::FontDirectoryFile);
    EXPECT_EQ(subset_registered_font(other, "DejaVuSans", used), subset);
    EXPECT_EQ(other.subset_cache.size(), 1u);
    // The CFF path does not apply to a TrueType face and caches nothing.
    EXPECT_EQ(subset_registered_cff_font(r, "DejaVu Sans", used), nullptr);
    EXPECT_EQ(subset_registered_font(r, "Unregistered", used), nullptr);
    EXPECT_EQ(r.subset_cache.size(), 1u);

    auto empty = subset_registered_font(r, "DejaVu Sans", {});
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->glyph_count, 1u);
}

// A TrueType face with every table the subsetter requires, glyphs given as records.
ByteVec truetype_face(const std::vector<ByteVec>& glyphs, std::vector<std::pair<std::string, ByteVec>> extra = {}) {
    BE glyf, loca;
    for (const auto& g : glyphs) {
        loca.u32(static_cast<std::uint32_t>(glyf.size()));
        glyf.bytes(g);
        while (glyf.size() % 4) glyf.u8(0);
    }
    loca.u32(static_cast<std::uint32_t>(glyf.size()));
    std::vector<std::pair<std::string, ByteVec>> tables = {
        {"OS/2", ByteVec(96)}, {"cmap", cmap_table({{3, 1, cmap_format4({})}})}, {"glyf", glyf.b},
        {"head", head_table(1000, 1)}, {"hhea", hhea_table(800, -200, 0, 1)}, {"hmtx", hmtx_table({500})},
        {"loca", loca.b}, {"maxp", maxp_table(static_cast<std::uint16_t>(glyphs.size()))}, {"name", ByteVec{0, 0, 0, 0, 0, 6}},
        {"post", ByteVec(32)}};
    for (auto& e : extra) tables.push_back(std::move(e));
    return build_sfnt(tables);
}

ByteVec simple_record(int size) {
    BE g;
    g.i16(1).zeros(8).u16(0).u16(0).u8(1).i16(0).i16(0);
    g.zeros(static_cast<std::size_t>(std::max<int>(0, size - static_cast<int>(g.size()))));
    return g.b;
}

ByteVec composite_record(std::vector<std::uint16_t> components) {
    BE g;
    g.i16(-1).zeros(8);
    for (std::size_t i = 0; i < components.size(); ++i)
        g.u16(0x0002 | (i + 1 < components.size() ? 0x0020 : 0)).u16(components[i]).u8(0).u8(0);
    return g.b;
}

TEST(TrueTypeSubset, FailuresTable) {
    const ByteVec filler(4000, 7);
    struct Case {
        const char* name;
        ByteVec face;
        std::set<std::uint16_t> used;
        bool ok;
        std::uint32_t glyph_count;
    };
    ByteVec cff_version = truetype_face({simple_record(12)}, {{"GPOS", filler}});
    set_u32(cff_version, 0, 0x4F54544F);
    const Case cases[] = {
        {"nested composites", truetype_face({simple_record(12), simple_record(400), composite_record({1}), composite_record({2, 1})},
                                            {{"GPOS", filler}}),
         {3}, true, 4},
        {"component beyond numGlyphs", truetype_face({simple_record(12), composite_record({7})}, {{"GPOS", filler}}), {1}, false, 0},
        {"not smaller", truetype_face({simple_record(12), simple_record(12)}), {0, 1}, false, 0},
        {"colour table", truetype_face({simple_record(12)}, {{"GPOS", filler}, {"COLR", ByteVec(8)}}), {}, false, 0},
        {"OTTO data", cff_version, {}, false, 0},
        {"missing post", build_sfnt({{"head", head_table()}, {"glyf", ByteVec(12)}}), {}, false, 0},
    };
    for (const Case& c : cases) {
        auto out = subset_truetype_font_data(c.face, c.used);
        ASSERT_EQ(out.has_value(), c.ok) << c.name;
        if (out) {
            EXPECT_EQ(out->glyph_count, c.glyph_count) << c.name;
        }
    }
}

TEST(TrueTypeSubset, FailedEntriesAreCachedAndKeysKeepUnfilteredIds) {
    FontRegistry r;
    // Parses as a face but has none of the subsetting tables beyond the required three.
    ASSERT_TRUE(register_font_data(r, minimal_face(), "Tiny", FontSourceKind::FontAsset).is_ok());
    EXPECT_EQ(subset_registered_font(r, "Tiny", {1, 70000 % 65536}), nullptr);
    const SubsetKey key{{1, 70000 % 65536}, r.faces[0].content_digest};
    auto entry = global_subset_cache_lookup(key);
    ASSERT_TRUE(entry.has_value());
    EXPECT_TRUE(std::holds_alternative<SubsetFailed>(*entry));
    EXPECT_EQ(r.subset_cache.size(), 1u);
}

TEST(TrueTypeSubset, LocaAndAssemblySteps) {
    const ByteVec short_loca = {0, 0, 0, 2, 0, 1};
    EXPECT_FALSE(read_loca_offsets(short_loca, 2, false, 100).has_value());  // offsets decrease
    EXPECT_FALSE(read_loca_offsets(ByteVec{0, 0, 0, 60}, 1, false, 100).has_value());  // beyond glyf
    EXPECT_EQ(*read_loca_offsets(ByteVec{0, 0, 0, 5}, 1, false, 100), (std::vector<std::uint32_t>{0, 10}));
    // An odd record gets a pad byte; short offsets are halved.
    const ByteVec glyf = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    auto rebuilt = rebuild_glyf_loca(glyf, {0, 11}, 1, {0}, false);
    ASSERT_TRUE(rebuilt.has_value());
    EXPECT_EQ(rebuilt->glyf.size(), 12u);
    EXPECT_EQ(rebuilt->loca, (ByteVec{0, 0, 0, 6}));
    // Only empty glyphs kept: every offset is 0, and the table keeps two unused bytes.
    auto empty = rebuild_glyf_loca(glyf, {0, 0, 11}, 2, {0}, false);
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->glyf, (ByteVec{0, 0}));
    EXPECT_EQ(empty->loca, (ByteVec{0, 0, 0, 0, 0, 0}));
    ByteVec big(140000, 1);
    EXPECT_FALSE(rebuild_glyf_loca(big, {0, 140000}, 1, {0}, false).has_value());
    EXPECT_TRUE(rebuild_glyf_loca(big, {0, 140000}, 1, {0}, true).has_value());
}

TEST(CffSubset, RenumbersAndKeepsOutlines) {
    QM_REQUIRE_FILE(kNimbusSans);
    FontRegistry r;
    register_font_file(r, kNimbusSans, FontSourceKind::ConfiguredFontFile);
    ASSERT_EQ(r.faces.size(), 1u);
    const ByteVec original(r.faces[0].font_data().begin(), r.faces[0].font_data().end());
    EXPECT_EQ(subset_registered_font(r, "NimbusSans-Regular", {41}), nullptr);
    auto subset = subset_registered_cff_font(r, "NimbusSans-Regular", {41, 80});
    ASSERT_NE(subset, nullptr);
    EXPECT_EQ(subset->glyph_count, 3);
    EXPECT_EQ(subset->glyph_map, (std::map<std::uint16_t, std::uint16_t>{{0, 0}, {41, 1}, {80, 2}}));
    EXPECT_LT(subset->font_data.size(), original.size());
    EXPECT_EQ(subset->tag, compute_subset_tag(original, {41, 80}));
    EXPECT_EQ(outline(subset->font_data, 1), outline(original, 41));
    EXPECT_EQ(outline(subset->font_data, 2), outline(original, 80));
    EXPECT_EQ(subset_registered_cff_font(r, "nimbussans-regular", {41, 80}), subset);
}

// Substitutions in the face's layout tables reach other glyphs ('i' has a Turkish form, digits
// have numerator and denominator forms); a subset asked for by glyph id keeps none of them.
TEST(CffSubset, KeepsOnlyTheAskedGlyphs) {
    QM_REQUIRE_FILE(kCantarell);
    FontRegistry r;
    register_font_file(r, kCantarell, FontSourceKind::ConfiguredFontFile);
    ASSERT_EQ(r.faces.size(), 1u);
    auto dir = parse_sfnt_face_tables(r.faces[0].font_data(), 0);
    ASSERT_TRUE(dir.is_ok());
    const auto i = char_to_glyph(*dir, std::nullopt, 'i'), zero = char_to_glyph(*dir, std::nullopt, '0');
    ASSERT_TRUE(i && zero);
    ASSERT_LT(*i, *zero);  // new ids follow the old order
    auto subset = subset_registered_cff_font(r, r.faces[0].face_name, {*i, *zero});
    ASSERT_NE(subset, nullptr);
    EXPECT_EQ(subset->glyph_map, (std::map<std::uint16_t, std::uint16_t>{{0, 0}, {*i, 1}, {*zero, 2}}));
    EXPECT_EQ(subset->glyph_count, 3);
    auto subset_dir = parse_sfnt_face_tables(subset->font_data, 0);
    ASSERT_TRUE(subset_dir.is_ok());
    for (const char* tag : {"GSUB", "GPOS", "GDEF"}) EXPECT_FALSE(find_sfnt_table(*subset_dir, make_tag(tag))) << tag;
    EXPECT_EQ(outline(subset->font_data, 1), outline(r.faces[0].font_data(), *i));
    EXPECT_EQ(outline(subset->font_data, 2), outline(r.faces[0].font_data(), *zero));
}

}  // namespace
}  // namespace qm::fonts

#include <thread>

namespace qm::fonts {
namespace {

TEST(TrueTypeSubset, ConcurrentCallersGetEqualResults) {
    QM_REQUIRE_FILE(test::kDejaVuSans);
    FontRegistry r;
    register_font_file(r, test::kDejaVuSans, FontSourceKind::ConfiguredFontFile);
    const std::set<std::uint16_t> used = {43, 72, 79, 82};  // a set no other test asks for
    std::vector<std::shared_ptr<const TrueTypeSubset>> results(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] { results[t] = subset_registered_font(r, "DejaVu Sans", used); });
    for (auto& th : threads) th.join();
    for (const auto& res : results) {
        ASSERT_NE(res, nullptr);
        EXPECT_EQ(res->font_data, results[0]->font_data);
    }
    // Afterwards the cache holds one entry, and every later call shares it.
    EXPECT_EQ(r.subset_cache.size(), 1u);
    EXPECT_EQ(subset_registered_font(r, "DejaVu Sans", used), subset_registered_font(r, "DejaVu Sans", used));
}

}  // namespace
}  // namespace qm::fonts
