#include "fonts/outline_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "font_builder.h"
#include "fonts/cmap.h"
#include "fonts/glyph_query.h"
#include "fonts/outline_path.h"
#include "fonts/registry.h"

namespace qm::fonts {
namespace {

using namespace test;

std::string fixture(const char* name) { return std::string(QM_FIXTURES_DIR) + "/fonts/" + name; }

bool inside(Bytes view, Bytes bytes) {
    return view.data() >= bytes.data() && view.data() + view.size() <= bytes.data() + bytes.size();
}

TEST(FaceOutlineCache, CachedOutlinesEqualOneOffReads) {
    struct Case {
        const char* label;
        ByteVec bytes;
    };
    const Case cases[] = {
        {"small CFF", read_file(fixture("small_cff.otf"))},
        {"small CFF2", read_file(fixture("small_cff2.otf"))},
        {"padded CID-keyed CFF", padded_cid_face()},
        {"Nimbus Sans (CFF)", read_file(kNimbusSans)},
        {"DejaVu Sans (TrueType)", read_file(kDejaVuSans)},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.bytes.empty()) << c.label;
        FontRegistry registry;
        ASSERT_TRUE(register_font_data(registry, c.bytes, c.label, FontSourceKind::FontAsset).is_ok()) << c.label;
        const FontFaceEntry& entry = registry.faces.back();
        auto dir = parse_sfnt_face_tables(entry.font_data(), 0);
        ASSERT_TRUE(dir.is_ok()) << c.label;
        const std::uint16_t glyphs = *sfnt_table_reader(*dir, make_tag("maxp")).u16(4);
        std::size_t drawn = 0;
        for (std::uint32_t g = 0; g < glyphs; ++g) {
            const auto id = static_cast<std::uint16_t>(g);
            std::vector<GlyphOutlineSegment> one_off;
            const GlyphBounds bounds = glyph_outline_path(*dir, id, one_off);
            auto cached = font_glyph_outline(registry, entry.face_name, id);
            ASSERT_EQ(cached.has_value(), bounds.present) << c.label << " glyph " << g;
            if (!cached) continue;
            ++drawn;
            EXPECT_EQ(cached->segments, one_off) << c.label << " glyph " << g;
        }
        EXPECT_GT(drawn, 0u) << c.label;
    }
}

TEST(FaceOutlineCache, ReadOnceAndSharedAcrossThreads) {
    FontRegistry registry;
    ASSERT_TRUE(register_font_data(registry, read_file(kNimbusSans), "Nimbus", FontSourceKind::FontAsset).is_ok());
    const FontFaceEntry& entry = registry.faces.back();
    auto dir = parse_sfnt_face_tables(entry.font_data(), 0);
    ASSERT_TRUE(dir.is_ok());

    constexpr int kThreads = 8;
    std::vector<std::shared_ptr<const FaceOutlineTables>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            seen[t] = entry.outline_cache.tables(*dir);
            for (std::uint16_t g = 1; g < 200; ++g) (void)font_glyph_outline(registry, entry.face_name, g);
        });
    for (auto& th : threads) th.join();
    const auto tables = entry.outline_cache.tables(*dir);
    ASSERT_TRUE(tables->cff.has_value());
    EXPECT_FALSE(tables->cff2.has_value());
    for (const auto& s : seen) EXPECT_EQ(s, tables);  // every thread got the one kept copy
    EXPECT_TRUE(inside(tables->cff->charstrings.objects.back(), entry.font_data()));
}

TEST(FaceOutlineCache, CopiesAndReplacedBytesReadAfresh) {
    FontRegistry registry;
    ASSERT_TRUE(register_font_data(registry, read_file(kNimbusSans), "Nimbus", FontSourceKind::FontAsset).is_ok());
    const FontFaceEntry& entry = registry.faces.back();
    auto dir = parse_sfnt_face_tables(entry.font_data(), 0);
    const auto original = entry.outline_cache.tables(*dir);

    // A copy starts with a cache of its own, whose tables view the bytes it is asked for.
    FontFaceEntry copy = entry;
    auto copy_dir = parse_sfnt_face_tables(copy.font_data(), 0);
    const auto copied = copy.outline_cache.tables(*copy_dir);
    EXPECT_NE(copied, original);
    EXPECT_TRUE(inside(copied->cff->charstrings.objects.front(), copy.font_data()));
    EXPECT_EQ(entry.outline_cache.tables(*dir), original);

    // New bytes behind the same cache are read again.
    copy.data = std::make_shared<const FaceData>(read_file(fixture("small_cff.otf")));
    auto small_dir = parse_sfnt_face_tables(copy.font_data(), 0);
    const auto small = copy.outline_cache.tables(*small_dir);
    ASSERT_TRUE(small->cff.has_value());
    EXPECT_EQ(small->cff->charstrings.objects.size(), 2u);
    EXPECT_TRUE(inside(small->cff->charstrings.objects.front(), copy.font_data()));
}

TEST(FaceOutlineTables, SourceFollowsTheFace) {
    struct Case {
        const char* label;
        ByteVec bytes;
        bool cff;
        bool cff2;
    };
    const Case cases[] = {
        {"CFF", read_file(fixture("small_cff.otf")), true, false},
        {"CFF2", read_file(fixture("small_cff2.otf")), false, true},
        {"TrueType", read_file(kDejaVuSans), false, false},
        // An unreadable 'CFF ' does not fall back to 'CFF2'.
        {"broken CFF beside CFF2", minimal_face({{"CFF ", ByteVec{9, 9, 9}}, {"CFF2", ByteVec{2, 0, 5, 0, 0}}}), false,
         false},
    };
    for (const Case& c : cases) {
        auto dir = parse_sfnt_face_tables(c.bytes, 0);
        ASSERT_TRUE(dir.is_ok()) << c.label;
        const FaceOutlineTables tables = read_face_outline_tables(*dir);
        EXPECT_EQ(tables.cff.has_value(), c.cff) << c.label;
        EXPECT_EQ(tables.cff2.has_value(), c.cff2) << c.label;
    }
}

// Every face of the large CID-keyed collections: Private DICTs past 2^24 once made most of
// their tables unreadable. Each sampled ideograph must draw, with a box of positive size.
TEST(FaceOutlineCache, CjkCollectionsDrawEveryFace) {
    for (const char* path : {kNotoSerifCjkRegular, kNotoSerifCjkBold}) {
        if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed";
        const ByteVec bytes = read_file(path);
        const std::uint32_t faces = *TableReader(bytes).u32(8);
        ASSERT_GT(faces, 0u) << path;
        for (std::uint32_t face = 0; face < faces; ++face) {
            auto dir = parse_sfnt_face_tables(bytes, face);
            ASSERT_TRUE(dir.is_ok()) << path << " face " << face;
            FaceOutlineCache cache;
            const auto tables = cache.tables(*dir);
            ASSERT_TRUE(tables->cff.has_value()) << path << " face " << face;
            ASSERT_TRUE(tables->cff->fdselect.has_value()) << path << " face " << face;
            const auto cmap = best_cmap_subtable(*dir);
            for (std::uint32_t cp = 0x4E00; cp <= 0x9FA5; cp += 211) {
                auto glyph = char_to_glyph(*dir, cmap, cp);
                ASSERT_TRUE(glyph.has_value()) << path << " face " << face << " U+" << std::hex << cp;
                std::vector<GlyphOutlineSegment> segments;
                const GlyphBounds b = glyph_outline_path(*dir, *tables, *glyph, segments);
                EXPECT_TRUE(b.present && b.x_max > b.x_min && b.y_max > b.y_min)
                    << path << " face " << face << " U+" << std::hex << cp;
            }
        }
    }
}

}  // namespace
}  // namespace qm::fonts
