#include "fonts/registry.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <tuple>

#include "../base/temp_directory.h"
#include "font_builder.h"
#include "fonts/glyph_query.h"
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

// A face of the family with the weight class, width class and fsSelection of an OS/2 table
// (version 4, so the OBLIQUE bit counts) and the italic angle of a post table.
ByteVec family_face(const std::string& family, const std::string& postscript, std::uint16_t weight,
                    std::uint16_t width_class, std::uint16_t selection, std::int32_t italic_angle = 0) {
    ByteVec os2(78, 0);
    set_u16(os2, 0, 4);
    set_u16(os2, 4, weight);
    set_u16(os2, 6, width_class);
    set_u16(os2, 62, selection);
    const ByteVec post = BE().u32(0x00030000).u32(static_cast<std::uint32_t>(italic_angle)).u32(0).u32(0).b;
    return minimal_face({{"name", name_table({{1, family}, {6, postscript}})}, {"OS/2", os2}, {"post", post}});
}

struct FaceSpec {
    const char* postscript;
    std::uint16_t weight;
    std::uint16_t width_class;
    std::uint16_t selection;
    std::int32_t italic_angle;
};

struct MatchCase {
    std::uint16_t weight;
    std::uint16_t stretch;
    FaceSlant slant;
    const char* face;
};

// Every request against the family registered in the given order and in the reverse order.
void expect_matches(const std::vector<FaceSpec>& specs, const std::vector<MatchCase>& cases) {
    for (const bool reversed : {false, true}) {
        FontRegistry r;
        std::vector<FaceSpec> order = specs;
        if (reversed) std::reverse(order.begin(), order.end());
        for (const FaceSpec& f : order)
            ASSERT_TRUE(register_font_data(r, family_face("Fam", f.postscript, f.weight, f.width_class, f.selection,
                                                          f.italic_angle),
                                           f.postscript, FontSourceKind::FontAsset)
                            .is_ok());
        for (const MatchCase& c : cases) {
            const FaceMatch match = font_registry_match(r, "Fam", FaceTraits{c.weight, c.stretch, c.slant});
            ASSERT_NE(match.face, nullptr);
            EXPECT_EQ(match.face->face_name, c.face)
                << c.weight << " " << c.stretch << " " << static_cast<int>(c.slant) << (reversed ? " reversed" : "");
        }
    }
}

TEST(FaceMatching, WeightOrder) {
    constexpr FaceSlant kUp = FaceSlant::Normal;
    expect_matches({{"W300", 300, 5, 0, 0}, {"W600", 600, 5, 0, 0}},
                   {{400, 1000, kUp, "W300"},    // 400..500 holds nothing: lighter before above 500
                    {500, 1000, kUp, "W300"},
                    {550, 1000, kUp, "W600"},
                    {250, 1000, kUp, "W300"},    // nothing lighter: the nearest heavier
                    {900, 1000, kUp, "W600"}});  // nothing heavier: the nearest lighter
    expect_matches({{"W100", 100, 5, 0, 0}, {"W450", 450, 5, 0, 0}, {"W500", 500, 5, 0, 0}, {"W900", 900, 5, 0, 0}},
                   {{400, 1000, kUp, "W450"},    // heavier up to 500 first
                    {480, 1000, kUp, "W500"},
                    {470, 1000, kUp, "W500"},
                    {300, 1000, kUp, "W100"},    // below 400: lighter first
                    {600, 1000, kUp, "W900"},    // above 500: heavier first
                    {1000, 1000, kUp, "W900"}});
}

TEST(FaceMatching, SlantOrderAndTheFaceTables) {
    // Italic from the ITALIC bit, oblique from the OBLIQUE bit or from the post angle alone.
    const std::vector<FaceSpec> slanted = {{"Up", 400, 5, 0, 0}, {"It", 400, 5, 0x1, 0}, {"Ob", 400, 5, 0x200, 0}};
    expect_matches(slanted, {{400, 1000, FaceSlant::Normal, "Up"},
                             {400, 1000, FaceSlant::Italic, "It"},
                             {400, 1000, FaceSlant::Oblique, "Ob"}});
    expect_matches({{"It", 400, 5, 0x1, 0}, {"Angle", 400, 5, 0, -0xC0000}},
                   {{400, 1000, FaceSlant::Normal, "Angle"}, {400, 1000, FaceSlant::Oblique, "Angle"}});
    expect_matches({{"Up", 400, 5, 0, 0}, {"It", 400, 5, 0x1, 0}}, {{400, 1000, FaceSlant::Oblique, "It"}});
    expect_matches({{"Up", 700, 5, 0, 0}}, {{400, 1000, FaceSlant::Italic, "Up"}});
    // Slant comes before weight: a bold italic request takes the regular italic over the bold upright.
    expect_matches({{"Bold", 700, 5, 0, 0}, {"It", 400, 5, 0x1, 0}}, {{700, 1000, FaceSlant::Italic, "It"}});
}

TEST(FaceMatching, WidthComesFirst) {
    constexpr FaceSlant kUp = FaceSlant::Normal;
    expect_matches({{"Cond", 400, 3, 0, 0}, {"Exp", 400, 7, 0, 0}},
                   {{400, 1000, kUp, "Cond"},   // normal or narrower: narrower first
                    {400, 1125, kUp, "Exp"},    // wider: wider first
                    {400, 2000, kUp, "Exp"}});
    expect_matches({{"Cond", 400, 3, 0, 0}, {"CondSemi", 400, 4, 0, 0}}, {{400, 1250, kUp, "CondSemi"}});
    // A normal-width italic beats a condensed upright for an upright request.
    expect_matches({{"It", 400, 5, 0x1, 0}, {"CondUp", 400, 3, 0, 0}}, {{400, 1000, kUp, "It"}});
}

// The four faces of one family in both orders: the family name stays with the regular face and
// each request reaches its own file.
TEST(Registry, FamilyFacesInAnyOrder) {
    const std::string dir = "/usr/share/fonts/truetype/dejavu/";
    std::vector<std::string> files = {"DejaVuSans-Bold.ttf", "DejaVuSans-BoldOblique.ttf", "DejaVuSans-Oblique.ttf",
                                      "DejaVuSans.ttf"};
    for (const std::string& file : files) QM_REQUIRE_FILE(dir + file);
    struct Case {
        std::uint16_t weight;
        FaceSlant slant;
        const char* face;
        bool named;
    };
    const Case cases[] = {
        {400, FaceSlant::Normal, "DejaVuSans", true},
        {700, FaceSlant::Normal, "DejaVuSans-Bold", false},
        {400, FaceSlant::Italic, "DejaVuSans-Oblique", false},
        {700, FaceSlant::Italic, "DejaVuSans-BoldOblique", false},
        {700, FaceSlant::Oblique, "DejaVuSans-BoldOblique", false},
        {500, FaceSlant::Normal, "DejaVuSans", true},
        {600, FaceSlant::Normal, "DejaVuSans-Bold", false},
        {100, FaceSlant::Normal, "DejaVuSans", true},
    };
    for (int round = 0; round < 2; ++round) {
        FontRegistry r;
        for (const std::string& file : files) register_font_file(r, dir + file, FontSourceKind::FontDirectoryFile);
        ASSERT_EQ(r.faces.size(), 4u);
        EXPECT_EQ(font_registry_lookup(r, "DejaVu Sans")->face_name, "DejaVuSans");
        for (const char* own : {"DejaVuSans-Bold", "DejaVu Sans Bold Oblique", "DejaVuSans-Oblique"})
            EXPECT_EQ(compact_font_key(font_registry_lookup(r, own)->face_name), compact_font_key(own)) << own;
        for (const Case& c : cases) {
            const FaceMatch match = font_registry_match(r, "'DejaVu Sans'", FaceTraits{c.weight, 1000, c.slant});
            ASSERT_NE(match.face, nullptr);
            EXPECT_EQ(match.face->face_name, c.face) << c.weight << " round " << round;
            EXPECT_EQ(match.named, c.named) << c.weight << " round " << round;
        }
        // A face's own name reaches that face whatever the request.
        const FaceMatch own = font_registry_match(r, "DejaVuSans-Oblique", FaceTraits{700, 1000, FaceSlant::Normal});
        ASSERT_NE(own.face, nullptr);
        EXPECT_EQ(own.face->face_name, "DejaVuSans-Oblique");
        EXPECT_TRUE(own.named);
        EXPECT_EQ(font_registry_match(r, "Missing", FaceTraits{}).face, nullptr);
        std::reverse(files.begin(), files.end());
    }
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

    const qm::test::Directory scratch;
    const std::filesystem::path& dir = scratch.path();
    {
        std::ofstream(dir / "big.ttc", std::ios::binary).write(reinterpret_cast<const char*>(ttc.b.data()), ttc.size());
        const ByteVec face = named_face({{1, "Upper"}});
        std::ofstream(dir / "Upper.TTF", std::ios::binary).write(reinterpret_cast<const char*>(face.data()), face.size());
        std::ofstream(dir / "upper.woff", std::ios::binary).write(reinterpret_cast<const char*>(face.data()), face.size());
        std::ofstream(dir / "garbage.otf") << "not a font";
    }
    std::filesystem::create_directories(dir / "folder.ttf");
    const auto path = [&dir](const char* name) { return (dir / name).string(); };
    // A file that gives no face says why; another extension is passed over.
    const struct {
        std::string path;
        std::optional<FontFileOutcome> outcome;
        std::string error;
    } cases[] = {
        {path("big.ttc"), std::nullopt, "invalid font collection data for " + path("big.ttc")},
        {path("garbage.otf"), std::nullopt, "invalid font data for " + path("garbage.otf")},
        {path("missing.ttf"), std::nullopt, "No such file or directory (os error 2)"},
        {path("folder.ttf"), std::nullopt, "Is a directory (os error 21)"},
        {path("upper.woff"), FontFileOutcome::NotAFontFile, ""},
    };
    for (const auto& c : cases) {
        auto registered = register_font_file_checked(r, c.path, FontSourceKind::ConfiguredFontFile);
        if (c.outcome) {
            ASSERT_TRUE(registered.is_ok()) << c.path;
            EXPECT_EQ(registered.value(), *c.outcome) << c.path;
        } else {
            ASSERT_TRUE(registered.is_err()) << c.path;
            EXPECT_EQ(registered.error(), c.error) << c.path;
        }
    }
    EXPECT_TRUE(r.faces.empty());
    auto upper = register_font_file_checked(r, path("Upper.TTF"), FontSourceKind::FontDirectoryFile);
    ASSERT_TRUE(upper.is_ok());
    EXPECT_EQ(upper.value(), FontFileOutcome::Registered);
    ASSERT_EQ(r.faces.size(), 1u);
    EXPECT_EQ(r.faces[0].source_label, (dir / "Upper.TTF").string());
    EXPECT_EQ(r.faces[0].source_kind, FontSourceKind::FontDirectoryFile);
}

// The metrics registration takes from 'post': italic angle, underline and fixed pitch.
auto post_metrics(const FontMetrics& m) {
    return std::tuple(m.italic_angle, m.is_fixed_pitch, m.underline.has_value(),
                      m.underline ? m.underline->position : 0, m.underline ? m.underline->thickness : 0);
}

// A file registered by its header tables must come out as the same face as its bytes
// registered whole, once its bytes are asked for.
TEST(Registry, FileFacesReadLaterEqualFacesReadWhole) {
    constexpr const char* kDejaVuSansMonoOblique = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Oblique.ttf";
    for (const char* file : {kDejaVuSans, kDejaVuSansBold, kLiberationSans, kNimbusSans, kDejaVuSansMonoOblique}) {
        QM_REQUIRE_FILE(file);
        FontRegistry lazy, whole;
        ASSERT_EQ(register_font_file_checked(lazy, file, FontSourceKind::FontDirectoryFile).value(),
                  FontFileOutcome::Registered);
        ASSERT_TRUE(register_font_data(whole, read_file(file), file, FontSourceKind::FontDirectoryFile).is_ok());
        const FontFaceEntry& a = lazy.faces.at(0);
        const FontFaceEntry& b = whole.faces.at(0);
        EXPECT_EQ(a.face_name, b.face_name) << file;
        EXPECT_EQ(a.family_key, b.family_key) << file;
        EXPECT_EQ(a.content_digest, b.content_digest) << file;
        EXPECT_EQ(face_match_rank(a.traits, FaceTraits{}), face_match_rank(b.traits, FaceTraits{})) << file;
        EXPECT_EQ(std::tie(a.metrics.ascender, a.metrics.descender, a.metrics.line_gap, a.metrics.cap_height,
                           a.metrics.units_per_em, a.metrics.is_cff, a.metrics.bbox),
                  std::tie(b.metrics.ascender, b.metrics.descender, b.metrics.line_gap, b.metrics.cap_height,
                           b.metrics.units_per_em, b.metrics.is_cff, b.metrics.bbox))
            << file;
        EXPECT_EQ(post_metrics(a.metrics), post_metrics(b.metrics)) << file;
        EXPECT_EQ(lazy.family_map, whole.family_map) << file;
        EXPECT_TRUE(std::ranges::equal(a.font_data(), read_file(file))) << file;
        EXPECT_EQ(a.cmap(), b.cmap()) << file;
        EXPECT_EQ(a.width_table().glyph_ids, b.width_table().glyph_ids) << file;
        EXPECT_EQ(a.width_table().widths, b.width_table().widths) << file;
        EXPECT_EQ(a.width_table().kerning, b.width_table().kerning) << file;
    }
}

// Registration reads only the fixed header of a file's 'post' table; a table shorter than that
// header, or one with glyph names after it, gives the metrics its whole bytes give.
TEST(Registry, FilePostTablesGiveTheMetricsOfTheWholeFace) {
    BE fixed;  // format 2: italic angle -12.5, underline -100 / 50, fixed pitch
    fixed.u32(0x00020000).u32(0xFFF38000).u16(0xFF9C).u16(50).u32(1).u32(0).u32(0).u32(0).u32(0);
    BE named = fixed;
    named.u16(2).u16(0).u16(258).u8(3).u8('d').u8('o').u8('t');
    BE short_table;  // ends before the fixed-pitch flag
    short_table.u32(0x00030000).u32(0x00140000).u16(0xFFB0).u16(40);
    const qm::test::Directory scratch;
    const struct {
        const char* label;
        ByteVec post;
    } cases[] = {{"header", fixed.b}, {"glyph names", named.b}, {"short", short_table.b}};
    for (const auto& c : cases) {
        const ByteVec face = minimal_face({{"post", c.post}});
        const std::filesystem::path path = scratch.path() / (std::string(c.label) + ".ttf");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(face.data()), face.size());
        FontRegistry lazy, whole;
        ASSERT_EQ(register_font_file_checked(lazy, path.string(), FontSourceKind::FontDirectoryFile).value(),
                  FontFileOutcome::Registered)
            << c.label;
        ASSERT_TRUE(register_font_data(whole, face, path.string(), FontSourceKind::FontDirectoryFile).is_ok()) << c.label;
        EXPECT_EQ(post_metrics(lazy.faces.at(0).metrics), post_metrics(whole.faces.at(0).metrics)) << c.label;
        EXPECT_EQ(lazy.faces.at(0).content_digest, whole.faces.at(0).content_digest) << c.label;
    }
    FontRegistry r;
    const ByteVec face = minimal_face({{"post", named.b}});
    ASSERT_TRUE(register_font_data(r, face, "Named", FontSourceKind::FontAsset).is_ok());
    EXPECT_EQ(post_metrics(r.faces.at(0).metrics), std::tuple(-13, true, true, -100, 50));
}

// A face file changed after registration must not lend other bytes to the face's name.
TEST(Registry, FileChangedAfterRegistrationGivesNoBytes) {
    QM_REQUIRE_FILE(kDejaVuSans);
    QM_REQUIRE_FILE(kDejaVuSansBold);
    const auto dir = std::filesystem::temp_directory_path() / ("qm_fonts_lazy_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const ByteVec regular = read_file(kDejaVuSans);
    const struct {
        const char* label;
        std::function<void(const std::filesystem::path&)> change;
    } cases[] = {
        {"unchanged", [](const std::filesystem::path&) {}},
        {"replaced", [](const std::filesystem::path& p) { std::filesystem::copy_file(kDejaVuSansBold, p,
                                                          std::filesystem::copy_options::overwrite_existing); }},
        {"cut short", [&](const std::filesystem::path& p) { std::filesystem::resize_file(p, regular.size() / 2); }},
        {"grown", [&](const std::filesystem::path& p) { std::filesystem::resize_file(p, regular.size() + 4); }},
        {"removed", [](const std::filesystem::path& p) { std::filesystem::remove(p); }},
    };
    for (const auto& c : cases) {
        const auto path = dir / (std::string(c.label) + ".ttf");
        std::filesystem::copy_file(kDejaVuSans, path, std::filesystem::copy_options::overwrite_existing);
        FontRegistry r;
        ASSERT_TRUE(register_font_file_checked(r, path.string(), FontSourceKind::FontDirectoryFile).is_ok()) << c.label;
        c.change(path);
        const bool unchanged = std::string_view(c.label) == "unchanged";
        // Asked first, coverage reads the cmap alone, and must refuse a changed file as well.
        EXPECT_EQ(face_entry_covers_char(r.faces.at(0), 'A'), unchanged) << c.label;
        EXPECT_EQ(r.faces.at(0).font_data().size(), unchanged ? regular.size() : 0u) << c.label;
        EXPECT_EQ(font_glyph_id_for_char(r, "DejaVu Sans", 'A'), unchanged ? 36 : 0) << c.label;
        EXPECT_EQ(r.faces.at(0).width_table().glyph_ids['A' - 0x20], unchanged ? 36 : 0) << c.label;
    }
    std::filesystem::remove_all(dir);
}

// The fallback search asks many faces about one character: that must not read their files whole.
TEST(Registry, CoverageReadsTheCmapAloneAndAnswersAsTheWholeFace) {
    QM_REQUIRE_FILE(kDejaVuSans);
    const auto dir = std::filesystem::temp_directory_path() / ("qm_fonts_coverage_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "face.ttf";
    std::filesystem::copy_file(kDejaVuSans, path, std::filesystem::copy_options::overwrite_existing);
    FontRegistry r, whole;
    ASSERT_TRUE(register_font_file_checked(r, path.string(), FontSourceKind::FontDirectoryFile).is_ok());
    ASSERT_TRUE(register_font_data(whole, read_file(kDejaVuSans), kDejaVuSans, FontSourceKind::FontAsset).is_ok());
    // Mapped and unmapped, each cmap subtable format DejaVu holds, beyond the BMP, not a scalar.
    for (const std::uint32_t c : {0x41u, 0x20u, 0x7Fu, 0xE9u, 0x416u, 0x5D0u, 0x2603u, 0xFFFDu, 0xE000u, 0x1D400u,
                                  0x1F600u, 0xD800u, 0x10FFFFu}) {
        const bool expected = face_cmap_glyph(whole.faces[0].cmap(), whole.faces[0].font_data(), c).has_value();
        EXPECT_EQ(face_entry_covers_char(r.faces[0], c), expected) << std::hex << c;
    }
    // Removed now, the file was never read whole: the face has no bytes, and from then on
    // covers nothing, as a face whose file was gone from the start.
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(r.faces[0].font_data().empty());
    EXPECT_FALSE(face_entry_covers_char(r.faces[0], 'A'));
}

// Once the bytes are loaded, coverage of the first scripts is answered from bits read off the
// cmap: every code point around and below where they end must answer as the cmap itself.
TEST(Registry, CoverageOfLoadedFacesAnswersAsTheirCmap) {
    FontRegistry r;
    for (const char* path : {kDejaVuSans, kDejaVuSansBold}) {
        QM_REQUIRE_FILE(path);
        ASSERT_TRUE(register_font_file_checked(r, path, FontSourceKind::FontDirectoryFile).is_ok());
        ASSERT_TRUE(register_font_data(r, read_file(path), path, FontSourceKind::FontAsset).is_ok());
    }
    for (const FontFaceEntry& face : r.faces) {
        ASSERT_FALSE(face.font_data().empty());
        for (std::uint32_t c = 0; c < 0x900; ++c)
            ASSERT_EQ(face_entry_covers_char(face, c), face_cmap_glyph(face.cmap(), face.font_data(), c).has_value())
                << face.source_label << " " << std::hex << c;
    }
}

TEST(Registry, FaceBytesLoadOnceAcrossThreads) {
    QM_REQUIRE_FILE(kDejaVuSans);
    FontRegistry r;
    register_font_file(r, kDejaVuSans, FontSourceKind::FontDirectoryFile);
    ASSERT_EQ(r.faces.size(), 1u);
    constexpr int kThreads = 8;
    std::vector<const std::uint8_t*> bytes(kThreads);
    std::vector<const FaceWidthTable*> tables(kThreads);
    std::vector<const FaceTables*> shaping(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            tables[t] = &r.faces[0].width_table();
            shaping[t] = r.faces[0].tables();
            bytes[t] = r.faces[0].font_data().data();
        });
    for (auto& th : threads) th.join();
    ASSERT_NE(r.faces[0].tables(), nullptr);
    EXPECT_EQ(r.faces[0].tables()->dir.font_data.data(), r.faces[0].font_data().data());
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(bytes[t], r.faces[0].font_data().data());
        EXPECT_EQ(tables[t], &r.faces[0].width_table());
        EXPECT_EQ(shaping[t], r.faces[0].tables());
    }
    EXPECT_EQ(r.faces[0].width_table().glyph_ids['A' - 0x20], 36);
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
    EXPECT_TRUE(std::ranges::equal(r.faces[0].font_data(), *a));
    register_font_file(r, kWqyCollection, FontSourceKind::FontDirectoryFile);
    ASSERT_EQ(r.faces.size(), 2u);
    EXPECT_EQ(r.faces[1].source_label, std::string(kWqyCollection) + "#0");
    EXPECT_EQ(r.faces[1].face_name, "WenQuanYiMicroHei");
    // Its family records come in Chinese first: the English family and the localised ones all
    // name it.
    for (const char* family : {"WenQuanYi Micro Hei", "\xE6\x96\x87\xE6\xB3\x89\xE9\xA9\xBF\xE5\xBE\xAE\xE7\xB1\xB3\xE9\xBB\x91"})
        EXPECT_EQ(font_registry_lookup(r, family), &r.faces[1]) << family;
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

// The remembered family lists and variant names as a thread reads them after a lookup of its
// own: a face registered since, or another registry made where a freed one lay, must not be
// answered from what the thread saw before.
FamilyCandidates candidates_named(const std::string& name) {
    return FamilyCandidates{FamilyCandidate{std::make_shared<const std::string>(name), std::nullopt, false}};
}

std::string first_candidate(const FontRegistry& r, const FamilyListQuery& query) {
    const auto found = find_family_list(r, query);
    return found != nullptr ? *found->front().name : std::string("(none)");
}

TEST(RegistryMemo, LookupsAfterARegistrationMissWhatWasRememberedBefore) {
    const FamilyListQuery query{"Memo Family", {}, 400, 0};
    FontRegistry r;
    (void)remember_family_list(r, query, candidates_named("Before"));
    remember_variant_name(r, "memo-key", std::make_shared<const std::string>("Before-Bold"));
    // Twice, so that the second answer comes from the thread's memo.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(first_candidate(r, query), "Before");
        const auto variant = find_variant_name(r, "memo-key");
        ASSERT_TRUE(variant.has_value());
        EXPECT_EQ(**variant, "Before-Bold");
    }
    ASSERT_TRUE(register_font_data(r, named_face({{1, "Memo Family"}}), "memo.ttf", FontSourceKind::FontAsset).is_ok());
    EXPECT_EQ(first_candidate(r, query), "(none)");
    EXPECT_FALSE(find_variant_name(r, "memo-key").has_value());
    (void)remember_family_list(r, query, candidates_named("After"));
    EXPECT_EQ(first_candidate(r, query), "After");
}

TEST(RegistryMemo, ARegistryInAFreedOnesPlaceStartsEmpty) {
    const FamilyListQuery query{"Memo Family", {}, 400, 0};
    std::optional<FontRegistry> slot;
    slot.emplace();
    const FontRegistry* first = &*slot;
    (void)remember_family_list(*slot, query, candidates_named("Old"));
    EXPECT_EQ(first_candidate(*slot, query), "Old");
    slot.reset();
    slot.emplace();
    ASSERT_EQ(&*slot, first);
    EXPECT_EQ(first_candidate(*slot, query), "(none)");
}

// Each thread reads the list in names of its own, so that copying them, as every text run does,
// writes no count that other threads write too.
TEST(RegistryMemo, ThreadsReadTheRememberedListInNamesOfTheirOwn) {
    const FamilyListQuery query{"Memo Family", {}, 700, 1};
    FontRegistry r;
    const auto remembered = remember_family_list(r, query, candidates_named("Shared"));
    constexpr int kMemoThreads = 8;
    std::vector<std::shared_ptr<const FamilyCandidates>> seen(kMemoThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kMemoThreads; ++t)
        threads.emplace_back([&, t] {
            (void)find_family_list(r, query);
            seen[t] = find_family_list(r, query);
        });
    for (auto& th : threads) th.join();
    for (int t = 0; t < kMemoThreads; ++t) {
        ASSERT_NE(seen[t], nullptr);
        ASSERT_EQ(seen[t]->size(), 1u);
        EXPECT_EQ(*seen[t]->front().name, "Shared");
        EXPECT_NE(seen[t]->front().name, remembered->front().name);
        for (int other = 0; other < t; ++other) EXPECT_NE(seen[t]->front().name, seen[other]->front().name);
    }
}

TEST(RegistryMemo, ThreadsReadARememberedVariantNameInStorageOfTheirOwn) {
    FontRegistry r;
    const auto remembered = std::make_shared<const std::string>("Shared-Bold");
    remember_variant_name(r, "memo-key", remembered);
    constexpr int kMemoThreads = 4;
    std::vector<std::shared_ptr<const std::string>> seen(kMemoThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kMemoThreads; ++t)
        threads.emplace_back([&, t] {
            (void)find_variant_name(r, "memo-key");
            seen[t] = find_variant_name(r, "memo-key").value_or(nullptr);
        });
    for (auto& th : threads) th.join();
    for (int t = 0; t < kMemoThreads; ++t) {
        ASSERT_NE(seen[t], nullptr);
        EXPECT_EQ(*seen[t], "Shared-Bold");
        EXPECT_NE(seen[t], remembered);
        for (int other = 0; other < t; ++other) EXPECT_NE(seen[t], seen[other]);
    }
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
