#include "assets/font_face_loading.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "asset_test_util.h"
#include "assets/asset_filesystem_policy.h"
#include "base/base64.h"
#include "fonts/registry.h"

namespace qm::assets {
namespace {

class RecordingSink final : public css::CssEventSink {
public:
    std::vector<std::pair<std::string, std::string>> failures;
    void add_count(std::string_view, std::uint64_t) override {}
    void stylesheet_rejected(const css::CssSyntaxError&) override {}
    void syntax_error_recovered(const css::CssSyntaxError&) override {}
    void font_source_failed(std::string_view source, std::string_view message) override {
        failures.emplace_back(source, message);
    }
};

TEST(PipelineFontFaceLoading, SourcesLoadFromBundleDataUriAndFiles) {
    const std::vector<std::uint8_t> font = test::small_cff_font();
    ASSERT_FALSE(font.empty());
    std::vector<Asset> bundle{
        Asset{"fonts/Brand.otf", font, std::nullopt, false, AssetKind::Font},
        Asset{"fonts/Broken.otf", test::bytes_of("not a font"), std::nullopt, false, AssetKind::Font},
    };
    test::Directory dir;
    const std::string path = dir.write("Local.otf", font);
    RecordingSink sink;
    const AssetFontFaceLoader loader(bundle, &sink);

    const std::string data_uri = "data:font/otf;base64," + base64_encode(font, kBase64Standard, true);
    for (const std::string& url : {std::string("fonts/Brand.otf"), data_uri, path}) {
        const css::FontFaceHandle face = loader.load_font_face(url);
        ASSERT_NE(face, nullptr) << url.substr(0, 40);
        EXPECT_FALSE(face->face_name.empty());
        EXPECT_EQ(face->font_data().size(), font.size());
    }
    EXPECT_TRUE(sink.failures.empty());

    EXPECT_EQ(loader.load_font_face("fonts/Broken.otf"), nullptr);
    EXPECT_EQ(loader.load_font_face(dir.file("missing.otf")), nullptr);
    EXPECT_EQ(loader.load_font_face("data:font/otf;base64,AAAA"), nullptr);
    ASSERT_EQ(sink.failures.size(), 3u);
    EXPECT_EQ(sink.failures[0].first, "fonts/Broken.otf");
    EXPECT_EQ(sink.failures[0].second, "invalid font data for fonts/Broken.otf");
    EXPECT_FALSE(sink.failures[1].second.empty());
    // A data URI is shown without its payload.
    EXPECT_EQ(sink.failures[2].first.find("AAAA"), std::string::npos);
}

TEST(PipelineFontFaceLoading, FilesObeyTheFilesystemPolicy) {
    test::Directory dir;
    const std::string path = dir.write("Local.otf", test::small_cff_font());
    ScopedAssetFilesystemPolicy scope(std::make_shared<const AssetFilesystemPolicy>());
    const AssetFontFaceLoader loader({}, nullptr);
    EXPECT_EQ(loader.load_font_face(path), nullptr);
    EXPECT_EQ(current_asset_filesystem_policy()->blocked_reads(), 1u);
}

}  // namespace
}  // namespace qm::assets
