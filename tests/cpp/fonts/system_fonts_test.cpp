#include "fonts/system_fonts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "font_builder.h"
#include "fonts/standard14_faces.h"
#include "fonts/system_face_cache.h"

namespace qm::fonts {
namespace {

using namespace test;
namespace fs = std::filesystem;

TEST(SystemFamily, CanonicalNamesTable) {
    struct Case {
        const char* name;
        const char* family;
        int style;
    };
    const Case cases[] = {
        {"Helvetica-Bold", "helvetica", 1},
        {"Times-Roman", "times", 0},
        {"TimesNewRomanPSMT", "times", 0},
        {"ArialMT", "arial", 0},
        {"Arial MT", "arial", 0},
        {"Arial Narrow Bold", "arial narrow", 1},
        {"ABCDEF+Courier New", "courier", 0},
        {"Bold", "bold", 1},
        {"Helvetica-BoldOblique", "helvetica", 3},
        {"DejaVuSans-Bold", "dejavusans", 1},
        {"Noto_Sans_CJK_JP", "noto sans", 0},
        {"Segoe UI Semi-Bold", "segoe ui", 1},
        {"Times New Roman", "times new", 0},
        {"Helvetica Condensed", "arial narrow", 0},
        {"Liberation Serif Italic", "liberation serif", 2},
        {"\"System-UI\"", "system-ui", 0},
        // PostScript names close the style with "MT" and may end the family with "PS".
        {"Arial-BoldMT", "arial", 1},
        {"Arial-BoldItalicMT", "arial", 3},
        {"TimesNewRomanPS-ItalicMT", "times", 2},
        {"CourierNewPS-BoldMT", "courier", 1},
        {"Verdana-BoldMT", "verdana", 1},
        {"Format", "format", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(canonical_system_family(c.name), (CanonicalFamily{c.family, static_cast<std::uint8_t>(c.style)})) << c.name;
}

TEST(SystemFamily, CandidateFiles) {
    EXPECT_EQ(system_font_candidates("Helvetica-Bold"),
              (std::vector<std::string>{"NimbusSans-Bold.otf", "NimbusSans-Regular.otf", "NimbusSans-BoldItalic.otf",
                                        "NimbusSans-Italic.otf", "arialbd.ttf", "LiberationSans-Bold.ttf", "arial.ttf", "LiberationSans-Regular.ttf",
                                        "arialbi.ttf", "LiberationSans-BoldItalic.ttf", "ariali.ttf",
                                        "LiberationSans-Italic.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans.ttf",
                                        "DejaVuSans-BoldOblique.ttf", "DejaVuSans-Oblique.ttf"}));
    EXPECT_EQ(system_font_candidates("Arial-BoldMT"), system_font_candidates("Arial-Bold"));
    EXPECT_EQ(system_font_candidates("Bold"), (std::vector<std::string>{"boldBold.ttf", "bold-Bold.ttf", "bold.ttf"}));
    EXPECT_EQ(system_font_candidates("Brand Sans Italic"),
              (std::vector<std::string>{"brandsansItalic.ttf", "brandsans-Italic.ttf", "brandsans.ttf"}));
    EXPECT_EQ(system_font_candidates("Symbol"), (std::vector<std::string>{"StandardSymbolsPS.otf"}));
    EXPECT_EQ(system_font_candidates("ZapfDingbats"), (std::vector<std::string>{"D050000L.otf"}));
    EXPECT_EQ(system_font_candidates("sans-serif"), system_font_candidates("system-ui"));
    EXPECT_EQ(system_font_candidates("monospace"), system_font_candidates("ui-monospace"));
    std::vector<std::string> out{"ARIAL.TTF"};
    append_candidate_files(2, out, {"arial.ttf", ""}, {"b.ttf"}, {"i.ttf"}, {"bi.ttf"});
    EXPECT_EQ(out, (std::vector<std::string>{"ARIAL.TTF", "i.ttf", "bi.ttf", "b.ttf"}));
}

class SystemFontDirs : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("qm_fonts_sys_" + std::to_string(::getpid()));
        fs::create_directories(root_ / "a" / "l1" / "l2" / "l3" / "l4" / "l5");
        fs::create_directories(root_ / "b");
        const char* old = std::getenv("QUILLMARK_FONT_DIR");
        if (old) saved_ = old;
        const std::string value = (root_ / "a").string() + "::" + (root_ / "b").string();
        ::setenv("QUILLMARK_FONT_DIR", value.c_str(), 1);
    }
    void TearDown() override {
        if (saved_) ::setenv("QUILLMARK_FONT_DIR", saved_->c_str(), 1);
        else ::unsetenv("QUILLMARK_FONT_DIR");
        fs::remove_all(root_);
    }
    void copy_font(const fs::path& to) { fs::copy_file(kDejaVuSans, to, fs::copy_options::overwrite_existing); }

    fs::path root_;
    std::optional<std::string> saved_;
};

TEST_F(SystemFontDirs, WalkOrderAndDepth) {
    const auto dirs = list_system_font_dirs();
    auto position = [&](const fs::path& p) {
        return std::find(dirs.begin(), dirs.end(), p.string()) - dirs.begin();
    };
    const auto a = position(root_ / "a"), b = position(root_ / "b");
    ASSERT_LT(a, static_cast<long>(dirs.size()));
    ASSERT_LT(b, static_cast<long>(dirs.size()));
    EXPECT_LT(a, b);
    EXPECT_EQ(position(root_ / "a" / "l1"), a + 1);
    EXPECT_LT(position(root_ / "a" / "l1" / "l2" / "l3" / "l4"), static_cast<long>(dirs.size()));
    EXPECT_EQ(position(root_ / "a" / "l1" / "l2" / "l3" / "l4" / "l5"), static_cast<long>(dirs.size()));
    if (std::find(dirs.begin(), dirs.end(), "/usr/share/fonts") != dirs.end()) {
        EXPECT_LT(position("/usr/share/fonts"), a);
    }
}

TEST_F(SystemFontDirs, FindsFilesAndRejectsPathNames) {
    QM_REQUIRE_FILE(kDejaVuSans);
    copy_font(root_ / "b" / "qmprobefamily.ttf");
    copy_font(root_ / "a" / "l1" / "l2" / "l3" / "l4" / "l5" / "qmdeepfamily.ttf");
    {
        std::ofstream(root_ / "a" / "qmbrokenfamily.ttf") << "not a font";
    }
    auto found = find_system_font_file("QMProbeFamily");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->path, (root_ / "b" / "qmprobefamily.ttf").string());
    EXPECT_EQ(found->font_data->size(), read_file(kDejaVuSans).size());
    const SystemFontTraceEntry trace = system_font_trace_entry("QMProbeFamily", *found);
    EXPECT_EQ(trace.file_name, "qmprobefamily.ttf");
    EXPECT_EQ(trace.face_tables.tables.size(), found->face_tables.tables.size());
    EXPECT_FALSE(find_system_font_file("qmdeepfamily").has_value());
    EXPECT_FALSE(find_system_font_file("qmbrokenfamily").has_value());
    fs::create_directories(root_ / "a" / "qmfolderfamily.ttf");
    EXPECT_FALSE(find_system_font_file("qmfolderfamily").has_value());
    // Names that look like paths never reach the file system.
    for (const char* bad : {"../b/qmprobefamily", "b/qmprobefamily", "qm\\probe", "..qmprobefamily"})
        EXPECT_FALSE(find_system_font_file(bad).has_value()) << bad;
    EXPECT_FALSE(find_system_font_file(std::string("qmprobe\0family", 14)).has_value());
}

TEST_F(SystemFontDirs, FaceCacheRemembersHitsAndMisses) {
    QM_REQUIRE_FILE(kDejaVuSans);
    copy_font(root_ / "b" / "qmcachedfamily.ttf");
    auto first = resolve_system_font_face("qmnotinstalled, 'QMCachedFamily', serif");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(system_face_cache_lookup("qmnotinstalled").has_value());
    EXPECT_FALSE(system_face_cache_lookup("qmnotinstalled")->has_value());
    EXPECT_FALSE(system_face_cache_lookup("serif").has_value());  // never reached
    // The file disappears and another appears: the cache answers as before.
    fs::remove(root_ / "b" / "qmcachedfamily.ttf");
    copy_font(root_ / "b" / "qmnotinstalled.ttf");
    EXPECT_EQ(resolve_system_font_face("QMCACHEDFAMILY"), first);
    EXPECT_EQ(resolve_system_font_face("qmnotinstalled"), resolve_system_font_face("sans-serif"));
    EXPECT_FALSE(system_face_cache_lookup("").has_value());
}

TEST(SystemFamily, AliasesReachInstalledFiles) {
    QM_REQUIRE_FILE(kLiberationSans);
    QM_REQUIRE_FILE(kNimbusSans);
    // The first candidate found in any directory wins, whatever the directory order: the
    // standard faces find their URW faces, Liberation names their Liberation files (although
    // truetype/dejavu is searched before truetype/liberation2), and the proprietary names of the
    // alias groups, which are not installed, give way to the installed ones after them.
    const struct {
        const char* family;
        const char* file;
    } cases[] = {
        {"Helvetica-Bold", "NimbusSans-Bold.otf"},  {"Times-Italic", "NimbusRoman-Italic.otf"},
        {"Courier", "NimbusMonoPS-Regular.otf"},    {"Symbol", "StandardSymbolsPS.otf"},
        {"ZapfDingbats", "D050000L.otf"},           {"Arial", "LiberationSans-Regular.ttf"},
        {"ui-monospace", "LiberationMono-Regular.ttf"}, {"LiberationSerif", "LiberationSerif-Regular.ttf"},
    };
    for (const auto& c : cases) {
        auto found = find_system_font_file(c.family);
        ASSERT_TRUE(found.has_value()) << c.family;
        EXPECT_EQ(fs::path(found->path).filename(), c.file) << c.family;
    }
    auto serif_italic = find_system_font_file("'Times New Roman Italic'");
    EXPECT_FALSE(serif_italic.has_value());  // "times new" has no alias row and no timesnewItalic.ttf
}

TEST(Standard14Faces, NamesFilesGiveTheStandardFonts) {
    const struct {
        const char* name;
        const char* standard;  // empty: no standard font
        bool symbolic;
    } cases[] = {
        {"Helvetica", "Helvetica", false},           {"ABCDEF+Helvetica-BoldOblique", "Helvetica-BoldOblique", false},
        {"Times-Roman", "Times-Roman", false},       {"Times-BoldItalic", "Times-BoldItalic", false},
        {"TimesNewRoman,Bold", "Times-Bold", false}, {"Arial,Italic", "Helvetica-Oblique", false},
        {"CourierNew", "Courier", false},            {"Courier-Oblique", "Courier-Oblique", false},
        {"Symbol", "Symbol", true},                  {"ZapfDingbats", "ZapfDingbats", true},
        {"Verdana", "", false},                      {"Helvetica-Narrow", "", false},
        // PostScript names as office suites write them.
        {"Arial-BoldMT", "Helvetica-Bold", false},   {"Arial-BoldItalicMT", "Helvetica-BoldOblique", false},
        {"ArialMT", "Helvetica", false},             {"TimesNewRomanPS-ItalicMT", "Times-Italic", false},
        {"TimesNewRomanPSMT", "Times-Roman", false}, {"CourierNewPS-BoldMT", "Courier-Bold", false},
        {"ABCDEF+Arial-ItalicMT", "Helvetica-Oblique", false}, {"Verdana-BoldMT", "", false},
    };
    for (const auto& c : cases) {
        const auto face = standard14_face_of(c.name);
        EXPECT_EQ(face ? std::string(face->name) : std::string(), c.standard) << c.name;
        if (face) {
            EXPECT_EQ(face->symbolic, c.symbolic) << c.name;
        }
    }
}

TEST(Standard14Faces, SubstitutesAreTheMetricCompatibleFaces) {
    QM_REQUIRE_FILE(kNimbusSans);
    const struct {
        const char* standard;
        const char* file;
    } cases[] = {{"Helvetica-Oblique", "NimbusSans-Italic.otf"}, {"Times-Roman", "NimbusRoman-Regular.otf"},
                 {"Courier-Bold", "NimbusMonoPS-Bold.otf"}, {"ZapfDingbats", "D050000L.otf"}};
    for (const auto& c : cases) {
        const auto face = standard14_face_of(c.standard);
        ASSERT_TRUE(face.has_value()) << c.standard;
        const auto file = standard14_substitute_file(*face);
        ASSERT_TRUE(file.has_value()) << c.standard;
        EXPECT_EQ(fs::path(file->path).filename(), c.file);
    }
}

TEST(PlaceGlyphs, UnshapedPlacement) {
    QM_REQUIRE_FILE(kDejaVuSans);
    const ByteVec data = read_file(kDejaVuSans);
    const auto placed = place_glyphs_unshaped(data, 20.0f, 5.0f, 7.0f, "A\xE4\xB8\xAD" "V");
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].glyph_id, 36);
    EXPECT_FLOAT_EQ(placed[0].x, 5.0f);
    EXPECT_FLOAT_EQ(placed[0].scale, 20.0f / 2048.0f);
    EXPECT_EQ(placed[1].glyph_id, 57);
    EXPECT_FLOAT_EQ(placed[1].x, 5.0f + 1401.0f * 20.0f / 2048.0f + 10.0f);
    EXPECT_EQ(placed[1].y, 7.0f);
    EXPECT_TRUE(place_glyphs_unshaped(ByteVec{1, 2, 3}, 10, 0, 0, "A").empty());
}

}  // namespace
}  // namespace qm::fonts
