#include "assets/asset_reference.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

#include "asset_test_util.h"
#include "assets/asset_filesystem_policy.h"
#include "base/base64.h"

namespace qm::assets {
namespace {

using test::bytes_of;
using test::kPngSignature;
using test::make_asset;
using test::Directory;

TEST(ResolveAssetReference, BlankReferenceGivesTheEmptyRecord) {
    const AssetResolution record = resolve_asset_reference({}, " \t\n ");
    EXPECT_FALSE(record.success);
    EXPECT_EQ(record.source_uri, "");
    EXPECT_EQ(resolver_name(record.resolver), "empty");
    EXPECT_EQ(record.detected_kind, DetectedAssetKind::Unknown);
    EXPECT_EQ(content_kind(record), "unresolved");
    EXPECT_EQ(record.normalized_uri, std::nullopt);
    EXPECT_EQ(record.mime, std::nullopt);
    EXPECT_EQ(record.message, "image source is empty");
    EXPECT_TRUE(record.bytes.empty());
}

TEST(ResolveAssetReference, DataUrisResolveWithoutABundleAndHideTheirPayload) {
    const std::string png_uri = "data:image/png;base64," + base64_encode(bytes_of(kPngSignature), kBase64Standard, true);
    const AssetResolution png = resolve_asset_reference({}, "  " + png_uri + "\n");
    EXPECT_TRUE(png.success);
    EXPECT_EQ(resolver_name(png.resolver), "data_uri");
    EXPECT_EQ(png.source_uri, "data:image/png;base64,<payload>");
    EXPECT_EQ(png.normalized_uri, "data:image/png;base64,<payload>");
    EXPECT_EQ(png.mime, "image/png");
    EXPECT_EQ(content_kind(png), "raster_image");
    EXPECT_EQ(png.bytes, bytes_of(kPngSignature));
    EXPECT_EQ(png.asset_name, std::nullopt);
    EXPECT_EQ(png.message, std::nullopt);

    const AssetResolution text = resolve_asset_reference({}, "data:,Hello%20World");
    EXPECT_TRUE(text.success);
    EXPECT_EQ(text.bytes, bytes_of("Hello World"));
    EXPECT_EQ(text.mime, "application/octet-stream");
    EXPECT_EQ(content_kind(text), "unsupported");
}

TEST(ResolveAssetReference, MalformedDataUriIsTriedAsAFile) {
    const AssetResolution record = resolve_asset_reference({}, "data:image/png;base64,SGk");
    EXPECT_FALSE(record.success);
    EXPECT_EQ(resolver_name(record.resolver), "local_path");
    EXPECT_EQ(record.normalized_uri, "data:image/png;base64,SGk");
    EXPECT_EQ(record.message, "No such file or directory (os error 2)");
}

TEST(FindBundleAsset, MatchesByNameLastComponentOrSource) {
    const std::vector<Asset> bundle = {
        make_asset("style.css", AssetKind::Other),
        make_asset("logo.png", AssetKind::Image, "first"),
        make_asset("logo.png", AssetKind::Image, "second"),
        make_asset("brand", AssetKind::Svg, "<svg/>", "/srv/img/Brand-Mark.svg"),
        make_asset("x.png", AssetKind::Other, "other-with-image-name"),
        make_asset("notes", AssetKind::Other, "no-image-name", "/srv/notes.txt"),
    };
    const struct {
        const char* reference;
        int index;  // -1: no match
    } cases[] = {
        {"bundle://logo.png", 1},
        {"img/Logo.PNG", 1},
        {"  logo.png  ", 1},
        {"style.css", -1},
        {"x.png", 4},
        {"brand-mark.svg", 3},
        {"file:///srv/img/Brand-Mark.svg", 3},
        {"BRAND", 3},
        {"notes", -1},
        {"missing.png", -1},
        {"", -1},
    };
    for (const auto& c : cases) {
        const Asset* found = find_bundle_asset(bundle, c.reference);
        if (c.index < 0) {
            EXPECT_EQ(found, nullptr) << c.reference;
        } else {
            EXPECT_EQ(found, &bundle[static_cast<std::size_t>(c.index)]) << c.reference;
        }
    }
}

TEST(ResolveAssetReference, BundleRecordNamesTheAsset) {
    const std::vector<Asset> bundle = {
        make_asset("brand", AssetKind::Image, kPngSignature, "https://cdn.example/brand.png"),
        make_asset("x.svg", AssetKind::Image, kPngSignature),
    };
    const AssetResolution record = resolve_asset_reference(bundle, "bundle://brand");
    EXPECT_TRUE(record.success);
    EXPECT_EQ(resolver_name(record.resolver), "bundle");
    EXPECT_EQ(record.source_uri, "bundle://brand");
    EXPECT_EQ(record.normalized_uri, "bundle://brand");
    EXPECT_EQ(record.asset_name, "brand");
    EXPECT_EQ(record.mime, "image/png");  // from the source, since the name has no ending
    EXPECT_EQ(content_kind(record), "raster_image");
    EXPECT_EQ(record.bytes, bytes_of(kPngSignature));

    // The name says SVG, so it is SVG whatever the bytes.
    const AssetResolution svg_named = resolve_asset_reference(bundle, "x.svg");
    EXPECT_EQ(svg_named.detected_kind, DetectedAssetKind::Svg);
}

TEST(ResolveAssetReference, FilesResolveThroughFileUrisAndPaths) {
    Directory dir;
    const std::string path = dir.write("a b.jpg", test::jpeg_header_5x3());
    const std::string fifo = dir.file("pipe.png");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string encoded = "file://" + dir.path().string() + "/a%20b.jpg?v=1#top";

    const struct {
        std::string reference;
        const char* resolver;
        std::optional<std::string> normalized_uri;
        std::optional<std::string> mime;
        std::optional<std::string> message;  // absent: success
    } cases[] = {
        {encoded, "file_uri", path, "image/jpeg", std::nullopt},
        {"file://localhost" + path, "file_uri", path, "image/jpeg", std::nullopt},
        {" " + path + " ", "local_path", path, "image/jpeg", std::nullopt},
        {dir.file("gone.png"), "local_path", dir.file("gone.png"), "image/png", "No such file or directory (os error 2)"},
        {"bundle://gone.png", "local_path", "bundle://gone.png", "image/png", "No such file or directory (os error 2)"},
        {fifo, "local_path", fifo, "image/png", "not a regular file"},
        {"/dev/null", "local_path", "/dev/null", std::nullopt, "not a regular file"},
        {dir.path().string(), "local_path", dir.path().string(), std::nullopt, "Is a directory (os error 21)"},
        {"file://fileserver" + path, "file_uri", std::nullopt, "image/jpeg",
         "file URI host \"fileserver\" is not local (only an empty host or localhost is read)"},
    };
    for (const auto& c : cases) {
        const AssetResolution record = resolve_asset_reference({}, c.reference);
        EXPECT_EQ(resolver_name(record.resolver), c.resolver) << c.reference;
        EXPECT_EQ(record.normalized_uri, c.normalized_uri) << c.reference;
        EXPECT_EQ(record.mime, c.mime) << c.reference;
        EXPECT_EQ(record.message, c.message) << c.reference;
        EXPECT_EQ(record.success, !c.message.has_value()) << c.reference;
        EXPECT_EQ(record.asset_name, std::nullopt) << c.reference;
        if (record.success) {
            EXPECT_EQ(record.bytes, test::jpeg_header_5x3()) << c.reference;
            EXPECT_EQ(content_kind(record), "raster_image") << c.reference;
        } else {
            EXPECT_TRUE(record.bytes.empty()) << c.reference;
            EXPECT_EQ(content_kind(record), "unresolved") << c.reference;
        }
    }
}

TEST(ResolveAssetReference, RecordsNeverShowUrlCredentials) {
    const AssetResolution record = resolve_asset_reference({}, "https://user:secret@example.com/logo.png");
    EXPECT_FALSE(record.success);
    EXPECT_EQ(record.source_uri, "https://example.com/logo.png");
    EXPECT_EQ(record.normalized_uri, "https://example.com/logo.png");
    EXPECT_EQ(record.message, "No such file or directory (os error 2)");
}

TEST(ResolveAssetReference, FileReadsFollowTheThreadPolicy) {
    Directory dir;
    const std::string on_disk = dir.write("disk.png", bytes_of(kPngSignature));
    auto policy = std::make_shared<AssetFilesystemPolicy>();
    policy->register_file("/virtual/logo.svg", bytes_of("<svg/>"));
    const std::vector<Asset> bundle = {make_asset("in-bundle.png", AssetKind::Image, kPngSignature)};
    const ScopedAssetFilesystemPolicy scope(policy);

    const AssetResolution blocked = resolve_asset_reference(bundle, on_disk);
    EXPECT_FALSE(blocked.success);
    EXPECT_EQ(blocked.message, "ASSET_FILESYSTEM_BLOCKED: Supply asset bytes in the bundle or a data URI");
    const AssetResolution registered = resolve_asset_reference(bundle, "file:///virtual/logo.svg");
    EXPECT_TRUE(registered.success);
    EXPECT_EQ(content_kind(registered), "vector_svg");
    // Bundle assets and data URIs never touch the file system.
    EXPECT_TRUE(resolve_asset_reference(bundle, "in-bundle.png").success);
    EXPECT_TRUE(resolve_asset_reference(bundle, "data:,x").success);
    EXPECT_EQ(policy->blocked_reads(), 1u);
}

}  // namespace
}  // namespace qm::assets
