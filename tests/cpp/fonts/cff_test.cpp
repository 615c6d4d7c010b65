#include "fonts/cff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "font_builder.h"
#include "fonts/outline_path.h"

namespace qm::fonts {
namespace {

using namespace test;

TEST(CffIndex, ReadingTable) {
    struct Case {
        const char* name;
        ByteVec data;
        int count_size;
        std::optional<std::size_t> objects;
        std::size_t end;
    };
    const Case cases[] = {
        {"empty CFF", {0, 0}, 2, 0, 2},
        {"empty CFF2", {0, 0, 0, 0}, 4, 0, 4},
        {"two objects", cff_index({{1, 2}, {3}}), 2, 2, 9},
        {"first offset 0", {0, 1, 1, 0, 1, 9}, 2, std::nullopt, 0},
        {"first offset 2", {0, 1, 1, 2, 3, 9}, 2, std::nullopt, 0},
        {"offSize 0", {0, 1, 0, 1, 2, 9}, 2, std::nullopt, 0},
        {"offSize 5", {0, 1, 5, 0, 0, 0, 0, 1}, 2, std::nullopt, 0},
        {"decreasing offsets", {0, 2, 1, 1, 3, 2, 9, 9}, 2, std::nullopt, 0},
        {"data past the end", {0, 1, 1, 1, 5, 9}, 2, std::nullopt, 0},
        {"count past the end", {0}, 2, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        auto index = read_cff_index(c.data, 0, static_cast<std::size_t>(c.count_size));
        ASSERT_EQ(index.has_value(), c.objects.has_value()) << c.name;
        if (!index) continue;
        EXPECT_EQ(index->objects.size(), *c.objects) << c.name;
        EXPECT_EQ(index->end, c.end) << c.name;
    }
    const ByteVec two_bytes = cff_index({{1, 2}, {3}});
    auto two = read_cff_index(two_bytes, 0, 2);
    EXPECT_EQ(two->objects[0][1], 2);
    EXPECT_EQ(two->objects[1][0], 3);
}

TEST(CffDict, OperandsAndOperators) {
    // 100 (one byte), 1000 (two bytes), -1000, 28 i16, 29 i32, real -2.25, real 1.5E-2, op 17; then op 12 6 alone.
    const ByteVec bytes = {239, 250, 124, 254, 124, 28, 0x12, 0x34, 29, 0, 1, 0, 0, 30, 0xE2, 0xA2, 0x5F,
                           30,  0x1A, 0x5C, 0x2F, 17, 12, 6};
    auto dict = read_cff_dict(bytes);
    ASSERT_TRUE(dict.has_value());
    ASSERT_EQ(dict->size(), 2u);
    EXPECT_EQ((*dict)[0].op, 17);
    EXPECT_EQ((*dict)[0].operands,
              (std::vector<double>{100, 1000, -1000, 0x1234, 65536, -2.25, double{0.015f}}));
    EXPECT_EQ((*dict)[1].op, 0x0C06);
    EXPECT_TRUE((*dict)[1].operands.empty());
    EXPECT_EQ(cff_dict_int(*dict, 17), std::nullopt);  // last operand 0.015 is no integer
    EXPECT_FALSE(read_cff_dict(ByteVec{30, 0x1D, 0xFF}).has_value());  // reserved nibble
    EXPECT_FALSE(read_cff_dict(ByteVec{30, 0x12}).has_value());        // no end nibble
    EXPECT_FALSE(read_cff_dict(ByteVec{30, 0xFF}).has_value());        // empty number
    EXPECT_FALSE(read_cff_dict(ByteVec{28, 1}).has_value());           // truncated operand
    EXPECT_FALSE(read_cff_dict(ByteVec{12}).has_value());              // truncated operator

    auto priv = read_cff_dict(ByteVec{139 + 40, 139 + 20, 18, 139 - 5, 19});
    ASSERT_TRUE(priv.has_value());
    auto range = cff_private_dict_range(*priv);
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->size, 40u);
    EXPECT_EQ(range->offset, 20u);
    EXPECT_EQ(cff_dict_int(*priv, 19), std::nullopt);  // -5
}

// A DICT real operand from its nibble text (digits, '.', 'E', 'M' for E-, '-'), then operator 17.
ByteVec dict_real(std::string_view nibbles) {
    std::vector<std::uint8_t> n;
    for (char c : nibbles) n.push_back(c == '.' ? 0xA : c == 'E' ? 0xB : c == 'M' ? 0xC : c == '-' ? 0xE
                                                                           : static_cast<std::uint8_t>(c - '0'));
    n.push_back(0xF);
    if (n.size() % 2) n.push_back(0xF);
    ByteVec out = {30};
    for (std::size_t i = 0; i < n.size(); i += 2) out.push_back(static_cast<std::uint8_t>(n[i] << 4 | n[i + 1]));
    out.push_back(17);
    return out;
}

TEST(CffDict, RealsBeyondTheFloatRange) {
    struct Case {
        std::string nibbles;
        float value;
    };
    const Case cases[] = {
        {"1" + std::string(48, '0') + "M2", INFINITY},    // 1e46: large mantissa, negative exponent
        {"-1" + std::string(48, '0') + "M2", -INFINITY},
        {"." + std::string(60, '0') + "1", 0.0f},         // 1e-61 without an exponent
        {"1M99", 0.0f},
        {"1E99", INFINITY},
    };
    for (const Case& c : cases) {
        auto dict = read_cff_dict(dict_real(c.nibbles));
        ASSERT_TRUE(dict.has_value()) << c.nibbles;
        ASSERT_EQ((*dict)[0].operands.size(), 1u) << c.nibbles;
        EXPECT_EQ((*dict)[0].operands[0], c.value) << c.nibbles;
    }
}

TEST(CffDict, IntegersPastTwoToTheTwentyFourAreExact) {
    // Five-byte integers as offsets and sizes of a large table: a float would round the odd
    // ones to even (16777217 to 16777216) and above 2^25 to multiples of four.
    struct Case {
        std::uint32_t value;
    };
    const Case cases[] = {{16777217}, {22219055}, {33554433}, {2147483645}};
    for (const Case& c : cases) {
        BE dict;
        dict.u8(29).u32(c.value).u8(29).u32(c.value + 2).u8(18).u8(29).u32(c.value).u8(17);
        auto parsed = read_cff_dict(dict.b);
        ASSERT_TRUE(parsed.has_value()) << c.value;
        EXPECT_EQ(cff_dict_int(*parsed, 17), c.value);
        auto range = cff_private_dict_range(*parsed);
        ASSERT_TRUE(range.has_value()) << c.value;
        EXPECT_EQ(range->size, c.value);
        EXPECT_EQ(range->offset, c.value + 2);
    }
}

TEST(CffCharset, PredefinedAndFormats) {
    EXPECT_EQ(read_cff_charset({}, 0, 229)->back(), 228);
    EXPECT_FALSE(read_cff_charset({}, 0, 230).has_value());
    EXPECT_EQ(read_cff_charset({}, 1, 166)->back(), 378);
    EXPECT_FALSE(read_cff_charset({}, 1, 167).has_value());
    EXPECT_EQ(read_cff_charset({}, 2, 87)->back(), 346);
    EXPECT_FALSE(read_cff_charset({}, 2, 0).has_value());
    const ByteVec table = {0, 0, 0,                          // padding so the charset sits at 3
                           1, 0, 10, 2,                      // format 1: SIDs 10, 11, 12
                           2, 1, 0, 0, 1};                   // format 2 at 7: SIDs 256, 257
    EXPECT_EQ(*read_cff_charset(table, 3, 4), (std::vector<std::uint16_t>{0, 10, 11, 12}));
    EXPECT_EQ(*read_cff_charset(table, 7, 3), (std::vector<std::uint16_t>{0, 256, 257}));
    EXPECT_FALSE(read_cff_charset(table, 3, 3).has_value());  // range longer than the glyphs left
    EXPECT_FALSE(read_cff_charset(table, 3, 9).has_value());  // data runs out
}

TEST(CffFdSelect, FormatsAndLimits) {
    const ByteVec f0 = {0, 0, 1, 1, 0};
    EXPECT_EQ(*read_cff_fdselect(f0, 0, 4, 2), (std::vector<std::uint32_t>{0, 1, 1, 0}));
    EXPECT_FALSE(read_cff_fdselect(f0, 0, 4, 1).has_value());
    const ByteVec f3 = {3, 0, 2, 0, 0, 0, 0, 3, 1, 0, 5};
    EXPECT_EQ(*read_cff_fdselect(f3, 0, 5, 2), (std::vector<std::uint32_t>{0, 0, 0, 1, 1}));
    EXPECT_FALSE(read_cff_fdselect(f3, 0, 6, 2).has_value());  // sentinel is not the glyph count
    const ByteVec f3_late = {3, 0, 1, 0, 1, 0, 0, 5};
    EXPECT_FALSE(read_cff_fdselect(f3_late, 0, 5, 2).has_value());  // first range starts at glyph 1
    // Glyph 3 gets font DICT 2 while there are two DICTs.
    const ByteVec f3_bad = {3, 0, 2, 0, 0, 0, 0, 3, 2, 0, 5};
    EXPECT_FALSE(read_cff_fdselect(f3_bad, 0, 5, 2).has_value());
    const ByteVec f4 = {4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2};
    EXPECT_EQ(*read_cff_fdselect(f4, 0, 2, 2), (std::vector<std::uint32_t>{1, 1}));
}

// A CFF table: header, Name INDEX, Top DICT INDEX, String INDEX, Global Subr INDEX, then
// CharStrings and a Private DICT at fixed places.
struct CffLayout {
    std::vector<ByteVec> charstrings = {{14}};
    ByteVec extra_top;        // more Top DICT bytes
    ByteVec private_dict;     // empty: no Private operator
    std::vector<ByteVec> local_subrs;
    int top_dicts = 1;
};

ByteVec encode_int(int v) {
    // Five-byte form (29) so that offsets never change the Top DICT length.
    BE b;
    b.u8(29).u32(static_cast<std::uint32_t>(v));
    return b.b;
}

ByteVec build_cff(const CffLayout& s) {
    const ByteVec charstrings = cff_index(s.charstrings);
    ByteVec priv = s.private_dict;
    ByteVec subrs = s.local_subrs.empty() ? ByteVec{} : cff_index(s.local_subrs);
    auto make_top = [&](std::size_t cs_at, std::size_t priv_at) {
        BE top;
        top.bytes(encode_int(static_cast<int>(cs_at))).u8(17);
        if (!priv.empty() || !subrs.empty()) {
            top.bytes(encode_int(static_cast<int>(priv.size()))).bytes(encode_int(static_cast<int>(priv_at))).u8(18);
        }
        top.bytes(s.extra_top);
        return top.b;
    };
    const ByteVec header = {1, 0, 4, 1};
    const ByteVec names = cff_index({{'F'}});
    ByteVec top = make_top(0, 0);
    std::vector<ByteVec> tops(static_cast<std::size_t>(s.top_dicts), top);
    std::size_t head_len = header.size() + names.size() + cff_index(tops).size() + 2 + 2;
    const std::size_t cs_at = head_len;
    const std::size_t priv_at = cs_at + charstrings.size();
    top = make_top(cs_at, priv_at);
    tops.assign(static_cast<std::size_t>(s.top_dicts), top);
    BE out;
    out.bytes(header).bytes(names).bytes(cff_index(tops)).u16(0).u16(0).bytes(charstrings).bytes(priv).bytes(subrs);
    return out.b;
}

std::optional<CffTable> read_built(const CffLayout& s, ByteVec& storage) {
    storage = minimal_face({{"CFF ", build_cff(s)}});
    auto dir = parse_sfnt_face_tables(storage, 0);
    return read_cff_table(*dir);
}

TEST(CffTableRead, AcceptsAndRejectsTable) {
    ByteVec storage;
    CffLayout plain;
    auto t = read_built(plain, storage);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->charstrings.objects.size(), 1u);
    ASSERT_EQ(t->local_subrs.size(), 1u);
    EXPECT_FALSE(t->local_subrs[0].has_value());
    EXPECT_FALSE(t->fdselect.has_value());

    CffLayout with_subrs;
    with_subrs.local_subrs = {{11}};
    // A 6-byte Private DICT whose Subrs INDEX follows right after it.
    with_subrs.private_dict = {29, 0, 0, 0, 6, 19};
    t = read_built(with_subrs, storage);
    ASSERT_TRUE(t.has_value());
    ASSERT_TRUE(t->local_subrs[0].has_value());
    EXPECT_EQ(t->local_subrs[0]->objects.size(), 1u);

    struct Case {
        const char* name;
        CffLayout layout;
        bool ok;
    };
    CffLayout two_tops;
    two_tops.top_dicts = 2;
    CffLayout type1;
    type1.extra_top = {139 + 1, 12, 6};
    CffLayout type_no_operands;
    type_no_operands.extra_top = {12, 6};
    CffLayout no_glyphs;
    no_glyphs.charstrings = {};
    CffLayout negative_subrs;
    negative_subrs.private_dict = {139 - 5, 19};
    CffLayout private_past_end;
    private_past_end.private_dict = {19};
    private_past_end.extra_top = {};
    CffLayout charset_too_small;
    charset_too_small.charstrings.assign(230, ByteVec{14});
    CffLayout cid_without_fdarray;
    cid_without_fdarray.extra_top = {139, 139, 139, 12, 30};
    const Case cases[] = {
        {"two top dicts", two_tops, false},
        {"charstring type 1", type1, false},
        {"charstring type without operands", type_no_operands, true},
        {"no charstrings", no_glyphs, false},
        {"subrs -5 drops local subroutines", negative_subrs, true},
        {"230 glyphs with ISOAdobe charset", charset_too_small, false},
        {"CID font without FDArray", cid_without_fdarray, false},
    };
    for (const Case& c : cases) EXPECT_EQ(read_built(c.layout, storage).has_value(), c.ok) << c.name;

    // A Private DICT pointing past the end rejects the whole table.
    CffLayout far_private;
    far_private.private_dict = {19};
    ByteVec far = build_cff(far_private);
    // Grow the Private size operand (the second 5-byte integer of the Top DICT) beyond the table.
    const std::size_t top_at = 4 + cff_index({{'F'}}).size() + 2 + 1 + 1 + 1;
    set_u32(far, top_at + 5 + 1 + 1, 4000);
    storage = minimal_face({{"CFF ", far}});
    EXPECT_FALSE(read_cff_table(*parse_sfnt_face_tables(storage, 0)).has_value());
}

TEST(Cff2Scalars, RegionSelection) {
    Cff2VariationStore empty;
    EXPECT_EQ(cff2_region_scalars(empty, 0), std::vector<float>{});
    EXPECT_FALSE(cff2_region_scalars(empty, 1).has_value());
    Cff2VariationStore one{{1.0f, 0.0f}, {{1, 0}}};
    EXPECT_EQ(cff2_region_scalars(one, 0), (std::vector<float>{0.0f, 1.0f}));
    EXPECT_FALSE(cff2_region_scalars(one, 1).has_value());
}

TEST(Cff2Store, DefaultInstanceScalars) {
    // Regions: (0, 1, 1) constrains the axis -> 0; peak 0 -> 1; (-1, -1, 0) -> 0; start < 0 < end -> 1.
    BE ivs;
    ivs.u16(1).u32(12).u16(1).u32(12 + 4 + 4 * 6);
    ivs.u16(1).u16(4);
    ivs.i16(0).i16(0x4000).i16(0x4000);
    ivs.i16(0).i16(0).i16(0x4000);
    ivs.i16(-0x4000).i16(-0x4000).i16(0);
    ivs.i16(-0x4000).i16(0x2000).i16(0x4000);
    ivs.u16(0).u16(0).u16(3).u16(3).u16(0).u16(1);
    BE store;
    store.u8(0xAA).u16(static_cast<std::uint32_t>(ivs.size())).bytes(ivs.b);
    auto s = read_cff2_variation_store(store.b, 1);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->region_scalars, (std::vector<float>{0, 1, 0, 1}));
    EXPECT_EQ(cff2_region_scalars(*s, 0), (std::vector<float>{1, 0, 1}));
    ByteVec bad = store.b;
    set_u16(bad, 1 + 2 + ivs.size() - 2, 4);  // region index 4 of 4 regions
    EXPECT_FALSE(read_cff2_variation_store(bad, 1).has_value());
}

}  // namespace
}  // namespace qm::fonts

namespace qm::fonts {
namespace {

using namespace test;

TEST(Cff2TableRead, SmallFontMatchesFontTools) {
    const ByteVec data = read_file(std::string(QM_FIXTURES_DIR) + "/fonts/small_cff2.otf");
    ASSERT_FALSE(data.empty());
    auto dir = parse_sfnt_face_tables(data, 0);
    ASSERT_TRUE(dir.is_ok());
    EXPECT_FALSE(read_cff_table(*dir).has_value());
    auto table = read_cff2_table(*dir);
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->charstrings.objects.size(), 2u);
    std::vector<GlyphOutlineSegment> segs;
    // Drawn by fontTools' T2CharStringPen when the fixture was made.
    EXPECT_EQ(glyph_outline_path(*dir, 1, segs), (GlyphBounds{true, 0, 0, 500, 300}));
    EXPECT_EQ(segs, (std::vector<GlyphOutlineSegment>{
                        GlyphOutlineSegment::move_to(0, 0), GlyphOutlineSegment::line_to(500, 0),
                        GlyphOutlineSegment::curve_to(500, 100, 500, 200, 0, 300), GlyphOutlineSegment::close()}));

    const ByteVec cff = read_file(std::string(QM_FIXTURES_DIR) + "/fonts/small_cff.otf");
    auto cff_dir = parse_sfnt_face_tables(cff, 0);
    ASSERT_TRUE(cff_dir.is_ok());
    std::vector<GlyphOutlineSegment> cff_segs;
    EXPECT_EQ(glyph_outline_path(*cff_dir, 1, cff_segs), (GlyphBounds{true, 0, 0, 500, 300}));
    EXPECT_EQ(cff_segs, segs);
}

TEST(CffTableRead, OffsetsPastTwoToTheTwentyFour) {
    const ByteVec face = padded_cid_face();
    ASSERT_GT(face.size(), 1u << 24);
    auto dir = parse_sfnt_face_tables(face, 0);
    ASSERT_TRUE(dir.is_ok());
    auto table = read_cff_table(*dir);
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->charstrings.objects.size(), 4u);
    EXPECT_EQ(table->fdselect, (std::vector<std::uint32_t>{0, 0, 1, 1}));
    ASSERT_EQ(table->local_subrs.size(), 2u);
    EXPECT_TRUE(table->local_subrs[0].has_value() && table->local_subrs[1].has_value());

    // Each font DICT's subroutine 0 draws a square of its own size; drawn by fontTools when
    // the fixture was made.
    using S = GlyphOutlineSegment;
    struct Case {
        std::uint16_t glyph;
        GlyphBounds bounds;
        std::vector<S> segments;
    };
    const Case cases[] = {
        {1, {true, 10, 20, 110, 120},
         {S::move_to(10, 20), S::line_to(110, 20), S::line_to(110, 120), S::line_to(10, 120), S::close()}},
        {2, {true, 30, 40, 230, 240},
         {S::move_to(30, 40), S::line_to(230, 40), S::line_to(230, 240), S::line_to(30, 240), S::close()}},
        {3, {true, 0, 0, 50, 0}, {S::move_to(0, 0), S::line_to(50, 0), S::close()}},
    };
    for (const Case& c : cases) {
        std::vector<S> segments;
        EXPECT_EQ(glyph_outline_path(*dir, c.glyph, segments), c.bounds) << c.glyph;
        EXPECT_EQ(segments, c.segments) << c.glyph;
    }
}

TEST(OutlineSource, GlyfWinsOverCff) {
    // One simple triangle glyph; the 'CFF ' table is garbage and never read.
    BE glyph;
    glyph.i16(1).zeros(8).u16(2).u16(0).u8(1).u8(1).u8(1).i16(0).i16(100).i16(-50).i16(0).i16(0).i16(80).u8(0);
    BE loca;
    loca.u16(0).u16(static_cast<std::uint32_t>(glyph.size() / 2));
    const ByteVec face = minimal_face({{"glyf", glyph.b}, {"loca", loca.b}, {"CFF ", ByteVec{9, 9, 9}}}, 1000, 1);
    auto dir = parse_sfnt_face_tables(face, 0);
    std::vector<GlyphOutlineSegment> segs;
    EXPECT_EQ(glyph_outline_path(*dir, 0, segs), (GlyphBounds{true, 0, 0, 100, 80}));
    // Without 'loca' the face is taken for a CFF face, and the garbage table gives no outline.
    const ByteVec no_loca = minimal_face({{"glyf", glyph.b}, {"CFF ", ByteVec{9, 9, 9}}}, 1000, 1);
    auto dir2 = parse_sfnt_face_tables(no_loca, 0);
    segs.clear();
    EXPECT_FALSE(glyph_outline_path(*dir2, 0, segs).present);
}

}  // namespace
}  // namespace qm::fonts

namespace qm::fonts {
namespace {

TEST(Cff2Store, SharedItemVariationDataIsBounded) {
    // Seventeen ItemVariationData offsets that all name one list of 65535 region indices.
    test::BE ivs;
    const std::uint32_t data_count = 17;
    const std::uint32_t region_list_at = 8 + 4 * data_count;
    const std::uint32_t data_at = region_list_at + 4 + 6;
    ivs.u16(1).u32(region_list_at).u16(data_count);
    for (std::uint32_t d = 0; d < data_count; ++d) ivs.u32(data_at);
    ivs.u16(1).u16(1).i16(0).i16(0x4000).i16(0x4000);
    ivs.u16(0).u16(0).u16(65535);
    ivs.zeros(2 * 65535);
    test::BE store;
    store.u16(0).bytes(ivs.b);
    EXPECT_FALSE(read_cff2_variation_store(store.b, 0).has_value());
    // Sixteen of them stay within the bound.
    test::ByteVec fewer = store.b;
    test::set_u16(fewer, 2 + 6, 16);
    auto ok = read_cff2_variation_store(fewer, 0);
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->data_regions.size(), 16u);
}

}  // namespace
}  // namespace qm::fonts
