#include "assets/asset_loading.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <span>

#include "asset_test_util.h"

namespace qm::assets {
namespace {

using test::bytes_of;
using test::Directory;

// The PDF reader's check stands above this area; these stand-ins say yes or refuse by the
// first byte, so that the tests see how a refusal becomes the message.
std::optional<PdfAssetRefusal> check_pdf(std::span<const std::uint8_t> bytes) {
    if (!bytes.empty() && bytes[0] == 'E') return PdfAssetRefusal{PdfAssetProblem::Encrypted, {}};
    if (!bytes.empty() && bytes[0] == 'U') return PdfAssetRefusal{PdfAssetProblem::Unreadable, "PDF parse error: x"};
    return std::nullopt;
}

AssetLoadRequest request(std::string source, AssetKind kind, bool remote = false,
                         std::optional<std::string> name = std::nullopt) {
    AssetLoadRequest r;
    r.source = std::move(source);
    r.kind = kind;
    r.remote = remote;
    r.name = std::move(name);
    return r;
}

TEST(AssetKindNames, ParseTrimmedAndCaseFolded) {
    const struct {
        const char* text;
        std::optional<AssetKind> kind;
    } cases[] = {
        {" Font ", AssetKind::Font}, {"CSS", AssetKind::Css},   {"image", AssetKind::Image},
        {"pdf", AssetKind::Pdf},     {"\tsvg\n", AssetKind::Svg}, {"OTHER", AssetKind::Other},
        {"fonts", std::nullopt},     {"stylesheet", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_asset_kind(c.text), c.kind) << c.text;
    EXPECT_EQ(asset_kind_name(AssetKind::Svg), "svg");
    EXPECT_EQ(unknown_asset_kind_message("stylesheet"),
              "unknown asset kind: \"stylesheet\" (expected css|font|image|pdf|svg|other)");
    EXPECT_EQ(unknown_asset_kind_message(" a\"b\n"),
              "unknown asset kind: \" a\\\"b\\n\" (expected css|font|image|pdf|svg|other)");
}

TEST(PlanAssetLoad, NamesSources) {
    const struct {
        AssetLoadRequest req;
        const char* name;
        const char* source;
        std::optional<std::string> fetch_url;
    } cases[] = {
        {request("https://example.com/assets/", AssetKind::Image, true), "remote_asset", "https://example.com/assets/",
         "https://example.com/assets/"},
        {request("https://example.com/a/logo.png?v=2", AssetKind::Image, true), "logo.png?v=2",
         "https://example.com/a/logo.png?v=2", "https://example.com/a/logo.png?v=2"},
        {request("http://example.com", AssetKind::Css, true), "example.com", "http://example.com",
         "http://example.com"},
        {request("styles/print.css", AssetKind::Css), "print.css", "styles/print.css", std::nullopt},
        {request("styles/", AssetKind::Css), "styles", "styles/", std::nullopt},
        {request("a/..", AssetKind::Other), "a/..", "a/..", std::nullopt},
        {request("x.css", AssetKind::Css, false, "given"), "given", "x.css", std::nullopt},
    };
    for (const auto& c : cases) {
        auto plan = plan_asset_load(c.req);
        ASSERT_TRUE(plan.is_ok()) << c.req.source << ": " << plan.error().message;
        EXPECT_EQ(plan->name, c.name) << c.req.source;
        EXPECT_EQ(plan->source, c.source) << c.req.source;
        EXPECT_EQ(plan->fetch_url, c.fetch_url) << c.req.source;
    }
}

// The secret is neither fetched with nor shown.
TEST(PlanAssetLoad, RefusesCredentialsInUrls) {
    const struct {
        const char* url;
        const char* message;
    } cases[] = {
        {"https://user:secret@example.com/a/logo.png?v=2",
         "asset URLs may not carry credentials (user:password@): \"https://example.com/a/logo.png?v=2\""},
        {"http://user@example.com", "asset URLs may not carry credentials (user:password@): \"http://example.com\""},
        {"http://a:b@c@example.com/x", "asset URLs may not carry credentials (user:password@): \"http://example.com/x\""},
    };
    for (const auto& c : cases) {
        auto plan = plan_asset_load(request(c.url, AssetKind::Image, true));
        ASSERT_TRUE(plan.is_err()) << c.url;
        EXPECT_EQ(plan.error().message, c.message) << c.url;
        auto fetch = check_fetch_url(c.url);
        ASSERT_TRUE(fetch.is_err()) << c.url;
        EXPECT_EQ(fetch.error().message, c.message) << c.url;
    }
}

TEST(PlanAssetLoad, ChecksFontFormatThenTheRemoteSwitch) {
    const std::string font_message = "unsupported font format (expected .ttf or .otf)";
    const std::string remote_message = "remote asset disabled (set remote=True to fetch)";
    const struct {
        AssetLoadRequest req;
        std::optional<std::string> message;  // absent: planned
    } cases[] = {
        {request("fonts/x.TTF", AssetKind::Font), std::nullopt},
        {request("x.otc", AssetKind::Font), std::nullopt},
        {request("x.woff", AssetKind::Font), font_message},
        {request("fonts/Inter", AssetKind::Font), font_message},
        {request(".ttf", AssetKind::Font), font_message},
        {request("x.ttf/", AssetKind::Font), std::nullopt},
        {request("x.woff", AssetKind::Font, true), std::nullopt},
        // The font format is looked at before the remote switch.
        {request("https://example.com/x.woff", AssetKind::Font), font_message},
        {request("https://example.com/x.ttf", AssetKind::Font), remote_message},
        {request("http://example.com/x.png", AssetKind::Image), remote_message},
        // Only exact lower-case schemes are URLs; anything else is a path.
        {request("HTTP://example.com/x.png", AssetKind::Image), std::nullopt},
    };
    for (const auto& c : cases) {
        auto plan = plan_asset_load(c.req);
        if (c.message) {
            ASSERT_TRUE(plan.is_err()) << c.req.source;
            EXPECT_EQ(plan.error().message, *c.message) << c.req.source;
        } else {
            EXPECT_TRUE(plan.is_ok()) << c.req.source << ": " << plan.error().message;
        }
    }
}

TEST(LoadLocalAsset, ReadsRegularFilesOnly) {
    Directory dir;
    const std::string css = dir.write("print.css", bytes_of("p{}"));
    const std::string fifo = dir.file("pipe.css");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    AssetLoadRequest ok = request(css, AssetKind::Css);
    ok.trusted = true;
    auto asset = load_local_asset(ok, check_pdf);
    ASSERT_TRUE(asset.is_ok()) << asset.error().message;
    EXPECT_EQ(asset->name, "print.css");
    EXPECT_EQ(asset->data, bytes_of("p{}"));
    EXPECT_EQ(asset->source, css);
    EXPECT_TRUE(asset->trusted);
    EXPECT_EQ(asset->kind, AssetKind::Css);

    const struct {
        std::string path;
        const char* message;
    } refused[] = {
        {dir.file("missing.css"), "No such file or directory (os error 2)"},
        {fifo, "not a regular file"},
        {"/dev/null", "not a regular file"},
        {dir.path().string(), "Is a directory (os error 21)"},
    };
    for (const auto& c : refused) {
        auto result = load_local_asset(request(c.path, AssetKind::Other), check_pdf);
        ASSERT_TRUE(result.is_err()) << c.path;
        EXPECT_EQ(result.error().message, "\"" + c.path + "\": " + c.message) << c.path;
    }
}

TEST(LoadLocalAsset, ChecksFontAndPdfContent) {
    Directory dir;
    const std::vector<std::uint8_t> font = test::small_cff_font();
    ASSERT_FALSE(font.empty());
    const struct {
        std::string path;
        AssetKind kind;
        std::optional<std::string> message;
    } cases[] = {
        {dir.write("x.TTF", font), AssetKind::Font, std::nullopt},
        {dir.write("bad.ttf", bytes_of("not a font")), AssetKind::Font, "invalid font data (unable to parse)"},
        {dir.write("doc.pdf", bytes_of("U")), AssetKind::Pdf, "invalid pdf data: PDF parse error: x"},
        {dir.write("locked.pdf", bytes_of("E")), AssetKind::Pdf, "encrypted pdf assets are not supported"},
        {dir.write("page.pdf", bytes_of("%PDF-1.7")), AssetKind::Pdf, std::nullopt},
        // Other kinds are taken as they are.
        {dir.write("img.png", bytes_of("not a png")), AssetKind::Image, std::nullopt},
    };
    for (const auto& c : cases) {
        auto result = load_local_asset(request(c.path, c.kind), check_pdf);
        if (c.message) {
            ASSERT_TRUE(result.is_err()) << c.path;
            EXPECT_EQ(result.error().message, *c.message) << c.path;
        } else {
            EXPECT_TRUE(result.is_ok()) << c.path << ": " << result.error().message;
        }
    }
}

TEST(FinishAssetLoad, BuildsFetchedAssets) {
    auto plan = plan_asset_load(request("https://fonts.example/f.woff", AssetKind::Font, true));
    ASSERT_TRUE(plan.is_ok());
    auto bad = finish_asset_load(*plan, bytes_of("<html>"), check_pdf);
    ASSERT_TRUE(bad.is_err());
    EXPECT_EQ(bad.error().message, "invalid font data (unable to parse)");

    auto font = finish_asset_load(*plan, test::small_cff_font(), check_pdf);
    ASSERT_TRUE(font.is_ok()) << font.error().message;
    EXPECT_EQ(font->name, "f.woff");
    EXPECT_EQ(font->source, "https://fonts.example/f.woff");
    EXPECT_EQ(font->kind, AssetKind::Font);
}

TEST(CheckFetchUrl, AcceptsOnlyHttpAndHttps) {
    for (const char* url : {"http://example.com/x", "https://example.com", "HTTPS://example.com/x"}) {
        EXPECT_TRUE(check_fetch_url(url).is_ok()) << url;
    }
    const struct {
        const char* url;
        const char* message;
    } refused[] = {
        {"file:///etc/passwd", "fetch_asset accepts only http and https URLs, not \"file:///etc/passwd\""},
        {"ftp://user:pw@host/f", "fetch_asset accepts only http and https URLs, not \"ftp://host/f\""},
        {"http:/x", "fetch_asset accepts only http and https URLs, not \"http:/x\""},
        {"httpx://x", "fetch_asset accepts only http and https URLs, not \"httpx://x\""},
        {"", "fetch_asset accepts only http and https URLs, not \"\""},
    };
    for (const auto& c : refused) {
        auto result = check_fetch_url(c.url);
        ASSERT_TRUE(result.is_err()) << c.url;
        EXPECT_EQ(result.error().message, c.message) << c.url;
    }
}

TEST(ValidatePdfAsset, MessagesByProblem) {
    EXPECT_EQ(validate_pdf_asset(PdfAssetProblem::Unreadable, "missing header"), "invalid pdf data: missing header");
    EXPECT_EQ(validate_pdf_asset(PdfAssetProblem::Encrypted), "encrypted pdf assets are not supported");
    EXPECT_EQ(validate_pdf_asset(PdfAssetProblem::NoPages), "invalid pdf data: pdf has no pages");
}

}  // namespace
}  // namespace qm::assets
