#include "fonts/cmap.h"

#include <gtest/gtest.h>

#include "font_builder.h"

namespace qm::fonts {
namespace {

using namespace test;

ByteVec format0(std::map<int, int> map) {
    BE t;
    t.u16(0).u16(262).u16(0);
    ByteVec glyphs(256, 0);
    for (auto [c, g] : map) glyphs[c] = static_cast<std::uint8_t>(g);
    return t.bytes(glyphs).b;
}

ByteVec format6(std::uint16_t first, std::vector<std::uint16_t> glyphs) {
    BE t;
    t.u16(6).u16(static_cast<std::uint32_t>(10 + 2 * glyphs.size())).u16(0).u16(first).u16(static_cast<std::uint32_t>(glyphs.size()));
    for (auto g : glyphs) t.u16(g);
    return t.b;
}

ByteVec format10(std::uint32_t start, std::vector<std::uint16_t> glyphs) {
    BE t;
    t.u16(10).u16(0).u32(static_cast<std::uint32_t>(20 + 2 * glyphs.size())).u32(0).u32(start).u32(static_cast<std::uint32_t>(glyphs.size()));
    for (auto g : glyphs) t.u16(g);
    return t.b;
}

ByteVec groups(std::uint16_t format, std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> gs) {
    BE t;
    t.u16(format).u16(0).u32(static_cast<std::uint32_t>(16 + 12 * gs.size())).u32(0).u32(static_cast<std::uint32_t>(gs.size()));
    for (auto [s, e, g] : gs) t.u32(s).u32(e).u32(g);
    return t.b;
}

// Format 2: high byte 0x81 uses subheader 1 (key 8); every other high byte subheader 0.
ByteVec format2(std::uint16_t key_for_81) {
    BE t;
    t.u16(2).u16(0).u16(0);
    for (int high = 0; high < 256; ++high) t.u16(high == 0x81 ? key_for_81 : 0);
    // Subheader 0: single bytes 0x41..0x42, glyph array right after the subheaders.
    // Subheader 1: low bytes 0x40..0x41 with idDelta 100.
    t.u16(0x41).u16(2).i16(0).u16(2 * 8 - 6);   // idRangeOffset from its own field to the array
    t.u16(0x40).u16(2).i16(100).u16(8 - 6 + 4);
    t.u16(5).u16(6).u16(1).u16(2);               // glyph array: [5, 6] then [1, 2]
    return t.b;
}

std::optional<std::uint16_t> lookup(const ByteVec& sub, std::uint32_t cp) { return cmap_lookup_glyph(sub, cp); }

TEST(CmapLookup, FormatsTable) {
    struct Case {
        const char* name;
        ByteVec sub;
        std::uint32_t cp;
        std::optional<std::uint16_t> glyph;
    };
    const ByteVec f4 = cmap_format4({{0x41, 0x43, 10 - 0x41}, {0x100, 0x100, -0x100}, {0x20AC, 0x20AC, -0x20AC + 7}});
    const Case cases[] = {
        {"f0 mapped", format0({{0x41, 3}}), 0x41, 3},
        {"f0 zero glyph", format0({{0x41, 3}}), 0x42, std::nullopt},
        {"f0 beyond", format0({{0x41, 3}}), 0x1000, std::nullopt},
        {"f2 single byte", format2(8), 0x42, 6},
        {"f2 two bytes with delta", format2(8), 0x8141, 102},
        {"f2 below firstCode", format2(8), 0x813F, std::nullopt},
        {"f2 key not multiple of 8", format2(12), 0x8141, std::nullopt},
        {"f2 above BMP", format2(8), 0x10041, std::nullopt},
        {"f4 range start", f4, 0x41, 10},
        {"f4 range end", f4, 0x43, 12},
        {"f4 gap", f4, 0x44, std::nullopt},
        {"f4 euro", f4, 0x20AC, 7},
        {"f4 delta wraps to glyph 0", f4, 0x100, std::nullopt},
        {"f4 above BMP", f4, 0x10041, std::nullopt},
        {"f6", format6(0x30, {4, 5, 6}), 0x32, 6},
        {"f6 past entries", format6(0x30, {4, 5, 6}), 0x33, std::nullopt},
        {"f10", format10(0x10000, {9, 8}), 0x10001, 8},
        {"f10 below start", format10(0x10000, {9, 8}), 0xFFFF, std::nullopt},
        {"f12 group", groups(12, {{0x41, 0x5A, 3}, {0x1F600, 0x1F64F, 500}}), 0x1F601, 501},
        {"f12 glyph beyond 65535", groups(12, {{0x41, 0x5A, 65530}}), 0x48, std::nullopt},
        {"f12 no group", groups(12, {{0x41, 0x5A, 3}}), 0x5B, std::nullopt},
        {"f13 same glyph", groups(13, {{0x4E00, 0x9FFF, 77}}), 0x4E2D, 77},
        {"f14 never maps", BE().u16(14).u32(10).u32(0).b, 0x41, std::nullopt},
        {"too short", ByteVec{0}, 0x41, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(lookup(c.sub, c.cp), c.glyph) << c.name;
}

TEST(CmapLookup, CodeRangesOfEachFormat) {
    using Ranges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    const struct {
        const char* name;
        ByteVec sub;
        Ranges ranges;
    } cases[] = {
        {"f0", format0({{0x41, 3}}), {{0, 255}}},
        {"f4", cmap_format4({{0x41, 0x43, 10 - 0x41}, {0x20AC, 0x20AC, -0x20AC + 7}}),
         {{0x41, 0x43}, {0x20AC, 0x20AC}, {0xFFFF, 0xFFFF}}},
        {"f6", format6(0x30, {4, 5, 6}), {{0x30, 0x32}}},
        {"f10", format10(0x10000, {9, 8}), {{0x10000, 0x10001}}},
        {"f12", groups(12, {{0x41, 0x5A, 3}, {0x1F600, 0x1F64F, 500}}), {{0x41, 0x5A}, {0x1F600, 0x1F64F}}},
        {"f12 past the last code point", groups(12, {{0x41, 0x5A, 3}, {0x10FFFF, 0x110000, 9}}), {{0x41, 0x5A}}},
        {"f2 is not enumerated", format2(8), {}},
        {"too short", ByteVec{0}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(cmap_code_ranges(c.sub), c.ranges) << c.name;
}

TEST(CmapLookup, Format4IdRangeOffset) {
    // One segment 0x61..0x62 whose glyphs come from the glyph array with idDelta 1.
    BE t;
    t.u16(4).u16(0).u16(0).u16(4).u16(0).u16(0).u16(0);
    t.u16(0x62).u16(0xFFFF).u16(0);
    t.u16(0x61).u16(0xFFFF);
    t.i16(1).i16(1);
    t.u16(4).u16(0);      // idRangeOffset: 4 bytes from its own field to the glyph array
    t.u16(20).u16(0);     // glyph array: 0x61 -> 20 + 1, 0x62 -> raw 0 (unmapped)
    set_u16(t.b, 2, static_cast<std::uint32_t>(t.size()));
    EXPECT_EQ(lookup(t.b, 0x61), 21);
    EXPECT_EQ(lookup(t.b, 0x62), std::nullopt);
}

// A range's glyphs come from one pass over the segments or groups when they lie in order, and
// from a search per code point otherwise (there a pass would miss 0x61 and 0x45): the same
// glyphs as lookups one by one.
TEST(CmapLookup, GlyphsOfARangeAreThoseOfLookupsOneByOne) {
    BE with_array;
    with_array.u16(4).u16(0).u16(0).u16(4).u16(0).u16(0).u16(0);
    with_array.u16(0x62).u16(0xFFFF).u16(0).u16(0x61).u16(0xFFFF).i16(1).i16(1).u16(4).u16(0).u16(20).u16(0);
    set_u16(with_array.b, 2, static_cast<std::uint32_t>(with_array.size()));
    const ByteVec f4 = cmap_format4({{0x41, 0x43, 10 - 0x41}, {0x100, 0x100, -0x100}, {0x20AC, 0x20AC, -0x20AC + 7}});
    const struct {
        const char* name;
        ByteVec sub;
        std::uint32_t first, count;
    } cases[] = {
        {"f4 in order", f4, 0, 0x2100},
        {"f4 glyph array", with_array.b, 0x5F, 6},
        {"f4 ends out of order", cmap_format4({{0x61, 0x7A, 3}, {0x41, 0x5A, 40}, {0x30, 0x39, 90}}), 0x20, 0x80},
        {"f4 across the end of the BMP", cmap_format4({{0xFFF0, 0xFFFE, 5}}), 0xFFE0, 0x40},
        {"f12 in order", groups(12, {{0x41, 0x5A, 3}, {0x1F600, 0x1F64F, 500}}), 0x30, 0x40},
        {"f12 second group", groups(12, {{0x41, 0x5A, 3}, {0x1F600, 0x1F64F, 500}}), 0x1F5F0, 0x80},
        {"f12 glyph beyond 65535", groups(12, {{0x41, 0x5A, 65530}}), 0x40, 0x20},
        {"f12 out of order", groups(12, {{0x61, 0x7A, 3}, {0x41, 0x5A, 100}}), 0x30, 0x60},
        {"f12 overlapping", groups(12, {{0x41, 0x5A, 3}, {0x50, 0x60, 200}}), 0x30, 0x40},
        {"f13", groups(13, {{0x4E00, 0x4E10, 77}}), 0x4DF0, 0x40},
        {"f6", format6(0x30, {4, 5, 6}), 0x2E, 8},
        {"f0", format0({{0x41, 3}}), 0x3F, 0x108},
        {"too short", ByteVec{0}, 0, 8},
    };
    for (const auto& c : cases) {
        std::vector<std::uint16_t> one_by_one;
        for (std::uint32_t i = 0; i < c.count; ++i) one_by_one.push_back(lookup(c.sub, c.first + i).value_or(0));
        EXPECT_EQ(cmap_lookup_glyphs(c.sub, c.first, c.count), one_by_one) << c.name;
    }
}

struct Face {
    ByteVec data;
    SfntTableDirectory dir;
};

Face face_with_cmap(const std::vector<std::tuple<std::uint16_t, std::uint16_t, ByteVec>>& subs) {
    Face f;
    f.data = minimal_face({{"cmap", cmap_table(subs)}});
    f.dir = *parse_sfnt_face_tables(f.data, 0);
    return f;
}

TEST(CharToGlyph, UnicodeAndSymbolPaths) {
    // 3/1 format 4 for the BMP, 3/10 format 12 for the supplementary planes.
    Face both = face_with_cmap({{3, 1, cmap_format4({{0x41, 0x41, 5 - 0x41}})}, {3, 10, groups(12, {{0x1F600, 0x1F600, 9}})}});
    EXPECT_EQ(cmap_has_glyph(both.dir, 0x41), 5);
    EXPECT_EQ(cmap_has_glyph(both.dir, 0x1F600), 9);
    EXPECT_FALSE(best_cmap_subtable(both.dir).has_value());
    Face bmp_only = face_with_cmap({{3, 1, cmap_format4({{0x41, 0x41, 5 - 0x41}})}});
    EXPECT_EQ(cmap_has_glyph(bmp_only.dir, 0x1F600), std::nullopt);

    // A 3/10 subtable in format 4 is not Unicode: it becomes the plain fallback.
    Face odd = face_with_cmap({{3, 10, cmap_format4({{0x41, 0x41, 5 - 0x41}})}});
    auto fb = best_cmap_subtable(odd.dir);
    ASSERT_TRUE(fb.has_value());
    EXPECT_FALSE(fb->is_symbol);
    EXPECT_EQ(char_to_glyph(odd.dir, fb, 0x41), 5);

    // A symbol font maps U+0041 through U+F041.
    Face symbol = face_with_cmap({{3, 0, cmap_format4({{0xF020, 0xF0FF, 3 - 0xF020}})}});
    fb = best_cmap_subtable(symbol.dir);
    ASSERT_TRUE(fb.has_value());
    EXPECT_TRUE(fb->is_symbol);
    EXPECT_EQ(char_to_glyph(symbol.dir, fb, 0x41), 3 + 0x21);
    EXPECT_EQ(char_to_glyph(symbol.dir, fb, 0xF041), 3 + 0x21);

    // A Macintosh format-0 table is read with the code point itself: no Roman conversion.
    Face mac = face_with_cmap({{1, 0, format0({{0x41, 7}, {0xE9, 8}})}});
    fb = best_cmap_subtable(mac.dir);
    ASSERT_TRUE(fb.has_value());
    EXPECT_FALSE(fb->is_symbol);
    EXPECT_EQ(char_to_glyph(mac.dir, fb, 0x41), 7);
    EXPECT_EQ(char_to_glyph(mac.dir, fb, 0xE9), 8);

    // Surrogates skip the Unicode subtables but reach the fallback.
    Face sur_unicode = face_with_cmap({{3, 1, cmap_format4({{0xD800, 0xD800, 4 - 0xD800}})}});
    EXPECT_EQ(char_to_glyph(sur_unicode.dir, best_cmap_subtable(sur_unicode.dir), 0xD800), std::nullopt);
    Face sur_fallback = face_with_cmap({{1, 0, cmap_format4({{0xD800, 0xD800, 4 - 0xD800}})}});
    EXPECT_EQ(char_to_glyph(sur_fallback.dir, best_cmap_subtable(sur_fallback.dir), 0xD800), 4);
}

TEST(CmapSubtables, RecordsThatDoNotFitAreDropped) {
    BE cmap;
    cmap.u16(0).u16(3);
    cmap.u16(3).u16(1).u32(28);    // fine
    cmap.u16(7).u16(1).u32(28);    // platform 7
    cmap.u16(3).u16(1).u32(500);   // offset beyond the table
    ByteVec sub = format6(0x41, {2});
    cmap.zeros(28 - cmap.size()).bytes(sub);
    ByteVec data = minimal_face({{"cmap", cmap.b}});
    auto dir = *parse_sfnt_face_tables(data, 0);
    auto subs = parse_cmap_subtables(dir);
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_EQ(subs[0].data.size(), sub.size());
    EXPECT_FALSE(face_covers_char(ByteVec{1, 2, 3, 4, 5}, 0x41));
    EXPECT_TRUE(face_covers_char(data, 0x41));
}

TEST(CmapRealFace, DejaVuSansMatchesFontTools) {
    QM_REQUIRE_FILE(kDejaVuSans);
    const ByteVec data = read_file(kDejaVuSans);
    auto dir = *parse_sfnt_face_tables(data, 0);
    const auto fb = best_cmap_subtable(dir);
    // Renders look characters up through the per-face index.
    const FaceCmap cmap = read_face_cmap(dir);
    std::uint64_t mapped = 0, weighted = 0;
    for (std::uint32_t cp = 0; cp < 0x20000; ++cp) {
        if (auto g = face_cmap_glyph(cmap, data, cp)) {
            ++mapped;
            weighted += std::uint64_t{*g} * (cp % 97 + 1);
        }
    }
    // Counted with fontTools' best cmap (its highest code point lies below U+20000).
    EXPECT_EQ(mapped, 5918u);
    EXPECT_EQ(weighted, 862740632u);
    EXPECT_EQ(char_to_glyph(dir, fb, 0x20AC), 2948);
    EXPECT_EQ(char_to_glyph(dir, fb, 0x4E2D), std::nullopt);

    // The index answers as the directory's own lookup, also once the bytes have moved to another owner.
    const ByteVec moved = data;
    for (std::uint32_t cp : {0x20u, 0x41u, 0xE9u, 0x20ACu, 0x4E2Du, 0xF041u, 0x10FFFFu, 0x110000u}) {
        EXPECT_EQ(face_cmap_glyph(cmap, moved, cp), char_to_glyph(dir, fb, cp)) << cp;
        EXPECT_EQ(face_cmap_unicode_glyph(cmap, moved, cp), cmap_has_glyph(dir, cp)) << cp;
    }
    EXPECT_TRUE(cmap.variation_selectors.empty());
    const std::vector<std::uint16_t> range = face_cmap_glyphs(cmap, data, 0, 0x20000);
    for (std::uint32_t cp = 0; cp < 0x20000; ++cp)
        ASSERT_EQ(range[cp], face_cmap_glyph(cmap, data, cp).value_or(0)) << cp;
    // A shorter buffer than the index was made for answers nothing instead of reading past it.
    EXPECT_EQ(face_cmap_glyph(cmap, Bytes(moved).first(64), 0x41), std::nullopt);
}

// A face's glyphs for a range are those of its lookups one by one: Unicode subtables in turn,
// surrogates only through a fallback, symbol faces also through the private-use area.
TEST(CmapIndex, GlyphsOfARangeAreThoseOfLookupsOneByOne) {
    const Face faces[] = {
        face_with_cmap({{0, 3, cmap_format4({{0x41, 0x42, 5 - 0x41}})}, {3, 1, cmap_format4({{0x40, 0x44, 20 - 0x40}})}}),
        face_with_cmap({{3, 1, cmap_format4({{0xD7FE, 0xD801, 4}})}}),
        face_with_cmap({{1, 0, cmap_format4({{0xD7FE, 0xD801, 4}})}}),
        face_with_cmap({{3, 0, cmap_format4({{0x3E, 0x41, 9 - 0x3E}, {0xF041, 0xF044, 5 - 0xF041}})}}),
    };
    for (const Face& face : faces) {
        const FaceCmap cmap = read_face_cmap(face.dir);
        for (const std::uint32_t first : {0x30u, 0xD7F0u, 0xF030u, 0x10FFE0u}) {
            std::vector<std::uint16_t> one_by_one;
            for (std::uint32_t cp = first; cp < first + 0x20; ++cp)
                one_by_one.push_back(face_cmap_glyph(cmap, face.data, cp).value_or(0));
            EXPECT_EQ(face_cmap_glyphs(cmap, face.data, first, 0x20), one_by_one) << first;
        }
    }
}

TEST(CmapIndex, SymbolFaceFallsBackThroughThePrivateUseArea) {
    Face symbol = face_with_cmap({{3, 0, cmap_format4({{0xF041, 0xF041, 5 - 0xF041}})}});
    const FaceCmap cmap = read_face_cmap(symbol.dir);
    EXPECT_TRUE(cmap.unicode.empty());
    ASSERT_TRUE(cmap.fallback.has_value());
    EXPECT_TRUE(cmap.fallback_is_symbol);
    EXPECT_EQ(face_cmap_glyph(cmap, symbol.data, 0x41), 5);
    EXPECT_EQ(face_cmap_glyph(cmap, symbol.data, 0xF041), 5);
    EXPECT_EQ(face_cmap_unicode_glyph(cmap, symbol.data, 0x41), std::nullopt);
}

}  // namespace
}  // namespace qm::fonts
