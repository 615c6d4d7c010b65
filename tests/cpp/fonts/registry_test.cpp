#include "fonts/registry.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "font_builder.h"
#include "fonts/subset.h"

namespace qm::fonts {
namespace {

using namespace test;

// A 'name' table of Windows Unicode records (ASCII text).
ByteVec name_table(const std::vector<std::pair<std::uint16_t, std::string>>& records) {
    BE strings;
    BE t;
    t.u16(0).u16(static_cast<std::uint32_t>(records.size())).u16(static_cast<std::uint32_t>(6 + 12 * records.size()));
    for (const auto& [id, text] : records) {
        t.u16(3).u16(1).u16(0x409).u16(id).u16(static_cast<std::uint32_t>(2 * text.size())).u16(static_cast<std::uint32_t>(strings.size()));
        for (char c : text) strings.u16(static_cast<std::uint8_t>(c));
    }
    return t.bytes(strings.b).b;
}

ByteVec named_face(const std::vector<std::pair<std::uint16_t, std::string>>& records) {
    return minimal_face({{"name", name_table(records)}});
}

std::vector<std::string> keys_of(const FontRegistry& r, std::uint32_t index) {
    std::vector<std::string> out;
    for (const auto& [k, i] : r.family_map)
        if (i == index) out.push_back(k);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(FamilyKey, NormalisationTable) {
    struct Case {
        std::string in, key, compact;
    };
    const Case cases[] = {
        {"  \"'Inter Display'\"  ", "inter display", "interdisplay"},
        {"'\"Inter\"'", "\"inter\"", "inter"},
        {"\" Inter \"", " inter ", "inter"},
        {"\xC3\x96ko Sans", "\xC3\x96ko sans", "kosans"},
        {"\xE2\x80\x83Noto-Sans_CJK\xC2\xA0", "noto-sans_cjk", "notosanscjk"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalize_font_family_key(c.in), c.key) << c.in;
        EXPECT_EQ(compact_font_key(c.in), c.compact) << c.in;
    }
}

TEST(FileStem, PathsTable) {
    EXPECT_EQ(path_file_stem("fonts/Brand Sans.otf"), "Brand Sans");
    EXPECT_EQ(path_file_stem("/a/b/Face.Bold.ttf"), "Face.Bold");
    EXPECT_EQ(path_file_stem(".hidden"), ".hidden");
    EXPECT_EQ(path_file_stem("Inter"), "Inter");
    EXPECT_EQ(path_file_stem("dir/"), "dir");
    EXPECT_EQ(path_file_stem(""), std::nullopt);
    EXPECT_EQ(path_file_stem("a/.."), std::nullopt);
    EXPECT_EQ(path_extension("x/Face.TTF"), "TTF");
    EXPECT_EQ(path_extension("x/Face"), std::nullopt);
}

TEST(Registry, NamesAndClaimedKeys) {
    FontRegistry r;
    ASSERT_TRUE(register_font_data(r, named_face({{1, "Inter"}, {4, "Inter Regular"}, {6, "Inter-Regular"}}), "Inter",
                                   FontSourceKind::FontAsset)
                    .is_ok());
    ASSERT_EQ(r.faces.size(), 1u);
    EXPECT_EQ(r.faces[0].face_name, "Inter-Regular");
    EXPECT_EQ(r.faces[0].source_label, "Inter");
    EXPECT_EQ(keys_of(r, 0), (std::vector<std::string>{"inter", "inter regular", "inter-regular"}));

    // The second face with the same PostScript name keeps only the keys nobody had.
    ASSERT_TRUE(register_font_data(r, named_face({{1, "Other"}, {6, "Inter-Regular"}}), "fonts/Brand Sans.otf",
                                   FontSourceKind::FontAsset)
                    .is_ok());
    EXPECT_EQ(keys_of(r, 1), (std::vector<std::string>{"brand sans", "other"}));
    EXPECT_EQ(font_registry_lookup(r, " 'Inter-Regular' "), &r.faces[0]);
    EXPECT_EQ(font_registry_lookup(r, "OTHER"), &r.faces[1]);
    EXPECT_EQ(font_registry_lookup(r, "Missing"), nullptr);

    ASSERT_TRUE(register_font_data(r, minimal_face(), "", FontSourceKind::PdfEmbeddedFont).is_ok());
    EXPECT_EQ(r.faces[2].face_name, "EmbeddedFont");
    EXPECT_EQ(keys_of(r, 2), (std::vector<std::string>{"embeddedfont"}));
}

TEST(Registry, RegistrationErrors) {
    FontRegistry r;
    auto bad = register_font_data(r, ByteVec{1, 2, 3, 4, 5, 6}, "Broken", FontSourceKind::FontAsset);
    ASSERT_TRUE(bad.is_err());
    EXPECT_EQ(bad.error(), "invalid font data for Broken");
    BE ttc;
    ttc.tag("ttcf").u32(0x00010000).u32(300);
    for (int i = 0; i < 300; ++i) ttc.u32(0);
    auto too_many = register_font_data(r, ttc.b, "Big", FontSourceKind::FontAsset);
    ASSERT_TRUE(too_many.is_err());
    EXPECT_EQ(too_many.error(), "invalid font collection data for Big");
    EXPECT_TRUE(r.faces.empty());
    EXPECT_TRUE(r.family_map.empty());

    const auto dir = std::filesystem::temp_directory_path() / "qm_fonts_registry_test";
    std::filesystem::create_directories(dir);
    {
        std::ofstream(dir / "big.ttc", std::ios::binary).write(reinterpret_cast<const char*>(ttc.b.data()), ttc.size());
        const ByteVec face = named_face({{1, "Upper"}});
        std::ofstream(dir / "Upper.TTF", std::ios::binary).write(reinterpret_cast<const char*>(face.data()), face.size());
        std::ofstream(dir / "upper.woff", std::ios::binary).write(reinterpret_cast<const char*>(face.data()), face.size());
    }
    register_font_file(r, (dir / "big.ttc").string(), FontSourceKind::ConfiguredFontFile);
    register_font_file(r, (dir / "upper.woff").string(), FontSourceKind::ConfiguredFontFile);
    register_font_file(r, (dir / "missing.ttf").string(), FontSourceKind::ConfiguredFontFile);
    std::filesystem::create_directories(dir / "folder.ttf");
    register_font_file(r, (dir / "folder.ttf").string(), FontSourceKind::ConfiguredFontFile);
    EXPECT_TRUE(r.faces.empty());
    register_font_file(r, (dir / "Upper.TTF").string(), FontSourceKind::FontDirectoryFile);
    ASSERT_EQ(r.faces.size(), 1u);
    EXPECT_EQ(r.faces[0].source_label, (dir / "Upper.TTF").string());
    EXPECT_EQ(r.faces[0].source_kind, FontSourceKind::FontDirectoryFile);
    std::filesystem::remove_all(dir);
}

TEST(Registry, CollectionFaceByNameAndExtraction) {
    QM_REQUIRE_FILE(kWqyCollection);
    const ByteVec ttc = read_file(kWqyCollection);
    EXPECT_EQ(select_collection_face_by_name(ttc, "WenQuanYi Micro Hei Mono"), 1u);
    EXPECT_EQ(select_collection_face_by_name(ttc, "fonts/WenQuanYiMicroHeiMono.ttc"), 1u);
    EXPECT_EQ(select_collection_face_by_name(ttc, "wqy-microhei"), 0u);
    auto a = extract_collection_face(ttc, 1);
    auto b = extract_collection_face(ttc, 1);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(sfnt_checksum(*a), 0xB1B0AFBAu);
    EXPECT_FALSE(extract_collection_face(ttc, 2).has_value());
    EXPECT_EQ(font_asset_face_name(ttc, "WenQuanYi Micro Hei Mono"), "WenQuanYiMicroHeiMono");

    FontRegistry r;
    ASSERT_TRUE(register_font_data(r, ttc, "WenQuanYi Micro Hei Mono", FontSourceKind::FontAsset).is_ok());
    EXPECT_EQ(r.faces[0].source_label, "WenQuanYi Micro Hei Mono#1");
    EXPECT_EQ(r.faces[0].face_name, "WenQuanYiMicroHeiMono");
    EXPECT_EQ(r.faces[0].font_data, *a);
    register_font_file(r, kWqyCollection, FontSourceKind::FontDirectoryFile);
    ASSERT_EQ(r.faces.size(), 2u);
    EXPECT_EQ(r.faces[1].source_label, std::string(kWqyCollection) + "#0");
    EXPECT_EQ(r.faces[1].face_name, "WenQuanYiMicroHei");
}

TEST(Registry, FingerprintIgnoresTablePlacement) {
    const ByteVec a = build_sfnt({{"head", head_table()}, {"hhea", hhea_table(1, -1, 0, 1)}, {"maxp", maxp_table(3)}});
    ByteVec b = a;
    // Same directory bytes except the offsets, tables moved by 4 bytes.
    ByteVec moved = build_sfnt({{"head", head_table()}, {"hhea", hhea_table(1, -1, 0, 1)}, {"maxp", maxp_table(3)}});
    moved.insert(moved.begin() + 12 + 48, {0, 0, 0, 0});
    moved.resize(moved.size() - 4);
    for (int i = 0; i < 3; ++i) {
        const std::size_t at = 12 + 16 * i + 8;
        const std::uint32_t off = (moved[at] << 24) | (moved[at + 1] << 16) | (moved[at + 2] << 8) | moved[at + 3];
        set_u32(moved, at, off + 4);
    }
    EXPECT_EQ(face_fingerprint(a), face_fingerprint(moved));
    b.push_back(0);
    EXPECT_NE(face_fingerprint(a), face_fingerprint(b));
    EXPECT_NE(face_fingerprint(ByteVec{1, 2, 3}), face_fingerprint(ByteVec{1, 2, 4}));
}

TEST(WidthCache, FirstInFirstOutEviction) {
    RegistryWidthCache cache;
    auto key = [](int i) { return RegistryWidthKey{"t" + std::to_string(i), 0, 12000}; };
    for (int i = 0; i <= 20000; ++i) registry_width_cache_insert(cache, key(i), canvas::Pt::from_raw(i));
    EXPECT_EQ(cache.widths.size(), 20000u);
    EXPECT_FALSE(cache.widths.contains(key(0)));
    EXPECT_TRUE(cache.widths.contains(key(1)));
    // Re-inserting a present key changes nothing, not even its place in the queue.
    registry_width_cache_insert(cache, key(1), canvas::Pt::from_raw(-5));
    EXPECT_EQ(cache.widths.at(key(1)), canvas::Pt::from_raw(1));
    registry_width_cache_insert(cache, key(20001), canvas::Pt{});
    EXPECT_FALSE(cache.widths.contains(key(1)));
    EXPECT_EQ(cache.order.size(), cache.widths.size());
}

}  // namespace
}  // namespace qm::fonts
