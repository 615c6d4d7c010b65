#pragma once
// Builders of small sfnt fonts and tables for the font tests, access to system fonts, and lengths
// in milli-points.

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "canvas/pt.h"
#include "codec/inflate.h"
#include "../base/file_bytes.h"
#include "fonts/cmap.h"

namespace qm::fonts::test {

using ByteVec = std::vector<std::uint8_t>;

inline canvas::Pt pt(std::int64_t milli) { return canvas::pt_from_milli(milli); }
inline std::int64_t milli(canvas::Pt p) { return canvas::pt_to_milli(p); }

struct BE {
    ByteVec b;
    BE& u8(std::uint32_t v) {
        b.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    BE& u16(std::uint32_t v) { return u8(v >> 8).u8(v); }
    BE& i16(std::int32_t v) { return u16(static_cast<std::uint16_t>(v)); }
    BE& u32(std::uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
    BE& tag(const char* t) {
        for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(t[i]));
        return *this;
    }
    BE& bytes(const ByteVec& v) {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
    BE& zeros(std::size_t n) {
        b.insert(b.end(), n, 0);
        return *this;
    }
    std::size_t size() const { return b.size(); }
};

// An INDEX with 2- or 4-byte count and 1-byte offsets.
inline ByteVec cff_index(const std::vector<ByteVec>& objects, int count_size = 2) {
    BE t;
    if (count_size == 2) t.u16(static_cast<std::uint32_t>(objects.size()));
    else t.u32(static_cast<std::uint32_t>(objects.size()));
    if (objects.empty()) return t.b;
    t.u8(1);
    std::uint32_t off = 1;
    t.u8(off);
    for (const auto& o : objects) t.u8(off += static_cast<std::uint32_t>(o.size()));
    for (const auto& o : objects) t.bytes(o);
    return t.b;
}

inline void set_u16(ByteVec& v, std::size_t at, std::uint32_t x) {
    v[at] = static_cast<std::uint8_t>(x >> 8);
    v[at + 1] = static_cast<std::uint8_t>(x);
}
inline void set_u32(ByteVec& v, std::size_t at, std::uint32_t x) {
    set_u16(v, at, x >> 16);
    set_u16(v, at + 2, x & 0xFFFF);
}

// Tables in the given order, each 4-byte aligned, offsets from the file start.
inline ByteVec build_sfnt(const std::vector<std::pair<std::string, ByteVec>>& tables,
                          std::uint32_t version = 0x00010000) {
    BE out;
    out.u32(version).u16(static_cast<std::uint32_t>(tables.size())).u16(0).u16(0).u16(0);
    std::size_t offset = 12 + 16 * tables.size();
    std::vector<std::size_t> offsets;
    for (const auto& [tag, data] : tables) {
        offsets.push_back(offset);
        out.tag(tag.c_str()).u32(0).u32(static_cast<std::uint32_t>(offset)).u32(static_cast<std::uint32_t>(data.size()));
        offset += (data.size() + 3) & ~std::size_t{3};
    }
    for (const auto& [tag, data] : tables) {
        out.bytes(data);
        while (out.size() % 4) out.u8(0);
    }
    return out.b;
}

inline ByteVec head_table(std::uint16_t upem = 1000, std::int16_t loca_format = 0) {
    BE t;
    t.u32(0x00010000).u32(0).u32(0).u32(0x5F0F3CF5).u16(0).u16(upem).zeros(16);
    t.i16(-100).i16(-200).i16(900).i16(800);  // bbox at 36
    t.zeros(6).i16(loca_format).i16(0);
    return t.b;  // 54 bytes
}

inline ByteVec hhea_table(std::int16_t asc, std::int16_t desc, std::int16_t gap, std::uint16_t metrics) {
    BE t;
    t.u32(0x00010000).i16(asc).i16(desc).i16(gap).zeros(24).u16(metrics);
    return t.b;  // 36 bytes
}

inline ByteVec maxp_table(std::uint16_t glyphs) { return BE().u32(0x00005000).u16(glyphs).b; }

inline ByteVec hmtx_table(const std::vector<std::uint16_t>& advances) {
    BE t;
    for (std::uint16_t a : advances) t.u16(a).i16(0);
    return t.b;
}

struct Seg {
    std::uint16_t start, end;
    std::int32_t delta;  // stored modulo 65536
};

// A format-4 subtable with idRangeOffset 0 in every segment (the 0xFFFF segment is added).
inline ByteVec cmap_format4(std::vector<Seg> segs) {
    segs.push_back({0xFFFF, 0xFFFF, 1});
    const std::size_t n = segs.size();
    BE t;
    t.u16(4).u16(static_cast<std::uint32_t>(16 + 8 * n)).u16(0).u16(static_cast<std::uint32_t>(2 * n)).u16(0).u16(0).u16(0);
    for (auto& s : segs) t.u16(s.end);
    t.u16(0);
    for (auto& s : segs) t.u16(s.start);
    for (auto& s : segs) t.i16(s.delta);
    for (std::size_t i = 0; i < n; ++i) t.u16(0);
    return t.b;
}

// A 'cmap' table from (platform, encoding, subtable) records.
inline ByteVec cmap_table(const std::vector<std::tuple<std::uint16_t, std::uint16_t, ByteVec>>& subs) {
    BE t;
    t.u16(0).u16(static_cast<std::uint32_t>(subs.size()));
    std::size_t offset = 4 + 8 * subs.size();
    for (const auto& [p, e, data] : subs) {
        t.u16(p).u16(e).u32(static_cast<std::uint32_t>(offset));
        offset += data.size();
    }
    for (const auto& s : subs) t.bytes(std::get<2>(s));
    return t.b;
}

// OpenType 'kern' format 0 subtable with the given coverage byte and pairs.
inline ByteVec kern_ot_subtable(std::uint8_t coverage, const std::vector<std::tuple<int, int, int>>& pairs,
                                std::uint16_t stored_length) {
    BE s;
    s.u16(0).u16(stored_length).u8(0).u8(coverage).u16(static_cast<std::uint32_t>(pairs.size())).u16(0).u16(0).u16(0);
    for (auto [l, r, v] : pairs) s.u16(l).u16(r).i16(v);
    return s.b;
}

inline ByteVec kern_ot(const std::vector<ByteVec>& subtables) {
    BE k;
    k.u16(0).u16(static_cast<std::uint32_t>(subtables.size()));
    for (const auto& s : subtables) k.bytes(s);
    return k.b;
}

// A face with the three required tables plus the extra ones.
inline ByteVec minimal_face(std::vector<std::pair<std::string, ByteVec>> extra = {}, std::uint16_t upem = 1000,
                            std::uint16_t glyphs = 10, std::int16_t loca_format = 0) {
    std::vector<std::pair<std::string, ByteVec>> tables = {
        {"head", head_table(upem, loca_format)}, {"hhea", hhea_table(800, -200, 0, 1)}, {"maxp", maxp_table(glyphs)}};
    for (auto& e : extra) {
        bool replaced = false;
        for (auto& t : tables)
            if (t.first == e.first) t.second = e.second, replaced = true;
        if (!replaced) tables.push_back(std::move(e));
    }
    return build_sfnt(tables);
}

inline ByteVec read_file(const std::string& path) { return qm::test::file_bytes(path); }

// A CID-keyed face whose CFF table is padded past 16 MiB (tests/fixtures/fonts/make_padded_cff.py):
// CharStrings, FDArray and both Private DICTs sit at odd offsets above 2^24. Empty when the
// fixture cannot be read.
inline ByteVec padded_cid_face() {
    const ByteVec packed = read_file(std::string(QM_FIXTURES_DIR) + "/fonts/padded_cid_cff.otf.zlib");
    auto face = codec::inflate_zlib(packed, 1u << 25);
    return face.is_ok() ? std::move(*face) : ByteVec{};
}

inline const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* kDejaVuSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline const char* kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
inline const char* kNimbusSans = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
inline const char* kCantarell = "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf";
inline const char* kWqyCollection = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
inline const char* kStandardSymbols = "/usr/share/fonts/opentype/urw-base35/StandardSymbolsPS.otf";
// Large CID-keyed CFF collections; tests that use them skip when they are not installed.
inline const char* kNotoSerifCjkRegular = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc";
inline const char* kNotoSerifCjkBold = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Bold.ttc";

// The tables of a single-face font file in directory order, as build_sfnt takes them.
inline std::vector<std::pair<std::string, ByteVec>> sfnt_tables(const ByteVec& font) {
    std::vector<std::pair<std::string, ByteVec>> tables;
    auto dir = parse_sfnt_face_tables(font, 0);
    if (!dir) return tables;
    for (const auto& t : dir->tables)
        tables.emplace_back(std::string(t.tag.begin(), t.tag.end()), ByteVec(t.data.begin(), t.data.end()));
    return tables;
}

// A CFF symbol face whose only 'cmap' subtable is (3,0): Standard Symbols with its Unicode
// mappings of U+0020..U+00FF moved to the symbol area (code + 0xF000). Empty when the font is
// missing.
inline ByteVec symbol_only_cff_face() {
    const ByteVec face = read_file(kStandardSymbols);
    auto dir = parse_sfnt_face_tables(face, 0);
    if (!dir) return {};
    std::vector<Seg> segs;
    for (std::uint16_t code = 0x20; code <= 0xFF; ++code)
        if (auto glyph = cmap_has_glyph(*dir, code))
            segs.push_back({static_cast<std::uint16_t>(0xF000 + code), static_cast<std::uint16_t>(0xF000 + code),
                            std::int32_t{*glyph} - (0xF000 + code)});
    auto tables = sfnt_tables(face);
    for (auto& [tag, data] : tables)
        if (tag == "cmap") data = cmap_table({{3, 0, cmap_format4(segs)}});
    return build_sfnt(tables, 0x4F54544F);
}

}  // namespace qm::fonts::test

#define QM_REQUIRE_FILE(path)                                                          \
    do {                                                                               \
        ASSERT_FALSE(::qm::fonts::test::read_file(path).empty()) << "missing font " << (path); \
    } while (0)
