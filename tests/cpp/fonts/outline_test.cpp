#include "fonts/outline_path.h"

#include <gtest/gtest.h>

#include <cmath>

#include "font_builder.h"
#include "fonts/glyf.h"

namespace qm::fonts {
namespace {

using namespace test;
using S = GlyphOutlineSegment;

struct P {
    int x, y;
    bool on = true;
};

// A simple glyph with 16-bit coordinates and one flag byte per point.
ByteVec simple_glyph(const std::vector<std::vector<P>>& contours) {
    BE g;
    g.i16(static_cast<std::int32_t>(contours.size())).zeros(8);
    int end = -1;
    std::vector<P> all;
    for (const auto& c : contours) {
        end += static_cast<int>(c.size());
        g.u16(static_cast<std::uint32_t>(end));
        all.insert(all.end(), c.begin(), c.end());
    }
    g.u16(0);  // no instructions
    for (const P& p : all) g.u8(p.on ? 1 : 0);
    int x = 0, y = 0;
    for (const P& p : all) g.i16(p.x - x), x = p.x;
    for (const P& p : all) g.i16(p.y - y), y = p.y;
    return g.b;
}

struct Component {
    std::uint16_t flags;
    std::uint16_t glyph;
    int arg1, arg2;
    std::vector<std::int16_t> transform;  // raw F2Dot14 values
};

ByteVec composite_glyph(const std::vector<Component>& parts) {
    BE g;
    g.i16(-1).zeros(8);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Component& c = parts[i];
        std::uint16_t flags = c.flags | 0x0001;  // word arguments
        if (i + 1 < parts.size()) flags |= 0x0020;
        g.u16(flags).u16(c.glyph).i16(c.arg1).i16(c.arg2);
        for (auto v : c.transform) g.i16(v);
    }
    return g.b;
}

// A face with long 'loca' over the given glyph records.
ByteVec glyf_face(const std::vector<ByteVec>& glyphs, std::int16_t loca_format = 1) {
    BE glyf, loca;
    for (const auto& g : glyphs) {
        if (loca_format == 1) loca.u32(static_cast<std::uint32_t>(glyf.size()));
        else loca.u16(static_cast<std::uint32_t>(glyf.size() / 2));
        glyf.bytes(g);
        if (glyf.size() % 2) glyf.u8(0);
    }
    if (loca_format == 1) loca.u32(static_cast<std::uint32_t>(glyf.size()));
    else loca.u16(static_cast<std::uint32_t>(glyf.size() / 2));
    return minimal_face({{"glyf", glyf.b}, {"loca", loca.b}}, 1000, static_cast<std::uint16_t>(glyphs.size()), loca_format);
}

struct Outline {
    std::vector<S> segs;
    GlyphBounds bounds;
};

Outline outline_of(const ByteVec& face, std::uint16_t gid) {
    Outline o;
    auto dir = parse_sfnt_face_tables(face, 0);
    EXPECT_TRUE(dir.is_ok());
    o.bounds = glyph_outline_path(*dir, gid, o.segs);
    return o;
}

std::optional<GlyphContours> contours_of(const ByteVec& face, std::uint16_t gid) {
    auto dir = parse_sfnt_face_tables(face, 0);
    std::vector<std::uint16_t> chain;
    auto out = read_glyf_glyph(*dir, gid, 0, chain);
    EXPECT_TRUE(chain.empty());
    return out;
}

TEST(OutlinePath, ContourConversionTable) {
    struct Case {
        const char* name;
        std::vector<P> contour;
        std::vector<S> segments;
        GlyphBounds bounds;
    };
    const Case cases[] = {
        {"triangle",
         {{0, 0}, {100, 0}, {50, 80}},
         {S::move_to(0, 0), S::line_to(100, 0), S::line_to(50, 80), S::line_to(0, 0), S::close()},
         {true, 0, 0, 100, 80}},
        {"one control point",
         {{0, 0}, {50, 100, false}, {100, 0}},
         {S::move_to(0, 0), S::quad_to(50, 100, 100, 0), S::line_to(0, 0), S::close()},
         {true, 0, 0, 100, 100}},
        {"implied on-curve point",
         {{0, 0}, {0, 100, false}, {100, 100, false}, {100, 0}},
         {S::move_to(0, 0), S::quad_to(0, 100, 50, 100), S::quad_to(100, 100, 100, 0), S::line_to(0, 0), S::close()},
         {true, 0, 0, 100, 100}},
        {"all off-curve",
         {{0, 0, false}, {100, 0, false}, {100, 100, false}, {0, 100, false}},
         {S::move_to(50, 0), S::quad_to(100, 0, 100, 50), S::quad_to(100, 100, 50, 100), S::quad_to(0, 100, 0, 50),
          S::quad_to(0, 0, 50, 0), S::close()},
         {true, 0, 0, 100, 100}},
        // A glyph of one on-curve point (an anchor or a zero-width mark) has a box of zero size.
        {"one on-curve point", {{0, 0}}, {S::move_to(0, 0), S::line_to(0, 0), S::close()}, {true, 0, 0, 0, 0}},
        {"one on-curve point off the origin",
         {{-20, 700}},
         {S::move_to(-20, 700), S::line_to(-20, 700), S::close()},
         {true, -20, 700, -20, 700}},
        {"off-curve start then on",
         {{0, 50, false}, {0, 0}, {100, 0}},
         {S::move_to(0, 0), S::line_to(100, 0), S::quad_to(0, 50, 0, 0), S::close()},
         {true, 0, 0, 100, 50}},
    };
    for (const Case& c : cases) {
        const Outline o = outline_of(glyf_face({simple_glyph({}), simple_glyph({c.contour})}), 1);
        EXPECT_EQ(o.segs, c.segments) << c.name;
        EXPECT_EQ(o.bounds, c.bounds) << c.name;
    }
}

TEST(OutlinePath, BoundsFromBox) {
    ControlBox box;
    box.add(-0.5f, 10.7f);
    box.add(99.9f, 200.2f);
    EXPECT_EQ(glyph_bounds_from_box(box), (GlyphBounds{true, 0, 10, 99, 200}));
    box.add(40000.0f, 0);
    EXPECT_FALSE(glyph_bounds_from_box(box).present);
    EXPECT_FALSE(glyph_bounds_from_box(ControlBox{}).present);
}

TEST(GlyfGlyph, EmptyAndMalformedTable) {
    const ByteVec tri = simple_glyph({{{0, 0}, {100, 0}, {50, 80}}});
    ByteVec dup_ends = simple_glyph({{{0, 0}, {1, 1}}, {{2, 2}}});
    set_u16(dup_ends, 10, 1);
    set_u16(dup_ends, 12, 1);  // end points 1, 1
    ByteVec repeat_past = simple_glyph({{{0, 0}, {1, 1}}});
    repeat_past[14] = 0x09;  // repeat the first flag ...
    repeat_past[15] = 0x05;  // ... five more times, past the two points
    const ByteVec overflow = simple_glyph({{{30000, 0}, {-2000, 0}}});
    ByteVec overflow2 = overflow;
    set_u16(overflow2, 18, 30000);  // second x delta +30000: sum above 32767
    const ByteVec single_point = simple_glyph({{{5, 5}}});
    const ByteVec zero_contours = BE().i16(0).zeros(8).b;
    struct Case {
        const char* name;
        ByteVec glyph;
        std::optional<std::size_t> contours;
    };
    const Case cases[] = {
        {"triangle", tri, 1},
        {"empty record", {}, 0},
        {"numberOfContours 0", zero_contours, 0},
        {"single point", single_point, 1},
        {"non-increasing end points", dup_ends, std::nullopt},
        {"repeat past last point", repeat_past, std::nullopt},
        {"coordinate overflow", overflow2, std::nullopt},
    };
    for (const Case& c : cases) {
        auto out = contours_of(glyf_face({tri, c.glyph}), 1);
        ASSERT_EQ(out.has_value(), c.contours.has_value()) << c.name;
        if (out) {
            EXPECT_EQ(out->size(), *c.contours) << c.name;
        }
    }
    EXPECT_FALSE(outline_of(glyf_face({tri, zero_contours}), 1).bounds.present);

    // A head of 51 bytes or loca format 2 reads nothing.
    ByteVec face = glyf_face({tri});
    EXPECT_TRUE(contours_of(face, 0).has_value());
    ByteVec bad_format = minimal_face({{"glyf", tri}, {"loca", BE().u32(0).u32(static_cast<std::uint32_t>(tri.size())).b}}, 1000, 1, 2);
    EXPECT_FALSE(contours_of(bad_format, 0).has_value());
    ByteVec short_loca_face = glyf_face({tri, tri}, 0);
    EXPECT_TRUE(contours_of(short_loca_face, 1).has_value());
    EXPECT_FALSE(contours_of(short_loca_face, 2).has_value());  // beyond numGlyphs
}

TEST(GlyfGlyph, CompositesTable) {
    const ByteVec square = simple_glyph({{{0, 0}, {10, 0}, {10, 10}}});
    const std::int16_t half = 0x2000;
    struct Case {
        const char* name;
        std::vector<Component> parts;
        std::optional<P> first_point;  // of the last component
    };
    const Case cases[] = {
        {"plain offset", {{0x0002, 1, 100, 5, {}}}, P{100, 5}},
        {"scale without scaled offset", {{0x0002 | 0x0008, 1, 100, 0, {half}}}, P{100, 0}},
        {"scale with scaled offset", {{0x0002 | 0x0008 | 0x0800, 1, 100, 0, {half}}}, P{50, 0}},
        {"both offset bits", {{0x0002 | 0x0800 | 0x1000, 1, 1, 1, {}}}, std::nullopt},
        {"round to grid", {{0x0002 | 0x0008 | 0x0800 | 0x0004, 1, 1, -1, {half}}}, P{1, -1}},
        {"point matching", {{0x0002, 1, 0, 0, {}}, {0x0000, 1, 1, 0, {}}}, P{10, 0}},
        {"matched point one past the end", {{0x0002, 1, 0, 0, {}}, {0x0000, 1, 3, 0, {}}}, std::nullopt},
        {"empty component keeps the others", {{0x0002, 3, 0, 0, {}}, {0x0002, 1, 100, 5, {}}}, P{100, 5}},
        {"self reference", {{0x0002, 2, 0, 0, {}}}, std::nullopt},
    };
    for (const Case& c : cases) {
        const ByteVec face = glyf_face({square, square, composite_glyph(c.parts), ByteVec{}});
        auto out = contours_of(face, 2);
        ASSERT_EQ(out.has_value(), c.first_point.has_value()) << c.name;
        if (!out) continue;
        const GlyphContourPoint p = out->back().front();
        EXPECT_EQ(p.x, static_cast<float>(c.first_point->x)) << c.name;
        EXPECT_EQ(p.y, static_cast<float>(c.first_point->y)) << c.name;
    }
    // The scaled offset of 2.5 rounds away from zero to 3.
    const ByteVec rounding = composite_glyph({{0x0002 | 0x0008 | 0x0800 | 0x0004, 1, 5, -5, {half}}});
    auto r = contours_of(glyf_face({square, square, rounding}), 2);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->back().front().x, 3.0f);
    EXPECT_EQ(r->back().front().y, -3.0f);
}

TEST(GlyfGlyph, MutualReferenceAndDepthLimit) {
    const ByteVec square = simple_glyph({{{0, 0}, {10, 0}, {10, 10}}});
    EXPECT_FALSE(contours_of(glyf_face({square, composite_glyph({{2, 2, 0, 0, {}}}), composite_glyph({{2, 1, 0, 0, {}}})}), 1)
                     .has_value());
    // Glyph k (k >= 1) refers to glyph k - 1; glyph 0 is simple.
    auto chain_face = [&](int composites) {
        std::vector<ByteVec> glyphs = {square};
        for (int k = 1; k <= composites; ++k)
            glyphs.push_back(composite_glyph({{0x0002, static_cast<std::uint16_t>(k - 1), 1, 0, {}}}));
        return glyf_face(glyphs);
    };
    auto deep_ok = contours_of(chain_face(31), 31);  // the simple glyph is read at depth 31
    ASSERT_TRUE(deep_ok.has_value());
    EXPECT_EQ(deep_ok->front().front().x, 31.0f);
    EXPECT_FALSE(contours_of(chain_face(32), 32).has_value());
}

TEST(OutlineRealFace, DejaVuSansMatchesFontTools) {
    QM_REQUIRE_FILE(kDejaVuSans);
    const ByteVec data = read_file(kDejaVuSans);
    auto dir = *parse_sfnt_face_tables(data, 0);
    std::uint64_t glyphs = 0, points = 0, contours = 0;
    std::int64_t sum = 0;
    for (std::uint32_t g = 0; g < 6253; ++g) {
        std::vector<std::uint16_t> chain;
        auto out = read_glyf_glyph(dir, static_cast<std::uint16_t>(g), 0, chain);
        if (!out || out->empty()) continue;
        ++glyphs;
        contours += out->size();
        for (const auto& c : *out)
            for (const auto& p : c) {
                ++points;
                sum += static_cast<std::int64_t>(p.x) * 3 + static_cast<std::int64_t>(p.y) + (p.on_curve ? 1 : 0);
            }
    }
    // Counted with fontTools' getCoordinates (composites resolved) over every glyph.
    EXPECT_EQ(glyphs, 6190u);
    EXPECT_EQ(points, 205976u);
    EXPECT_EQ(contours, 16080u);
    EXPECT_EQ(sum, 635370232);

    std::vector<S> segs;
    const GlyphBounds h = glyph_outline_path(dir, 43, segs);  // H
    EXPECT_EQ(h, (GlyphBounds{true, 201, 0, 1339, 1493}));
    ASSERT_EQ(segs.size(), 14u);
    EXPECT_EQ(segs.front(), S::move_to(201, 1493));
    EXPECT_EQ(segs[12], S::line_to(201, 1493));
    // Aacute: A plus the acute component moved by (1212, 373).
    std::vector<std::uint16_t> chain;
    auto aacute = read_glyf_glyph(dir, 131, 0, chain);
    ASSERT_TRUE(aacute.has_value());
    ASSERT_EQ(aacute->size(), 3u);
    EXPECT_EQ(aacute->back().front(), (GlyphContourPoint{755, 1899, true}));
    std::vector<S> space;
    EXPECT_FALSE(glyph_outline_path(dir, 3, space).present);
    EXPECT_TRUE(space.empty());
}

}  // namespace
}  // namespace qm::fonts

namespace qm::fonts {
namespace {

TEST(GlyfGlyph, SharedComponentsCannotExplode) {
    // Glyph k has two components, both glyph k - 1: 2^30 glyph reads without a work limit.
    const ByteVec square = simple_glyph({{{0, 0}, {10, 0}, {10, 10}}});
    std::vector<ByteVec> glyphs = {square};
    for (int k = 1; k <= 30; ++k) {
        const auto prev = static_cast<std::uint16_t>(k - 1);
        glyphs.push_back(composite_glyph({{0x0002, prev, 0, 0, {}}, {0x0002, prev, 0, 0, {}}}));
    }
    const ByteVec face = glyf_face(glyphs);
    EXPECT_FALSE(contours_of(face, 30).has_value());
    auto small = contours_of(face, 5);  // 32 copies of the square
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ(small->size(), 32u);
}

}  // namespace
}  // namespace qm::fonts
