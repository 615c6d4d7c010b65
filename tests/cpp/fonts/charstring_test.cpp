#include "fonts/charstring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "font_builder.h"
#include "fonts/outline_path.h"

namespace qm::fonts {
namespace {

using namespace test;
using S = GlyphOutlineSegment;

ByteVec n(int v) {
    if (v >= -107 && v <= 107) return {static_cast<std::uint8_t>(v + 139)};
    return {28, static_cast<std::uint8_t>((v >> 8) & 0xFF), static_cast<std::uint8_t>(v & 0xFF)};
}
ByteVec op(int code) {
    if (code >= 0x0C00) return {12, static_cast<std::uint8_t>(code & 0xFF)};
    return {static_cast<std::uint8_t>(code)};
}
ByteVec cs(std::initializer_list<ByteVec> parts) {
    ByteVec out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

constexpr int kRmoveto = 21, kHmoveto = 22, kRlineto = 5, kEndchar = 14, kCallsubr = 10, kCallgsubr = 29,
              kReturn = 11, kHstem = 1, kHintmask = 19, kVhcurveto = 30, kBlend = 16, kVsindex = 15,
              kRrcurveto = 8, kHlineto = 6, kFlex = 0x0C23, kHflex = 0x0C22, kHflex1 = 0x0C24, kFlex1 = 0x0C25,
              kHhcurveto = 27, kVvcurveto = 26, kRcurveline = 24, kRlinecurve = 25;

// Owns the bytes behind a CffTable or Cff2Table built in memory.
struct Fonts {
    std::deque<ByteVec> storage;
    CffIndex index(const std::vector<ByteVec>& objects) {
        CffIndex out;
        for (const auto& o : objects) {
            storage.push_back(o);
            out.objects.push_back(storage.back());
        }
        return out;
    }
    CffTable cff(const std::vector<ByteVec>& glyphs, const std::vector<ByteVec>& local = {},
                 const std::vector<ByteVec>& global = {}, std::vector<std::uint16_t> charset = {}) {
        CffTable t;
        t.charstrings = index(glyphs);
        t.global_subrs = index(global);
        t.local_subrs.push_back(local.empty() ? std::nullopt : std::optional<CffIndex>(index(local)));
        if (charset.empty())
            for (std::size_t i = 0; i < glyphs.size(); ++i) charset.push_back(static_cast<std::uint16_t>(i));
        t.charset = charset;
        return t;
    }
    Cff2Table cff2(const std::vector<ByteVec>& glyphs, Cff2VariationStore store = {}) {
        Cff2Table t;
        t.charstrings = index(glyphs);
        t.local_subrs.push_back(std::nullopt);
        t.variation_store = std::move(store);
        return t;
    }
};

struct GlyphRun {
    std::vector<S> segs;
    GlyphBounds bounds;
};

GlyphRun run_cff(const CffTable& t, std::uint16_t g = 0) {
    GlyphRun r;
    r.bounds = cff_glyph_outline(t, g, r.segs);
    return r;
}
GlyphRun run_cff2(const Cff2Table& t, std::uint16_t g = 0) {
    GlyphRun r;
    r.bounds = cff2_glyph_outline(t, g, r.segs);
    return r;
}

TEST(Charstring, BasicRunsTable) {
    Fonts f;
    struct Case {
        const char* name;
        ByteVec charstring;
        bool cff2;
        bool ok;
        std::vector<S> segs;
    };
    const Case cases[] = {
        {"line and endchar", cs({n(0), n(0), op(kRmoveto), n(10), n(0), op(kRlineto), op(kEndchar)}), false, true,
         {S::move_to(0, 0), S::line_to(10, 0), S::close()}},
        {"width before rmoveto", cs({n(100), n(0), n(0), op(kRmoveto), op(kEndchar)}), false, true,
         {S::move_to(0, 0), S::close()}},
        {"byte after endchar", cs({n(0), n(0), op(kRmoveto), op(kEndchar), n(1)}), false, false, {}},
        {"no endchar in CFF", cs({n(0), n(0), op(kRmoveto), n(10), n(0), op(kRlineto)}), false, false, {}},
        {"no endchar in CFF2", cs({n(0), n(0), op(kRmoveto), n(10), n(0), op(kRlineto)}), true, true,
         {S::move_to(0, 0), S::line_to(10, 0), S::close()}},
        {"line before moveto", cs({n(5), n(5), op(kRlineto), op(kEndchar)}), false, false, {}},
        {"empty rlineto", cs({n(1), n(2), op(kRmoveto), op(kRlineto), op(kEndchar)}), false, true,
         {S::move_to(1, 2), S::close()}},
        {"return at top level", cs({n(0), n(0), op(kRmoveto), op(kReturn)}), false, false, {}},
        {"endchar in CFF2", cs({n(0), n(0), op(kRmoveto), op(kEndchar)}), true, false, {}},
        {"vhcurveto with 6 operands", cs({n(0), n(0), op(kRmoveto), n(1), n(2), n(3), n(4), n(5), n(6), op(kVhcurveto), op(kEndchar)}),
         false, false, {}},
        {"vhcurveto with 5 operands", cs({n(0), n(0), op(kRmoveto), n(10), n(20), n(30), n(40), n(5), op(kVhcurveto), op(kEndchar)}),
         false, true, {S::move_to(0, 0), S::curve_to(0, 10, 20, 40, 60, 45), S::close()}},
        {"hlineto alternates", cs({n(0), n(0), op(kRmoveto), n(10), n(20), n(30), op(kHlineto), op(kEndchar)}), false, true,
         {S::move_to(0, 0), S::line_to(10, 0), S::line_to(10, 20), S::line_to(40, 20), S::close()}},
        {"second moveto closes", cs({n(0), n(0), op(kRmoveto), n(5), op(kHmoveto), n(1), n(1), op(kRlineto), op(kEndchar)}),
         false, true, {S::move_to(0, 0), S::close(), S::move_to(5, 0), S::line_to(6, 1), S::close()}},
        {"undefined operator", cs({n(0), n(0), op(kRmoveto), op(2)}), false, false, {}},
        {"dotsection", cs({n(0), n(0), op(kRmoveto), op(0x0C00), op(kEndchar)}), false, false, {}},
        {"truncated number", ByteVec{28, 1}, false, false, {}},
    };
    for (const Case& c : cases) {
        GlyphRun r = c.cff2 ? run_cff2(f.cff2({c.charstring})) : run_cff(f.cff({c.charstring}));
        EXPECT_EQ(r.bounds.present, c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(r.segs, c.segs) << c.name;
        }
    }
    GlyphRun line = run_cff(f.cff({cs({n(0), n(0), op(kRmoveto), n(10), n(0), op(kRlineto), op(kEndchar)})}));
    EXPECT_EQ(line.bounds, (GlyphBounds{true, 0, 0, 10, 0}));
}

TEST(Charstring, CurveOperatorsMatchType2Definitions) {
    Fonts f;
    auto segs_of = [&](ByteVec body) {
        return run_cff(f.cff({cs({n(0), n(0), op(kRmoveto), body, op(kEndchar)})})).segs;
    };
    EXPECT_EQ(segs_of(cs({n(1), n(2), n(3), n(4), n(5), n(6), op(kRrcurveto)}))[1], S::curve_to(1, 2, 4, 6, 9, 12));
    EXPECT_EQ(segs_of(cs({n(7), n(1), n(2), n(3), n(4), op(kHhcurveto)}))[1], S::curve_to(1, 7, 3, 10, 7, 10));
    EXPECT_EQ(segs_of(cs({n(7), n(1), n(2), n(3), n(4), op(kVvcurveto)}))[1], S::curve_to(7, 1, 9, 4, 9, 8));
    auto rcl = segs_of(cs({n(1), n(1), n(1), n(1), n(1), n(1), n(5), n(0), op(kRcurveline)}));
    EXPECT_EQ(rcl[1], S::curve_to(1, 1, 2, 2, 3, 3));
    EXPECT_EQ(rcl[2], S::line_to(8, 3));
    auto rlc = segs_of(cs({n(5), n(0), n(1), n(1), n(1), n(1), n(1), n(1), op(kRlinecurve)}));
    EXPECT_EQ(rlc[1], S::line_to(5, 0));
    EXPECT_EQ(rlc[2], S::curve_to(6, 1, 7, 2, 8, 3));
    // flex: two curves of six deltas, depth ignored.
    auto flex = segs_of(cs({n(1), n(2), n(3), n(4), n(5), n(6), n(7), n(8), n(9), n(10), n(11), n(12), n(50), op(kFlex)}));
    EXPECT_EQ(flex[1], S::curve_to(1, 2, 4, 6, 9, 12));
    EXPECT_EQ(flex[2], S::curve_to(16, 20, 25, 30, 36, 42));
    // hflex: both ends on the start y.
    auto hflex = segs_of(cs({n(10), n(10), n(5), n(10), n(10), n(10), n(10), op(kHflex)}));
    EXPECT_EQ(hflex[2], S::curve_to(40, 5, 50, 0, 60, 0));
    auto hflex1 = segs_of(cs({n(10), n(3), n(10), n(4), n(10), n(10), n(10), n(-2), n(10), op(kHflex1)}));
    EXPECT_EQ(hflex1[2], S::curve_to(40, 7, 50, 5, 60, 0));
    // flex1: dx dominates, so the last operand is dx6 and y returns to its start.
    auto flex1 = segs_of(cs({n(10), n(1), n(10), n(1), n(10), n(1), n(10), n(-1), n(10), n(-1), n(10), op(kFlex1)}));
    EXPECT_EQ(flex1[2], S::curve_to(40, 2, 50, 1, 60, 0));
    // flex1 with dy dominating: the last operand is dy6 and x returns.
    auto flex1v = segs_of(cs({n(1), n(10), n(1), n(10), n(1), n(10), n(-1), n(10), n(-1), n(10), n(10), op(kFlex1)}));
    EXPECT_EQ(flex1v[2], S::curve_to(2, 40, 1, 50, 0, 60));
}

TEST(Charstring, StackLimits) {
    Fonts f;
    ByteVec many(49, 139);
    EXPECT_FALSE(run_cff(f.cff({many})).bounds.present);
    // CFF2 takes 513 operands; the 514th overflows.
    ByteVec pushes(513, 139);
    CharstringState st;
    st.is_cff2 = true;
    st.width_seen = true;
    std::vector<S> out;
    EXPECT_EQ(run_charstring(st, out, pushes, 0), CharstringStatus::Ended);
    pushes.push_back(139);
    CharstringState st2;
    st2.is_cff2 = true;
    EXPECT_EQ(run_charstring(st2, out, pushes, 0), CharstringStatus::Error);
}

TEST(Charstring, SubroutinesBiasAndDepth) {
    Fonts f;
    std::vector<ByteVec> subrs(1240, cs({n(1), n(0), op(kRlineto), op(kReturn)}));
    subrs[0] = cs({n(5), n(0), op(kRlineto), op(kReturn)});
    subrs[1024] = cs({n(7), n(0), op(kRlineto), op(kReturn)});
    auto glyph = [](int number) { return cs({n(0), n(0), op(kRmoveto), n(number), op(kCallsubr), op(kEndchar)}); };
    std::vector<ByteVec> small(subrs.begin(), subrs.begin() + 1239);
    EXPECT_EQ(run_cff(f.cff({glyph(-107)}, small)).segs[1], S::line_to(5, 0));
    EXPECT_EQ(run_cff(f.cff({glyph(-1131)}, subrs)).segs[1], S::line_to(5, 0));
    EXPECT_EQ(run_cff(f.cff({glyph(-107)}, subrs)).segs[1], S::line_to(7, 0));
    EXPECT_FALSE(run_cff(f.cff({glyph(5000)}, subrs)).bounds.present);
    EXPECT_FALSE(run_cff(f.cff({glyph(-107)})).bounds.present);  // no local subroutines

    // Global subroutine k calls k + 1; the last draws. Ten nested calls succeed, eleven fail.
    auto nested = [&](int depth) {
        std::vector<ByteVec> global;
        for (int k = 0; k < depth - 1; ++k) global.push_back(cs({n(k + 1 - 107), op(kCallgsubr), op(kReturn)}));
        global.push_back(cs({n(3), n(0), op(kRlineto), op(kReturn)}));
        return run_cff(f.cff({cs({n(0), n(0), op(kRmoveto), n(-107), op(kCallgsubr), op(kEndchar)})}, {}, global));
    };
    EXPECT_TRUE(nested(10).bounds.present);
    EXPECT_FALSE(nested(11).bounds.present);
    // endchar inside a subroutine ends the glyph when the call was the last byte.
    EXPECT_TRUE(run_cff(f.cff({cs({n(0), n(0), op(kRmoveto), n(-107), op(kCallgsubr)})}, {}, {cs({op(kEndchar)})}))
                    .bounds.present);
}

TEST(Charstring, HintMasksSkipTheirBytes) {
    Fonts f;
    auto with_stems = [&](int pairs, int mask_bytes) {
        ByteVec body;
        for (int i = 0; i < pairs; ++i) body = cs({body, n(10), n(5)});
        body = cs({body, op(kHstem), op(kHintmask)});
        // Mask bytes that would be operators (0x05 = rlineto) if they were not skipped.
        for (int i = 0; i < mask_bytes; ++i) body.push_back(0x05);
        return run_cff(f.cff({cs({body, n(0), n(0), op(kRmoveto), op(kEndchar)})}));
    };
    EXPECT_TRUE(with_stems(3, 1).bounds.present);
    EXPECT_FALSE(with_stems(3, 2).bounds.present);
    EXPECT_TRUE(with_stems(9, 2).bounds.present);
    EXPECT_FALSE(with_stems(9, 1).bounds.present);
}

TEST(Charstring, AccentedEndchar) {
    Fonts f;
    // Charset: glyph 1 is 'A' (SID 34, code 65), glyph 2 is 'acute' (SID 125, code 194).
    const ByteVec base = cs({n(0), n(0), op(kRmoveto), n(10), n(0), op(kRlineto), op(kEndchar)});
    const ByteVec accent = cs({n(0), n(0), op(kRmoveto), n(0), n(4), op(kRlineto), op(kEndchar)});
    const ByteVec seac = cs({n(0), n(100), n(65), n(194), op(kEndchar)});
    GlyphRun r = run_cff(f.cff({ByteVec{14}, base, accent, seac}, {}, {}, {0, 34, 125, 200}), 3);
    ASSERT_TRUE(r.bounds.present);
    EXPECT_EQ(r.segs, (std::vector<S>{S::move_to(0, 0), S::line_to(10, 0), S::close(), S::move_to(0, 100),
                                      S::line_to(0, 104), S::close()}));
    EXPECT_EQ(r.bounds, (GlyphBounds{true, 0, 0, 10, 104}));
    // With a width first the form takes five operands.
    const ByteVec seac_width = cs({n(500), n(0), n(100), n(65), n(194), op(kEndchar)});
    EXPECT_TRUE(run_cff(f.cff({ByteVec{14}, base, accent, seac_width}, {}, {}, {0, 34, 125, 200}), 3).bounds.present);
    // A code whose SID is not in the charset fails.
    const ByteVec missing = cs({n(0), n(100), n(66), n(194), op(kEndchar)});
    EXPECT_FALSE(run_cff(f.cff({ByteVec{14}, base, accent, missing}, {}, {}, {0, 34, 125, 200}), 3).bounds.present);
}

TEST(Charstring, WidthOperands) {
    // The operand before the first stack-clearing operator, wherever that is; none without one.
    Fonts f;
    const ByteVec line = cs({n(10), n(0), op(kRlineto), op(kEndchar)});
    const CffTable t = f.cff({
        cs({n(0), n(0), op(kRmoveto), op(kEndchar)}),
        cs({n(600), n(0), n(0), op(kRmoveto), line}),
        cs({n(-20), n(5), op(kHmoveto), line}),
        cs({n(300), n(0), n(10), op(kHstem), op(kEndchar)}),
        cs({n(450), op(kEndchar)}),
        cs({n(0), n(100), n(200), op(kRmoveto), n(5), n(5), op(kRlineto), op(kEndchar)}),
    });
    const std::optional<float> expected[] = {std::nullopt, 600, -20, 300, 450, 0};
    for (std::uint16_t g = 0; g < 6; ++g) {
        std::uint32_t tokens = kMaxCharstringTokens;
        EXPECT_EQ(cff_glyph_width_operand(t, g, tokens), expected[g]) << g;
        EXPECT_LT(tokens, kMaxCharstringTokens) << g;
    }
    // A run that its tokens cannot finish gives none and uses them up.
    std::uint32_t few = 3;
    EXPECT_EQ(cff_glyph_width_operand(t, 1, few), std::nullopt);
    EXPECT_EQ(few, 0u);
    // The run ends at the width: what follows (here an rlineto short of operands) is not run.
    const CffTable broken_tail = f.cff({cs({n(600), n(0), n(0), op(kRmoveto), n(1), op(kRlineto), op(kEndchar)})});
    std::uint32_t tokens = kMaxCharstringTokens;
    EXPECT_EQ(cff_glyph_width_operand(broken_tail, 0, tokens), 600);
    EXPECT_EQ(tokens, kMaxCharstringTokens - 4);
}

TEST(Charstring, Cff2BlendAndVsindex) {
    Fonts f;
    const Cff2VariationStore store{{1.0f, 0.5f}, {{0}, {0, 1}}};
    // 10 5 1 blend -> 15; used as an hmoveto operand.
    GlyphRun blended = run_cff2(f.cff2({cs({n(10), n(5), n(1), op(kBlend), op(kHmoveto)})}, store));
    ASSERT_TRUE(blended.bounds.present);
    EXPECT_EQ(blended.segs.front(), S::move_to(15, 0));
    // 0 blend leaves the stack below it as it was.
    GlyphRun zero = run_cff2(f.cff2({cs({n(3), n(4), n(0), op(kBlend), op(kRmoveto)})}, store));
    EXPECT_EQ(zero.segs.front(), S::move_to(3, 4));
    // vsindex 1 picks two regions: 10 + 2 * 1.0 + 4 * 0.5.
    GlyphRun vs1 = run_cff2(f.cff2({cs({n(1), op(kVsindex), n(10), n(2), n(4), n(1), op(kBlend), op(kHmoveto)})}, store));
    EXPECT_EQ(vs1.segs.front(), S::move_to(14, 0));
    EXPECT_FALSE(run_cff2(f.cff2({cs({n(1), op(kVsindex), n(1), op(kVsindex), n(0), op(kHmoveto)})}, store)).bounds.present);
    EXPECT_FALSE(run_cff2(f.cff2({cs({n(0), n(0), op(kBlend), n(1), op(kVsindex), n(0), op(kHmoveto)})}, store)).bounds.present);
    EXPECT_FALSE(run_cff2(f.cff2({cs({n(2), op(kVsindex), n(0), op(kHmoveto)})}, store)).bounds.present);
    EXPECT_FALSE(run_cff2(f.cff2({cs({n(10), n(1), op(kBlend), op(kHmoveto)})}, store)).bounds.present);  // deltas missing
    EXPECT_FALSE(run_cff2(f.cff2({cs({n(0), n(0), op(kRmoveto), op(kReturn)})})).bounds.present);
}

TEST(Charstring, ScaledSinkDropsNonFiniteSegments) {
    Fonts f;
    const CffTable t = f.cff({cs({n(0), n(0), op(kRmoveto), n(10), n(0), op(kRlineto), n(0), n(10), op(kRlineto), op(kEndchar)})});
    GlyphPathSink sink;
    sink.scale = 2;
    sink.offset_x = 1;
    const GlyphBounds b = cff_glyph_outline_scaled(t, 0, sink);
    EXPECT_EQ(b, (GlyphBounds{true, 0, 0, 10, 10}));
    EXPECT_EQ(sink.segments, (std::vector<S>{S::move_to(1, 0), S::line_to(21, 0), S::line_to(21, 20), S::close()}));
    GlyphPathSink inf;
    inf.scale = INFINITY;
    const GlyphBounds bi = cff_glyph_outline_scaled(t, 0, inf);
    EXPECT_EQ(bi, b);  // bounds come from font units
    EXPECT_TRUE(inf.segments.empty() || inf.segments.front().kind != SegmentKind::LineTo);
    EXPECT_FALSE(cff_glyph_outline_scaled(t, 1, sink).present);  // glyph id beyond the charstrings
}

TEST(CharstringRealFace, NimbusSansMatchesFontTools) {
    QM_REQUIRE_FILE(kNimbusSans);
    const ByteVec data = read_file(kNimbusSans);
    auto dir = *parse_sfnt_face_tables(data, 0);
    auto table = read_cff_table(dir);
    ASSERT_TRUE(table.has_value());
    ASSERT_EQ(table->charstrings.objects.size(), 855u);
    std::vector<S> h;
    EXPECT_EQ(glyph_outline_path(dir, 41, h), (GlyphBounds{true, 83, 0, 644, 729}));
    EXPECT_EQ(h, (std::vector<S>{S::move_to(551, 332), S::line_to(551, 0), S::line_to(644, 0), S::line_to(644, 729),
                                 S::line_to(551, 729), S::line_to(551, 414), S::line_to(176, 414), S::line_to(176, 729),
                                 S::line_to(83, 729), S::line_to(83, 0), S::line_to(176, 0), S::line_to(176, 332),
                                 S::close()}));
    std::vector<S> o;
    EXPECT_EQ(glyph_outline_path(dir, 80, o), (GlyphBounds{true, 36, -23, 510, 539}));
    ASSERT_EQ(o.size(), 12u);
    EXPECT_EQ(o[1], S::curve_to(124, 539, 36, 434, 36, 258));
    EXPECT_EQ(o[6], S::move_to(273, 462));
    // Every glyph's control bounds, summed, as fontTools' ControlBoundsPen gives them.
    std::int64_t sum = 0;
    int with_outline = 0;
    for (std::uint32_t g = 0; g < 855; ++g) {
        std::vector<S> segs;
        const GlyphBounds b = glyph_outline_path(dir, static_cast<std::uint16_t>(g), segs);
        if (!b.present) continue;
        ++with_outline;
        sum += b.x_min + b.y_min + b.x_max + b.y_max;
    }
    EXPECT_EQ(with_outline, 851);
    EXPECT_EQ(sum, 1113589);
}

}  // namespace
}  // namespace qm::fonts

namespace qm::fonts {
namespace {

TEST(Charstring, WorkLimitStopsCallTrees) {
    Fonts f;
    // Every global subroutine calls the next one 40 times: 40^9 calls without a work limit.
    std::vector<ByteVec> global;
    for (int k = 0; k < 9; ++k) {
        ByteVec body;
        for (int i = 0; i < 40; ++i) body = cs({body, n(k + 1 - 107), op(kCallgsubr)});
        global.push_back(cs({body, op(kReturn)}));
    }
    global.push_back(cs({n(1), n(0), op(kRlineto), op(kReturn)}));
    const CffTable t = f.cff({cs({n(0), n(0), op(kRmoveto), n(-107), op(kCallgsubr), op(kEndchar)})}, {}, global);
    const GlyphRun r = run_cff(t);
    EXPECT_FALSE(r.bounds.present);
    EXPECT_LE(r.segs.size(), kMaxCharstringTokens);
}

}  // namespace
}  // namespace qm::fonts
