#include "engine/engine_build.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <unistd.h>

#include "fonts/text_width.h"
#include "text/shaper.h"
#include "../base/file_bytes.h"

namespace qm::engine {
namespace {

namespace fs = std::filesystem;
using assets::Asset;
using assets::AssetKind;

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "qm_engine_build_XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string file(std::string_view name) const { return (fs::path(path_) / name).string(); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

void write_file(const std::string& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string build_error(EngineOptions options) {
    auto built = build_engine(std::move(options));
    if (built.is_ok()) return "<built>";
    return display_text(built.error());
}

TEST(EngineBuild, LazyLayoutGuardsInOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        bool lazy;
        bool consent;
        std::uint32_t passes;
        double budget;
        std::string expected;
    };
    const Case cases[] = {
        {true, false, 1, 0.0, "invalid configuration: layout_strategy=lazy requires accept_lazy_layout_cost(true)"},
        {true, true, 1, 0.0, "invalid configuration: layout_strategy=lazy requires lazy_max_passes >= 2"},
        {true, true, 2, 0.0, "invalid configuration: layout_strategy=lazy requires lazy_budget_ms > 0"},
        {true, true, 2, -0.0, "invalid configuration: layout_strategy=lazy requires lazy_budget_ms > 0"},
        {true, true, 2, nan, "invalid configuration: layout_strategy=lazy requires lazy_budget_ms > 0"},
        {true, true, 2, inf, "invalid configuration: layout_strategy=lazy requires lazy_budget_ms > 0"},
        {true, true, 2, -5.0, "invalid configuration: layout_strategy=lazy requires lazy_budget_ms > 0"},
        {true, true, 2, 5e-324, "<built>"},
        {false, false, 0, nan, "<built>"},
    };
    for (const Case& c : cases) {
        EngineOptions options;
        options.layout_lazy = c.lazy;
        options.accept_lazy_layout_cost = c.consent;
        options.lazy_max_passes = c.passes;
        options.lazy_budget_ms = c.budget;
        EXPECT_EQ(build_error(options), c.expected) << c.passes << " " << c.budget;
    }
}

TEST(EngineBuild, ProfileRequirementsAreInvalidConfiguration) {
    EngineOptions options;
    options.document_options.pdf_profile = pdf::PdfProfile::PdfA2b;  // needs an output intent
    const std::string error = build_error(options);
    EXPECT_EQ(error, "invalid configuration: pdfa2b requires output_intent");
}

TEST(EngineBuild, FontDirectoryFilesAreSortedRegularFilesOnly) {
    TempDir dir;
    write_file(dir.file("b.ttf"), "x");
    write_file(dir.file("a.ttf"), "x");
    write_file(dir.file("C.otf"), "x");
    fs::create_directory(dir.file("sub"));
    write_file(dir.file("sub/inner.ttf"), "x");
    fs::create_symlink(dir.file("a.ttf"), dir.file("link.ttf"));
    fs::create_symlink(dir.file("missing.ttf"), dir.file("dangling.ttf"));

    const std::vector<std::string> expected = {dir.file("C.otf"), dir.file("a.ttf"), dir.file("b.ttf"),
                                               dir.file("link.ttf")};
    EXPECT_EQ(font_directory_files(dir.path()), expected);
    EXPECT_TRUE(font_directory_files(dir.file("does-not-exist")).empty());
    EXPECT_TRUE(font_directory_files(dir.file("a.ttf")).empty());
}

TEST(EngineBuild, MissingFontSourcesAreSkipped) {
    EngineOptions options;
    options.font_dirs = {"/nonexistent/quillmark/fonts"};
    options.font_files = {"/nonexistent/quillmark/font.ttf"};
    auto built = build_engine(std::move(options));
    ASSERT_TRUE(built.is_ok());
    EXPECT_TRUE(built->font_registry->faces.empty());
}

// Configured font files that give no face are told in the JIT log, once per log: a rebuild that
// keeps the log open does not repeat them.
TEST(EngineBuild, UnusableFontFilesAreReportedOncePerLog) {
    TempDir dir;
    const std::string notes = dir.file("notes.txt");
    write_file(notes, "no font");
    EngineOptions options;
    options.jit_log_path = dir.file("jit.log");
    options.font_files = {dir.file("missing.ttf"), notes};
    auto engine = new_pdf_engine(options);
    ASSERT_TRUE(engine.is_ok());
    EngineOptions retitled = PdfEngine::clone(engine->options);
    retitled.document_options.document_title = "New title";
    ASSERT_TRUE(rebuild_engine(*engine, std::move(retitled)).is_ok());
    engine = make_err(EngineError{Cancelled{}});  // drops the engine and closes its log
    EXPECT_EQ(read_file(dir.file("jit.log")),
              R"x({"type":"jit.known_loss","code":"FONT_FILE_UNUSABLE","source_uri":")x" + dir.file("missing.ttf") +
                  R"x(","resolver":"local_path","message":"No such file or directory (os error 2)"})x" "\n"
                  R"x({"type":"jit.known_loss","code":"FONT_FILE_UNUSABLE","source_uri":")x" + notes +
                  R"x(","resolver":"local_path","message":"not a font file (expected .ttf, .otf, .ttc or .otc)"})x" "\n");
}

TEST(EngineBuild, RegistersFontsFromDirectoriesFilesAndBundle) {
    TempDir dir;
    const fs::path fixtures = fs::path(QM_FIXTURES_DIR) / "fonts";
    // Copied so that the sorted order differs from any creation order.
    fs::copy_file(fixtures / "small_cff2.otf", dir.file("z.otf"));
    fs::copy_file(fixtures / "small_cff.otf", dir.file("a.otf"));
    fs::create_directory(dir.file("nested"));
    fs::copy_file(fixtures / "small_cff.otf", dir.file("nested/inner.otf"));
    write_file(dir.file("notes.txt"), "not a font");

    EngineOptions options;
    options.font_dirs = {dir.path()};
    options.font_files = {(fixtures / "small_cff.otf").string()};
    Asset font;
    font.name = "Bundled.otf";
    font.kind = AssetKind::Font;
    font.data = qm::test::file_bytes((fixtures / "small_cff.otf").string());
    options.bundle_assets.push_back(font);
    options.font_registry_flag = false;

    auto built = build_engine(std::move(options));
    ASSERT_TRUE(built.is_ok()) << display_text(built.error());
    const auto& faces = built->font_registry->faces;
    ASSERT_EQ(faces.size(), 4u);
    EXPECT_EQ(faces[0].source_label, dir.file("a.otf"));
    EXPECT_EQ(faces[0].source_kind, fonts::FontSourceKind::FontDirectoryFile);
    EXPECT_EQ(faces[1].source_label, dir.file("z.otf"));
    EXPECT_EQ(faces[2].source_kind, fonts::FontSourceKind::ConfiguredFontFile);
    EXPECT_EQ(faces[3].source_kind, fonts::FontSourceKind::FontAsset);
    EXPECT_FALSE(built->font_registry->shape_beyond_width_table);
    // Widths asked of shaped text come from the shaper: a kerning-off marker shapes "A".
    EXPECT_EQ(built->font_registry->shape_text_run, &text::shape_text_run);
    const std::string marked = fonts::prefix_shaping_feature_markers("A", false, true);
    EXPECT_EQ(canvas::pt_to_milli(fonts::measure_text_width(*built->font_registry, faces[3].face_name,
                                                           canvas::pt_from_milli(10000), marked)),
              6000);
    EXPECT_EQ(built->font_registry->shaped_words.size(), 1u);
}

Asset asset(AssetKind kind, std::string_view name, std::string_view data) {
    Asset a;
    a.name = std::string(name);
    a.data.assign(data.begin(), data.end());
    a.kind = kind;
    return a;
}

TEST(EngineBuild, BundleStylesheetsJoinWithBlankLine) {
    struct Case {
        std::vector<Asset> assets;
        std::string expected;
    };
    const Case cases[] = {
        {{asset(AssetKind::Css, "a", "a{}"), asset(AssetKind::Image, "i", "png"), asset(AssetKind::Css, "b", "b{}")},
         "a{}\n\nb{}"},
        {{asset(AssetKind::Css, "a", ""), asset(AssetKind::Css, "b", "b{}")}, "b{}"},
        {{asset(AssetKind::Css, "a", "a{}"), asset(AssetKind::Css, "b", "")}, "a{}\n\n"},
        {{asset(AssetKind::Css, "a", "x\xFFy")}, "x\xEF\xBF\xBDy"},
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(join_bundle_stylesheets(c.assets), c.expected);
}

TEST(EngineBuild, Utf8ReplacementUsesMaximalSubparts) {
    struct Case {
        std::string_view input;
        std::string_view expected;
    };
    const Case cases[] = {
        {"abc", "abc"},
        {"\xC3\xA9", "\xC3\xA9"},
        // A truncated three-byte sequence is one replacement, then the next character.
        {"\xE2\x82" "a", "\xEF\xBF\xBD" "a"},
        // A surrogate encoding: ED A0 is not a prefix of any valid sequence.
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\x80", "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8_replacing_invalid(c.input), c.expected);
}

TEST(EngineBuild, BadBundleFontIsAnAssetError) {
    EngineOptions options;
    options.bundle_assets.push_back(asset(AssetKind::Font, "Broken.ttf", "not a font"));
    EXPECT_EQ(build_error(options), "asset error: invalid font data for Broken.ttf");
}

TEST(EngineBuild, UnwritableLogPathIsIoError) {
    TempDir dir;
    EngineOptions options;
    options.jit_log_path = dir.path();  // a directory
    EXPECT_EQ(build_error(options), "io error: \"" + dir.path() + "\": Is a directory (os error 21)");
    options.jit_log_path = dir.file("missing/jit.log");
    EXPECT_EQ(build_error(options), "io error: \"" + dir.file("missing/jit.log") + "\": No such file or directory (os error 2)");
    options.jit_log_path.reset();
    options.perf_log_path = dir.file("missing/perf.log");
    EXPECT_EQ(build_error(options), "io error: \"" + dir.file("missing/perf.log") + "\": No such file or directory (os error 2)");
}

TEST(EngineBuild, RebuildKeepsOpenLogsWhenPathsAreUnchanged) {
    TempDir dir;
    EngineOptions options;
    options.perf_log = true;
    options.perf_log_path = dir.file("perf.log");
    options.jit_log_path = dir.file("jit.log");
    auto engine = new_pdf_engine(options);
    ASSERT_TRUE(engine.is_ok());
    engine->built.perf_log->write_line("{\"kept\":true}");
    auto perf_before = engine->built.perf_log;
    auto jit_before = engine->built.jit_log;

    EngineOptions retitled = PdfEngine::clone(engine->options);
    retitled.document_options.document_title = "New title";
    ASSERT_TRUE(rebuild_engine(*engine, std::move(retitled)).is_ok());
    EXPECT_EQ(engine->built.perf_log, perf_before);
    EXPECT_EQ(engine->built.jit_log, jit_before);
    EXPECT_EQ(engine->built.settings.document_options.document_title, std::optional<std::string>("New title"));

    // A changed path opens a new log.
    EngineOptions moved = PdfEngine::clone(engine->options);
    moved.jit_log_path = dir.file("jit2.log");
    ASSERT_TRUE(rebuild_engine(*engine, std::move(moved)).is_ok());
    EXPECT_NE(engine->built.jit_log, jit_before);
    EXPECT_TRUE(fs::exists(dir.file("jit2.log")));

    engine->built.perf_log->write_line("{\"second\":true}");
    perf_before.reset();
    jit_before.reset();
    engine = make_err(EngineError{Cancelled{}});  // drops the engine and closes its logs
    const std::string perf = read_file(dir.file("perf.log"));
    EXPECT_EQ(perf, "{\"kept\":true}\n{\"second\":true}\n");
}

TEST(EngineBuild, FailedRebuildKeepsNewOptionsAndOldState) {
    auto engine = new_pdf_engine(EngineOptions{});
    ASSERT_TRUE(engine.is_ok());
    const auto registry_before = engine->built.font_registry;
    EngineOptions lazy = PdfEngine::clone(engine->options);
    lazy.layout_lazy = true;
    auto rebuilt = rebuild_engine(*engine, std::move(lazy));
    ASSERT_TRUE(rebuilt.is_err());
    EXPECT_TRUE(engine->options.layout_lazy);
    EXPECT_FALSE(engine->built.settings.layout_lazy);
    EXPECT_EQ(engine->built.font_registry, registry_before);
}

TEST(EngineBuild, NewEngineHasDefaultCssSettingsAndCopiedSettings) {
    EngineOptions options;
    options.document_options.document_lang = "de";
    options.page_margin_given = true;
    auto engine = new_pdf_engine(options);
    ASSERT_TRUE(engine.is_ok());
    EXPECT_EQ(engine->css, DocumentCssSettings{});
    EXPECT_EQ(engine->css.media, std::optional<std::string>("all"));
    EXPECT_EQ(engine->options, options);
    EXPECT_EQ(engine->built.settings.document_options.document_lang, std::optional<std::string>("de"));
    EXPECT_TRUE(engine->built.settings.lock_margins);
    EXPECT_EQ(*engine->built.extra_stylesheet, "");
    EXPECT_FALSE(engine->built.jit_log);
    EXPECT_FALSE(engine->built.perf_log);
}

}  // namespace
}  // namespace qm::engine
