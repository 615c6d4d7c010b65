#include "engine/artifact_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace qm::engine {
namespace {

namespace fs = std::filesystem;

TEST(ArtifactFiles, EscapeHtmlAttributeEscapesAmpersandFirst) {
    EXPECT_EQ(escape_html_attribute("a&b\"c<d>e'f"), "a&amp;b&quot;c&lt;d&gt;e&#x27;f");
    EXPECT_EQ(escape_html_attribute("&amp;"), "&amp;amp;");
    EXPECT_EQ(escape_html_attribute(""), "");
}

TEST(ArtifactFiles, InjectStylesheetLink) {
    using Text = std::optional<std::string>;
    struct Case {
        std::string html;
        Text href;
        Text media;
        std::string expected;
        bool injected;
        bool preexisting;
    };
    const Case cases[] = {
        {"<head></head></head>", " s.css ", " print ", "<head><link rel=\"stylesheet\" href=\"s.css\" media=\"print\" /></head></head>",
         true, false},
        {"<head></head>", "s.css", "  ", "<head><link rel=\"stylesheet\" href=\"s.css\" /></head>", true, false},
        {"<head></head>", "s.css", std::nullopt, "<head><link rel=\"stylesheet\" href=\"s.css\" /></head>", true, false},
        {"<head></head>", "   ", "all", "<head></head>", false, false},
        {"<head></head>", std::nullopt, "all", "<head></head>", false, false},
        {"<link rel=\"stylesheet\"><head></head>", "s.css", std::nullopt, "<link rel=\"stylesheet\"><head></head>",
         false, true},
        {"<link rel='stylesheet'></head>", "s.css", std::nullopt, "<link rel='stylesheet'></head>", false, true},
        {"<HEAD></HEAD>", "s.css", std::nullopt, "<HEAD></HEAD>", false, false},
    };
    for (const Case& c : cases) {
        const LinkInjection result = inject_stylesheet_link(c.html, c.href, c.media);
        EXPECT_EQ(result.html, c.expected) << c.html;
        EXPECT_EQ(result.injected, c.injected) << c.html;
        EXPECT_EQ(result.preexisting, c.preexisting) << c.html;
    }
}

TEST(ArtifactFiles, TrimmedSetting) {
    EXPECT_EQ(trimmed_setting(std::nullopt), std::nullopt);
    EXPECT_EQ(trimmed_setting(std::string(" \t ")), std::nullopt);
    EXPECT_EQ(trimmed_setting(std::string(" a b ")), std::optional<std::string>("a b"));
}

TEST(ArtifactFiles, WriteCreatesParentsAndTruncates) {
    std::string pattern = (fs::temp_directory_path() / "qm_artifacts_XXXXXX").string();
    const fs::path root = ::mkdtemp(pattern.data());
    const std::string path = (root / "a" / "b" / "doc.css").string();
    ASSERT_TRUE(write_artifact_file(path, "long text").is_ok());
    ASSERT_TRUE(write_artifact_file(path, "x").is_ok());
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "x");

    // A parent that is a file: the system's error with its code, naming the folder it could not make.
    auto failed = write_artifact_file((root / "a" / "b" / "doc.css" / "inner.css").string(), "x");
    ASSERT_TRUE(failed.is_err());
    EXPECT_EQ(failed.error().text(), "\"" + path + "\": Not a directory (os error 20)");
    auto no_dir = write_whole_file((root / "missing" / "x.css").string(), "x");
    ASSERT_TRUE(no_dir.is_err());
    EXPECT_EQ(no_dir.error().os_code(), std::optional<int>(2));
    fs::remove_all(root);
}

}  // namespace
}  // namespace qm::engine
